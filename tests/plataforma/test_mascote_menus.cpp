// Marks of both menus at start-up and after changes made in the other menu; shutdown with work
// still pending.

#include <chrono>

#include "apoio_mascote.h"
#include "app/idiomas.h"

using namespace zelvik;

namespace {

// Each path lists zero-based positions, one per menu level: {3, 0, 8, 0} takes item 3 of the top
// level, item 0 inside it, item 8 inside that, then its first entry. Separators hold a position
// too, so inserting one into a menu shifts every path after it.
const std::vector<int> DESLIGADO{3, 0, 0};
const std::vector<int> TRES_MIN{3, 0, 3};
const std::vector<int> FPS24{3, 0, 8, 0};
const std::vector<int> HORIZONTAL{0, 0}, VERTICAL{0, 1};
const std::vector<int> ESPELHO{4};

// Flattens two menu levels into 13 paths, so that a test can name an interval by one index: 0 to 6
// are {3, 0, k} and 7 to 12 are {3, 0, 8, k - 7}. Index 7 is therefore FPS24 and index 10 is {3,
// 0, 8, 3}. The expected lists of the interval test depend on this order.
std::vector<std::vector<int>> itens_de_intervalo() {
    std::vector<std::vector<int>> r;
    for (int k = 0; k < 7; ++k)
        r.push_back({3, 0, k});
    for (int k = 0; k < 6; ++k)
        r.push_back({3, 0, 8, k});
    return r;
}

} // namespace

// Adds a start-up with chosen settings and a reading of the interval marks in both menus at the
// same moment, because the pop-up keeps its own marks while the tray works them out from the
// settings.
class Menus : public MascoteTeste {
  protected:
    // The pictures and config.ini have to be in place before comecar, which reads them. Each
    // setting in linhas needs its own \r\n, since the text is joined on as it is.
    void comecar_com(const std::string& linhas) {
        imagens();
        ini("idioma = en\r\nremover_fundo = nao\r\n" + linhas);
        comecar();
    }
    // Paths of the interval items marked in the pop-up and in the tray.
    std::pair<std::vector<int>, std::vector<int>> intervalos_marcados() {
        std::vector<int> p, b;
        const auto itens = itens_de_intervalo();
        for (int k = 0; k < static_cast<int>(itens.size()); ++k) {
            // An empty optional counts as unmarked, so a path with no mark to report is left out
            // instead of failing here.
            if (marca_popup(itens[k]).value_or(false)) p.push_back(k);
            if (teste::marca_na_bandeja(itens[k]).value_or(false)) b.push_back(k);
        }
        return {p, b};
    }
};

// The pop-up compares six-decimal texts, the tray compares numbers within 1e-9. For 0.000694 the
// text of 1/1440 is the same, so the pop-up marks index 7, but the difference of 4.4e-7 is far too
// wide for the tray. Only values that pass both comparisons are marked in both menus.
TEST_F(Menus, IntervalosLidosDoArquivoMarcamComoCadaMenuCompara) {
    struct {
        const char* texto;
        std::vector<int> popup, bandeja; // indices into itens_de_intervalo()
    } casos[] = {
        {"3.0", {3}, {3}},
        {"0", {0}, {0}},
        {"0.000694", {7}, {}},     // six-decimal texts agree; 1/1440 differs by 4.4e-7
        {"0.002083", {10}, {}},    // 8 FPS read back
        {"2", {}, {}},             // offered by no item
        {"0.0000001", {0}, {}},    // formats as 0.000000, yet is not 0
        {"0.500000001", {1}, {1}}, // within 1e-9 of 0.5
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // The file is read at start-up, so every case needs a new mascot and a new folder;
        // otherwise the marks of the case before would still be standing.
        TearDown();
        SetUp();
        std::string linha = "intervalo_min = ";
        linha.append(c.texto).append("\r\n");
        comecar_com(linha);
        const auto [p, b] = intervalos_marcados();
        EXPECT_EQ(p, c.popup);
        EXPECT_EQ(b, c.bandeja);
    }
}

