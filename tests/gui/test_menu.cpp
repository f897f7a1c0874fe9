// The pop-up menu on a real X server, driven by the keyboard and the mouse through xdotool.

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QTimer>

#include "apoio.h"
#include "platform/platform.h"

using namespace zelvik;
using namespace plataforma;

namespace {

// The plain colour of the full-screen window that SetUp puts up first. Any captured pixel that
// differs from it counts as painted by the menu, and an area wholly in this colour shows that the
// menu has left the screen.
constexpr std::uint32_t FUNDO = 0x11C821;

// What the menu's items read and write. The closures made by comando and radio hold it by
// reference, so it must outlive every menu built from it; the fixture ensures this by declaring it
// before the menu.
struct Estado {
    std::string modo = "parar";
    bool espelho = true;
    std::vector<std::string> feito;
    bool fechado_ao_rodar = true; // every action ran with no menu on screen
};

// Goes through all top-level widgets instead of asking for the active popup, so a menu that is
// still visible but no longer the active popup is found too.
bool algum_menu_visivel() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QMenu*>(w) && w->isVisible()) return true;
    return false;
}

ItemMenu comando(std::string texto, Estado& e, std::string registro) {
    ItemMenu it;
    it.texto = std::move(texto);
    it.acao = [&e, registro] {
        // Sticky: once one action has run with a menu up, the flag stays false whatever later
        // actions see.
        e.fechado_ao_rodar =
            e.fechado_ao_rodar && !algum_menu_visivel() && !QApplication::activePopupWidget();
        e.feito.push_back(registro);
    };
    return it;
}

// Wraps the action of comando: choosing the item first records "modo:" plus its value, then
// changes the mode. The mark compares with the mode at the moment it is asked, so nothing has to
// be updated when the mode changes.
ItemMenu radio(const std::string& valor, Estado& e) {
    ItemMenu it = comando(valor, e, "modo:" + valor);
    it.radio = true;
    it.marcado = [&e, valor] { return e.modo == valor; };
    // Taken before it.acao is overwritten, as the new closure must call the old one.
    auto antes = it.acao;
    it.acao = [&e, valor, antes] {
        antes();
        e.modo = valor;
    };
    return it;
}

// Tests rely on the ends of this list: "key Down Return" picks the front item, and two tests
// replace the action of the front or the back one.
Menu montar(Estado& e) {
    ItemMenu modo;
    modo.tipo = ItemMenu::Tipo::submenu;
    modo.texto = "Modo";
    modo.filhos = {radio("andar", e), radio("parar", e), radio("pular", e)};
    ItemMenu espelho = comando("Espelhar", e, "espelho");
    espelho.marcado = [&e] { return e.espelho; };
    ItemMenu desligado = comando("Desligado", e, "desligado");
    desligado.habilitado = false;
    ItemMenu sep;
    sep.tipo = ItemMenu::Tipo::separador;
    return {comando("Primeiro", e, "primeiro"), modo, espelho, desligado, sep,
            comando("Sair & fim", e, "sair")};
}

