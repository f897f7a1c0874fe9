// The settings model: what it reads from config.ini, every operation's saved text (the file's
// bytes), what it says it set, what it publishes; and the table of the menus' actions.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/ajustes.h"
#include "app/config.h"
#include "app/idiomas.h"
#include "controls/menu.h"
#include "controls/tabela_acoes.h"
#include "pasta_teste.h"

using namespace zelvik;

namespace fs = std::filesystem;

namespace {

// Reads in binary, so CR LF is compared as it is stored. A file that cannot be opened gives an
// empty string.
std::string ler_arquivo(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return std::move(s).str();
}

// Replaces the whole file and writes the bytes as given, line ends included. The folder must
// already exist.
void escrever_arquivo(const fs::path& p, std::string_view dados) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(dados.data(), static_cast<std::streamsize>(dados.size()));
}

// Fixes the language, so that results do not depend on the machine's own, and leaves the section
// open: lines appended after it belong to [zelvik].
const std::string CABECA = "[zelvik]\r\nidioma = en\r\n";

// ---- reading ------------------------------------------------------------------------------

struct CasoLeitura {
    // Appended to CABECA, so each line needs its own CR LF.
    const char* linhas;
    // Gets the values as the model read them from the file.
    std::function<void(const Valores&)> conferir;
};

// Each case goes the whole way: text to a real file, the file to `Config`, and `Config` to
// `Ajustes`. The expected values pin down how lenient the reading is and where it falls back.
TEST(Ajustes, LeCadaAjusteUmaVezComOsAcessoresDoConfig) {
    const CasoLeitura casos[] = {
        {"", // the defaults
         [](const Valores& v) {
             // Compares the whole struct, so a new field with a default that reading does not
             // reproduce fails here. The language is set by hand because CABECA names one.
             Valores p;
             p.idi = "en";
             EXPECT_EQ(v, p);
         }},
        {"movimento =   Vertical  \r\n",
         [](const Valores& v) { EXPECT_EQ(v.movimento, ModoMovimento::vertical); }},
        {"movimento = vertical ; note\r\n", // not a mode: the default
         [](const Valores& v) { EXPECT_EQ(v.movimento, ModoMovimento::horizontal); }},
        {"movimento = PARADO\r\nordem = Aleatoria\r\ncamada = ATRAS\r\nremover_fundo = Nao\r\n",
         [](const Valores& v) {
             // The mode texts are accepted in any of these letter cases.
             EXPECT_EQ(v.movimento, ModoMovimento::parado);
             EXPECT_EQ(v.ordem, Ordem::aleatoria);
             EXPECT_EQ(v.camada, Camada::atras);
             EXPECT_EQ(v.modo_fundo, ModoFundo::nao);
         }},
        {"camada = lado\r\nordem = \r\nremover_fundo = sim\r\n",
         [](const Valores& v) {
             // An unknown text and an empty one both give the default, while "sim" is a background
             // mode of its own.
             EXPECT_EQ(v.camada, Camada::frente);
             EXPECT_EQ(v.ordem, Ordem::sequencial);
             EXPECT_EQ(v.modo_fundo, ModoFundo::sim);
         }},
        {"monitor = preso\r\nmonitor_id = -1920, 0 ,0,1040\r\n",
         [](const Valores& v) {
             // Spaces around the commas and a negative number are accepted.
             EXPECT_EQ(v.monitor, ModoMonitor::preso);
             EXPECT_EQ(v.preso, (Retangulo{-1920, 0, 0, 1040}));
         }},
        {"monitor = preso\r\nmonitor_id = 1,2,3\r\n", // the setting says "preso", no lock
         [](const Valores& v) {
             // Three numbers do not make a rectangle, so the lock stays empty although the mode is
             // kept. Code that needs the lock must look at `preso`, not at `monitor`.
             EXPECT_EQ(v.monitor, ModoMonitor::preso);
             EXPECT_FALSE(v.preso);
         }},
        {"monitor = todos\r\nmonitor_id = 1,2,3,4\r\n", // an id without the lock is not read
         [](const Valores& v) {
             EXPECT_EQ(v.monitor, ModoMonitor::todos);
             EXPECT_FALSE(v.preso);
         }},
        {"tamanho_pct = abc\r\nvelocidade = nan\r\nintervalo_min = 2000\r\n",
         [](const Valores& v) {
             // Three different outcomes: text that is no number gives the default 18.5, nan ends
             // at the upper limit 12.0 and not at the default 2.0, and 2000 is cut to 1440.
             EXPECT_DOUBLE_EQ(v.pct, 18.5);
             EXPECT_DOUBLE_EQ(v.vel, 12.0);
             EXPECT_DOUBLE_EQ(v.intervalo, 1440.0);
         }},
        {"tamanho_pct = 25,5\r\nvelocidade = -inf\r\nintervalo_min = 0.000694\r\n",
         [](const Valores& v) {
             // A decimal comma is accepted, and minus infinity ends at the lower limit 0.3. The
             // small interval stays as written and is not turned back into 1/1440.
             EXPECT_DOUBLE_EQ(v.pct, 25.5);
             EXPECT_DOUBLE_EQ(v.vel, 0.3);
             EXPECT_DOUBLE_EQ(v.intervalo, 0.000694);
         }},
        {"espelhamento = SIM\r\nbandeja = on\r\n",
         [](const Valores& v) {
             // "SIM" counts as yes, but "on" does not.
             EXPECT_TRUE(v.espelhar);
             EXPECT_FALSE(v.usar_bandeja);
         }},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.linhas);
        // A new folder for each case, so no file is left over from the one before.
        pasta_teste::Pasta p("ajustes");
        escrever_arquivo(p / "config.ini", CABECA + c.linhas);
        Config cfg(p / "config.ini");
        Ajustes a(cfg);
        c.conferir(*a);
        // Straight after loading, the published copy and the pop-up's view both equal the current
        // values. Later tests rely on this starting point.
        EXPECT_EQ(*a.publicados()->ler(), *a);
        EXPECT_EQ(a.no_popup(), *a);
    }
}