// A tray choice changes the settings but leaves the pop-up's marks alone; they move when the
// pop-up itself is used or when it is rebuilt. Tray marks follow the settings at once. The steps
// below drive the two apart, then bring them together through a language change.
TEST_F(Menus, PopupGuardaAMarcaAteEscolherOuReconstruir) {
    comecar_com("");
    ASSERT_TRUE(escolher_bandeja(VERTICAL));
    EXPECT_EQ(texto_de(m->ajustes->movimento), "vertical");
    EXPECT_TRUE(teste::marca_na_bandeja(VERTICAL).value());
    EXPECT_TRUE(marca_popup(HORIZONTAL).value()); // still the pop-up's own last choice
    EXPECT_FALSE(marca_popup(VERTICAL).value());

    // The marked item chosen again still runs its action.
    const auto n = teste::gravacoes().size();
    ASSERT_TRUE(escolher_popup(HORIZONTAL));
    EXPECT_EQ(texto_de(m->ajustes->movimento), "horizontal");
    EXPECT_EQ(no_arquivo("movimento"), "horizontal");
    // The extra write proves that the action ran: the pop-up's mark was on this item before the
    // choice and would look the same either way.
    EXPECT_EQ(teste::gravacoes().size(), n + 1);
    EXPECT_TRUE(teste::marca_na_bandeja(HORIZONTAL).value());

    // A language change rebuilds the pop-up from the state, tray changes included.
    ASSERT_TRUE(escolher_bandeja({3, 0, 8, 0}));
    ASSERT_TRUE(escolher_bandeja({5, 1}));
    EXPECT_TRUE(marca_popup(TRES_MIN).value());
    EXPECT_FALSE(marca_popup({5, 1}).value());
    // Choosing Spanish rebuilds the pop-up. Until this step it still marked three minutes, though
    // the interval in force was already that of FPS24.
    ASSERT_TRUE(escolher_bandeja({7, 2}));
    EXPECT_EQ(rotulo_popup({0}), texto("es", "movimento"));
    EXPECT_EQ(rotulo_bandeja({0}), texto("es", "movimento"));
    EXPECT_TRUE(marca_popup(FPS24).value());
    EXPECT_FALSE(marca_popup(TRES_MIN).value());
    EXPECT_TRUE(marca_popup({5, 1}).value());
    EXPECT_TRUE(marca_popup({7, 2}).value());
    EXPECT_TRUE(marca_popup(HORIZONTAL).value());
    // The language names read the same in every language.
    EXPECT_EQ(rotulo_popup({7, 0}), "Portugues");
    EXPECT_EQ(rotulo_bandeja({7, 3}), "Francais");
}

// The tray item inverts the setting, while the pop-up's check inverts itself and then sets the
// setting to its own value. After one tray choice the setting is on and the check off; the first
// pop-up choice turns the check on and changes nothing else, the second turns both off.
TEST_F(Menus, EspelhoDaBandejaEACaixaDoPopup) {
    comecar_com("");
    ASSERT_TRUE(escolher_bandeja(ESPELHO));
    EXPECT_TRUE(m->ajustes->espelhar);
    EXPECT_EQ(no_arquivo("espelhamento"), "sim");
    EXPECT_TRUE(teste::marca_na_bandeja(ESPELHO).value());
    EXPECT_FALSE(marca_popup(ESPELHO).value());
    // The pop-up's check flips to the state already in force: nothing visible changes.
    ASSERT_TRUE(escolher_popup(ESPELHO));
    EXPECT_TRUE(m->ajustes->espelhar);
    EXPECT_TRUE(marca_popup(ESPELHO).value());
    EXPECT_EQ(no_arquivo("espelhamento"), "sim");
    ASSERT_TRUE(escolher_popup(ESPELHO));
    EXPECT_FALSE(m->ajustes->espelhar);
    EXPECT_EQ(no_arquivo("espelhamento"), "nao");
    // Twice from the tray: back where it was.
    ASSERT_TRUE(escolher_bandeja(ESPELHO));
    ASSERT_TRUE(escolher_bandeja(ESPELHO));
    EXPECT_FALSE(m->ajustes->espelhar);
    EXPECT_FALSE(teste::marca_na_bandeja(ESPELHO).value());
    EXPECT_FALSE(marca_popup(ESPELHO).value());
}