// With a submenu open this gives the submenu, not the menu it hangs from. Null when no popup is
// up.
QMenu* aberto() {
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

// Compares with the text as QAction holds it, so a literal ampersand has to be looked up doubled.
// A null menu gives null, which lets calls be nested as item(aberto(), ...).
QAction* item(QMenu* m, const QString& texto) {
    if (!m) return nullptr;
    for (QAction* a : m->actions())
        if (a->text() == texto) return a;
    return nullptr;
}

// Steps run one after another while the menu blocks in its own loop. A menu may close before
// the last step (Qt 6.8 closes it on a click on a disabled item, 6.4 keeps it open): the steps
// left then never run, neither in a later round nor once the fixture is gone.
struct Roteiro {
    std::vector<std::function<void()>> passos;
    std::shared_ptr<int> rodada; // the live round; each pending step holds it weakly
    void iniciar(int ms = 250) {
        // Dropping the previous token expires the weak pointers of the round before, so a step
        // still pending from it does nothing. Call this before abrir_menu, which does not return
        // while the menu is open.
        rodada = std::make_shared<int>(0);
        proximo(0, ms, rodada);
    }
    void proximo(std::size_t i, int ms, const std::weak_ptr<int>& viva) {
        if (i >= passos.size()) return;
        agendar(ms, [this, i, ms, viva] {
            // Must come before any use of this: when the fixture is gone the token went with it,
            // and the captured pointer no longer points to a Roteiro.
            if (viva.expired()) return;
            passos[i]();
            // Armed only once the step has returned, so delays add up: with 250 ms the second step
            // comes at least 500 ms after the start.
            proximo(i + 1, ms, viva);
        });
    }
};

class Menu_ : public ::testing::Test {
  protected:
    void SetUp() override {
        fundo = x.janela_cor(0, 0, x.largura(), x.altura(), FUNDO);
        j = criar_janela("Zelvik");
        tornar_mascote(*j);
        sprite = criar_sprite(apoio::imagem(40, 30, [](int, int) { return 0x904010u; }));
        // The 40 by 30 sprite at (100, 100) covers x 100 to 139 and y 100 to 129, which is why a
        // click at (110, 112) lands on it.
        mostrar(*j, *sprite, 100, 100);
        menu = std::make_shared<const Menu>(montar(e));
        // A test gone wrong must not leave the menu blocking forever.
        guarda.setSingleShot(true);
        // A timer also fires inside the menu's own loop, so it can end a blocked abrir_menu. The
        // innermost popup is closed first, until none is left.
        QObject::connect(&guarda, &QTimer::timeout, [] {
            ADD_FAILURE() << "menu left open";
            while (QWidget* p = QApplication::activePopupWidget())
                p->close();
        });
        // Started once, so the 8 seconds bound the whole test, not each menu it opens.
        guarda.start(8000);
        apoio::esperar(100);
    }
    void TearDown() override {
        // Null when the test's own action has already destroyed the window.
        if (j) destruir_janela(*j);
        x.destruir(fundo);
        apoio::esperar(20);
    }

    apoio::X x;
    xcb_window_t fundo = 0;
    Janela* j = nullptr;
    std::shared_ptr<const Sprite> sprite;
    Estado e;
    std::shared_ptr<const Menu> menu;
    QTimer guarda;
    // Declared last, hence destroyed first: pending steps expire before the state they use goes
    // away.
    Roteiro r;
};

TEST_F(Menu_, OpensAtThePointDrawnOnScreenAndGoesAway) {
    QRect geo;
    int xx = 0, xy = 0;
    std::size_t pintados = 0, total = 0;
    r.passos = {[&] {
        QMenu* m = aberto();
        // A failed ASSERT leaves only this lambda. The test goes on, and the guard timer closes
        // the menu if it is still up.
        ASSERT_NE(m, nullptr);
        geo = m->geometry();
        x.posicao(static_cast<xcb_window_t>(m->winId()), xx, xy);
        const apoio::Captura cap = x.capturar(geo.x(), geo.y(), geo.width(), geo.height());
        total = cap.px.size();
        pintados =
            std::count_if(cap.px.begin(), cap.px.end(), [](std::uint32_t p) { return p != FUNDO; });
        apoio::xdotool("key Escape");
    }};
    r.iniciar();
    abrir_menu(*j, menu, 400, 300);
    EXPECT_EQ(geo.topLeft(), QPoint(400, 300));
    EXPECT_EQ(xx, 400);
    EXPECT_EQ(xy, 300);
    EXPECT_GT(geo.height(), 5 * 15) << "five items and a separator";
    EXPECT_EQ(pintados, total) << "the menu covers its whole window";
    EXPECT_TRUE(e.feito.empty());
    // Waited for, since the screen may be repainted a little after abrir_menu returns.
    EXPECT_TRUE(apoio::esperar_ate([&] {
        const apoio::Captura cap = x.capturar(geo.x(), geo.y(), geo.width(), geo.height());
        return std::all_of(cap.px.begin(), cap.px.end(),
                           [](std::uint32_t p) { return p == FUNDO; });
    })) << "menu still on screen";
}

TEST_F(Menu_, KeyboardChoiceRunsTheActionOnceAfterTheMenuClosed) {
    r.passos = {[&] { apoio::xdotool("key Down Return"); }};
    r.iniciar();
    abrir_menu(*j, menu, 400, 300);
    // Checked without waiting: the action must have run by the time abrir_menu returns.
    EXPECT_EQ(e.feito, std::vector<std::string>{"primeiro"});
    EXPECT_TRUE(e.fechado_ao_rodar);
}

TEST_F(Menu_, MarksAreAskedWhenEachMenuIsAboutToShow) {
    // Both start at the opposite of what is expected, so a step that never ran makes the test
    // fail.
    bool espelho_marcado = false, primeiro_marcavel = true;
    std::vector<bool> marcas;
    bool exclusivo = false;
    r.passos = {[&] {
                    QMenu* m = aberto();
                    ASSERT_NE(m, nullptr);
                    espelho_marcado = item(m, "Espelhar")->isChecked();
                    primeiro_marcavel = item(m, "Primeiro")->isCheckable();
                    e.modo = "pular"; // changed while the top menu shows, before the submenu does
                    m->setActiveAction(item(m, "Modo"));
                    apoio::xdotool("key Right");
                },
                [&] {
                    QMenu* sub = aberto();
                    ASSERT_NE(sub, nullptr);
                    ASSERT_NE(item(sub, "andar"), nullptr) << "submenu not open";
                    for (const char* v : {"andar", "parar", "pular"})
                        marcas.push_back(item(sub, v)->isChecked());
                    QActionGroup* g = item(sub, "andar")->actionGroup();
                    exclusivo = g && g->isExclusive() && item(sub, "pular")->actionGroup() == g;
                    // One Escape for the submenu, one for the top menu.
                    apoio::xdotool("key Escape Escape");
                }};
    r.iniciar();
    abrir_menu(*j, menu, 400, 300);
    EXPECT_TRUE(espelho_marcado);
    EXPECT_FALSE(primeiro_marcavel);
    // Marks taken when the top menu opened would give false, true, false, as the mode was still
    // "parar" then.
    EXPECT_EQ(marcas, (std::vector<bool>{false, false, true}));
    EXPECT_TRUE(exclusivo) << "radio items must draw as one exclusive group";
    EXPECT_TRUE(e.feito.empty());

    // Opened again: marks follow the state of that moment, none when nothing matches.
    e.espelho = false;
    e.modo = "voar";
    marcas.clear();
    r.passos = {[&] {
                    espelho_marcado = item(aberto(), "Espelhar")->isChecked();
                    aberto()->setActiveAction(item(aberto(), "Modo"));
                    apoio::xdotool("key Right");
                },
                [&] {
                    for (const char* v : {"andar", "parar", "pular"})
                        marcas.push_back(item(aberto(), v)->isChecked());
                    apoio::xdotool("key Escape Escape");
                }};
    r.iniciar();
    abrir_menu(*j, menu, 400, 300);
    EXPECT_FALSE(espelho_marcado);
    EXPECT_EQ(marcas, (std::vector<bool>{false, false, false}));
}

// The mode starts as "parar", so choosing that item changes no mark; the action has to follow the
// choice itself.
TEST_F(Menu_, ChoosingTheMarkedRadioItemStillRunsIt) {
    r.passos = {[&] {
                    aberto()->setActiveAction(item(aberto(), "Modo"));
                    apoio::xdotool("key Right");
                },
                [&] {
                    aberto()->setActiveAction(item(aberto(), "parar"));
                    apoio::xdotool("key Return");
                }};
    r.iniciar();
    abrir_menu(*j, menu, 400, 300);
    EXPECT_EQ(e.feito, std::vector<std::string>{"modo:parar"});
    EXPECT_TRUE(e.fechado_ao_rodar);
}

// Clicked, and chosen with Return, each in a menu of its own (Qt 6.8 closes the menu on the
// click, Qt 6.4 keeps it open).
TEST_F(Menu_, DisabledItemNeverRuns) {
    for (const bool clique : {true, false}) {
        bool desabilitado = false;
        r.passos = {[&] {
                        QMenu* m = aberto();
                        ASSERT_NE(m, nullptr);
                        QAction* a = item(m, "Desligado");
                        desabilitado = !a->isEnabled();
                        if (clique) {
                            // actionGeometry is relative to the menu, while xdotool moves the
                            // pointer in screen coordinates.
                            const QPoint c = m->mapToGlobal(m->actionGeometry(a).center());
                            apoio::xdotool("mousemove " + std::to_string(c.x()) + " " +
                                           std::to_string(c.y()) + " click 1");
                        } else {
                            m->setActiveAction(a);
                            apoio::xdotool("key Return");
                        }
                    },
                    [&] {
                        if (aberto()) apoio::xdotool("key Escape");
                    }};
        r.iniciar();
        abrir_menu(*j, menu, 400, 300);
        EXPECT_TRUE(desabilitado) << clique;
        EXPECT_TRUE(e.feito.empty()) << clique;
        EXPECT_FALSE(algum_menu_visivel()) << clique;
    }
}

// An action may rebuild the menu it came from (a language change) or drop it, and open the
// new one at once; the old tree, the running action included, must outlive that.
TEST_F(Menu_, ActionThatReplacesTheMenuIsSafe) {
    std::shared_ptr<const Menu> atual;
    std::vector<std::string> novo_mostrado;
    Menu m = montar(e);
    // The long string makes the closure own heap memory, so its state truly depends on the old
    // tree staying alive.
    m.back().acao = [&, texto = std::string(200, 'z')] {
        // From here the test holds no reference to the old tree, whose closure is still running.
        atual = std::make_shared<const Menu>(Menu{comando("Novo", e, "novo")});
        e.feito.push_back(
            texto.substr(0, 1)); // this closure's own state, after the tree it lived in went away
        r.passos = {[&] {
            for (QAction* a : aberto()->actions())
                novo_mostrado.push_back(a->text().toStdString());
            apoio::xdotool("key Down Return");
        }};
        r.iniciar();
        // Nested in the outer abrir_menu call. It returns after the new item has run, which gives
        // the order "z", "novo".
        abrir_menu(*j, atual, 450, 350);
        atual.reset();
    };
    atual = std::make_shared<const Menu>(std::move(m));
    r.passos = {[&] {
        aberto()->setActiveAction(item(aberto(), "Sair && fim"));
        apoio::xdotool("key Return");
    }};
    r.iniciar();
    abrir_menu(*j, atual, 400, 300);
    EXPECT_EQ(e.feito, (std::vector<std::string>{"z", "novo"}));
    EXPECT_EQ(novo_mostrado, std::vector<std::string>{"Novo"});
    EXPECT_EQ(atual, nullptr);
}

TEST_F(Menu_, ActionThatDestroysTheWindowIsSafe) {
    Menu m = montar(e);
    m.front().acao = [&] {
        destruir_janela(*j);
        e.feito.push_back("destruiu");
    };
    r.passos = {[&] { apoio::xdotool("key Down Return"); }};
    r.iniciar();
    abrir_menu(*j, std::make_shared<const Menu>(std::move(m)), 400, 300);
    EXPECT_EQ(e.feito, std::vector<std::string>{"destruiu"});
    // Keeps TearDown from destroying the window a second time.
    j = nullptr;
}

TEST_F(Menu_, PointerIsFreeAfterwardsHoweverTheMenuClosed) {
    // Three ways out: cancelled, clicked away from, and an item chosen.
    for (const char* fecho : {"key Escape", "mousemove 1500 900 click 1", "key Down Return"}) {
        r.passos = {[&] { apoio::xdotool(fecho); }};
        r.iniciar();
        abrir_menu(*j, menu, 400, 300);
        EXPECT_TRUE(x.ponteiro_livre()) << fecho;
        EXPECT_FALSE(algum_menu_visivel()) << fecho;
    }
}

TEST_F(Menu_, RightClickOnTheMascotOpensItAtThePointerAndLeavesNoGrab) {
    int pegas = 0;
    Manipuladores h;
    h.abre_menu = [&](const EventoPonteiro& ev) { abrir_menu(*j, menu, ev.x_tela, ev.y_tela); };
    h.pega = [&](const EventoPonteiro&) { ++pegas; };
    ligar_eventos(*j, std::move(h));
    QPoint onde;
    r.passos = {[&] {
        if (QMenu* m = aberto()) onde = m->geometry().topLeft();
        apoio::xdotool("key Escape");
    }};
    // Armed before the click, so the 400 ms must cover both the click and the opening of the menu.
    r.iniciar(400);
    ASSERT_TRUE(apoio::xdotool("mousemove 110 112 click 3"));
    // A QPoint of (0, 0) is null, so it stands for "no position recorded yet".
    ASSERT_TRUE(apoio::esperar_ate([&] { return !onde.isNull(); }));
    EXPECT_EQ(onde, QPoint(110, 112));
    apoio::esperar(100);
    EXPECT_TRUE(x.ponteiro_livre());
    // The pointer has not moved since the right click, so this press lands on the sprite again. A
    // grab left behind would keep it from reaching the window.
    ASSERT_TRUE(apoio::xdotool("click 1"));
    EXPECT_TRUE(apoio::esperar_ate([&] { return pegas == 1; }))
        << "left press after the menu did not arrive";
}

} // namespace