TEST(Ajustes, IdiomaSoComCodigoExatoSenaoODoSistema) {
    // None of these is one of the exact codes: a word, a code in capitals and a language that is
    // not offered.
    for (const char* linha : {"idioma = auto\r\n", "idioma = EN\r\n", "idioma = de\r\n"}) {
        SCOPED_TRACE(linha);
        pasta_teste::Pasta p("ajustes");
        escrever_arquivo(p / "config.ini", std::string("[zelvik]\r\n") + linha);
        Config cfg(p / "config.ini");
        Ajustes a(cfg);
        // Compared with the function's own answer, since the language depends on the machine
        // running the test.
        EXPECT_EQ(a->idi, idioma_do_sistema());
    }
    pasta_teste::Pasta p("ajustes");
    escrever_arquivo(p / "config.ini", "[zelvik]\r\nidioma = it\r\n");
    Config cfg(p / "config.ini");
    EXPECT_EQ(Ajustes(cfg)->idi, "it");
}

TEST(Ajustes, TextosDosModosSaoOsDoArquivo) {
    for (std::size_t k = 0; k < TEXTOS_MOVIMENTO.size(); ++k) {
        // The index is cast to the mode, so this depends on the modes being numbered from 0 in the
        // order of their texts.
        const auto m = static_cast<ModoMovimento>(k);
        EXPECT_EQ(valor_de<ModoMovimento>(texto_de(m)), m);
    }
    // The round trip above would still pass if a text were changed, so the words stored in users'
    // files are spelled out here.
    EXPECT_EQ(texto_de(ModoMovimento::aleatorio), "aleatorio");
    EXPECT_EQ(texto_de(Ordem::aleatoria), "aleatoria");
    EXPECT_EQ(texto_de(ModoMonitor::preso), "preso");
    EXPECT_EQ(texto_de(Camada::atras), "atras");
    EXPECT_EQ(texto_de(ModoFundo::automatico), "auto");
    // Stricter than loading a file, where "Vertical" with spaces around it is accepted: that
    // tolerance is not part of `valor_de`.
    EXPECT_EQ(valor_de<ModoMovimento>("Vertical"), std::nullopt); // exact texts only
    EXPECT_EQ(valor_de<Camada>(""), std::nullopt);
}