// An empty marcado is how the tray menu says that an entry is a plain command with no state to
// show. Whoever reads the menu has to test it before the call, as calling an empty std::function
// throws.
TEST_F(Menus, ItensSemMarcaNaoTemConsulta) {
    comecar_com("");
    for (const std::vector<int>& c : std::vector<std::vector<int>>{{1, 0},
                                                                   {1, 1},
                                                                   {1, 3},
                                                                   {2, 0},
                                                                   {2, 3},
                                                                   {3, 3},
                                                                   {3, 4},
                                                                   {3, 5, 0},
                                                                   {3, 7},
                                                                   {9},
                                                                   {10},
                                                                   {12}}) {
        const ItemMenu* b = teste::item(*menu_bandeja(), c);
        ASSERT_NE(b, nullptr);
        EXPECT_FALSE(b->marcado);
        EXPECT_FALSE(b->radio);
    }
    // Both of these carry a mark, but of different kinds: the mirror is an independent check, and
    // the movement is one choice out of a group.
    const ItemMenu* e = teste::item(*menu_bandeja(), ESPELHO);
    EXPECT_FALSE(e->radio);
    EXPECT_TRUE(teste::item(*menu_bandeja(), VERTICAL)->radio);
}

TEST_F(Menus, MaisDeQuarentaImagensNosDoisMenus) {
    fs::create_directories(pasta / PASTA_IMAGENS);
    // Encoded once and written 41 times, since only the names and the number of files matter here.
    const auto png = png_teste::codificar(quadro(QUADROS[0]));
    for (int k = 1; k <= 41; ++k)
        png_teste::gravar(
            pasta / PASTA_IMAGENS / std::string("q").append(std::to_string(k)).append(".png"), png);
    ini("idioma = en\r\nremover_fundo = nao\r\n");
    comecar();
    const auto& p = teste::item(*m->menu, {3, 5})->filhos;
    // 42 entries are 40 pictures, a separator and a disabled line with the full count. The tray
    // stops at the 40 pictures. The names are in numeric order: by plain text q10 would follow q1,
    // and q40 would not be at index 39.
    ASSERT_EQ(p.size(), 42u);
    EXPECT_EQ(p[0].texto, "q1");
    EXPECT_EQ(p[39].texto, "q40");
    EXPECT_EQ(p[40].tipo, ItemMenu::Tipo::separador);
    EXPECT_EQ(p[41].texto, "(41)");
    EXPECT_FALSE(p[41].habilitado);
    const auto& b = teste::item(*menu_bandeja(), {3, 5})->filhos;
    ASSERT_EQ(b.size(), 40u);
    EXPECT_EQ(b[39].texto, "q40");
    // Next still reaches the 41st.
    for (int k = 0; k < 40; ++k)
        ASSERT_TRUE(escolher_bandeja({3, 4}));
    // Forty steps from index 0 end at index 40, so the limit of 40 belongs to the menu lists and
    // not to the pictures that can be shown.
    EXPECT_EQ(m->figuras.i_img, 40);
}

// A reload replaces names, pictures and both menus, and goes back to the first picture whichever
// was on show. The second picture is chosen first so that this return can be seen.
TEST_F(Menus, RecarregarTrocaAsListasDosDoisMenus) {
    imagens(2);
    ini("idioma = en\r\nremover_fundo = nao\r\n");
    comecar();
    ASSERT_TRUE(escolher_popup({3, 5, 1}));
    EXPECT_EQ(visto().quadro, 1);
    png_teste::gravar(pasta / PASTA_IMAGENS / QUADROS[2].arquivo,
                      png_teste::codificar(quadro(QUADROS[2])));
    const auto trocas = trocas_bandeja();
    ASSERT_TRUE(escolher_bandeja({3, 7}));
    EXPECT_EQ(m->figuras.i_img, 0);
    EXPECT_EQ(visto().quadro, 0);
    // One reload swaps the tray's menu exactly once; a second swap would mean the list was sent
    // twice.
    EXPECT_EQ(trocas_bandeja(), trocas + 1);
    ASSERT_EQ(teste::item(*m->menu, {3, 5})->filhos.size(), 3u);
    EXPECT_EQ(teste::item(*m->menu, {3, 5, 2})->texto, "03");
    EXPECT_EQ(teste::item(*menu_bandeja(), {3, 5, 2})->texto, "03");
    // The new entry works, in both menus.
    ASSERT_TRUE(escolher_popup({3, 5, 2}));
    EXPECT_EQ(visto().quadro, 2);
    // The smaller tallest picture changes the target height for the same size.
    EXPECT_EQ(visto().alt, altura_alvo({0, 0, 1920, 1040}, 18.5, ALT_MAX));

    // Every picture gone: the first built-in picture.
    fs::remove_all(pasta / PASTA_IMAGENS);
    // The folder is made again but left empty. An empty folder can be read and so leads to the
    // built-in pictures, unlike an unreadable one, where a reload keeps the old set.
    fs::create_directories(pasta / PASTA_IMAGENS);
    ASSERT_TRUE(escolher_popup({3, 7}));
    EXPECT_EQ(m->figuras.nomes, (std::vector<std::string>{"Zelvik 1", "Zelvik 2"}));
    EXPECT_EQ(teste::item(*m->menu, {3, 5, 0})->texto, "Zelvik 1");
    EXPECT_EQ(visto().quadro, -1);
    EXPECT_FALSE(teste::escolher(m->menu, {3, 5, 2})); // the menu has only the two
}

