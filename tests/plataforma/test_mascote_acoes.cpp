// Every setting action, chosen from the pop-up and from the tray: its effect on the state, on
// config.ini, on what the window shows and on both menus' labels and marks afterwards.

#include <cmath>
#include <functional>

#include "apoio_mascote.h"
#include "app/idiomas.h"
#include "desktop/telas.h"

using namespace zelvik;

namespace {

// The two routes differ in timing: a pop-up choice runs its action on the test's thread, while a
// tray choice runs on another thread and its effect comes with the posted work.
enum class Origem { popup, bandeja };

// The radio groups, as item paths (identical in both menus).
std::vector<std::vector<int>> grupo(std::vector<int> sub, int n) {
    std::vector<std::vector<int>> r;
    // Appends 0 to n - 1 to the parent path: {3, 0} with 3 gives {3, 0, 0}, {3, 0, 1} and {3, 0,
    // 2}.
    for (int k = 0; k < n; ++k) {
        auto c = sub;
        c.push_back(k);
        r.push_back(c);
    }
    return r;
}
const auto G_MOV = grupo({0}, 4);
// Two submenus make up a single group of 13, so at most one item may be marked across both.
// Positions 0 to 6 are the direct items and 7 to 12 those under {3, 0, 8}: animacao_8, with path
// {3, 0, 8, 3}, is therefore expected at 10.
const auto G_INT = [] {
    auto g = grupo({3, 0}, 7);
    for (auto& c : grupo({3, 0, 8}, 6))
        g.push_back(c);
    return g;
}();
const auto G_ORD = grupo({3, 1}, 2);
const auto G_MON = grupo({5}, 2);
const auto G_CAM = grupo({6}, 2);
const auto G_IDI = grupo({7}, 5);

// The rows below fill this by position, so a field inserted in the middle shifts the meaning of
// the values after it.
struct Caso {
    std::string nome;
    // Added after the lines the test writes itself, so it can override them; the start from
    // Spanish in idioma_it_de_es depends on the later idioma line winning.
    std::string ini; // settings lines before the start
    std::vector<int> item;
    // Keys not listed must keep their text. The file may hold a rounded value: from 2.25 the speed
    // becomes 2.75 in memory and 2.8 in the file, which is why conferir checks the state apart.
    std::vector<std::pair<std::string, std::string>> escrito; // key -> text in the file after
    // Counts calls to gravar_atomico, not changes: maior_no_teto writes 60.0 over 60.0 and still
    // expects 1, and the monitor cases expect 2 because they set two keys.
    int gravacoes = 0;                                        // file writes the action makes
    bool refresca_bandeja = false;                            // the tray gets a fresh menu
    const std::vector<std::vector<int>>* grupo = nullptr;     // its radio group, if any
    // Positions within the group, not menu indices. With a group given, -1 means that nothing is
    // marked, as when intervalo_3_de_2 starts from 2 minutes, a value the group does not offer.
    int antes = -1, depois = -1; // the group's marked item before and after (-1: none)
    // True in the language cases alone; it also decides which marks the pop-up should show after a
    // tray choice.
    bool refaz_popup = false;    // the pop-up is rebuilt from the state
    std::function<void(Mascote&)> conferir = {};
};

// The rectangle is the work area that reiniciar gives the default monitor, so the two must change
// together.
int alvo(double pct) {
    return altura_alvo({0, 0, 1920, 1040}, pct, ALT_MAX);
}

// Each row runs once per origin from a new start, so no row may depend on another. The values in
// the checks follow from the ini text or, where that is empty, from the defaults.
const std::vector<Caso> CASOS = {
    {"movimento_vertical",
     "",
     {0, 1},
     {{"movimento", "vertical"}},
     1,
     true,
     &G_MOV,
     0,
     1,
     false,
     [](Mascote& m) { EXPECT_EQ(texto_de(m.ajustes->movimento), "vertical"); }},
    {"movimento_aleatorio",
     "",
     {0, 2},
     {{"movimento", "aleatorio"}},
     1,
     true,
     &G_MOV,
     0,
     2,
     false,
     [](Mascote& m) { EXPECT_EQ(texto_de(m.ajustes->movimento), "aleatorio"); }},
    {"movimento_parado",
     "",
     {0, 3},
     {{"movimento", "parado"}},
     1,
     true,
     &G_MOV,
     0,
     3,
     false,
     [](Mascote& m) {
         EXPECT_EQ(texto_de(m.ajustes->movimento), "parado");
         // Notes the position after the choice and lets a second of fake time pass; timers still
         // run, but the window must not move.
         const int x = teste::janela()->x, y = teste::janela()->y;
         teste::avancar(1000);
         EXPECT_EQ(teste::janela()->x, x);
         EXPECT_EQ(teste::janela()->y, y);
     }},
    {"movimento_horizontal",
     "movimento = vertical\r\n",
     {0, 0},
     {{"movimento", "horizontal"}},
     1,
     true,
     &G_MOV,
     1,
     0,
     false,
     [](Mascote& m) { EXPECT_EQ(texto_de(m.ajustes->movimento), "horizontal"); }},

    {"maior",
     "",
     {1, 0},
     {{"tamanho_pct", "20.5"}},
     1,
     false,
     nullptr,
     -1,
     -1,
     false,
     [](Mascote& m) {
         // The step is 2 points from the default of 18.5. The height is checked both in the
         // picture shown and in the state, which could otherwise drift apart.
         EXPECT_DOUBLE_EQ(m.ajustes->pct, 20.5);
         EXPECT_EQ(visto().alt, alvo(20.5));
         EXPECT_EQ(m.tela.alt, alvo(20.5));
     }},
    {"maior_ate_o_teto",
     "tamanho_pct = 59.0\r\n",
     {1, 0},
     {{"tamanho_pct", "60.0"}},
     1,
     false,
     nullptr,
     -1,
     -1,
     false,
     [](Mascote& m) {
         // 59 plus 2 would be 61, so the value is held at 60; the row above the limit check covers
         // the partial step.
         EXPECT_DOUBLE_EQ(m.ajustes->pct, 60.0);
         EXPECT_EQ(visto().alt, alvo(60.0));
     }},
    {"maior_no_teto",
     "tamanho_pct = 60.0\r\n",
     {1, 0},
     {{"tamanho_pct", "60.0"}},
     1,
     false,
     nullptr,
     -1,
     -1,
     false,
     [](Mascote& m) { EXPECT_DOUBLE_EQ(m.ajustes->pct, 60.0); }},
    {"menor",
     "",
     {1, 1},
     {{"tamanho_pct", "16.5"}},
     1,
     false,
     nullptr,
     -1,
     -1,
     false,
     [](Mascote& m) {
         // The same step of 2 points downwards, from 18.5.
         EXPECT_DOUBLE_EQ(m.ajustes->pct, 16.5);
         EXPECT_EQ(visto().alt, alvo(16.5));
     }},
    {"menor_ate_o_piso",
     "tamanho_pct = 5.0\r\n",
     {1, 1},
     {{"tamanho_pct", "4.0"}},
     1,
     false,
     nullptr,
     -1,
     -1,
     false,
     [](Mascote& m) {
         // 5 minus 2 would be 3, so the value stops at the floor of 4.
         EXPECT_DOUBLE_EQ(m.ajustes->pct, 4.0);
         EXPECT_EQ(visto().alt, alvo(4.0));
     }},
    {"tamanho_padrao",
     "tamanho_pct = 30.0\r\n",
     {1, 3},
     {{"tamanho_pct", "18.5"}},
     1,
     false,
     nullptr,
     -1,
     -1,
     false,
     [](Mascote& m) {
         // Starts from 30, away from the default, so that the return to 18.5 is visible.
         EXPECT_DOUBLE_EQ(m.ajustes->pct, 18.5);
         EXPECT_EQ(visto().alt, alvo(18.5));
     }},

    {"mais_rapido",
     "",
     {2, 0},
     {{"velocidade", "2.5"}},
     1,
     false,
     nullptr,
     -1,
     -1,
     false,
     [](Mascote& m) { EXPECT_DOUBLE_EQ(m.ajustes->vel, 2.5); }},
    {"mais_rapido_de_dois_decimais",
     "velocidade = 2.25\r\n",
     {2, 0},
     {{"velocidade", "2.8"}},
     1,
     false,
     nullptr,
     -1,
     -1,
     false,
     [](Mascote& m) { EXPECT_DOUBLE_EQ(m.ajustes->vel, 2.75); }},
    {"mais_rapido_no_teto",
     "velocidade = 11.8\r\n",
     {2, 0},
     {{"velocidade", "12.0"}},
     1,
     false,
     nullptr,
     -1,
     -1,
     false,
     [](Mascote& m) { EXPECT_DOUBLE_EQ(m.ajustes->vel, 12.0); }},
    {"mais_devagar",
     "",
     {2, 1},
     {{"velocidade", "1.5"}},
     1,
     false,
     nullptr,
     -1,
     -1,
     false,
     [](Mascote& m) { EXPECT_DOUBLE_EQ(m.ajustes->vel, 1.5); }},
    {"mais_devagar_ate_o_piso",
     "velocidade = 0.5\r\n",
     {2, 1},
     {{"velocidade", "0.3"}},
     1,
     false,
     nullptr,
     -1,
     -1,
     false,
     [](Mascote& m) { EXPECT_DOUBLE_EQ(m.ajustes->vel, 0.3); }},
    {"velocidade_padrao",
     "velocidade = 5.0\r\n",
     {2, 3},
     {{"velocidade", "2.0"}},
     1,
     false,
     nullptr,
     -1,
     -1,
     false,
     [](Mascote& m) { EXPECT_DOUBLE_EQ(m.ajustes->vel, 2.0); }},

    {"intervalo_desligado",
     "",
     {3, 0, 0},
     {{"intervalo_min", "0.000000"}},
     1,
     true,
     &G_INT,
     3,
     0,
     false,
     [](Mascote& m) { EXPECT_EQ(m.ajustes->intervalo, 0.0); }},
    {"intervalo_meio_minuto",
     "",
     {3, 0, 1},
     {{"intervalo_min", "0.500000"}},
     1,
     true,
     &G_INT,
     3,
     1,
     false,
     [](Mascote& m) { EXPECT_EQ(m.ajustes->intervalo, 0.5); }},
    {"intervalo_30",
     "",
     {3, 0, 6},
     {{"intervalo_min", "30.000000"}},
     1,
     true,
     &G_INT,
     3,
     6,
     false,
     [](Mascote& m) { EXPECT_EQ(m.ajustes->intervalo, 30.0); }},
    {"intervalo_3_de_2",
     "intervalo_min = 2\r\n",
     {3, 0, 3},
     {{"intervalo_min", "3.000000"}},
     1,
     true,
     &G_INT,
     -1,
     3,
     false,
     [](Mascote& m) { EXPECT_EQ(m.ajustes->intervalo, 3.0); }},
    {"animacao_24",
     "",
     {3, 0, 8, 0},
     {{"intervalo_min", "0.000694"}},
     1,
     true,
     &G_INT,
     3,
     7,
     false,
     [](Mascote& m) { EXPECT_EQ(m.ajustes->intervalo, (1.0 / 60) / 24); }},
    {"animacao_8",
     "",
     {3, 0, 8, 3},
     {{"intervalo_min", "0.002083"}},
     1,
     true,
     &G_INT,
     3,
     10,
     false,
     [](Mascote& m) { EXPECT_EQ(m.ajustes->intervalo, (1.0 / 60) / 8); }},
    {"animacao_2",
     "",
     {3, 0, 8, 5},
     {{"intervalo_min", "0.008333"}},
     1,
     true,
     &G_INT,
     3,
     12,
     false,
     [](Mascote& m) { EXPECT_EQ(m.ajustes->intervalo, (1.0 / 60) / 2); }},

    {"ordem_aleatoria",
     "",
     {3, 1, 1},
     {{"ordem", "aleatoria"}},
     1,
     true,
     &G_ORD,
     0,
     1,
     false,
     [](Mascote& m) {
         EXPECT_EQ(texto_de(m.ajustes->ordem), "aleatoria");
         // Switching to random order must not change the picture by itself; the first one stays
         // up.
         EXPECT_EQ(m.figuras.i_img, 0);
         EXPECT_EQ(visto().quadro, 0);
     }},
    {"ordem_sequencial",
     "ordem = aleatoria\r\n",
     {3, 1, 0},
     {{"ordem", "sequencial"}},
     1,
     true,
     &G_ORD,
     1,
     0,
     false,
     [](Mascote& m) { EXPECT_EQ(texto_de(m.ajustes->ordem), "sequencial"); }},

    {"espelho_liga",
     "",
     {4},
     {{"espelhamento", "sim"}},
     1,
     true,
     nullptr,
     -1,
     -1,
     false,
     [](Mascote& m) {
         EXPECT_TRUE(m.ajustes->espelhar);
         EXPECT_EQ(visto().quadro, 0);
         // With mirroring on, the picture is flipped only while the direction is -1, so the
         // expectation follows the current direction instead of a fixed value.
         EXPECT_EQ(visto().espelhado, m.andar.direcao == -1);
     }},
    {"espelho_desliga",
     "espelhamento = sim\r\n",
     {4},
     {{"espelhamento", "nao"}},
     1,
     true,
     nullptr,
     -1,
     -1,
     false,
     [](Mascote& m) {
         EXPECT_FALSE(m.ajustes->espelhar);
         EXPECT_EQ(visto().quadro, 0);
         // With mirroring off the picture is unflipped in either direction.
         EXPECT_FALSE(visto().espelhado);
     }},

    {"monitor_preso",
     "",
     {5, 1},
     {{"monitor", "preso"}, {"monitor_id", "0,0,1920,1040"}},
     2,
     true,
     &G_MON,
     0,
     1,
     false,
     [](Mascote& m) {
         // The dereference below needs a value, hence the assert. What is stored is the work area,
         // 1040 high, and not the monitor's full 1080.
         ASSERT_TRUE(m.ajustes->preso.has_value());
         EXPECT_EQ(*m.ajustes->preso, (Retangulo{0, 0, 1920, 1040}));
     }},
    {"monitor_todos",
     "monitor = preso\r\nmonitor_id = 0,0,1920,1040\r\n",
     {5, 0},
     {{"monitor", "todos"}, {"monitor_id", ""}},
     2,
     true,
     &G_MON,
     1,
     0,
     false,
     [](Mascote& m) { EXPECT_FALSE(m.ajustes->preso.has_value()); }},

    {"camada_atras",
     "",
     {6, 1},
     {{"camada", "atras"}},
     1,
     true,
     &G_CAM,
     0,
     1,
     false,
     [](Mascote& m) {
         EXPECT_EQ(texto_de(m.ajustes->camada), "atras");
         // no_topo is an optional: one never set is not equal to false, so this also proves that
         // sempre_no_topo was called.
         EXPECT_EQ(teste::janela()->no_topo, false);
     }},
    {"camada_frente",
     "camada = atras\r\n",
     {6, 0},
     {{"camada", "frente"}},
     1,
     true,
     &G_CAM,
     1,
     0,
     false,
     [](Mascote& m) {
         EXPECT_EQ(texto_de(m.ajustes->camada), "frente");
         // Starts from the back layer, so the window has to be raised by the time of this check.
         EXPECT_EQ(teste::janela()->no_topo, true);
     }},

    {"idioma_pt",
     "",
     {7, 0},
     {{"idioma", "pt"}},
     1,
     true,
     &G_IDI,
     1,
     0,
     true,
     [](Mascote& m) { EXPECT_EQ(m.ajustes->idi, "pt"); }},
    {"idioma_fr",
     "",
     {7, 3},
     {{"idioma", "fr"}},
     1,
     true,
     &G_IDI,
     1,
     3,
     true,
     [](Mascote& m) { EXPECT_EQ(m.ajustes->idi, "fr"); }},
    {"idioma_it_de_es",
     "idioma = es\r\n",
     {7, 4},
     {{"idioma", "it"}},
     1,
     true,
     &G_IDI,
     2,
     4,
     true,
     [](Mascote& m) { EXPECT_EQ(m.ajustes->idi, "it"); }},

    {"pausa",
     "",
     {9},
     {},
     0,
     false,
     nullptr,
     -1,
     -1,
     false,
     [](Mascote& m) {
         // Pausing changes the state alone: the row expects no write to the file and no new tray
         // menu.
         EXPECT_TRUE(m.andar.pausado);
         const int x = teste::janela()->x;
         teste::avancar(1000);
         EXPECT_EQ(teste::janela()->x, x);
     }},
    {"sobre",
     "",
     {10},
     {},
     0,
     false,
     nullptr,
     -1,
     -1,
     false,
     [](Mascote&) {
         // The size must be known to be 1 before the element is read, and a box opened twice would
         // fail here.
         ASSERT_EQ(teste::mensagens().size(), 1u);
         EXPECT_EQ(teste::mensagens()[0].titulo, "Zelvik");
         EXPECT_EQ(teste::mensagens()[0].texto, texto_sobre("en"));
     }},
    {"sobre_em_italiano",
     "idioma = it\r\n",
     {10},
     {},
     0,
     false,
     nullptr,
     -1,
     -1,
     false,
     [](Mascote&) {
         ASSERT_EQ(teste::mensagens().size(), 1u);
         // The language comes from the file read at the start, with no language action in between.
         EXPECT_EQ(teste::mensagens()[0].texto, texto_sobre("it"));
     }},

    {"proxima",
     "",
     {3, 4},
     {},
     0,
     false,
     nullptr,
     -1,
     -1,
     false,
     [](Mascote& m) {
         // Starts from picture 0, so one step forward lands on 1, in the state and on the window
         // alike.
         EXPECT_EQ(m.figuras.i_img, 1);
         EXPECT_EQ(visto().quadro, 1);
     }},
    {"anterior",
     "",
     {3, 3},
     {},
     0,
     false,
     nullptr,
     -1,
     -1,
     false,
     [](Mascote& m) {
         // One step back from 0 wraps round to the last of the three pictures, index 2.
         EXPECT_EQ(m.figuras.i_img, 2);
         EXPECT_EQ(visto().quadro, 2);
     }},
    {"escolher_terceira",
     "",
     {3, 5, 2},
     {},
     0,
     false,
     nullptr,
     -1,
     -1,
     false,
     [](Mascote& m) {
         // The last index of the path is the picture's own index, so {3, 5, 2} must show number 2.
         EXPECT_EQ(m.figuras.i_img, 2);
         EXPECT_EQ(visto().quadro, 2);
     }},
    {"escolher_segunda",
     "",
     {3, 5, 1},
     {},
     0,
     false,
     nullptr,
     -1,
     -1,
     false,
     [](Mascote& m) {
         EXPECT_EQ(m.figuras.i_img, 1);
         EXPECT_EQ(visto().quadro, 1);
         // The expected width is worked out for this picture's own proportions at the default
         // height, so keeping the first picture's width would be noticed if they differ.
         EXPECT_EQ(visto().larg, largura_escalada(150, 200, alvo(18.5)));
     }},
};

// Yields names such as maior_popup. GoogleTest wants them unique and made of letters, digits and
// underscores, which the nome of a new row must respect.
std::string nome_caso(const testing::TestParamInfo<std::tuple<int, Origem>>& i) {
    return CASOS[std::get<0>(i.param)].nome +
           (std::get<1>(i.param) == Origem::popup ? "_popup" : "_bandeja");
}

// Returns the position of the marked item, or -1 for none. The caller passes the way to read a
// mark, so the same check serves both menus.
int marcado(const std::vector<std::vector<int>>& g,
            const std::function<std::optional<bool>(const std::vector<int>&)>& marca) {
    int r = -1, n = 0;
    for (std::size_t k = 0; k < g.size(); ++k) {
        const auto v = marca(g[k]);
        EXPECT_TRUE(v.has_value()) << "item without a mark in a radio group";
        // The comma puts both updates under the if. With several marks the last position is
        // returned, and the count reports the failure below.
        if (v.value_or(false)) r = static_cast<int>(k), ++n;
    }
    EXPECT_LE(n, 1) << "more than one item of a group marked";
    return r;
}

} // namespace