// ---- operations ---------------------------------------------------------------------------

struct CasoOperacao {
    // Shown by gtest when the case fails.
    const char* nome;
    const char* linhas; // settings before
    // Runs one operation and hands back its answer: what it set and whether the write succeeded.
    std::function<Mudou(Ajustes&)> operacao;
    // Serves twice: as the answer expected from the operation, and as the choice of fields that
    // are allowed to differ afterwards.
    Mudanca o_que;
    std::vector<std::pair<std::string, std::string>> escrito; // key -> text, in write order
    // Checks the value in memory, which can differ from the text in `escrito`.
    std::function<void(const Valores&)> conferir;
};

// A negative number and zeros, so both the sign and the zeros have to survive as text.
const Retangulo ESQUERDO{-1920, 0, 0, 1040};

// Shared by the test where writing works and the one where it fails. Memory keeps the exact value
// and the file a rounded text: 2.25 + 0.5 is held as 2.75 but written "2.8", and 1/1440 is written
// "0.000694". Steps stop at the limits: 59 + 2 gives 60, 5 - 2 gives 4. An operation that changes
// nothing still writes, as at the 60 limit.
const std::vector<CasoOperacao> OPERACOES = {
    {"movimento",
     "",
     [](Ajustes& a) { return a.mudar_movimento(ModoMovimento::vertical); },
     Mudanca::movimento,
     {{"movimento", "vertical"}},
     [](const Valores& v) { EXPECT_EQ(v.movimento, ModoMovimento::vertical); }},
    {"movimento sobre texto invalido",
     "movimento = Vertical ; x\r\n",
     [](Ajustes& a) { return a.mudar_movimento(ModoMovimento::parado); },
     Mudanca::movimento,
     {{"movimento", "parado"}},
     [](const Valores& v) { EXPECT_EQ(v.movimento, ModoMovimento::parado); }},
    {"maior",
     "",
     [](Ajustes& a) { return a.mudar_tamanho(+PASSO_PCT); },
     Mudanca::tamanho,
     {{"tamanho_pct", "20.5"}},
     [](const Valores& v) { EXPECT_DOUBLE_EQ(v.pct, 20.5); }},
    {"maior ate o teto",
     "tamanho_pct = 59.0\r\n",
     [](Ajustes& a) { return a.mudar_tamanho(+PASSO_PCT); },
     Mudanca::tamanho,
     {{"tamanho_pct", "60.0"}},
     [](const Valores& v) { EXPECT_DOUBLE_EQ(v.pct, 60.0); }},
    {"maior no teto ainda grava",
     "tamanho_pct = 60\r\n",
     [](Ajustes& a) { return a.mudar_tamanho(+PASSO_PCT); },
     Mudanca::tamanho,
     {{"tamanho_pct", "60.0"}},
     [](const Valores& v) { EXPECT_DOUBLE_EQ(v.pct, 60.0); }},
    {"menor ate o piso",
     "tamanho_pct = 5\r\n",
     [](Ajustes& a) { return a.mudar_tamanho(-PASSO_PCT); },
     Mudanca::tamanho,
     {{"tamanho_pct", "4.0"}},
     [](const Valores& v) { EXPECT_DOUBLE_EQ(v.pct, 4.0); }},
    {"maior sobre texto invalido parte do padrao",
     "tamanho_pct = abc\r\n",
     [](Ajustes& a) { return a.mudar_tamanho(+PASSO_PCT); },
     Mudanca::tamanho,
     {{"tamanho_pct", "20.5"}},
     [](const Valores& v) { EXPECT_DOUBLE_EQ(v.pct, 20.5); }},
    {"tamanho padrao grava o texto padrao",
     "tamanho_pct = 33.3\r\n",
     [](Ajustes& a) { return a.tamanho_padrao(); },
     Mudanca::tamanho,
     {{"tamanho_pct", "18.5"}},
     [](const Valores& v) { EXPECT_DOUBLE_EQ(v.pct, 18.5); }},
    {"mais rapido arredonda e grava uma casa",
     "velocidade = 2.25\r\n",
     [](Ajustes& a) { return a.mudar_velocidade(+PASSO_VEL); },
     Mudanca::velocidade,
     {{"velocidade", "2.8"}},
     [](const Valores& v) { EXPECT_DOUBLE_EQ(v.vel, 2.75); }},
    {"mais devagar ate o piso",
     "velocidade = 0.5\r\n",
     [](Ajustes& a) { return a.mudar_velocidade(-PASSO_VEL); },
     Mudanca::velocidade,
     {{"velocidade", "0.3"}},
     [](const Valores& v) { EXPECT_DOUBLE_EQ(v.vel, 0.3); }},
    {"mais rapido no teto",
     "velocidade = 12\r\n",
     [](Ajustes& a) { return a.mudar_velocidade(+PASSO_VEL); },
     Mudanca::velocidade,
     {{"velocidade", "12.0"}},
     [](const Valores& v) { EXPECT_DOUBLE_EQ(v.vel, 12.0); }},
    {"velocidade padrao",
     "velocidade = 7\r\n",
     [](Ajustes& a) { return a.velocidade_padrao(); },
     Mudanca::velocidade,
     {{"velocidade", "2.0"}},
     [](const Valores& v) { EXPECT_DOUBLE_EQ(v.vel, 2.0); }},
    {"intervalo de animacao",
     "",
     [](Ajustes& a) { return a.mudar_intervalo(1.0 / 1440); },
     Mudanca::intervalo,
     {{"intervalo_min", "0.000694"}},
     [](const Valores& v) { EXPECT_EQ(v.intervalo, 1.0 / 1440); }}, // exact, not as written
    {"intervalo em minutos",
     "",
     [](Ajustes& a) { return a.mudar_intervalo(3.0); },
     Mudanca::intervalo,
     {{"intervalo_min", "3.000000"}},
     [](const Valores& v) { EXPECT_EQ(v.intervalo, 3.0); }},
    {"nao trocar",
     "",
     [](Ajustes& a) { return a.mudar_intervalo(0.0); },
     Mudanca::intervalo,
     {{"intervalo_min", "0.000000"}},
     [](const Valores& v) { EXPECT_EQ(v.intervalo, 0.0); }},
    {"ordem",
     "",
     [](Ajustes& a) { return a.mudar_ordem(Ordem::aleatoria); },
     Mudanca::ordem,
     {{"ordem", "aleatoria"}},
     [](const Valores& v) { EXPECT_EQ(v.ordem, Ordem::aleatoria); }},
    {"espelho alterna",
     "",
     [](Ajustes& a) { return a.mudar_espelho(); },
     Mudanca::espelho,
     {{"espelhamento", "sim"}},
     [](const Valores& v) { EXPECT_TRUE(v.espelhar); }},
    {"espelho alterna de volta",
     "espelhamento = SIM\r\n",
     [](Ajustes& a) { return a.mudar_espelho(); },
     Mudanca::espelho,
     {{"espelhamento", "nao"}},
     [](const Valores& v) { EXPECT_FALSE(v.espelhar); }},
    {"espelho ja em vigor ainda grava",
     "espelhamento = nao\r\n",
     [](Ajustes& a) { return a.mudar_espelho(false); },
     Mudanca::espelho,
     {{"espelhamento", "nao"}},
     [](const Valores& v) { EXPECT_FALSE(v.espelhar); }},
    {"prender",
     "",
     [](Ajustes& a) { return a.mudar_monitor(ESQUERDO); },
     Mudanca::monitor,
     {{"monitor", "preso"}, {"monitor_id", "-1920,0,0,1040"}},
     [](const Valores& v) {
         // The rectangle and the mode must move together.
         EXPECT_EQ(v.preso, ESQUERDO);
         EXPECT_EQ(v.monitor, ModoMonitor::preso);
     }},
    {"soltar",
     "monitor = preso\r\nmonitor_id = 0,0,1920,1040\r\n",
     [](Ajustes& a) { return a.mudar_monitor(std::nullopt); },
     Mudanca::monitor,
     {{"monitor", "todos"}, {"monitor_id", ""}},
     [](const Valores& v) {
         // Releasing leaves the monitor_id key in the file with an empty text; it does not remove
         // the key.
         EXPECT_FALSE(v.preso);
         EXPECT_EQ(v.monitor, ModoMonitor::todos);
     }},
    {"camada",
     "",
     [](Ajustes& a) { return a.mudar_camada(Camada::atras); },
     Mudanca::camada,
     {{"camada", "atras"}},
     [](const Valores& v) { EXPECT_EQ(v.camada, Camada::atras); }},
    {"idioma",
     "",
     [](Ajustes& a) { return a.mudar_idioma("fr"); },
     Mudanca::idioma,
     {{"idioma", "fr"}},
     [](const Valores& v) { EXPECT_EQ(v.idi, "fr"); }},
};