// Clicks are given relative to the window and menus open in screen coordinates, so the window's
// position is added: a click at 7, 9 opens at x + 7, y + 9.
TEST_F(Menus, AbreMenuNaPosicaoDoPonteiroComOMenuAtual) {
    comecar_com("");
    teste::clique_direito(7, 9);
    ASSERT_EQ(teste::menus_abertos().size(), 1u);
    EXPECT_EQ(teste::menus_abertos()[0].x, teste::janela()->x + 7);
    EXPECT_EQ(teste::menus_abertos()[0].y, teste::janela()->y + 9);
    // Compared as pointers: the menu opened is the very one the mascot holds, with the marks it
    // has at that moment.
    EXPECT_EQ(teste::menus_abertos()[0].menu, m->menu);
    ASSERT_TRUE(teste::escolher(teste::menus_abertos()[0].menu, {7, 0}));
    teste::clique_direito(1, 1);
    ASSERT_EQ(teste::menus_abertos().size(), 2u);
    EXPECT_EQ(teste::menus_abertos()[1].menu, m->menu); // the rebuilt one
    EXPECT_EQ(teste::menus_abertos()[1].menu->at(0).texto, texto("pt", "movimento"));
}

// Two separate reasons for having no tray: the system offers one but config.ini turns it off, or
// config.ini is silent and the system has none. The language change matters most, because it
// rebuilds the menus with no tray to receive one.
TEST_F(Menus, SemBandejaNadaSeAtualizaEOPopupFunciona) {
    for (bool facilidade : {true, false}) {
        SCOPED_TRACE(facilidade);
        TearDown();
        SetUp();
        teste::definir_tem_tray(facilidade);
        comecar_com(facilidade ? "bandeja = nao\r\n" : "");
        EXPECT_TRUE(teste::bandejas().empty());
        ASSERT_TRUE(escolher_popup({0, 1}));
        ASSERT_TRUE(escolher_popup({7, 0}));
        EXPECT_EQ(texto_de(m->ajustes->movimento), "vertical");
        EXPECT_EQ(no_arquivo("idioma"), "pt");
    }
}

TEST_F(Menus, BandejaComNomeTituloEIconeNaSuaPropriaThread) {
    comecar_com("");
    ASSERT_EQ(teste::bandejas().size(), 1u);
    auto& b = *teste::bandejas()[0];
    EXPECT_EQ(b.nome, "Zelvik");
    EXPECT_EQ(b.titulo, "Zelvik");
    EXPECT_EQ(b.icone_larg, 64);
    EXPECT_EQ(b.icone_alt, 64);
    // The tray's thread writes these fields, so they are read under its mutex. The wait takes a
    // predicate because the thread may have started already, in which case no further signal would
    // come; 30 seconds is only the limit for giving up.
    std::unique_lock t(b.m);
    ASSERT_TRUE(b.cv.wait_for(t, std::chrono::seconds(30), [&] { return b.executando; }));
    EXPECT_NE(b.fio, std::this_thread::get_id());
    EXPECT_FALSE(b.parada);
}

// ---- shutdown ----

