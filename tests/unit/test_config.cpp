/*
 * Tests an INI settings store from plain text up to real files. In the text tests ler_ini fills a
 * Documento and escrever_ini turns it back into bytes, with resumo flattening the document for
 * comparison. The number and accessor tests put values straight into a Config's document, while
 * the file tests build a Config on a path inside a PastaTemp folder, change it through set or
 * salvar, and compare the bytes on disk. A recurring rule is that a file which could not be read
 * whole is marked by gravavel being false and is left untouched, while changes still take effect
 * in memory.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/config.h"
#include "app/constantes.h"
#include "app/programa.h"
#include "pasta_teste.h"
#include "platform/platform.h"
#include "platform/temporario.h"

#ifndef _WIN32
#include <grp.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace zelvik;

namespace fs = std::filesystem;
using namespace std::string_literals;

namespace {

// ---- helpers -------------------------------------------------------------------------------

struct PastaTemp : pasta_teste::Pasta {
    PastaTemp() : pasta_teste::Pasta("config") {}
};

// Binary mode keeps "\r\n" as two bytes on every platform, which the exact comparisons below rely
// on. A file that cannot be opened yields an empty string, not an error.
std::string ler_arquivo(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf(); // in blocks: a byte-by-byte copy takes seconds on the large files here
    // Calling str() on an rvalue stream lets C++20 move the buffer out instead of copying it,
    // which matters for texts of many megabytes.
    return std::move(s).str();
}

// Binary mode stops Windows from turning "\n" into "\r\n", so the line ends in the test inputs
// reach the disk as typed. The stream closes when the function returns, so a Config built on the
// next line sees all the bytes.
void escrever_arquivo(const fs::path& p, std::string_view dados) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(dados.data(), static_cast<std::streamsize>(dados.size()));
}

// A compact, exact picture of a document: "[name]" then "key=value" per key, '|' between.
std::string resumo(const Documento& d) {
    // Nothing is escaped: a continued value shows its "\n" raw, and a section without keys is just
    // its bracketed name. Order is document order, so a comparison also checks where a key or
    // section was placed. For example "[s]\na=1\n[t]" gives "[s]a=1|[t]".
    std::string r;
    for (const auto& s : d.secoes) {
        r += "[" + s.nome + "]";
        for (const auto& [k, v] : s.chaves)
            r += k + "=" + v + "|";
    }
    return r;
}

// Starts from an empty Documento, so the result holds only what the text itself supplies and none
// of the program's default keys.
std::string resumo_de(std::string_view texto) {
    Documento d;
    ler_ini(texto, d);
    return resumo(d);
}

// Checks both directions: a "\r" needs a "\n" after it and a "\n" needs a "\r" before it, so a
// lone one of either fails. The loop accepts "a\r\nb", and the final test then rejects it for its
// unterminated last line. An empty text passes.
bool todas_linhas_crlf(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\r' && (i + 1 >= s.size() || s[i + 1] != '\n')) return false;
        if (s[i] == '\n' && (i == 0 || s[i - 1] != '\r')) return false;
    }
    return s.empty() || s.ends_with("\r\n");
}

// The program's section as written for the defaults, typed out.
const std::string SECAO_PADRAO = "[zelvik]\r\n"
                                 "idioma = auto\r\n"
                                 "tamanho_pct = 18.5\r\n"
                                 "movimento = horizontal\r\n"
                                 "espelhamento = nao\r\n"
                                 "intervalo_min = 3.0\r\n"
                                 "ordem = sequencial\r\n"
                                 "monitor = todos\r\n"
                                 "monitor_id = \r\n"
                                 "velocidade = 2.0\r\n"
                                 "camada = frente\r\n"
                                 "bandeja = sim\r\n"
                                 "remover_fundo = auto\r\n"
                                 "\r\n";

// Uses the effective user id, because that is what the kernel checks. Root bypasses permission
// bits, so tests that depend on a refused read skip themselves, while tests that hand files to
// other users need root. The callers are all in POSIX-only code, hence maybe_unused for the
// Windows build.
[[maybe_unused]] bool e_root() {
#ifndef _WIN32
    return ::geteuid() == 0;
#else
    return false;
#endif
}

// ---- header --------------------------------------------------------------------------------

TEST(Cabecalho, BytesExatos) {
    const std::vector<std::string> linhas = {
        "; ============================================================",
        "; Zelvik - Mascote de Area de Trabalho",
        "; https://zelvik.example/",
        ";",
        "; Use PONTO como separador decimal (3.5 e nao 3,5).",
        "; Valores invalidos sao corrigidos automaticamente.",
        ";",
        "; idioma .......... auto, pt, en, es, fr, it",
        "; tamanho_pct ..... altura do mascote em % da altura da tela",
        "; movimento ....... horizontal, vertical, aleatorio, parado",
        "; espelhamento .... sim, nao",
        "; intervalo_min ... minutos entre trocas de imagem (0 = nao trocar)",
        ";                   valores minusculos animam quadros:",
        ";                   0.000694 = 24 FPS | 0.001389 = 12 FPS",
        "; ordem ........... sequencial, aleatoria",
        "; monitor ......... todos, preso",
        "; velocidade ...... pixels por quadro",
        "; camada .......... frente, atras",
        "; bandeja ......... sim, nao (icone ao lado do relogio)",
        "; remover_fundo ... auto, sim, nao",
        ";                   auto  = so remove fundo branco quando a imagem",
        ";                           tem mesmo uma moldura branca em volta.",
        ";                           Bandeiras e imagens que sangram ate a",
        ";                           borda ficam intactas.",
        ";                   sim   = sempre tenta remover o branco da borda",
        ";                   nao   = nunca mexe na imagem",
        "; ============================================================",
        "",
    };
    // Fatal, because fixed positions up to 26 are read below. The 28 entries are 27 comment lines
    // plus the empty one that separates the header from the first section.
    ASSERT_EQ(linhas.size(), 28u);
    // Ties the typed address to the constant, so changing one without the other fails here.
    EXPECT_EQ(linhas[2], "; " + std::string(ENDERECO_PROJETO));
    std::string esperado;
    for (const auto& l : linhas)
        esperado += l + "\r\n";

    const std::string real(CABECALHO_INI);
    // The equal length must be established first: the loop below indexes both strings with the
    // same i.
    ASSERT_EQ(real.size(), esperado.size());
    for (std::size_t i = 0; i < real.size(); ++i)
        ASSERT_EQ(real[i], esperado[i]) << "first difference at byte " << i;

    // Structure, independent of the typed text.
    EXPECT_TRUE(todas_linhas_crlf(real));
    EXPECT_EQ(real.find('\t'), std::string::npos);
    int comentarios = 0, vazias = 0;
    std::size_t pos = 0;
    // The byte comparison above has already returned on a mismatch, so a "\r\n" is found from each
    // pos. Without that guarantee find could give npos, and npos + 2 wraps round to 1, which would
    // restart the scan near the beginning for ever.
    while (pos < real.size()) {
        const std::size_t fim = real.find("\r\n", pos);
        const std::string l = real.substr(pos, fim - pos);
        if (l.empty()) {
            ++vazias;
            EXPECT_EQ(fim + 2, real.size()) << "the empty line is the last one";
        } else {
            EXPECT_EQ(l[0], ';');
            ++comentarios;
        }
        // Read as unsigned char on purpose: where plain char is signed, a byte from 0x80 up would
        // be negative and slip under the limit.
        for (unsigned char c : l)
            EXPECT_LT(c, 0x80);
        pos = fim + 2;
    }
    EXPECT_EQ(comentarios, 27);
    EXPECT_EQ(vazias, 1);
    EXPECT_EQ(linhas[0], "; " + std::string(60, '='));
    EXPECT_EQ(linhas[26], linhas[0]);
}

// A missing file counts as writable, so the first save can create it. The constructor only loads;
// the file appears with salvar and must then be exactly the header followed by the default
// section, without a byte order mark.
TEST(Cabecalho, PrimeiroInicioCriaOArquivo) {
    PastaTemp t;
    const fs::path arq = t / "config.ini";
    Config cfg(arq);
    EXPECT_FALSE(fs::exists(arq)) << "loading alone never writes";
    EXPECT_TRUE(cfg.gravavel);
    cfg.salvar();
    const std::string bytes = ler_arquivo(arq);
    EXPECT_EQ(bytes, std::string(CABECALHO_INI) + SECAO_PADRAO);
    EXPECT_FALSE(bytes.starts_with("\xEF\xBB\xBF"));
    EXPECT_TRUE(todas_linhas_crlf(bytes));
    EXPECT_NE(bytes.find("\r\nmonitor_id = \r\n"), std::string::npos);
}

// ---- reading rules -------------------------------------------------------------------------

struct CasoLeitura {
    // Becomes the suffix of the generated test name, so it must be unique in the table and use
    // only ASCII letters, digits and underscores.
    const char* nome;
    // A std::string and not a char pointer, so that a case can hold a NUL byte, written with the s
    // suffix, without being cut at it.
    std::string entrada;
    std::string esperado; // resumo()
};

class Leitura : public ::testing::TestWithParam<CasoLeitura> {};

TEST_P(Leitura, Documento) {
    const auto& c = GetParam();
    // The expected text also fixes where repeated entries land. With "a=1, b=2, A=3" the result is
    // "a=3|b=2|": the key keeps its first position and takes the last value. A repeated section
    // likewise reopens the first one, so its new keys come before those of a section opened in
    // between.
    EXPECT_EQ(resumo_de(c.entrada), c.esperado);
}

// Indentation decides continuation, measured against the last key and in characters, not bytes. In
// recuo_relativo_a_chave, a sits at 4; b at 2 is not deeper, so it is a new key; c at 3 is deeper
// than 2, so it continues b. In recuo_conta_caracteres, two no-break spaces take four bytes but
// count as 2, level with a, so b is a new key. The table also feeds the round-trip test below, so
// a new row must pass there as well.
const CasoLeitura CASOS_LEITURA[] = {
    {"fins_lf", "[s]\na=1\nb=2", "[s]a=1|b=2|"},
    {"fins_crlf", "[s]\r\na=1\r\nb=2\r\n", "[s]a=1|b=2|"},
    {"fins_cr", "[s]\ra=1\rb=2\r", "[s]a=1|b=2|"},
    {"fins_misturados", "[s]\ra=1\r\nb=2\nc=3", "[s]a=1|b=2|c=3|"},
    {"cr_cr_e_duas_linhas", "[s]\r\ra=1", "[s]a=1|"},
    {"linhas_vazias_e_brancas", "\n   \n\t\n[s]\n \t \na=1\n", "[s]a=1|"},
    {"comentarios", "[s]\n;a=1\n#b=2\n   ; c=3\n\t# d=4\ne=5", "[s]e=5|"},
    {"comentario_atras_do_valor", "[s]\nm = vertical ; nota\nn = b # c",
     "[s]m=vertical ; nota|n=b # c|"},
    {"chave_e_valor_aparados", "[s]\n  Chave   =   v  w  \t", "[s]chave=v  w|"},
    {"chaves_minusculas_valores_nao", "[s]\nIDIOMA = EN\nMoViMeNtO = Vertical",
     "[s]idioma=EN|movimento=Vertical|"},
    {"igual_ou_dois_pontos_o_primeiro", "[s]\na: b = c\nd = e: f", "[s]a=b = c|d=e: f|"},
    {"valor_vazio", "[s]\na =\nb=", "[s]a=|b=|"},
    {"chave_vazia_ignorada", "[s]\n= x\n : y\nb=1", "[s]b=1|"},
    {"linha_sem_regra_ignorada", "[s]\nlixo\na=1\n[sem fim\nb=2", "[s]a=1|b=2|"},
    {"colchete_sem_fechar_e_chave", "[s]\n[abc = 1", "[s][abc=1|"},
    {"continuacao", "[s]\na = 1\n  dois\n\ttres  \nb = 4", "[s]a=1\ndois\ntres|b=4|"},
    {"continuacao_de_valor_vazio", "[s]\na =\n  x", "[s]a=\nx|"},
    {"continuacao_guarda_tudo", "[s]\na = 1\n  b = 2\n  [t]", "[s]a=1\nb = 2\n[t]|"},
    {"mesmo_recuo_nao_continua", "[s]\n  a = 1\n  b = 2\n", "[s]a=1|b=2|"},
    {"recuo_relativo_a_chave", "[s]\n    a = 1\n  b = 2\n   c", "[s]a=1|b=2\nc|"},
    {"vazia_e_comentario_no_meio", "[s]\na = 1\n\n  ; nota\n  mais", "[s]a=1\nmais|"},
    {"linha_invalida_no_meio", "[s]\na = 1\nlixo\n  mais", "[s]a=1\nmais|"},
    {"secao_encerra_continuacao", "[s]\na=1\n[t]\n  b=2", "[s]a=1|[t]b=2|"},
    {"secao_recuada", "  [s]  \na=1", "[s]a=1|"},
    {"nome_exato_caixa", "[Zelvik]\nidioma=en", "[Zelvik]idioma=en|"},
    {"nome_exato_brancos", "[ zelvik ]\nidioma=en", "[ zelvik ]idioma=en|"},
    {"nome_ate_o_ultimo_colchete", "[a]b] resto\nk=v", "[a]b]k=v|"},
    {"secao_vazia", "[]\nk=v\n[s]", "[]k=v|[s]"},
    {"bom_ignorado", "\xEF\xBB\xBF[s]\na=1", "[s]a=1|"},
    {"bom_fora_do_inicio_fica", "[s]\na = \xEF\xBB\xBFx", "[s]a=\xEF\xBB\xBFx|"},
    {"chaves_antes_da_secao", "a=1\nb=2\n[s]\nc=3", "[s]c=3|"},
    {"continuacao_antes_da_secao", "a=1\n  mais\n[s]\nc=3", "[s]c=3|"},
    {"secao_repetida_junta", "[s]\na=1\n[t]\nc=3\n[s]\nb=2", "[s]a=1|b=2|[t]c=3|"},
    {"chave_repetida_ultimo_valor", "[s]\na=1\nb=2\nA=3", "[s]a=3|b=2|"},
    {"chave_repetida_continua_a_ultima", "[s]\na=1\nb=2\na=3\n  x", "[s]a=3\nx|b=2|"},
    {"utf8_invalido_fica", "[s\xff]\nk\xfe = v\xc3\x28\n\x80\x81", "[s\xff]k\xfe=v\xc3\x28|"},
    {"utf8_valido_fica", "[s]\nnome = Jo\xc3\xa3o", "[s]nome=Jo\xc3\xa3o|"},
    {"porcento_fica", "[s]\na = 50%s %d %%", "[s]a=50%s %d %%|"},
    {"nul_fica", "[s]\na = x\0y"s, "[s]a=x\0y|"s},
    {"sem_fim_de_linha", "[s]\na = 1", "[s]a=1|"},
    // Keys lower by Unicode's full mapping, keys and values trim Unicode's white space.
    {"chave_minuscula_unicode", "[s]\n\xc3\x89XTRA = 1", "[s]\xc3\xa9xtra=1|"},
    {"chave_sigma_final", "[s]\n\xce\x9f\xce\x94\xce\x9f\xce\xa3 = 1",
     "[s]\xce\xbf\xce\xb4\xce\xbf\xcf\x82=1|"},
    {"chave_i_com_ponto", "[s]\n\xc4\xb0 = 1", "[s]i\xcc\x87=1|"},
    {"valor_sem_nbsp", "[s]\nmovimento = vertical\xc2\xa0", "[s]movimento=vertical|"},
    {"chave_sem_brancos_unicode", "[s]\n\xe3\x80\x80k\xe2\x80\x83= \xc2\x85v", "[s]k=v|"},
    {"espaco_de_largura_zero_fica", "[s]\nk = v\xe2\x80\x8b", "[s]k=v\xe2\x80\x8b|"},
    {"linha_so_de_nbsp_e_vazia", "[s]\n\xc2\xa0\xc2\xa0\na=1", "[s]a=1|"},
    {"comentario_depois_de_nbsp", "[s]\n\xc2\xa0; a=1\nb=2", "[s]b=2|"},
    {"recuo_unicode_continua", "[s]\na = 1\n\xe3\x80\x80mais", "[s]a=1\nmais|"},
    {"recuo_conta_caracteres",
     "[s]\n  a = 1\n\xc2\xa0\xc2\xa0"
     "b = 2",
     "[s]a=1|b=2|"},
    {"secao_recuada_com_nbsp", "\xc2\xa0[s]\na=1", "[s]a=1|"},
    {"chave_com_byte_invalido_minuscula",
     "[s]\nA\xff"
     "B = 1",
     "[s]a\xff"
     "b=1|"},
    {"vazio", "", ""},
};

// The generator takes each test's name from the row, so a failure reads as
// Regras/Leitura.Documento/continuacao and not as a bare index.
INSTANTIATE_TEST_SUITE_P(Regras, Leitura, ::testing::ValuesIn(CASOS_LEITURA),
                         [](const auto& i) { return std::string(i.param.nome); });

// Reading into a filled document merges. The zelvik section stays first although the text opens
// with outra, idioma keeps its place before movimento although it is set last, and the unknown key
// extra goes to the end of its section. The upper-case MOVIMENTO must land on the existing
// lower-case key.
TEST(Leitura, JuntaNoQueJaExiste) {
    Documento d;
    d.garantir("zelvik").definir("idioma", "auto");
    d.garantir("zelvik").definir("movimento", "horizontal");
    ler_ini("[outra]\nx=1\n[zelvik]\nMOVIMENTO = parado\nextra = 9\nidioma = it", d);
    EXPECT_EQ(resumo(d), "[zelvik]idioma=it|movimento=parado|extra=9|[outra]x=1|");
}

// ---- writing -------------------------------------------------------------------------------

TEST(Escrita, FormatoCompleto) {
    Documento d;
    ler_ini("[outra]\nB = 2\n[vazia]\n[zelvik]\nextra = x\nmovimento = Vertical\n"
            "[multi]\nv = um\n  dois\n\ttres\nw =\n",
            d);
    // Set directly because the reader splits lines at "\r", so no value read from a text could
    // contain one. The writer must turn both kinds of break into "\r\n" and a tab, giving a, b and
    // c on three lines that read back as one value.
    d.garantir("multi").definir("crlf", "a\r\nb\rc");
    // The program's section comes out first although it was third in the input, with its twelve
    // keys in fixed order, the absent ones filled with defaults, and only then the extra key. The
    // other sections follow in their original order, each closed by a blank line even when it is
    // empty.
    const std::string esperado = std::string(CABECALHO_INI) + "[zelvik]\r\n"
                                                              "idioma = auto\r\n"
                                                              "tamanho_pct = 18.5\r\n"
                                                              "movimento = Vertical\r\n"
                                                              "espelhamento = nao\r\n"
                                                              "intervalo_min = 3.0\r\n"
                                                              "ordem = sequencial\r\n"
                                                              "monitor = todos\r\n"
                                                              "monitor_id = \r\n"
                                                              "velocidade = 2.0\r\n"
                                                              "camada = frente\r\n"
                                                              "bandeja = sim\r\n"
                                                              "remover_fundo = auto\r\n"
                                                              "extra = x\r\n"
                                                              "\r\n"
                                                              "[outra]\r\n"
                                                              "b = 2\r\n"
                                                              "\r\n"
                                                              "[vazia]\r\n"
                                                              "\r\n"
                                                              "[multi]\r\n"
                                                              "v = um\r\n"
                                                              "\tdois\r\n"
                                                              "\ttres\r\n"
                                                              "w = \r\n"
                                                              "crlf = a\r\n"
                                                              "\tb\r\n"
                                                              "\tc\r\n"
                                                              "\r\n";
    EXPECT_EQ(escrever_ini(d), esperado);
}

TEST(Escrita, DocumentoVazioDaOsPadroes) {
    EXPECT_EQ(escrever_ini(Documento{}), std::string(CABECALHO_INI) + SECAO_PADRAO);
}

// Written once, a document reads back to itself: the writer's output is a fixed point.
void verificar_ponto_fixo(std::string_view entrada) {
    Documento d1;
    ler_ini(entrada, d1);
    // The first write normalises: it drops comments, lowers keys, adds missing defaults and
    // unifies line ends, so it need not resemble the input. Only from the second write on must the
    // text stand still, which is why w1 is compared with w2 and not with entrada.
    const std::string w1 = escrever_ini(d1);
    ASSERT_TRUE(todas_linhas_crlf(w1));
    ASSERT_TRUE(w1.starts_with(CABECALHO_INI));
    ASSERT_TRUE(w1.ends_with("\r\n\r\n"));
    Documento d2;
    ler_ini(w1, d2);
    const std::string w2 = escrever_ini(d2);
    // PrintToString escapes control and invalid bytes, so a failing input can be copied out of the
    // log. A fatal failure leaves only this helper and not the test that called it, so callers
    // running in a loop have to check for it themselves.
    ASSERT_EQ(w1, w2) << "input: " << ::testing::PrintToString(std::string(entrada));
}

TEST(Escrita, IdaEVoltaIdentica) {
    // Packs the awkward forms into one text: a byte order mark, a key before any section, LF, CRLF
    // and lone CR line ends, continuation lines that look like a key or hold brackets, and the
    // program's section opened twice.
    const std::string exemplo = "\xEF\xBB\xBF; comment\n"
                                "solta = antes\n"
                                "[Outra Secao]\n"
                                "K: v ; c\n"
                                "[zelvik]\r\n"
                                "IDIOMA = EN\r\n"
                                "  movimento = Vertical   \r\n"
                                "nota = linha 1\r\n"
                                "     linha 2 = x\r\n"
                                "\tlinha 3 [y]\r\n"
                                "tamanho_pct = 25,5\r\n"
                                "[z]\rq=\r[zelvik]\rvelocidade=nan\r";
    verificar_ponto_fixo(exemplo);
    for (const auto& c : CASOS_LEITURA)
        verificar_ponto_fixo(c.entrada);
}

TEST(Escrita, IdaEVoltaAleatoria) {
    // Texts built from the pieces that matter to the rules; every one must reach a fixed point.
    const std::vector<std::string> pecas = {
        "[",  "]",  "=",    ":",          ";",   "#",       " ",      "  ",   "\t",
        "\r", "\n", "\r\n", "a",          "B",   "zelvik",  "idioma", "\xff", "\xEF\xBB\xBF",
        "\v", "\f", "%s",   "[zelvik]\n", "\0"s, "x = y\n", "  z\n"};
    // The fixed seed makes a run repeat the same texts, so a failure can be reproduced with the
    // same standard library.
    std::mt19937 g(12345);
    std::uniform_int_distribution<std::size_t> qual(0, pecas.size() - 1);
    // Zero is included, so the empty text takes part as well.
    std::uniform_int_distribution<int> quantas(0, 40);
    for (int i = 0; i < 3000; ++i) {
        std::string s;
        for (int n = quantas(g); n > 0; --n)
            s += pecas[qual(g)];
        verificar_ponto_fixo(s);
        // The ASSERTs inside the helper do not stop this loop. Without the check one broken rule
        // could print thousands of failures.
        if (HasFatalFailure()) return;
    }
}

// ---- numbers -------------------------------------------------------------------------------

constexpr double INF = std::numeric_limits<double>::infinity();
// Compared with ==, so it must be an ordinary number that no row expects as a real result. NaN
// could not serve: it already marks the not-a-number rows and is unequal even to itself.
constexpr double NAO_LE = -12345.678; // marks "does not read" in the table

struct CasoNumero {
    const char* texto;
    double esperado; // NAO_LE, or NaN for not-a-number
};

TEST(Numero, Gramatica) {
    const double NAN_ = std::numeric_limits<double>::quiet_NaN();
    const CasoNumero casos[] = {
        {"0", 0},
        {"7", 7},
        {"  7  ", 7},
        {"\t7\r\n", 7},
        {"+5", 5},
        {"-5", -5},
        {"2.5", 2.5},
        {".5", 0.5},
        {"5.", 5},
        {"-.5", -0.5},
        {"+5.e1", 50},
        {"1e2", 100},
        {"1E+2", 100},
        {"1e-2", 0.01},
        {"00012", 12},
        {"1e400", INF},
        {"-1e400", -INF},
        {"1e-400", 0},
        {"123456789e-99999999999999999999", 0},
        {"0.000000001e99999999999999999999", INF},
        {"inf", INF},
        {"-inf", -INF},
        {"+Infinity", INF},
        {"INF", INF},
        {"iNfInItY", INF},
        {"nan", NAN_},
        {"NaN", NAN_},
        {"-nan", NAN_},
        {" +NAN ", NAN_},
        // does not read
        {"", NAO_LE},
        {"   ", NAO_LE},
        {".", NAO_LE},
        {"+", NAO_LE},
        {"-", NAO_LE},
        {"e5", NAO_LE},
        {"5e", NAO_LE},
        {"5e+", NAO_LE},
        {"5e1.5", NAO_LE},
        {"1.000.5", NAO_LE},
        {"5..0", NAO_LE},
        {"1,5", NAO_LE},
        {"--5", NAO_LE},
        {"+-5", NAO_LE},
        {"5 5", NAO_LE},
        {"5x", NAO_LE},
        {"x5", NAO_LE},
        {"0x10", NAO_LE},
        {"1_000", NAO_LE},
        {"infinit", NAO_LE},
        {"infinityy", NAO_LE},
        {"nan(1)", NAO_LE},
        {"na", NAO_LE},
        {"in f", NAO_LE},
        {"abc", NAO_LE},
        {"- 5", NAO_LE},
        {"5%", NAO_LE},
        {"\xd9\xa1", NAO_LE},
        {"\xef\xbc\x95", NAO_LE},
        // Unicode white space around the number is white space too (no-break space, ideographic
        // space); a zero-width space is not white space.
        {"\xc2\xa0"
         "5",
         5.0},
        {"5\xe3\x80\x80", 5.0},
        {"\xe2\x80\x8b"
         "5",
         NAO_LE},
    };
    // The marker is tested before NaN and NaN before plain equality, since EXPECT_EQ fails for NaN
    // even when both sides hold it.
    for (const auto& c : casos) {
        const std::optional<double> v = ler_numero(c.texto);
        SCOPED_TRACE(c.texto);
        if (c.esperado == NAO_LE) {
            // The streamed *v is evaluated only when the check fails, and that is exactly when v
            // holds a value.
            EXPECT_FALSE(v.has_value()) << *v;
        } else if (std::isnan(c.esperado)) {
            ASSERT_TRUE(v.has_value());
            EXPECT_TRUE(std::isnan(*v));
        } else {
            ASSERT_TRUE(v.has_value());
            EXPECT_EQ(*v, c.esperado);
        }
    }
    // Below the smallest normal double, about 2.2e-308, but still representable as a subnormal. It
    // must read as a small positive number, not be flushed to zero or refused as out of range.
    ASSERT_TRUE(ler_numero("1e-310").has_value());
    EXPECT_GT(*ler_numero("1e-310"), 0.0);
    EXPECT_EQ(*ler_numero("0.1"), 0.1) << "correctly rounded";
    EXPECT_EQ(*ler_numero("1.7976931348623157e308"), std::numeric_limits<double>::max());
    // The sign bit is tested because -0.0 == 0.0, so an equality check would accept a lost sign.
    EXPECT_TRUE(std::signbit(*ler_numero("-0")));
}

// NaN is expected to give the upper bound, with no special case for callers: this is why
// "velocidade = nan" later reads as 12, the top of its range. The infinities go to the bound on
// their own side. With the bounds crossed, (5, 10, 0) goes to 0 by the upper bound and then up to
// 10 by the lower one.
TEST(Numero, Limitar) {
    const double NAN_ = std::numeric_limits<double>::quiet_NaN();
    struct {
        double v, mn, mx, esperado;
    } casos[] = {
        {25.5, 4, 60, 25.5}, {4, 4, 60, 4},     {60, 4, 60, 60},  {1.5, 4, 60, 4},
        {61, 4, 60, 60},     {NAN_, 4, 60, 60}, {INF, 4, 60, 60}, {-INF, 4, 60, 4},
        {-0.0, 0, 1440, 0},  {5, 10, 0, 10}, // upper bound first, then the lower one wins
    };
    for (const auto& c : casos)
        EXPECT_EQ(limitar(c.v, c.mn, c.mx), c.esperado) << c.v;
}

// Rounding goes by the exact binary value, not by the decimal that was typed. 2.25 is exactly
// representable, a true tie, and goes to the even digit, giving 2.2. 0.05 is stored slightly above
// one twentieth and so gives 0.1, while 0.15 is stored slightly below and also gives 0.1.
TEST(Numero, FormatarFixo) {
    struct {
        double v;
        int casas;
        const char* esperado;
    } casos[] = {
        {18.5, 1, "18.5"},
        {20.5, 1, "20.5"},
        {2.25, 1, "2.2"}, // an exact tie rounds to even, as printf does
        {2.35, 1, "2.4"}, // 2.35000000000000008882
        {0.15, 1, "0.1"}, // 0.14999999999999999445
        {0.05, 1, "0.1"},
        {-1.25, 1, "-1.2"},
        {0.0, 1, "0.0"},
        {60.0, 1, "60.0"},
        {1.0 / 1440.0, 6, "0.000694"},
        {1.0 / 720.0, 6, "0.001389"},
        {1.0 / 120.0, 6, "0.008333"},
        {1440.0, 6, "1440.000000"},
        {0.0000004, 6, "0.000000"},
        {1e20, 1, "100000000000000000000.0"},
        {2.0, 0, "2"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(formatar_fixo(c.v, c.casas), c.esperado) << c.v;
#ifndef _WIN32
    // Same as printf in the C locale for many values.
    std::mt19937_64 g(7);
    // The range gives texts of at most nine characters, such as "-2000.0" or, after the division
    // by 1000, "-1.999999", so the 64-byte buffer cannot cut one short and cause a false mismatch.
    std::uniform_real_distribution<double> d(-2000.0, 2000.0);
    char buf[64];
    for (int i = 0; i < 20000; ++i) {
        const double v = d(g);
        std::snprintf(buf, sizeof buf, "%.1f", v);
        ASSERT_EQ(formatar_fixo(v, 1), buf);
        std::snprintf(buf, sizeof buf, "%.6f", v / 1000);
        ASSERT_EQ(formatar_fixo(v / 1000, 6), buf);
    }
#endif
}

TEST(Numero, AparaEMinusculas) {
    EXPECT_EQ(aparar("  a b \t\r\n"), "a b");
    EXPECT_EQ(aparar(" \t "), "");
    EXPECT_EQ(aparar(""), "");
    // The last letters are an upper-case E with acute accent in UTF-8 and a plain Z. A byte-wise
    // ASCII conversion would lower the Z and leave the accented letter as it is.
    EXPECT_EQ(minusculas("AbC_\xc3\x89Z"), "abc_\xc3\xa9z");
}

// Comma decimal point in both the C and the C++ global locale: nothing may change.
struct VirgulaDecimal : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The character with value 3 asks for groups of three digits. With this facet a plain stream
    // would print 2000 as "2.000", so code that formats through the global locale shows up at
    // once.
    std::string do_grouping() const override { return "\3"; }
};

// Two separate global settings can leak into number handling: the C++ global locale and the C one.
// Both are switched to a decimal comma, the conversions are checked, and both are put back. The
// checks in between are all non-fatal, so the restoring lines are reached even when one of them
// fails.
TEST(Numero, NaoDependeDoLocale) {
    const std::locale antes_cpp;
    // Copied into a string at once, because the pointer setlocale returns refers to storage that
    // later calls may overwrite.
    const std::string antes_c = std::setlocale(LC_ALL, nullptr);
    // The new locale owns the facet and deletes it with its last reference, so there is no delete
    // here. A locale built this way has no name and is no reliable way to change the C locale,
    // which is why setlocale is tried separately below.
    std::locale::global(std::locale(std::locale::classic(), new VirgulaDecimal));
    bool c_trocado = false;
    for (const char* nome : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "fr_FR.UTF-8", "pt_BR.UTF-8",
                             "German_Germany.1252", "German"}) {
        // Locale names differ between systems, and setlocale returns null and changes nothing for
        // one that is not installed, so the first accepted name is used.
        if (std::setlocale(LC_ALL, nome) != nullptr) {
            c_trocado = true;
            break;
        }
    }
    // An accepted name alone is not proof of a comma, so the active decimal point is read back
    // before the C half counts as tested.
    const bool virgula_c = c_trocado && std::localeconv()->decimal_point[0] == ',';

    EXPECT_EQ(ler_numero("2.5"), 2.5);
    EXPECT_FALSE(ler_numero("2,5").has_value());
    EXPECT_EQ(formatar_fixo(2.5, 1), "2.5");
    EXPECT_EQ(formatar_fixo(1.0 / 1440.0, 6), "0.000694");
    Config cfg(fs::path("nao") / "existe" / "config.ini");
    // The comma is accepted by the accessor, not by the parser: ler_numero refuses "2,5" just
    // above, while num reads the same form from a setting. Both spellings must give 25.5 whatever
    // the locale.
    cfg.cp.garantir("zelvik").definir("tamanho_pct", "25,5");
    EXPECT_EQ(cfg.num("tamanho_pct", 4.0, 60.0), 25.5);
    cfg.cp.garantir("zelvik").definir("tamanho_pct", "25.5");
    EXPECT_EQ(cfg.num("tamanho_pct", 4.0, 60.0), 25.5);
    EXPECT_NE(escrever_ini(cfg.cp).find("velocidade = 2.0\r\n"), std::string::npos);

    std::setlocale(LC_ALL, antes_c.c_str());
    std::locale::global(antes_cpp);
    // GTEST_SKIP returns from the test, so it has to come after both locales are restored, or the
    // comma would remain for the tests that follow.
    if (!virgula_c) GTEST_SKIP() << "no locale with a decimal comma installed; C++ locale checked";
}

// ---- accessors -----------------------------------------------------------------------------

class Acessores : public ::testing::Test {
  protected:
    // A store that never finds a file; values are put straight into its document.
    Config cfg{fs::path("nao") / "existe" / "config.ini"};
    // Bypasses set, so a case changes only the document in memory and no write is attempted.
    void por(std::string_view chave, std::string valor) {
        cfg.cp.garantir("zelvik").definir(chave, std::move(valor));
    }
};

// Three outcomes are kept apart. Text that does not read as a number gives the key's own default,
// a number outside the range gives the nearer bound, and NaN gives the upper one. "1,5" reads as
// 1.5 and is raised to 4, whereas "1.000,5" becomes "1.000.5" once its comma is taken as a point;
// that is no number, so the default 18.5 applies. The bounds come from the caller: with 20 as the
// lower one, "18.5" gives 20.
TEST_F(Acessores, Num) {
    struct {
        const char* chave;
        const char* texto;
        double mn, mx, esperado;
    } casos[] = {
        {"tamanho_pct", "25,5", 4, 60, 25.5},
        {"tamanho_pct", "1,5", 4, 60, 4.0},
        {"tamanho_pct", "1.000,5", 4, 60, 18.5},
        {"tamanho_pct", "nan", 4, 60, 60.0},
        {"tamanho_pct", "-inf", 4, 60, 4.0},
        {"tamanho_pct", "  7  ", 4, 60, 7.0},
        {"tamanho_pct", "abc", 4, 60, 18.5},
        {"tamanho_pct", "", 4, 60, 18.5},
        {"tamanho_pct", "1e400", 4, 60, 60.0},
        {"tamanho_pct", "1,5e1", 4, 60, 15.0},
        {"tamanho_pct", "18.5", 20, 60, 20.0},
        {"velocidade", "nan", 0.3, 12, 12.0},
        {"velocidade", "-inf", 0.3, 12, 0.3},
        {"velocidade", "abc", 0.3, 12, 2.0},
        {"intervalo_min", "5000", 0, 1440, 1440},
        {"intervalo_min", "0.000694", 0, 1440, 0.000694},
        {"intervalo_min", "-1", 0, 1440, 0.0},
        {"intervalo_min", "x", 0, 1440, 3.0},
        {"intervalo_min", "0,001389", 0, 1440, 0.001389},
    };
    for (const auto& c : casos) {
        por(c.chave, c.texto);
        EXPECT_EQ(cfg.num(c.chave, c.mn, c.mx), c.esperado) << c.chave << " = " << c.texto;
        // The clamped or default value stays in the caller's hands. The text remains as the user
        // typed it, so a later save does not rewrite a bad value in the file.
        EXPECT_EQ(cfg.txt(c.chave), c.texto) << "the accessor never repairs the text";
    }
}

// The whole trimmed text must match an option, ignoring case. Prefixes, suffixes and trailing
// notes do not count, so "vertical ; nota" falls back to horizontal. In the fallbacks here, the
// value returned is both the first option listed and the key's default.
TEST_F(Acessores, Opcao) {
    struct {
        const char* texto;
        const char* esperado;
    } casos[] = {
        {"horizontal", "horizontal"},
        {"Vertical   ", "vertical"},
        {"  PARADO", "parado"},
        {"\taleatorio\t", "aleatorio"},
        {"vertical ; nota", "horizontal"},
        {"vert", "horizontal"},
        {"", "horizontal"},
        {"vertical2", "horizontal"},
        {"v e r t i c a l", "horizontal"},
        {"vertical\xc2\xa0", "vertical"},
        {"\xe3\x80\x80VERTICAL\xe2\x80\xaf", "vertical"},
        {"vertical\xe2\x80\x8b", "horizontal"},
        // Plain ASCII without blanks (the quick comparison) and everything else (the full one).
        {"VeRtIcAl", "vertical"},
        {"PARADO", "parado"},
        {"aleatorio;", "horizontal"},
        {"\r\n\f\vParado\t ", "parado"},
        {"\xc2\xa0PaRaDo\xc2\xa0", "parado"},
        {"VERTICAL\xc3\x89", "horizontal"},
        {"\xc3\x89", "horizontal"},
        {"vertical\xff", "horizontal"},
        {"\x80vertical", "horizontal"},
        {"vertic\xc3", "horizontal"},
    };
    for (const auto& c : casos) {
        por("movimento", c.texto);
        EXPECT_EQ(cfg.opcao("movimento", {"horizontal", "vertical", "aleatorio", "parado"}),
                  c.esperado)
            << c.texto;
    }
    // Each plain word gives what the same word between Unicode blanks gives.
    for (const char* texto : {"VeRtIcAl", "parado", "ALEATORIO", "Vert", "nao", "a-b", "~"}) {
        por("movimento", texto);
        const std::string rapido =
            cfg.opcao("movimento", {"horizontal", "vertical", "aleatorio", "parado"});
        // A no-break space in front and an em space behind make the text non-ASCII, which rules
        // out the quick comparison without changing the meaning. Equal results show that the two
        // ways agree, for words that match and for words that do not.
        por("movimento", std::string("\xc2\xa0") + texto + "\xe2\x80\x83");
        EXPECT_EQ(cfg.opcao("movimento", {"horizontal", "vertical", "aleatorio", "parado"}), rapido)
            << texto;
    }
    por("monitor", "PRESO ");
    EXPECT_EQ(cfg.opcao("monitor", {"todos", "preso"}), "preso");
    por("monitor", "Todos");
    EXPECT_EQ(cfg.opcao("monitor", {"todos", "preso"}), "todos");
    por("remover_fundo", "talvez");
    EXPECT_EQ(cfg.opcao("remover_fundo", {"auto", "sim", "nao"}), "auto");
}

// The two keys have opposite defaults, sim for bandeja and nao for espelhamento, and must still
// give the same answer. So an unknown or empty text means false and not the default: "on" turns
// bandeja off.
TEST_F(Acessores, Sim) {
    struct {
        const char* texto;
        bool esperado;
    } casos[] = {
        {"sim", true},         {"yes", true},
        {"1", true},           {"true", true},
        {"oui", true},         {"si", true},
        {"SIM", true},         {" Yes ", true},
        {"TRUE", true},        {"Oui\t", true},
        {"on", false},         {"nao", false},
        {"no", false},         {"0", false},
        {"", false},           {"sim!", false},
        {"s", false},          {"y", false},
        {"2", false},          {"true false", false},
        {"sim\xc2\xa0", true}, {"\xe2\x80\x83YES", true},
        {"s\xc3\x8d", false},
    };
    for (const auto& c : casos) {
        por("bandeja", c.texto);
        EXPECT_EQ(cfg.sim("bandeja"), c.esperado) << c.texto;
        por("espelhamento", c.texto);
        EXPECT_EQ(cfg.sim("espelhamento"), c.esperado) << c.texto;
    }
}

TEST_F(Acessores, TxtDaOTextoCruOuOPadrao) {
    por("idioma", " EN ");
    EXPECT_EQ(cfg.txt("idioma"), " EN ");
    auto& chaves = cfg.cp.achar("zelvik")->chaves;
    // Removes a key that loading had put there, to reach the fallback: txt and num then answer
    // from the defaults, and a name that has no default gives an empty string.
    std::erase_if(chaves, [](const auto& p) { return p.first == "velocidade"; });
    EXPECT_EQ(cfg.txt("velocidade"), "2.0");
    EXPECT_EQ(cfg.num("velocidade", 0.3, 12.0), 2.0);
    EXPECT_EQ(cfg.txt("nao_e_chave"), "");
}

// ---- the store and its file ----------------------------------------------------------------

TEST(Arquivo, CasosDaEdicaoAMao) {
    PastaTemp t;
    const fs::path arq = t / "config.ini";
    // Mixes valid, out-of-range and unreadable values with a user's own section, key and comment.
    // Interpretation and storage are then checked apart: the accessors repair what they return,
    // while the save keeps the text of the values.
    escrever_arquivo(arq, "; my own note\n"
                          "[outra]\n"
                          "Nome = Valor\n"
                          "[zelvik]\n"
                          "IDIOMA = en\n"
                          "movimento = Vertical   \n"
                          "espelhamento = SIM\n"
                          "tamanho_pct = abc\n"
                          "velocidade = nan\n"
                          "intervalo_min = 99999\n"
                          "bandeja = on\n"
                          "ordem = aleatoria ; the note\n"
                          "camada = 50%\n"
                          "minha = coisa\n");
    Config cfg(arq);
    EXPECT_TRUE(cfg.gravavel);
    EXPECT_EQ(cfg.txt("idioma"), "en");
    EXPECT_EQ(cfg.opcao("movimento", {"horizontal", "vertical", "aleatorio", "parado"}),
              "vertical");
    EXPECT_TRUE(cfg.sim("espelhamento"));
    EXPECT_EQ(cfg.num("tamanho_pct", 4.0, 60.0), 18.5);
    EXPECT_EQ(cfg.num("velocidade", 0.3, 12.0), 12.0);
    EXPECT_EQ(cfg.num("intervalo_min", 0.0, 1440.0), 1440.0);
    EXPECT_FALSE(cfg.sim("bandeja"));
    EXPECT_EQ(cfg.opcao("ordem", {"sequencial", "aleatoria"}), "sequencial");
    EXPECT_EQ(cfg.txt("camada"), "50%");

    cfg.salvar(); // the start-up save
    // The user's comment line is gone, since comments are not stored and the fixed header takes
    // their place. Key names come out lower-case and blanks around values are trimmed, but invalid
    // values such as abc, nan and 99999 are written back unchanged.
    const std::string esperado = std::string(CABECALHO_INI) + "[zelvik]\r\n"
                                                              "idioma = en\r\n"
                                                              "tamanho_pct = abc\r\n"
                                                              "movimento = Vertical\r\n"
                                                              "espelhamento = SIM\r\n"
                                                              "intervalo_min = 99999\r\n"
                                                              "ordem = aleatoria ; the note\r\n"
                                                              "monitor = todos\r\n"
                                                              "monitor_id = \r\n"
                                                              "velocidade = nan\r\n"
                                                              "camada = 50%\r\n"
                                                              "bandeja = on\r\n"
                                                              "remover_fundo = auto\r\n"
                                                              "minha = coisa\r\n"
                                                              "\r\n"
                                                              "[outra]\r\n"
                                                              "nome = Valor\r\n"
                                                              "\r\n";
    EXPECT_EQ(ler_arquivo(arq), esperado);

    // A change keeps everything else, in place.
    cfg.set("tamanho_pct", formatar_fixo(20.5, 1));
    cfg.set("monitor_id", "-1920,0,0,1040");
    std::string depois = esperado;
    // The counts are the lengths of the replaced text: 17 for "tamanho_pct = abc" and, on the next
    // line, 15 for "monitor_id = " with its two line-end bytes. The expected file differs from the
    // earlier one only at these two entries, and set must have written it without a call to
    // salvar.
    depois.replace(depois.find("tamanho_pct = abc"), 17, "tamanho_pct = 20.5");
    depois.replace(depois.find("monitor_id = \r\n"), 15, "monitor_id = -1920,0,0,1040\r\n");
    EXPECT_EQ(ler_arquivo(arq), depois);
    EXPECT_EQ(cfg.txt("tamanho_pct"), "20.5");

    // Read again, written again: identical.
    Config de_novo(arq);
    de_novo.salvar();
    EXPECT_EQ(ler_arquivo(arq), depois);
}

TEST(Arquivo, BomEUtf8Invalido) {
    PastaTemp t;
    const fs::path arq = t / "config.ini";
    escrever_arquivo(arq, "\xEF\xBB\xBF[zelvik]\r\nidioma = fr\r\nnota = ol\xe1 \xff\xfe\r\n");
    Config cfg(arq);
    EXPECT_EQ(cfg.txt("idioma"), "fr");
    // Six bytes: o, l, 0xE1, a space, 0xFF and 0xFE. None may be dropped, or replaced by the
    // longer UTF-8 replacement character, although the last two can never occur in valid UTF-8.
    EXPECT_EQ(cfg.cp.achar("zelvik")->achar("nota")->size(), 6u);
    cfg.salvar();
    const std::string bytes = ler_arquivo(arq);
    EXPECT_FALSE(bytes.starts_with("\xEF\xBB\xBF"));
    EXPECT_NE(bytes.find("\r\nnota = ol\xe1 \xff\xfe\r\n"), std::string::npos)
        << "kept byte for byte";
}

// Whatever stands at the path, the constructor must return a usable store. The three blocks take a
// folder in the file's place, a missing parent folder, and a file of noise. They differ in
// gravavel: only the first is refused for writing.
TEST(Arquivo, CarregarNuncaFalha) {
    PastaTemp t;
    {
        fs::create_directory(t / "config.ini");
        Config cfg(t / "config.ini");
        EXPECT_EQ(escrever_ini(cfg.cp), std::string(CABECALHO_INI) + SECAO_PADRAO);
        EXPECT_FALSE(cfg.gravavel);
        cfg.set("idioma", "it");
        EXPECT_EQ(cfg.txt("idioma"), "it");
        EXPECT_TRUE(fs::is_directory(t / "config.ini"));
    }
    {
        Config cfg(t / "falta" / "config.ini"); // the folder itself is missing
        EXPECT_TRUE(cfg.gravavel);
        cfg.set("idioma", "it");
        EXPECT_EQ(cfg.txt("idioma"), "it");
        // The path counts as writable because nothing stands there to be harmed, yet the write
        // cannot succeed. The failure stays silent, the value holds in memory, and no folder is
        // made.
        EXPECT_FALSE(fs::exists(t / "falta"));
    }
    {
        // Random bytes: whatever reads, reads; the twelve keys are always there.
        std::mt19937 g(99);
        // One mebibyte, 1,048,576 bytes of seeded noise. Only the structure of the result can be
        // checked, since the noise may happen to contain lines that read as keys or sections.
        std::string lixo(1 << 20, '\0');
        for (char& c : lixo)
            c = static_cast<char>(g());
        escrever_arquivo(t / "lixo.ini", lixo);
        Config cfg(t / "lixo.ini");
        EXPECT_TRUE(cfg.gravavel);
        const Secao* prog = cfg.cp.achar("zelvik");
        ASSERT_NE(prog, nullptr);
        for (const auto& [k, v] : PADRAO)
            EXPECT_NE(prog->achar(k), nullptr) << k;
        // Compares addresses, so it is the first element itself that must be the program's section
        // and not merely one of the same name.
        EXPECT_EQ(&cfg.cp.secoes.front(), prog);
    }
}

TEST(Arquivo, ArquivoGrande) {
    PastaTemp t;
    // 50 MB of realistic content whose sections and keys repeat, ending with known values.
    const std::string bloco = "; comment line that goes on for a while to take up room\r\n"
                              "[zelvik]\r\nidioma = pt\r\nvelocidade = 3.5\r\nnota = a\r\n  b\r\n"
                              "[outra]\r\nx = 1\r\ny = 2\r\n\r\n";
    std::string grande;
    grande.reserve(50u << 20);
    // Stops just past 52,428,800 bytes, large but still accepted as writable. The section added
    // afterwards sets only idioma, so velocidade must keep the value from the repeated blocks.
    while (grande.size() < (50u << 20))
        grande += bloco;
    grande += "[zelvik]\nidioma = es\n";
    escrever_arquivo(t / "grande.ini", grande);
    Config cfg(t / "grande.ini");
    EXPECT_TRUE(cfg.gravavel);
    EXPECT_EQ(cfg.txt("idioma"), "es");
    EXPECT_EQ(cfg.txt("velocidade"), "3.5");
    const std::string* nota = cfg.cp.achar("zelvik")->achar("nota");
    ASSERT_NE(nota, nullptr);
    EXPECT_EQ(*nota, "a\nb");
    // Thousands of repeated headers must collapse into two sections. One entry per header would
    // give wrong lookups and let memory grow with the repetitions.
    EXPECT_EQ(cfg.cp.secoes.size(), 2u);

    // One 10 MB line.
    const std::string linha(10u << 20, 'x');
    std::string com_linha = "[zelvik]\nnota = ";
    com_linha += linha;
    com_linha += "\nmovimento = parado\n";
    escrever_arquivo(t / "linha.ini", com_linha);
    Config cfg2(t / "linha.ini");
    EXPECT_EQ(cfg2.cp.achar("zelvik")->achar("nota")->size(), linha.size());
    EXPECT_EQ(cfg2.txt("movimento"), "parado");
    cfg2.salvar();
    EXPECT_NE(ler_arquivo(t / "linha.ini").find("nota = " + linha + "\r\n"), std::string::npos);

    // Many distinct sections and keys: the read stays linear.
    std::string muitos = "[zelvik]\n";
    // No time is asserted, but a linear search for each new key would take about 200,000 squared
    // over two, or 20 billion, comparisons, and the test would visibly stall.
    for (int i = 0; i < 200000; ++i)
        muitos.append("k")
            .append(std::to_string(i))
            .append(" = ")
            .append(std::to_string(i))
            .append("\n");
    for (int i = 0; i < 50000; ++i)
        muitos.append("[s").append(std::to_string(i)).append("]\nk = v\n");
    escrever_arquivo(t / "muitos.ini", muitos);
    Config cfg3(t / "muitos.ini");
    EXPECT_EQ(cfg3.cp.achar("zelvik")->chaves.size(), 12u + 200000u);
    EXPECT_EQ(cfg3.cp.secoes.size(), 1u + 50000u);
}

// Writing back a document that was read only in part would cut the user's file down to that part.
// So a file over the limit still supplies the settings found in it, but gravavel turns false and
// later changes stay in memory.
TEST(Arquivo, AlemDoLimiteNaoESobrescrito) {
    PastaTemp t;
    const fs::path arq = t / "config.ini";
    std::string enorme = "[zelvik]\r\nidioma = en\r\n";
    // The padding forms one huge comment line after the two real lines, 100 bytes past 64 MiB. The
    // setting therefore lies well inside the part that is read.
    enorme.resize((64u << 20) + 100, ';');
    escrever_arquivo(arq, enorme);
    Config cfg(arq);
    EXPECT_EQ(cfg.txt("idioma"), "en") << "what was read stays";
    EXPECT_FALSE(cfg.gravavel);
    cfg.set("idioma", "it");
    EXPECT_EQ(cfg.txt("idioma"), "it");
    EXPECT_EQ(fs::file_size(arq), enorme.size());
}

TEST(Arquivo, SomenteLeitura) {
    PastaTemp t;
    const fs::path arq = t / "config.ini";
    const std::string original = "[zelvik]\nidioma = en\n";
    escrever_arquivo(arq, original);
    // Removing the write bits protects a file's contents but not its directory entry: on POSIX,
    // replacing it by a rename needs write permission on the folder only. The refusal therefore
    // has to come from looking at the file itself.
    fs::permissions(arq, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    Config cfg(arq);
    EXPECT_EQ(cfg.txt("idioma"), "en");
    cfg.salvar();
    cfg.set("movimento", "parado");
    EXPECT_EQ(cfg.txt("movimento"), "parado") << "the change takes effect in memory";
    EXPECT_EQ(ler_arquivo(arq), original);
    EXPECT_FALSE(plataforma::gravar_atomico(arq, "x"));
    EXPECT_EQ(ler_arquivo(arq), original);
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(t.caminho))
        ++n;
    // The one entry is config.ini. A refused write must not leave its temporary file in the
    // folder.
    EXPECT_EQ(n, 1u) << "no temporary file left behind";
}

TEST(Arquivo, PastaSomenteLeitura) {
#ifdef _WIN32
    GTEST_SKIP() << "a folder's read-only attribute does not protect its files on Windows";
#else
    PastaTemp t;
    const fs::path pasta = t / "prog";
    fs::create_directory(pasta);
    const fs::path arq = pasta / "config.ini";
    const std::string original = "[zelvik]\nidioma = en\n";
    escrever_arquivo(arq, original);
    // Without the write bit no entry can be added to the folder or renamed in it, so a temporary
    // file followed by a rename is impossible. The file keeps its own write permission, which
    // leaves rewriting its contents in place.
    fs::permissions(pasta, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                               fs::perms::group_exec | fs::perms::others_read |
                               fs::perms::others_exec);
    // The inode number identifies the file itself: a replacement moved over the name would have
    // another one. It is read before the writes and again after them, to show that the same file
    // was rewritten.
    const auto inode_antes = [&] {
        struct stat st = {};
        ::stat(arq.c_str(), &st);
        return st.st_ino;
    };
    const ino_t inode = inode_antes();
    Config cfg(arq);
    EXPECT_TRUE(cfg.gravavel);
    // The file itself is writable: every change reaches it, rewritten in place.
    cfg.salvar();
    cfg.set("idioma", "pt");
    EXPECT_EQ(cfg.txt("idioma"), "pt");
    Config relido(arq);
    EXPECT_EQ(relido.txt("idioma"), "pt");
    EXPECT_EQ(ler_arquivo(arq), escrever_ini(cfg.cp));
    // The longer word first and the shorter one second: aleatorio has nine letters and parado six,
    // so a rewrite that did not shorten the file would leave three stray bytes at its end.
    cfg.set("movimento", "aleatorio");
    cfg.set("movimento", "parado");
    EXPECT_EQ(ler_arquivo(arq), escrever_ini(cfg.cp)) << "a shorter text leaves no old tail";
    EXPECT_EQ(inode_antes(), inode);
    // A new file cannot be made there.
    EXPECT_FALSE(plataforma::gravar_atomico(pasta / "novo.ini", "x"));
    EXPECT_FALSE(fs::exists(pasta / "novo.ini"));
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(pasta))
        ++n;
    EXPECT_EQ(n, 1u);
#endif
}

TEST(Arquivo, IlegivelNaoESobrescrito) {
#ifdef _WIN32
    GTEST_SKIP() << "no portable way to make a file unreadable";
#else
    if (e_root()) GTEST_SKIP() << "root reads any file";
    PastaTemp t;
    const fs::path arq = t / "config.ini";
    escrever_arquivo(arq, "[zelvik]\nidioma = en\n");
    // Write permission without read permission is the dangerous mix: the store knows nothing of
    // the contents but could replace them. It must fall back to defaults and treat the file as not
    // writable, or the next save would put those defaults over the user's settings.
    fs::permissions(arq, fs::perms::owner_write);
    Config cfg(arq);
    EXPECT_FALSE(cfg.gravavel);
    EXPECT_EQ(cfg.txt("idioma"), "auto");
    cfg.salvar();
    cfg.set("idioma", "pt");
    // Read permission is needed again only so that the test itself can look at the bytes.
    fs::permissions(arq, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(ler_arquivo(arq), "[zelvik]\nidioma = en\n");
#endif
}

#ifndef _WIN32
// Covers paths that are not plain files. A FIFO, a socket and a link to nothing give default
// settings, refuse writes and remain what they were. A link to a real file is followed both for
// reading and for writing.
TEST(Arquivo, NaoRegularesPosix) {
    PastaTemp t;
    const fs::path fifo = t / "fifo.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    {
        Config cfg(fifo); // must not block waiting for a writer
        EXPECT_FALSE(cfg.gravavel);
        EXPECT_EQ(cfg.txt("idioma"), "auto");
        cfg.set("idioma", "en");
        EXPECT_TRUE(fs::is_fifo(fifo));
    }

    const fs::path sock = t / "sock.ini";
    const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un end{};
    end.sun_family = AF_UNIX;
    std::snprintf(end.sun_path, sizeof end.sun_path, "%s", sock.c_str());
    const bool ligado = ::bind(s, reinterpret_cast<sockaddr*>(&end), sizeof end) == 0;
    // Binding creates the socket's entry in the folder. If the system refuses it, for example over
    // the path's length, this part is passed over and the rest of the test still runs.
    if (ligado) {
        Config cfg(sock);
        EXPECT_FALSE(cfg.gravavel);
        cfg.set("idioma", "en");
        EXPECT_TRUE(fs::is_socket(sock));
    }
    ::close(s);

    const fs::path pendente = t / "pendente.ini";
    // The link exists but its target does not, and fs::exists follows links, so the two states
    // need separate checks. Writing through it would create a file at a place the user never made,
    // so it has to be refused.
    fs::create_symlink(t / "nao_existe.ini", pendente);
    {
        Config cfg(pendente);
        EXPECT_FALSE(cfg.gravavel);
        cfg.set("idioma", "en");
        EXPECT_TRUE(fs::is_symlink(pendente));
        EXPECT_FALSE(fs::exists(t / "nao_existe.ini"));
        EXPECT_FALSE(plataforma::gravar_atomico(pendente, "x"));
    }

    // A link to a real file: read through it, written through it, the link kept.
    fs::create_directory(t / "real");
    escrever_arquivo(t / "real" / "config.ini", "[zelvik]\nidioma = es\n");
    const fs::path elo = t / "elo.ini";
    fs::create_symlink(t / "real" / "config.ini", elo);
    {
        Config cfg(elo);
        EXPECT_TRUE(cfg.gravavel);
        EXPECT_EQ(cfg.txt("idioma"), "es");
        // Renaming a temporary file onto the link's own path would replace the link with a regular
        // file and leave the real one stale. Both halves are checked: the link is still a link,
        // and the new value is in the file behind it.
        cfg.set("idioma", "fr");
        EXPECT_TRUE(fs::is_symlink(elo));
        EXPECT_NE(ler_arquivo(t / "real" / "config.ini").find("idioma = fr\r\n"),
                  std::string::npos);
    }
}
#endif

// ---- the atomic write ----------------------------------------------------------------------

TEST(GravarAtomico, EscreveERecusa) {
    PastaTemp t;
    const fs::path arq = t / "a.ini";
    // The s suffix keeps the NUL inside the string, so the comparison shows that the data is
    // written by length and not up to the first zero byte.
    const std::string dados = "um\r\ndois\0tres"s;
    EXPECT_TRUE(plataforma::gravar_atomico(arq, dados));
    EXPECT_EQ(ler_arquivo(arq), dados);
    // Empty contents are a valid write that leaves a file of length zero, not a failure.
    EXPECT_TRUE(plataforma::gravar_atomico(arq, ""));
    EXPECT_EQ(ler_arquivo(arq), "");
    EXPECT_TRUE(plataforma::gravar_atomico(arq, "novo"));
    EXPECT_EQ(ler_arquivo(arq), "novo");

    fs::create_directory(t / "d.ini");
    EXPECT_FALSE(plataforma::gravar_atomico(t / "d.ini", "x"));
    EXPECT_TRUE(fs::is_directory(t / "d.ini"));
    EXPECT_FALSE(plataforma::gravar_atomico(t / "sem" / "pasta.ini", "x"));

    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(t.caminho))
        ++n;
    EXPECT_EQ(n, 2u) << "only a.ini and d.ini; no temporary files";
#ifndef _WIN32
    // The file keeps its own permissions across a rewrite.
    fs::permissions(arq, fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_TRUE(plataforma::gravar_atomico(arq, "de novo"));
    // The mask leaves the permission bits alone for comparison. A replacement created with default
    // permissions could open a private file to other users, so the old mode has to be carried
    // over.
    EXPECT_EQ(fs::status(arq).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    // Not writable for us: access() refuses it (as root, the mode's missing write bits do).
    fs::permissions(arq, fs::perms::owner_read);
    if (!e_root()) {
        EXPECT_NE(::access(arq.c_str(), W_OK), 0);
    }
    EXPECT_FALSE(plataforma::gravar_atomico(arq, "x"));
    EXPECT_EQ(ler_arquivo(arq), "de novo");
#endif
}

// ---- temporary files -----------------------------------------------------------------------

TEST(Temporarios, NomeGeradoEReconhecido) {
    for (std::uint64_t v : {0ull, 1ull, 0xDEADBEEFull, ~0ull}) {
        const std::string n = plataforma::nome_temporario("config.ini", v);
        // The value takes 16 hexadecimal digits even when it is 0, padded with zeros. For
        // config.ini that makes 12 characters of ".config.ini.", 16 digits and 4 of ".tmp", 32 in
        // all.
        EXPECT_EQ(n.size(), std::string(".config.ini.").size() + 16 + 4) << n;
        EXPECT_TRUE(plataforma::e_nome_temporario(n, "config.ini")) << n;
        EXPECT_FALSE(plataforma::e_nome_temporario(n, "outro.ini")) << n;
    }
    EXPECT_EQ(plataforma::nome_temporario("config.ini", 0x0123456789abcdefull),
              ".config.ini.0123456789abcdef.tmp");
    // Names that come close to the generated form but miss it in the dot, the digit count, the
    // case, the separators or the ending. The recogniser helps decide what gets deleted, so a near
    // miss has to count as someone else's file.
    const char* alheios[] = {
        "config.ini.tmp",
        ".config.ini.tmp",
        "config.ini.backup-2024.tmp",
        ".config.ini.backup-2024.tmp",
        "config.ini.0123456789abcdef.tmp",   // no leading dot
        ".config.ini.0123456789abcde.tmp",   // 15 digits
        ".config.ini.0123456789abcdef0.tmp", // 17 digits
        ".config.ini.0123456789ABCDEF.tmp",  // not the writer's case
        ".config.ini.0123456789abcdeg.tmp",
        ".config.ini.0123456789abcdef.TMP",
        ".config.ini.0123456789abcdef.tmp~",
        ".config.ini-0123456789abcdef.tmp",
        ".config.ini.0123456789abcdef-tmp",
        ".Config.ini.0123456789abcdef.tmp",
        ".config.ini.1234.5678.9.tmp",
        "",
    };
    for (const char* n : alheios)
        EXPECT_FALSE(plataforma::e_nome_temporario(n, "config.ini")) << n;
}

TEST(Temporarios, SoOsNossosVelhosSaoApagados) {
    PastaTemp t;
    const fs::path arq = t / "config.ini";
    escrever_arquivo(arq, "[zelvik]\nidioma = en\n");
    // Three conditions are separated here: the exact name form, this settings file's name inside
    // it, and sufficient age. The file with value 42 meets the first two but has just been
    // written, so it must survive.
    const std::string nosso_velho =
        plataforma::nome_temporario("config.ini", 0xabcdef0123456789ull);
    const std::string nosso_novo = plataforma::nome_temporario("config.ini", 42);
    const std::vector<std::string> alheios = {
        "config.ini.tmp",
        "config.ini.backup-2024.tmp",
        ".config.ini.1234.5678.9.tmp",
        ".config.ini.0123456789ABCDEF.tmp",
        "config.ini.0123456789abcdef.tmp",
        plataforma::nome_temporario("outro.ini", 7),
    };
    const auto velho = fs::file_time_type::clock::now() - std::chrono::minutes(10);
    for (const auto& n : alheios) {
        escrever_arquivo(t / n, "do usuario");
        // Set after the contents, because writing would bring the time back to now. The foreign
        // files are made just as old as the leftover, so only their names can protect them.
        fs::last_write_time(t / n, velho);
    }
    escrever_arquivo(t / nosso_velho, "sobra");
    fs::last_write_time(t / nosso_velho, velho);
    escrever_arquivo(t / nosso_novo, "em curso"); // another instance's write in flight
    // A directory and a link with our name are not ours to remove either.
    const std::string pasta_nome = plataforma::nome_temporario("config.ini", 1);
    fs::create_directory(t / pasta_nome);
#ifndef _WIN32
    const std::string elo_nome = plataforma::nome_temporario("config.ini", 2);
    fs::create_symlink(t / "config.ini.tmp", t / elo_nome);
#endif

    // Loading does the cleaning: building the store removes old leftovers beside its file, with no
    // save involved.
    Config cfg(arq);
    EXPECT_FALSE(fs::exists(t / nosso_velho));
    EXPECT_TRUE(fs::exists(t / nosso_novo));
    for (const auto& n : alheios) {
        EXPECT_TRUE(fs::exists(t / n)) << n;
        EXPECT_EQ(ler_arquivo(t / n), "do usuario") << n;
    }
    EXPECT_TRUE(fs::is_directory(t / pasta_nome));
#ifndef _WIN32
    EXPECT_TRUE(fs::is_symlink(t / elo_nome));
#endif

    // A write goes through a name of that form and leaves none behind.
    cfg.set("idioma", "pt");
    int temporarios = 0;
    for (const auto& e : fs::directory_iterator(t.caminho))
        temporarios += plataforma::e_nome_temporario(e.path().filename().string(), "config.ini");
#ifndef _WIN32
    // What remains is the recent file, the folder and the link. The link is created only on POSIX,
    // so the other branch expects 2. A higher count would mean that the write by set left its own
    // temporary file behind.
    EXPECT_EQ(temporarios, 3);
#else
    EXPECT_EQ(temporarios, 2);
#endif
}

// ---- the reader's size limit ---------------------------------------------------------------

TEST(Limite, EscritaNuncaPassaDoLimite) {
    Documento d;
    ler_ini("[zelvik]\nidioma = en\nextra1 = aaaa\nextra2 = bbbb\n[outra]\nx = 1\ny = 2\n", d);
    const std::string inteiro = escrever_ini(d);
    // The limit is inclusive: a text of exactly that many bytes is still written whole.
    ASSERT_EQ(escrever_ini(d, inteiro.size()), inteiro);
    Documento so_programa;
    ler_ini("[zelvik]\nidioma = en\n", so_programa);
    // The smallest text the writer may produce. Extra keys and other sections can be left out to
    // meet a limit, but the header and the twelve known keys cannot, so one byte less must give no
    // text at all.
    const std::size_t so_doze = escrever_ini(so_programa).size(); // header, twelve keys, blank
    EXPECT_EQ(escrever_ini(d, so_doze - 1), std::nullopt) << "not even the twelve keys fit";
    // Walks through each limit from the smallest text to the whole, so the cut falls once at each
    // possible byte, including the middle of a key and of a section header. An entry must then be
    // dropped whole and not be split.
    for (std::size_t limite = so_doze; limite <= inteiro.size(); ++limite) {
        const auto texto = escrever_ini(d, limite);
        ASSERT_TRUE(texto.has_value()) << limite;
        ASSERT_LE(texto->size(), limite);
        ASSERT_TRUE(texto->ends_with("\r\n\r\n")) << limite;
        // What is kept is a prefix of the whole, in order, and reads back whole.
        Documento lido;
        ler_ini(*texto, lido);
        ASSERT_EQ(escrever_ini(lido), *texto) << limite;
        EXPECT_EQ(*lido.achar("zelvik")->achar("idioma"), "en");
        ASSERT_EQ(lido.achar("zelvik")->chaves.size() >= 12, true);
    }
    // One byte short of the whole: the last key goes, its section stays.
    const auto quase = *escrever_ini(d, inteiro.size() - 1);
    EXPECT_EQ(quase.find("y = 2"), std::string::npos);
    EXPECT_NE(quase.find("[outra]\r\nx = 1\r\n\r\n"), std::string::npos);
}

TEST(Limite, ArquivoPertoDoLimiteContinuaGravavel) {
    PastaTemp t;
    const fs::path arq = t / "config.ini";
    // Just under the limit, with keys that grow when written back: each capital A with stroke
    // (2 bytes) lowers to 3 bytes, so the whole text would be about half as large again.
    std::string texto = "[zelvik]\nidioma = it\n";
    std::string grande;
    for (int k = 0; k < 2000; ++k)
        grande += "\xc8\xba";
    int i = 0;
    // Stops within 8000 bytes of the limit. One entry adds about 4010 bytes, 4000 for the letters
    // and the rest for the number and value, so the last one cannot carry the text over. The first
    // key is the short k0, which later shows that extras are kept from the front.
    while (texto.size() < MAX_ARQUIVO_INI - 8000)
        texto.append(i == 0 ? "k0" : grande + std::to_string(i)).append(" = v\n"), ++i;
    texto += "[outra]\nx = 1\n";
    ASSERT_LE(texto.size(), MAX_ARQUIVO_INI);
    escrever_arquivo(arq, texto);
    {
        Config cfg(arq);
        ASSERT_TRUE(cfg.gravavel);
        // Written whole, the lowered keys would need about 6000 bytes each where they took 4000,
        // and the result would be too large for the next run to load as writable. The save has to
        // leave out later extras to stay within the limit.
        cfg.salvar();
        EXPECT_LE(fs::file_size(arq), MAX_ARQUIVO_INI);
        cfg.set("movimento", "parado");
        EXPECT_LE(fs::file_size(arq), MAX_ARQUIVO_INI);
    }
    // The next run reads it whole and still saves.
    Config cfg(arq);
    EXPECT_TRUE(cfg.gravavel);
    EXPECT_EQ(cfg.txt("idioma"), "it");
    EXPECT_EQ(cfg.txt("movimento"), "parado");
    EXPECT_NE(cfg.cp.achar("zelvik")->achar("k0"), nullptr) << "the first extra keys stay";
}

TEST(Limite, ChaveConhecidaGrandeDemaisNaoEscreve) {
    PastaTemp t;
    const fs::path arq = t / "config.ini";
    Config cfg(arq);
    cfg.salvar();
    const std::string antes = ler_arquivo(arq);
    // The value alone fills the limit, and idioma is a known key that may not be left out, so no
    // acceptable text exists and the old file stays. The store is not disabled by this: the next
    // value of normal length is saved again.
    cfg.set("idioma", std::string(MAX_ARQUIVO_INI, 'x'));
    EXPECT_EQ(ler_arquivo(arq), antes) << "a file the reader would refuse is never written";
    cfg.set("idioma", "fr");
    EXPECT_NE(ler_arquivo(arq).find("idioma = fr\r\n"), std::string::npos);
}

// ---- owner and mode kept -------------------------------------------------------------------

#ifndef _WIN32
namespace {

struct Dono {
    uid_t uid;
    gid_t gid;
    mode_t modo;
};

Dono dono_de(const fs::path& p) {
    // The check is an EXPECT because the ASSERT forms return without a value and cannot be used in
    // a function that returns one.
    struct stat st = {};
    EXPECT_EQ(::stat(p.c_str(), &st), 0);
    // Masks off the file type and keeps the nine permission bits together with set-user-id,
    // set-group-id and sticky.
    return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777)};
}

// The numbers need no matching account: root can assign any numeric owner and group to a file.
constexpr uid_t OUTRO_UID = 12345;
constexpr gid_t OUTRO_GID = 12346;

} // namespace

// The writes here run as root, so a new file put in the old one's place would belong to root and
// take a default mode. The ordinary owner could then lose access to their own settings. After two
// writes the owner, group and mode must all be the original ones.
TEST(Dono, SubstituidoGuardaDonoGrupoEModo) {
    if (!e_root()) GTEST_SKIP() << "needs root to hand the file to another user";
    PastaTemp t;
    const fs::path arq = t / "config.ini";
    escrever_arquivo(arq, "[zelvik]\nidioma = en\n");
    ASSERT_EQ(::chown(arq.c_str(), OUTRO_UID, OUTRO_GID), 0);
    ASSERT_EQ(::chmod(arq.c_str(), 0640), 0);
    Config cfg(arq);
    cfg.salvar();
    cfg.set("idioma", "pt");
    const Dono d = dono_de(arq);
    EXPECT_EQ(d.uid, OUTRO_UID);
    EXPECT_EQ(d.gid, OUTRO_GID);
    EXPECT_EQ(d.modo, 0640u);
    EXPECT_NE(ler_arquivo(arq).find("idioma = pt\r\n"), std::string::npos);
}

TEST(Dono, DonoQueNaoSePodeDarReescreveNoLugar) {
    if (!e_root()) GTEST_SKIP() << "needs root to run a writer as another user";
    PastaTemp t;
    const fs::path pasta = t / "comum";
    fs::create_directory(pasta);
    // The test folder itself has to be opened as well, or the other user could not pass through it
    // to reach the shared folder inside.
    ASSERT_EQ(::chmod(t.caminho.c_str(), 0755), 0);
    ASSERT_EQ(::chmod(pasta.c_str(), 0777), 0); // anyone may make files here
    const fs::path arq = pasta / "config.ini";
    escrever_arquivo(arq, "[zelvik]\nidioma = en\n");
    ASSERT_EQ(::chown(arq.c_str(), OUTRO_UID, OUTRO_GID), 0);
    ASSERT_EQ(::chmod(arq.c_str(), 0666), 0);

    // A user who may write the file but not give a replacement its owner.
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        // The order matters: once setuid has run, the process may no longer change its groups. The
        // new ids differ from the file's owner and group, so only the permissions for others
        // apply. Exit code 3 marks a failed drop and 4 a wrong value in memory, and _exit keeps
        // the child from running the destructors and exit handlers copied from the parent.
        if (::setgroups(0, nullptr) != 0 || ::setgid(OUTRO_GID + 10) != 0 ||
            ::setuid(OUTRO_UID + 10) != 0)
            ::_exit(3);
        Config cfg(arq);
        cfg.set("idioma", "pt");
        ::_exit(cfg.txt("idioma") == "pt" ? 0 : 4);
    }
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    ASSERT_TRUE(WIFEXITED(estado));
    ASSERT_EQ(WEXITSTATUS(estado), 0);

    // Only a rewrite in place can give this result: the child could create a file in the folder
    // but could not hand it to another owner. The final count shows that no replacement file was
    // left after the attempt.
    const Dono d = dono_de(arq);
    EXPECT_EQ(d.uid, OUTRO_UID);
    EXPECT_EQ(d.gid, OUTRO_GID);
    EXPECT_EQ(d.modo, 0666u);
    EXPECT_NE(ler_arquivo(arq).find("idioma = pt\r\n"), std::string::npos);
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(pasta))
        ++n;
    EXPECT_EQ(n, 1u) << "no temporary file left behind";
}
#endif

// ---- program directory ---------------------------------------------------------------------

TEST(Programa, PastaBaseEADoExecutavel) {
    const fs::path exe = plataforma::caminho_executavel();
    ASSERT_FALSE(exe.empty());
    // The stem drops the ".exe" of Windows, so one name serves all platforms. It ties this test to
    // the build target: renaming the test executable requires a change here.
    EXPECT_EQ(exe.stem(), "unit_test_config");
    const fs::path base = pasta_base();
    EXPECT_TRUE(base.is_absolute());
    EXPECT_TRUE(fs::is_directory(base));
    // Compares the folders themselves and not their spelling, so a symbolic link or another form
    // of the path does not fail the test.
    EXPECT_TRUE(fs::equivalent(base, exe.parent_path()));

    // The working directory never matters.
    PastaTemp t;
    const fs::path antes = fs::current_path();
    // A path built from the working directory would now point into the temporary folder. The
    // checks that follow are non-fatal, so the old directory is restored even after a failure, and
    // before t goes out of scope.
    fs::current_path(t.caminho);
    EXPECT_EQ(pasta_base(), base);
    EXPECT_EQ(Config().caminho, base / "config.ini");
    fs::current_path(antes);
}

} // namespace

TEST(Limite, OQueCabeJustoEntra) {
    // Whatever fits goes in, to the last byte: a limit one byte larger never adds an entry whose
    // text would have fitted the smaller limit. Values with line breaks of each kind, which grow
    // when written, in the program's section and in another one.
    Documento d;
    ler_ini("[zelvik]\nidioma = en\n", d);
    Secao& prog = d.garantir("zelvik");
    prog.definir("extra1", "a\r\nb");
    prog.definir("extra2", "c\nd");
    prog.definir("extra3", "e\rf");
    Secao& outra = d.garantir("outra");
    outra.definir("x", "1\r\n2");
    outra.definir("y", "3\n4\r5");
    const std::string inteiro = escrever_ini(d);
    EXPECT_EQ(escrever_ini(d, inteiro.size()), inteiro);
    Documento so_programa;
    ler_ini("[zelvik]\nidioma = en\n", so_programa);
    // Starts at the smallest permitted size, where no extra fits, and from then on holds the text
    // produced for the limit one byte lower.
    std::optional<std::string> antes = escrever_ini(d, escrever_ini(so_programa).size());
    ASSERT_TRUE(antes.has_value());
    for (std::size_t limite = antes->size() + 1; limite <= inteiro.size(); ++limite) {
        const auto texto = escrever_ini(d, limite);
        ASSERT_TRUE(texto.has_value()) << limite;
        ASSERT_LE(texto->size(), limite);
        // A text that does not fill its limit would also have fitted the previous one, so it must
        // be the same text. With extra1, "a\r\nb" is written as 16 bytes: "extra1 = a", a line
        // end, a tab and b, and another line end. The next 15 limits must repeat the text without
        // it, and the 16th must add it. Misjudging the size of a line break would move that step
        // and fail here.
        if (texto->size() < limite) {
            EXPECT_EQ(*texto, *antes)
                << "an entry that fitted " << limite - 1 << " bytes was left out";
        }
        antes = texto;
    }
    // One byte short of the whole: the last value goes, with its line breaks.
    EXPECT_EQ(escrever_ini(d, inteiro.size() - 1)->find("y = 3"), std::string::npos);
}