// The fields an operation of `o_que` may touch; every other one must stay as it was.
Valores sem_os_de(Valores v, Mudanca o_que) {
    // Fields named by `o_que` are set to their defaults. Done to the values before and after, this
    // makes those fields equal, so comparing the two results shows a change in the others only. A
    // new setting needs a line here if an operation changes it.
    const Valores p;
    if (tem(o_que, Mudanca::idioma)) v.idi = p.idi;
    if (tem(o_que, Mudanca::tamanho)) v.pct = p.pct;
    if (tem(o_que, Mudanca::movimento)) v.movimento = p.movimento;
    if (tem(o_que, Mudanca::espelho)) v.espelhar = p.espelhar;
    if (tem(o_que, Mudanca::intervalo)) v.intervalo = p.intervalo;
    if (tem(o_que, Mudanca::ordem)) v.ordem = p.ordem;
    // This group has two fields; resetting just one would make a correct lock look like a stray
    // change.
    if (tem(o_que, Mudanca::monitor)) v.preso = p.preso, v.monitor = p.monitor;
    if (tem(o_que, Mudanca::velocidade)) v.vel = p.vel;
    if (tem(o_que, Mudanca::camada)) v.camada = p.camada;
    return v;
}

// Checks each operation from four sides: its answer, the bytes of the file, the values in memory
// and the two other views of them.
TEST(Ajustes, CadaOperacaoGravaSeuTextoEDizOQueMudou) {
    for (const auto& c : OPERACOES) {
        SCOPED_TRACE(c.nome);
        pasta_teste::Pasta p("ajustes");
        const fs::path arq = p / "config.ini";
        // Another key and section too: they must come through every write as they were.
        escrever_arquivo(arq, CABECA + c.linhas + "extra = 1\r\n[outra]\r\nk = v\r\n");
        Config cfg(arq);
        // Must come before the file is read back below, so that anything this save changes is
        // already in the expected document and is not blamed on the operation.
        ASSERT_TRUE(cfg.salvar()); // the start-up save
        Ajustes a(cfg);
        // A copy, not a reference: it has to keep the old values through the operation.
        const Valores antes = *a;

        // Built from the file as it stands, with just the case's keys replaced. It is then turned
        // to text by the program's own writer, so a difference in the bytes comes from what the
        // operation did.
        Documento esperado;
        ler_ini(ler_arquivo(arq), esperado);
        for (const auto& [k, v] : c.escrito)
            esperado.garantir(SECAO_PROGRAMA).definir(k, v);

        const Mudou m = c.operacao(a);
        // The second field is true because the write succeeded, even in cases where the value
        // stayed the same.
        EXPECT_EQ(m, (Mudou{c.o_que, true}));
        // The bytes of config.ini: those keys' texts, everything else as before.
        EXPECT_EQ(ler_arquivo(arq), escrever_ini(esperado));
        c.conferir(*a);
        // Both sides lose the fields the operation may touch. For "movimento", a change in `ordem`
        // would still show.
        EXPECT_EQ(sem_os_de(*a, c.o_que), sem_os_de(antes, c.o_que)) << "another setting moved";
        // Published whole after the change; the pop-up's view waits for its own choice.
        EXPECT_EQ(*a.publicados()->ler(), *a);
        EXPECT_EQ(a.no_popup(), antes);
    }
}