TEST_F(Menus, SairComPostagensETimersPendentes) {
    // 0.000694 minutes is about 42 ms, so the switch timer would fire thousands of times in the
    // 200000 ms advanced below if it outlived the exit.
    comecar_com("intervalo_min = 0.000694\r\n");
    auto b = teste::bandejas().at(0);
    const auto pct = m->ajustes->pct;
    // Tray choices posted, not yet run; then Escape.
    ASSERT_TRUE(teste::escolher_na_bandeja({1, 0}));
    ASSERT_TRUE(teste::escolher_na_bandeja({0, 3}));
    ASSERT_TRUE(teste::escolher_na_bandeja({3, 4}));
    EXPECT_EQ(teste::postados_pendentes(), 3u);
    const auto n = teste::gravacoes().size();
    const auto bytes = bytes_ini();
    teste::tecla_escape();
    EXPECT_TRUE(m->encerrando);
    EXPECT_TRUE(teste::janela()->destruida);
    {
        // The lock lasts only for this block, so the tray's thread is not held up during the later
        // steps. The wait also accepts a thread that is not running, since Escape can come before
        // it has started.
        std::unique_lock t(b->m);
        EXPECT_TRUE(b->parada);
        EXPECT_TRUE(b->cv.wait_for(t, std::chrono::seconds(30),
                                   [&] { return b->terminou || !b->executando; }));
    }
    const int mostrar = teste::janela()->mostrar_chamadas;
    const int mover = teste::janela()->mover_chamadas;
    teste::avancar(200000);
    // The three posts are taken off the queue but have no effect: size, movement, picture and file
    // stay as they were before Escape.
    EXPECT_EQ(teste::postados_pendentes(), 0u);
    EXPECT_EQ(teste::timers_pendentes(), 0u) << "a timer re-armed after sair";
    EXPECT_DOUBLE_EQ(m->ajustes->pct, pct);
    EXPECT_EQ(texto_de(m->ajustes->movimento), "horizontal");
    EXPECT_EQ(m->figuras.i_img, 0);
    EXPECT_EQ(teste::gravacoes().size(), n);
    EXPECT_EQ(bytes_ini(), bytes);
    EXPECT_EQ(teste::janela()->mostrar_chamadas, mostrar);
    EXPECT_EQ(teste::janela()->mover_chamadas, mover);
    EXPECT_EQ(b->trocas, 0);
    m->sair(); // twice is harmless
}

// Posts run in the order they were made. Exit is first, so by the time the size change is reached
// encerrando is set and the size stays at 18.5.
TEST_F(Menus, SairPelaBandeja) {
    comecar_com("");
    auto b = teste::bandejas().at(0);
    ASSERT_TRUE(teste::escolher_na_bandeja({12}));
    EXPECT_FALSE(m->encerrando); // only posted
    ASSERT_TRUE(teste::escolher_na_bandeja({1, 0}));
    teste::rodar_postados();
    EXPECT_TRUE(m->encerrando);
    EXPECT_TRUE(teste::janela()->destruida);
    EXPECT_DOUBLE_EQ(m->ajustes->pct, 18.5); // posted after Exit: never runs
    std::lock_guard t(b->m);
    EXPECT_TRUE(b->parada);
}

// The button is pressed and never released, so the exit has to end the drag's work by itself and
// leave no timer behind.
TEST_F(Menus, SairPeloPopupDuranteUmArrasto) {
    comecar_com("");
    teste::pressionar(3, 3);
    teste::arrastar_para(800, 400);
    ASSERT_TRUE(escolher_popup({12}));
    EXPECT_TRUE(teste::janela()->destruida);
    teste::avancar(200000);
    EXPECT_EQ(teste::timers_pendentes(), 0u);
}

// A failed reload keeps the whole old state: list, current picture, both menus and sprite. Picture
// 2 is chosen beforehand because a wrong return to the first picture would go unnoticed from index
// 0.
TEST_F(Menus, RecarregarQueFalhaNaoMudaNada) {
    comecar_com("");
    ASSERT_TRUE(escolher_popup({3, 5, 2}));
    // A folder that exists but cannot be read: a link to itself.
    fs::remove_all(pasta / PASTA_IMAGENS);
    std::error_code ec;
    // A relative link target is resolved from the folder that holds the link, so this one leads
    // back to itself and opening it fails, although an entry with that name exists.
    fs::create_directory_symlink(PASTA_IMAGENS, pasta / PASTA_IMAGENS, ec);
    if (ec) GTEST_SKIP() << "no symbolic links here";
    const auto menu = m->menu;
    const auto trocas = trocas_bandeja();
    const int mostrar = teste::janela()->mostrar_chamadas;
    const auto n = teste::gravacoes().size();
    ASSERT_TRUE(escolher_bandeja({3, 7}));
    EXPECT_EQ(m->figuras.i_img, 2);
    EXPECT_EQ(m->figuras.nomes, (std::vector<std::string>{"01", "02", "03"}));
    EXPECT_EQ(m->menu, menu);
    EXPECT_EQ(trocas_bandeja(), trocas);
    EXPECT_EQ(teste::janela()->mostrar_chamadas, mostrar);
    EXPECT_EQ(visto().quadro, 2);
    EXPECT_EQ(teste::gravacoes().size(), n);
}