class Acoes : public MascoteTeste, public testing::WithParamInterface<std::tuple<int, Origem>> {};

// Records the state after the start, makes one choice, then compares file, menus and window with
// the row. The checks shared by the rows come first and the row's own check last.
TEST_P(Acoes, EfeitoNoEstadoNoArquivoNaJanelaENosMenus) {
    const Caso& c = CASOS[std::get<0>(GetParam())];
    const Origem origem = std::get<1>(GetParam());
    imagens();
    // Fixes the language so that labels do not depend on the machine, then adds the row's
    // settings.
    ini("idioma = en\r\nremover_fundo = nao\r\n" + c.ini);
    comecar();
    // The picture cases count on exactly three: anterior could not reach index 2 otherwise.
    ASSERT_EQ(m->figuras.nomes.size(), 3u);
    ASSERT_FALSE(teste::bandejas().empty());

    if (c.grupo) { // the marks before, both menus agreeing with the state
        EXPECT_EQ(marcado(*c.grupo, [&](const auto& p) { return marca_popup(p); }), c.antes);
        EXPECT_EQ(marcado(*c.grupo, teste::marca_na_bandeja), c.antes);
    }

    Documento antes;
    // Read after the start, so anything written while starting belongs to the baseline and not to
    // the action.
    ler_ini(bytes_ini(), antes);
    // Baselines for the differences below, since the start has already used these counters.
    const std::size_t gravacoes0 = teste::gravacoes().size();
    const int trocas0 = trocas_bandeja();
    const int mostrar0 = teste::janela()->mostrar_chamadas;
    const int alt0 = m->tela.alt;
    const auto popup0 = m->menu;

    if (origem == Origem::popup) {
        ASSERT_TRUE(escolher_popup(c.item));
    } else {
        ASSERT_TRUE(teste::escolher_na_bandeja(c.item));
        // Only posted: nothing has happened yet on this thread.
        EXPECT_EQ(teste::gravacoes().size(), gravacoes0);
        // The tray thread has been joined by now, so its post is certainly queued; exactly one
        // also shows that nothing else was waiting.
        EXPECT_EQ(teste::postados_pendentes(), 1u);
        teste::rodar_postados();
        // Sprites can be rebuilt on worker threads, so the checks have to wait for the pictures to
        // be ready.
        ASSERT_TRUE(esperar_imagens());
    }

    // config.ini: the keys written, every other key as it was.
    EXPECT_EQ(teste::gravacoes().size() - gravacoes0, static_cast<std::size_t>(c.gravacoes));
    for (const auto& [k, v] : c.escrito)
        EXPECT_EQ(no_arquivo(k), v) << k;
    // Compares with the text read before the action, not with the default in PADRAO, which serves
    // here as the list of keys to go through. A key absent before must still be absent.
    for (const auto& [k, padrao] : PADRAO) {
        bool escrito = false;
        for (const auto& [ke, ve] : c.escrito)
            escrito |= ke == k;
        if (escrito) continue;
        const std::string* v = antes.achar(SECAO_PROGRAMA)->achar(k);
        EXPECT_EQ(no_arquivo(k), v ? *v : "<none>") << k;
    }
    // The configuration in memory has to agree with the file, or a later save could bring an old
    // value back.
    EXPECT_EQ(m->cfg.txt("idioma"), no_arquivo("idioma"));

    // The tray menu: replaced exactly when the action refreshes it.
    EXPECT_EQ(trocas_bandeja() - trocas0, c.refresca_bandeja ? 1 : 0);
    // The pop-up: rebuilt only by a language change (or a reload).
    EXPECT_EQ(m->menu != popup0, c.refaz_popup);

    if (c.grupo) {
        EXPECT_EQ(marcado(*c.grupo, teste::marca_na_bandeja), c.depois) << "tray marks";
        // The pop-up's marks follow its own choices and its rebuilds only.
        const int esperado = origem == Origem::popup || c.refaz_popup ? c.depois : c.antes;
        // After movimento_vertical from the tray, the tray marks 1 while the pop-up still marks 0;
        // from the pop-up both mark 1. A language change from the tray rebuilds the pop-up, so
        // both then mark the new language.
        EXPECT_EQ(marcado(*c.grupo, [&](const auto& p) { return marca_popup(p); }), esperado)
            << "pop-up marks";
    }

    // Labels of both menus in the language now in force.
    const std::string idi = m->ajustes->idi;
    // Samples labels from the top level down to a nested submenu. The language is read after the
    // action, so idioma_fr compares with the French texts.
    for (const auto& [caminho, chave] : std::vector<std::pair<std::vector<int>, const char*>>{
             {{1}, "tamanho"}, {{1, 0}, "maior"}, {{3, 0, 0}, "desligado"}, {{12}, "sair"}}) {
        EXPECT_EQ(rotulo_popup(caminho), texto(idi, chave));
        EXPECT_EQ(rotulo_bandeja(caminho), texto(idi, chave));
    }
    // The number keeps its decimal point in each language; the unit alone is translated.
    EXPECT_EQ(rotulo_popup({3, 0, 1}), "0.5 " + texto(idi, "min"));
    EXPECT_EQ(rotulo_bandeja({3, 0, 1}), "0.5 " + texto(idi, "min"));

    // Mirroring re-shows without rebuilding; a size action re-shows after its rebuild, and a
    // size that changes nothing (at a limit, or capped by the tallest picture) builds nothing.
    if (c.item == std::vector<int>{4}) {
        EXPECT_GT(teste::janela()->mostrar_chamadas, mostrar0);
    }
    if (c.item[0] == 1) {
        // Tests both directions: a new height must be shown, and an unchanged one, as in
        // maior_no_teto, must not cause another show.
        EXPECT_EQ(teste::janela()->mostrar_chamadas > mostrar0, m->tela.alt != alt0)
            << "height " << alt0 << " -> " << m->tela.alt;
        EXPECT_EQ(visto().alt, m->tela.alt);
    }
    // Last on purpose: some of these checks advance the clock by a second, and the timers that run
    // then could disturb the counts compared above.
    if (c.conferir) c.conferir(*m);
}

// The parameter is an index into CASOS, so a new row gets its two tests without any change here.
INSTANTIATE_TEST_SUITE_P(Tabela, Acoes,
                         testing::Combine(testing::Range(0, static_cast<int>(CASOS.size())),
                                          testing::Values(Origem::popup, Origem::bandeja)),
                         nome_caso);