TEST(Ajustes, EscritaQueFalhaDizQueNaoGravouEOValorValeAssimMesmo) {
    for (const auto& c : OPERACOES) {
        SCOPED_TRACE(c.nome);
        pasta_teste::Pasta p("ajustes");
        // `Pasta` creates its own folder but not "falta", so the file cannot be created and the
        // save fails.
        Config cfg(p / "falta" / "config.ini"); // its folder is missing
        // There is no file to load, so the case's lines go straight into the document in memory,
        // before `Ajustes` reads it.
        ler_ini(CABECA + c.linhas, cfg.cp);
        Ajustes a(cfg);
        const Mudou m = c.operacao(a);
        EXPECT_EQ(m, (Mudou{c.o_que, false}));
        // The same check as when the write succeeds: the failure is reported, and the new value is
        // not rolled back.
        c.conferir(*a);
        // Config keeps the text in memory, so the next write that succeeds stores it.
        for (const auto& [k, v] : c.escrito)
            EXPECT_EQ(cfg.txt(k), v) << k;
    }
}

// A lock is two keys. If a failed first write stopped the second, memory would hold "preso" with
// no rectangle, and a later save would store that half.
TEST(Ajustes, TravaGravaAsDuasChavesMesmoSeAPrimeiraFalhar) {
    pasta_teste::Pasta p("ajustes");
    Config cfg(p / "config.ini");
    Ajustes a(cfg);
    cfg.gravavel = false; // every write fails from here on
    EXPECT_EQ(a.mudar_monitor(ESQUERDO), (Mudou{Mudanca::monitor, false}));
    // Both texts are in memory although neither reached the disk.
    EXPECT_EQ(cfg.txt("monitor"), "preso");
    EXPECT_EQ(cfg.txt("monitor_id"), "-1920,0,0,1040");
    cfg.gravavel = true;
    // An unrelated setting triggers the next write, which carries the lock to the file as well.
    EXPECT_EQ(a.mudar_velocidade(+PASSO_VEL), (Mudou{Mudanca::velocidade, true}));
    EXPECT_NE(ler_arquivo(p / "config.ini").find("monitor_id = -1920,0,0,1040\r\n"),
              std::string::npos);
}