// At start-up there is no earlier set to keep, so the same unreadable folder that leaves a reload
// without effect gives the built-in pictures here.
TEST_F(Menus, PastaIlegivelNoInicioDaAsEmbutidas) {
    std::error_code ec;
    fs::create_directory_symlink(PASTA_IMAGENS, pasta / PASTA_IMAGENS, ec);
    if (ec) GTEST_SKIP() << "no symbolic links here";
    ini("idioma = en\r\n");
    comecar();
    EXPECT_EQ(m->figuras.nomes, (std::vector<std::string>{"Zelvik 1", "Zelvik 2"}));
    // The originals keep their full size; scaling to the height on screen applies to the sprites
    // made from them.
    EXPECT_EQ(m->figuras.originais->at(0).larg, 368);
    EXPECT_EQ(m->figuras.originais->at(0).alt, 420);
    EXPECT_TRUE(teste::janela()->mostrada);
}

TEST_F(Menus, InicioFazAJanelaDoMascoteNaCamadaDoArquivo) {
    for (const char* camada : {"frente", "atras"}) {
        SCOPED_TRACE(camada);
        TearDown();
        SetUp();
        std::string linha = "camada = ";
        linha.append(camada).append("\r\n");
        comecar_com(linha);
        EXPECT_TRUE(teste::janela()->mascote);
        EXPECT_TRUE(teste::janela()->mostrada);
        EXPECT_EQ(teste::janela()->no_topo, std::string(camada) == "frente");
        EXPECT_EQ(teste::janela()->titulo, "Zelvik");
        // The start-up save wrote the whole file once, before the mascot.
        EXPECT_EQ(teste::gravacoes().size(), 1u);
        EXPECT_EQ(no_arquivo("camada"), camada);
    }
}

// The tray thread reads the marks while the UI thread runs the actions and replaces the menu.
TEST_F(Menus, MarcasLidasDaBandejaEnquantoAsAcoesRodam) {
    comecar_com("");
    std::atomic<bool> fim{false};
    std::atomic<long> leituras{0};
    std::thread leitor([&] {
        while (!fim.load()) {
            // Fetched again on every round, so that the reader moves on to the menus put in place
            // by language changes instead of staying on the first.
            auto menu = menu_bandeja();
            // A std::function because the lambda calls itself for submenus and needs a name to
            // capture.
            std::function<void(const Menu&)> ler = [&](const Menu& nivel) {
                for (const auto& i : nivel) {
                    // The value is dropped: what counts is that the query runs while the other
                    // thread changes the settings it reads. The counter shows afterwards that such
                    // reads took place.
                    if (i.marcado) (void)i.marcado(), ++leituras;
                    if (!i.filhos.empty()) ler(i.filhos);
                }
            };
            if (menu) ler(*menu);
        }
    });
    // The order brings the checked settings back by the end of each round: {7, 1} restores
    // English, and {5, 0} and {6, 0} undo the choices before them. The mirror, {4}, is inverted
    // once per round, so it ends off only because the number of rounds is even.
    const std::vector<std::vector<int>> itens = {{0, 1}, {0, 2}, {3, 0, 1}, {3, 0, 8, 0}, {3, 1, 1},
                                                 {4},    {5, 1}, {5, 0},    {6, 1},       {6, 0},
                                                 {7, 0}, {7, 1}, {0, 0},    {3, 1, 0}};
    for (int volta = 0; volta < 10; ++volta)
        for (const auto& c : itens)
            ASSERT_TRUE(escolher_bandeja(c));
    // Set before the join, since the reader leaves its loop only when it sees this flag.
    fim = true;
    leitor.join();
    EXPECT_GT(leituras.load(), 0);
    EXPECT_EQ(m->ajustes->idi, "en");
    EXPECT_EQ(no_arquivo("camada"), "frente");
    EXPECT_EQ(no_arquivo("espelhamento"), "nao");
}