TEST(Ajustes, PublicadoAntigoFicaComoEra) {
    pasta_teste::Pasta p("ajustes");
    Config cfg(p / "config.ini");
    Ajustes a(cfg);
    const auto pub = a.publicados();
    // `velho` is one set of values and `pub` is the place to get the latest. A reader may keep the
    // first for as long as it likes while changes go on.
    const auto velho = pub->ler();
    a.mudar_movimento(ModoMovimento::aleatorio);
    a.mudar_idioma("es");
    EXPECT_EQ(velho->movimento, ModoMovimento::horizontal); // never changed in place
    // The same `pub`, asked again, gives the new values; there is no need to call `publicados`
    // again.
    EXPECT_EQ(pub->ler()->movimento, ModoMovimento::aleatorio);
    EXPECT_EQ(pub->ler()->idi, "es");
}

TEST(Ajustes, VisaoDoPopupSegueSoOGrupoEscolhido) {
    pasta_teste::Pasta p("ajustes");
    escrever_arquivo(p / "config.ini", CABECA);
    Config cfg(p / "config.ini");
    Ajustes a(cfg);
    // Three changes made without telling the pop-up. Each stays out of its view until its group is
    // named or the view is rebuilt.
    a.mudar_movimento(ModoMovimento::vertical);
    a.mudar_ordem(Ordem::aleatoria);
    a.mudar_monitor(ESQUERDO);
    // Brings over the movement and nothing else: the order and the lock still show their old
    // values.
    a.popup_escolheu(Mudanca::movimento);
    EXPECT_EQ(a.no_popup().movimento, ModoMovimento::vertical);
    EXPECT_EQ(a.no_popup().ordem, Ordem::sequencial);
    EXPECT_FALSE(a.no_popup().preso);
    a.popup_escolheu(Mudanca::monitor);
    EXPECT_EQ(a.no_popup().preso, ESQUERDO);
    EXPECT_EQ(a.no_popup().ordem, Ordem::sequencial);
    // An action that belongs to no group leaves the view alone.
    a.popup_escolheu(Mudanca::nada);
    EXPECT_EQ(a.no_popup().ordem, Ordem::sequencial);
    // Rebuilding takes over everything, including the order, which no choice had named.
    a.popup_refeito();
    EXPECT_EQ(a.no_popup(), *a);
}

// ---- the table of actions -----------------------------------------------------------------

TEST(TabelaAcoes, UmaLinhaPorAcaoComSuaMarcaESeuGrupo) {
    // What the table must say about one action; `marca` only tells whether a mark function exists,
    // not what it answers.
    struct Esperado {
        Acao acao;
        bool marca;
        Mudanca grupo;
        bool caixa;
    };
    // Written out by hand, not derived from the table, so a changed row has to be changed here
    // too. Actions without a mark belong to the group `nada`.
    const Esperado linhas[] = {
        {Acao::movimento, true, Mudanca::movimento, false},
        {Acao::maior, false, Mudanca::nada, false},
        {Acao::menor, false, Mudanca::nada, false},
        {Acao::tamanho_padrao, false, Mudanca::nada, false},
        {Acao::mais_rapido, false, Mudanca::nada, false},
        {Acao::mais_devagar, false, Mudanca::nada, false},
        {Acao::velocidade_padrao, false, Mudanca::nada, false},
        {Acao::intervalo, true, Mudanca::intervalo, false},
        {Acao::ordem, true, Mudanca::ordem, false},
        {Acao::anterior, false, Mudanca::nada, false},
        {Acao::proxima, false, Mudanca::nada, false},
        {Acao::escolher, false, Mudanca::nada, false},
        {Acao::recarregar, false, Mudanca::nada, false},
        {Acao::espelho, true, Mudanca::espelho, true},
        {Acao::monitor, true, Mudanca::monitor, false},
        {Acao::camada, true, Mudanca::camada, false},
        {Acao::idioma, true, Mudanca::idioma, false},
        {Acao::pausa, false, Mudanca::nada, false},
        {Acao::sobre, false, Mudanca::nada, false},
        {Acao::sair, false, Mudanca::nada, false},
    };
    for (const auto& l : linhas) {
        const DefinicaoAcao& d = definicao(l.acao);
        SCOPED_TRACE(static_cast<int>(l.acao));
        // The row found must be the one asked for, which catches a row that is out of place.
        EXPECT_EQ(d.acao, l.acao);
        EXPECT_NE(d.executar, nullptr);
        EXPECT_EQ(d.marca != nullptr, l.marca);
        EXPECT_EQ(d.grupo, l.grupo);
        EXPECT_EQ(d.caixa, l.caixa);
        // A marked group's setting is one the tray is refreshed for.
        EXPECT_EQ(l.marca, tem(MARCADAS, d.grupo));
    }
}

// The commands of the whole menu tree whose mark the table gives as on, over `v`.
std::set<std::pair<Acao, std::string>> marcados(const Valores& v, QualMenu q) {
    // Kept as a list because a set would hide an item that was asked for twice.
    std::vector<std::pair<Comando, std::function<bool()>>> itens;
    OpcoesMenu op;
    op.t = [](std::string_view k) { return std::string(k); };
    // `op` holds just a pointer to this list, so it must live until the menu has been built.
    const std::vector<std::string> nomes{"a", "b"};
    op.nomes = &nomes;
    op.acao = [](const Comando&) { return std::function<void()>([] {}); };
    // Called for each item that wants a mark. It hands the menu a working function and also keeps
    // a copy, with the command, for use below.
    op.marca = [&](const Comando& c) -> std::function<bool()> {
        const auto marca = definicao(c.acao).marca;
        EXPECT_NE(marca, nullptr) << "the menu asks a mark of an action without one";
        // EXPECT_NE does not stop the test, so an empty function is returned here instead of one
        // that would call null.
        if (!marca) return {};
        // The command is copied because this function runs after the callback has returned; `v` is
        // held by reference and is alive until `marcados` ends.
        std::function<bool()> f = [&v, c, marca, q] { return marca(v, c, q); };
        itens.push_back({c, f});
        return f;
    };
    montar_menu(op);
    // 29 items in all. Adding or removing a marked menu item means changing this sum.
    EXPECT_EQ(itens.size(), 4u + 13u + 2u + 1u + 2u + 2u + 5u); // every marked item asked
    // The marks are evaluated only now, with the menu complete. A set makes the comparison
    // independent of the menu's order.
    std::set<std::pair<Acao, std::string>> r;
    for (const auto& [c, f] : itens)
        if (f()) r.insert({c.acao, c.valor});
    return r;
}

TEST(TabelaAcoes, MarcasDosDoisMenusLidasDosValores) {
    using S = std::set<std::pair<Acao, std::string>>;
    Valores v;
    v.idi = "en";
    // One mark for each group that offers a choice. The mirror is missing because it is off by
    // default.
    const S padrao{{Acao::movimento, "horizontal"}, {Acao::intervalo, "3.000000"},
                   {Acao::ordem, "sequencial"},     {Acao::monitor, "todos"},
                   {Acao::camada, "frente"},        {Acao::idioma, "en"}};
    EXPECT_EQ(marcados(v, QualMenu::popup), padrao);
    EXPECT_EQ(marcados(v, QualMenu::bandeja), padrao);

    v.movimento = ModoMovimento::parado;
    v.espelhar = true;
    v.ordem = Ordem::aleatoria;
    v.camada = Camada::atras;
    v.idi = "it";
    v.monitor = ModoMonitor::preso; // the lock is what marks, not the setting
    v.intervalo = 1.0 / 1440;
    const S outro{{Acao::movimento, "parado"}, {Acao::intervalo, "0.000694"},
                  {Acao::ordem, "aleatoria"},  {Acao::espelho, ""},
                  {Acao::monitor, "todos"},    {Acao::camada, "atras"},
                  {Acao::idioma, "it"}};
    EXPECT_EQ(marcados(v, QualMenu::popup), outro);
    EXPECT_EQ(marcados(v, QualMenu::bandeja), outro);
    v.preso = Retangulo{0, 0, 10, 10};
    EXPECT_TRUE(marcados(v, QualMenu::bandeja).contains({Acao::monitor, "preso"}));
    EXPECT_FALSE(marcados(v, QualMenu::popup).contains({Acao::monitor, "todos"}));
}

// The pop-up marks an interval whose six-decimal text equals the item's; the tray compares the
// numbers themselves, with a small tolerance. The cases are chosen where the two disagree or
// nearly do.
TEST(TabelaAcoes, IntervaloOPopupComparaTextosABandejaNumeros) {
    struct {
        double minutos;
        // The interval texts expected to be marked in each menu; an empty list means that no item
        // is. The tray accepts 0.500000001 as 0.5, a gap of 1e-9, but not 0.0000001 as zero. For
        // 2.0 there is no item in either menu.
        std::vector<std::string> popup, bandeja;
    } casos[] = {
        {3.0, {"3.000000"}, {"3.000000"}},
        {0.0, {"0.000000"}, {"0.000000"}},
        {0.000694, {"0.000694"}, {}},  // 24 FPS read back: 4.4e-7 from 1/1440
        {0.0000001, {"0.000000"}, {}}, // formats as zero, yet switches
        {0.500000001, {"0.500000"}, {"0.500000"}},
        {2.0, {}, {}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.minutos);
        Valores v;
        v.intervalo = c.minutos;
        for (QualMenu q : {QualMenu::popup, QualMenu::bandeja}) {
            std::vector<std::string> r;
            for (const auto& [acao, valor] : marcados(v, q))
                if (acao == Acao::intervalo) r.push_back(valor);
            // Comparing whole lists also fails if two intervals are marked at once.
            EXPECT_EQ(r, q == QualMenu::popup ? c.popup : c.bandeja);
        }
    }
}

} // namespace
