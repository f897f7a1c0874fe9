// The mascot window on a real X server: pixels on screen, the see-through shape, moving,
// pointer and key events, stacking.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QSurfaceFormat>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>

#include "apoio.h"
#include "platform/platform.h"
#include "platform/qt/interno.h"

using namespace zelvik;
using namespace plataforma;
using apoio::CHAVE;

namespace {

constexpr std::uint32_t FUNDO = 0x11C821; // the plain window under everything
constexpr int LW = 40, LH = 30;

// Picture colours never equal the key or FUNDO; holes: a block and a scattered pattern.
std::uint32_t padrao(int x, int y) {
    if ((x >= 10 && x < 20 && y >= 8 && y < 16) || (x * 7 + y * 13) % 5 == 0) return CHAVE;
    return (std::uint32_t(x * 6 % 256) << 16) | (std::uint32_t(y * 8 % 256) << 8) |
           std::uint32_t((x + y) * 3 % 256);
}
bool buraco(int x, int y) {
    return padrao(x, y) == CHAVE;
}

struct Registro {
    int n = 0;
    std::optional<EventoPonteiro> primeiro, ultimo;
    void operator()(const EventoPonteiro& e) {
        ++n;
        if (!primeiro) primeiro = e;
        ultimo = e;
    }
};

class Janela_ : public ::testing::Test {
  protected:
    void SetUp() override {
        fundo = x.janela_cor(0, 0, x.largura(), x.altura(), FUNDO);
        j = criar_janela("Zelvik");
        ASSERT_NE(j, nullptr);
        tornar_mascote(*j);
        sprite = criar_sprite(apoio::imagem(LW, LH, padrao));
        ASSERT_EQ(largura(*sprite), LW);
        ASSERT_EQ(altura(*sprite), LH);
        Manipuladores m;
        m.pega = [this](const EventoPonteiro& e) { pega(e); };
        m.puxa = [this](const EventoPonteiro& e) { puxa(e); };
        m.solta = [this](const EventoPonteiro& e) { solta(e); };
        m.abre_menu = [this](const EventoPonteiro& e) { menu(e); };
        m.escape = [this] { ++escapes; };
        ligar_eventos(*j, std::move(m));
    }
    void TearDown() override {
        if (j) destruir_janela(*j);
        x.destruir(fundo);
        apoio::esperar(20);
    }

    xcb_window_t id() { return static_cast<xcb_window_t>(identificador(*j)); }

    // Waits until the window (`em`, else ours) stands at (px, py) and the screen shows the sprite
    // there exactly, key pixels showing FUNDO; then checks a margin around it shows FUNDO too.
    ::testing::AssertionResult na_tela(int px, int py, int margem = 3, Janela* em = nullptr) {
        std::string erro;
        const auto janela = static_cast<xcb_window_t>(identificador(em ? *em : *j));
        const bool ok = apoio::esperar_ate([&] {
            int wx = 0, wy = 0;
            if (!x.posicao(janela, wx, wy)) return erro = "window gone", false;
            if (wx != px || wy != py) {
                erro = "window at " + std::to_string(wx) + "," + std::to_string(wy);
                return false;
            }
            const apoio::Captura cap =
                x.capturar(px - margem, py - margem, LW + 2 * margem, LH + 2 * margem);
            for (int sy = cap.y; sy < cap.y + cap.h; ++sy)
                for (int sx = cap.x; sx < cap.x + cap.w; ++sx) {
                    const int lx = sx - px, ly = sy - py;
                    const bool dentro = lx >= 0 && lx < LW && ly >= 0 && ly < LH;
                    const std::uint32_t esperado =
                        dentro && !buraco(lx, ly) ? padrao(lx, ly) : FUNDO;
                    if (cap.at(sx, sy) != esperado) {
                        std::ostringstream os;
                        os << "pixel " << sx << "," << sy << " is " << std::hex << cap.at(sx, sy)
                           << ", expected " << esperado;
                        erro = os.str();
                        return false;
                    }
                }
            return true;
        });
        if (ok) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << erro;
    }

    apoio::X x;
    xcb_window_t fundo = 0;
    Janela* j = nullptr;
    std::shared_ptr<const Sprite> sprite;
    Registro pega, puxa, solta, menu;
    int escapes = 0;
};

TEST_F(Janela_, SpriteShowsExactlyWithHolesSeeThrough) {
    mostrar(*j, *sprite, 200, 150);
    EXPECT_TRUE(na_tela(200, 150));
    // Nowhere on the whole screen does the key colour show.
    const apoio::Captura tudo = x.capturar(0, 0, x.largura(), x.altura());
    EXPECT_EQ(std::count(tudo.px.begin(), tudo.px.end(), CHAVE), 0);
}

TEST_F(Janela_, WindowIsUnmanagedAndIdentifiedByItsXId) {
    mostrar(*j, *sprite, 10, 10);
    apoio::esperar_ate([&] { return x.override_redirect(id()); });
    EXPECT_TRUE(x.override_redirect(id()));
    const auto pilha = x.pilha();
    EXPECT_NE(std::find(pilha.begin(), pilha.end(), id()), pilha.end())
        << "not a child of the root";
    int lw = 0, lh = 0;
    ASSERT_TRUE(x.tamanho(id(), lw, lh));
    EXPECT_EQ(lw, LW);
    EXPECT_EQ(lh, LH);
}

TEST_F(Janela_, ClickOnHoleReachesWindowBelowClickOnPictureReachesUs) {
    mostrar(*j, *sprite, 300, 200);
    ASSERT_TRUE(na_tela(300, 200));
    x.cliques();
    struct Caso {
        int lx, ly;
        bool nosso;
    };
    for (const Caso c :
         {Caso{15, 12, false}, Caso{1, 0, true}, Caso{0, 0, false}, Caso{LW - 1, LH - 2, true},
          Caso{LW - 1, LH - 1, false}, Caso{LW, 5, false}}) {
        ASSERT_EQ(buraco(c.lx, c.ly) || c.lx >= LW, !c.nosso) << "bad case";
        const int n0 = pega.n;
        ASSERT_TRUE(apoio::xdotool("mousemove " + std::to_string(300 + c.lx) + " " +
                                   std::to_string(200 + c.ly) + " click 1"));
        if (c.nosso) {
            EXPECT_TRUE(apoio::esperar_ate([&] { return pega.n == n0 + 1; }))
                << c.lx << "," << c.ly;
            EXPECT_TRUE(x.cliques().empty());
            EXPECT_EQ(pega.ultimo->x, c.lx);
            EXPECT_EQ(pega.ultimo->y, c.ly);
        } else {
            std::vector<xcb_window_t> recebidos;
            EXPECT_TRUE(apoio::esperar_ate([&] {
                auto v = x.cliques();
                recebidos.insert(recebidos.end(), v.begin(), v.end());
                return !recebidos.empty();
            })) << c.lx
                << "," << c.ly;
            apoio::esperar(50);
            EXPECT_EQ(pega.n, n0) << c.lx << "," << c.ly;
            if (!recebidos.empty()) {
                EXPECT_EQ(recebidos[0], fundo);
            }
        }
    }
}

TEST_F(Janela_, MoveIsExactIncludingNegativeAndPartlyOffScreen) {
    mostrar(*j, *sprite, 100, 100);
    ASSERT_TRUE(na_tela(100, 100));
    struct Caso {
        int px, py;
    };
    for (const Caso c : {Caso{640, 480}, Caso{-15, -10}, Caso{-LW + 1, 500}, Caso{1900, 1070},
                         Caso{0, 0}, Caso{1920 - LW, 1080 - LH}}) {
        mover(*j, c.px, c.py);
        EXPECT_TRUE(na_tela(c.px, c.py)) << c.px << "," << c.py;
    }
    const apoio::Captura tudo = x.capturar(0, 0, x.largura(), x.altura());
    EXPECT_EQ(std::count(tudo.px.begin(), tudo.px.end(), CHAVE), 0);
}

// After mover, Qt's idea of the window position is older than the truth: a mostrar at the
// position Qt still believes in must still put the window there.
TEST_F(Janela_, ShowAtOldPositionAfterMoveGoesBack) {
    struct Caso {
        const char* nome;
        int espera_ms; // event loop time between mover and mostrar
        int movimentos;
    };
    for (const Caso c : {Caso{"at once", 0, 1}, Caso{"at once, many moves", 0, 5},
                         Caso{"after events", 100, 1}, Caso{"after events, many moves", 100, 5}}) {
        mostrar(*j, *sprite, 100, 100);
        ASSERT_TRUE(na_tela(100, 100)) << c.nome;
        for (int i = 1; i <= c.movimentos; ++i)
            mover(*j, 100 + 50 * i, 100 + 30 * i);
        if (c.espera_ms) apoio::esperar(c.espera_ms);
        mostrar(*j, *sprite, 100, 100);
        EXPECT_TRUE(na_tela(100, 100)) << c.nome;
        apoio::esperar(100); // late geometry notifications must not move it either
        EXPECT_TRUE(na_tela(100, 100)) << c.nome;
    }
}

TEST_F(Janela_, NewSpriteChangesSizeAndShapeAndSameSpriteOnlyMoves) {
    mostrar(*j, *sprite, 100, 100);
    ASSERT_TRUE(na_tela(100, 100));
    mover(*j, 110, 100); // from the first move on, Qt hears of geometry changes only from mostrar
    ASSERT_TRUE(na_tela(110, 100));
    auto cheio = criar_sprite(apoio::imagem(60, 20, [](int, int) { return 0x2040A0u; }));
    mostrar(*j, *cheio, 400, 300);
    EXPECT_TRUE(apoio::esperar_ate([&] {
        int lw = 0, lh = 0, wx = 0, wy = 0;
        if (!x.tamanho(id(), lw, lh) || !x.posicao(id(), wx, wy)) return false;
        const apoio::Captura cap = x.capturar(400, 300, 60, 20);
        return lw == 60 && lh == 20 && wx == 400 && wy == 300 &&
               std::all_of(cap.px.begin(), cap.px.end(),
                           [](std::uint32_t p) { return p == 0x2040A0u; });
    }));
    mostrar(*j, *sprite, 120, 90); // smaller again: repainted, shaped
    EXPECT_TRUE(na_tela(120, 90));
    mover(*j, 300, 300);
    mostrar(*j, *sprite, 130, 95);
    EXPECT_TRUE(na_tela(130, 95));
    auto grande = criar_sprite(
        apoio::imagem(300, 200, [](int x, int) { return x < 150 ? 0x2040A0u : CHAVE; }));
    mostrar(*j, *grande, 500, 500);
    EXPECT_TRUE(apoio::esperar_ate([&] {
        const apoio::Captura cap = x.capturar(500, 500, 300, 200);
        for (int yy = 500; yy < 700; ++yy)
            for (int xx = 500; xx < 800; ++xx)
                if (cap.at(xx, yy) != (xx < 650 ? 0x2040A0u : FUNDO)) return false;
        return true;
    })) << "grown window not painted or not shaped";
}

// The server repaints the window from its background: whatever covered it, the picture comes
// back exactly, with nothing painted by the program (nor by Qt over it).
TEST_F(Janela_, PictureComesBackExactlyAfterBeingCovered) {
    struct Caso {
        const char* nome;
        bool movido; // mover ran: the window no longer reports its structure to Qt
        bool solto;  // the program let go of the sprite on show
    };
    struct Capa {
        int dx, dy, w, h;
    };
    for (const Caso c : {Caso{"just shown", false, false}, Caso{"after a move", true, false},
                         Caso{"sprite dropped while on show", true, true}}) {
        auto proprio = criar_sprite(apoio::imagem(LW, LH, padrao));
        mostrar(*j, *sprite, 50, 50); // another sprite first: this one is a switch
        mostrar(*j, *proprio, 200, 150);
        const int px = c.movido ? 230 : 200, py = c.movido ? 170 : 150;
        if (c.movido) mover(*j, px, py);
        ASSERT_TRUE(na_tela(px, py)) << c.nome;
        if (c.solto) proprio.reset();
        for (const Capa k : {Capa{-10, -10, LW + 20, LH + 20}, Capa{LW / 2, 5, LW, 10}}) {
            const xcb_window_t capa = x.janela_cor(px + k.dx, py + k.dy, k.w, k.h, 0x808080);
            ASSERT_TRUE(apoio::esperar_ate([&] {
                return x.capturar(px + k.dx + k.w - 1, py + k.dy, 1, 1).px[0] == 0x808080u;
            })) << c.nome;
            x.destruir(capa);
            EXPECT_TRUE(na_tela(px, py)) << c.nome << ", cover at " << k.dx << "," << k.dy;
        }
    }
}

// A sprite's picture and shape live on the X server; the set is replaced whole on a resize or a
// reload, and the old copies must go with it.
TEST_F(Janela_, DroppedSpritesFreeTheirServerCopies) {
    auto figura = criar_sprite(apoio::imagem(LW, LH, padrao)); // scattered holes: a shape bitmap
    auto cheio = criar_sprite(apoio::imagem(60, 20, [](int, int) { return 0x2040A0u; }));
    mostrar(*j, *figura, 100, 100);
    mostrar(*j, *cheio, 100, 100);
    mostrar(*j, *sprite, 100, 100);
    ASSERT_TRUE(na_tela(100, 100));
    const std::vector<xcb_drawable_t> ids = {figura->pixmap, figura->bitmap, cheio->pixmap};
    EXPECT_EQ(cheio->bitmap, 0u) << "one rectangle is smaller than a bitmap";
    auto existe = [&](xcb_drawable_t d) {
        xcb_generic_error_t* erro = nullptr;
        auto* r = xcb_get_geometry_reply(x.c(), xcb_get_geometry(x.c(), d), &erro);
        free(erro);
        const bool ok = r != nullptr;
        free(r);
        return ok;
    };
    for (xcb_drawable_t d : ids) {
        ASSERT_NE(d, 0u);
        EXPECT_TRUE(existe(d)) << d;
    }
    figura.reset();
    cheio.reset();
    apoio::sincronizar_qt();
    for (xcb_drawable_t d : ids)
        EXPECT_FALSE(existe(d)) << d;
    EXPECT_TRUE(na_tela(100, 100));
}

// Once the server holds a sprite's picture and shape, the sprite keeps the picture only compact;
// whatever needs the pixels again gets them decoded, bit for bit.
TEST_F(Janela_, SpriteKeepsOnlyItsCompactPictureOnceTheServerHoldsIt) {
    auto referencia = criar_sprite(apoio::imagem(LW, LH, padrao)); // never shown
    ASSERT_TRUE(sprite->decodificada());
    mostrar(*j, *sprite, 100, 100);
    ASSERT_TRUE(na_tela(100, 100));
    EXPECT_FALSE(sprite->decodificada()) << "decoded picture kept after the upload";
    EXPECT_TRUE(referencia->decodificada());
    EXPECT_EQ(largura(*sprite), LW);
    EXPECT_EQ(altura(*sprite), LH);

    // A window without an alpha channel: the root visual, another one than ours where the
    // server has 32-bit visuals, so that the sprite is sent again from its compact picture.
    auto achar = [](const char* titulo) -> QWindow* {
        for (QWindow* w : QGuiApplication::allWindows())
            if (w->title() == QLatin1String(titulo)) return w;
        return nullptr;
    };
    Janela* k = criar_janela("Zelvik sem alfa");
    ASSERT_NE(k, nullptr);
    tornar_mascote(*k);
    QWindow* wk = achar("Zelvik sem alfa");
    ASSERT_NE(wk, nullptr);
    QSurfaceFormat sem_alfa = wk->requestedFormat();
    sem_alfa.setAlphaBufferSize(0);
    wk->setFormat(sem_alfa);
    mostrar(*k, *sprite, 300, 200);
    ASSERT_TRUE(k->nativa);
    if (j->formato.alfa) {
        EXPECT_NE(k->formato.visual, j->formato.visual);
    }
    EXPECT_EQ(sprite->visual, k->formato.visual);
    EXPECT_TRUE(na_tela(300, 200, 3, k));
    EXPECT_FALSE(sprite->decodificada());
    // Back in the first window after another sprite: sent again for its visual.
    auto cheio = criar_sprite(apoio::imagem(60, 20, [](int, int) { return 0x2040A0u; }));
    mostrar(*j, *cheio, 100, 100);
    mostrar(*j, *sprite, 100, 100);
    EXPECT_TRUE(na_tela(100, 100));
    EXPECT_TRUE(na_tela(300, 200, 3, k));
    EXPECT_EQ(sprite->visual, j->formato.visual);
    EXPECT_FALSE(sprite->decodificada());

    // A window that Qt paints, as on a visual we cannot fill: the picture decoded again.
    Janela* q = criar_janela("Zelvik pintada");
    ASSERT_NE(q, nullptr);
    tornar_mascote(*q);
    q->formato_lido = true; // nativa stays false
    mostrar(*q, *sprite, 500, 300);
    EXPECT_TRUE(na_tela(500, 300, 3, q));
    EXPECT_TRUE(sprite->decodificada()) << "Qt paints from the decoded picture";
    EXPECT_TRUE(sprite->imagem() == referencia->imagem());
    EXPECT_TRUE(na_tela(100, 100));
    destruir_janela(*q);
    destruir_janela(*k);
}

TEST_F(Janela_, SpriteWithoutOpaquePixelsShowsNothing) {
    auto vazio = criar_sprite(apoio::imagem(30, 30, [](int, int) { return CHAVE; }));
    mostrar(*j, *vazio, 500, 500);
    apoio::esperar(200);
    const apoio::Captura cap = x.capturar(490, 490, 50, 50);
    EXPECT_TRUE(
        std::all_of(cap.px.begin(), cap.px.end(), [](std::uint32_t p) { return p == FUNDO; }));
}

TEST_F(Janela_, PointerEventsCarryWindowAndScreenCoordinatesAfterMove) {
    mostrar(*j, *sprite, 100, 100);
    ASSERT_TRUE(na_tela(100, 100));
    ASSERT_FALSE(buraco(1, 0));
    mover(*j, 300, 250); // Qt has not heard of this yet when the press arrives
    ASSERT_TRUE(apoio::xdotool(
        "mousemove 301 250 mousedown 1 mousemove 330 290 mousemove 331 292 mouseup 1"));
    ASSERT_TRUE(apoio::esperar_ate([&] { return solta.n == 1; })) << pega.n << " " << puxa.n;
    ASSERT_EQ(pega.n, 1);
    EXPECT_EQ(pega.ultimo->x, 1);
    EXPECT_EQ(pega.ultimo->y, 0);
    EXPECT_EQ(pega.ultimo->x_tela, 301);
    EXPECT_EQ(pega.ultimo->y_tela, 250);
    ASSERT_GE(puxa.n, 1);
    EXPECT_EQ(puxa.ultimo->x, 31);
    EXPECT_EQ(puxa.ultimo->y, 42);
    EXPECT_EQ(puxa.ultimo->x_tela, 331);
    EXPECT_EQ(puxa.ultimo->y_tela, 292);
    EXPECT_EQ(menu.n, 0);
    EXPECT_EQ(posicao_ponteiro(), std::make_pair(331, 292));
}

// The way the mascot is dragged: each motion moves the window under the pointer.
TEST_F(Janela_, DragFollowingThePointerKeepsTheGrabbedPoint) {
    mostrar(*j, *sprite, 100, 100);
    ASSERT_TRUE(na_tela(100, 100));
    int dx = 0, dy = 0;
    Manipuladores m;
    m.pega = [&](const EventoPonteiro& e) { dx = e.x, dy = e.y; };
    m.puxa = [&](const EventoPonteiro&) {
        auto [px, py] = posicao_ponteiro();
        mover(*j, px - dx, py - dy);
    };
    m.solta = [this](const EventoPonteiro& e) { solta(e); };
    ligar_eventos(*j, std::move(m));
    std::string passos = "mousemove 105 107 mousedown 1";
    for (int i = 1; i <= 20; ++i)
        passos += " mousemove " + std::to_string(105 + 17 * i) + " " + std::to_string(107 + 9 * i);
    passos += " mouseup 1";
    ASSERT_TRUE(apoio::xdotool(passos));
    ASSERT_TRUE(apoio::esperar_ate([&] { return solta.n == 1; }));
    EXPECT_EQ(dx, 5);
    EXPECT_EQ(dy, 7);
    EXPECT_TRUE(na_tela(105 + 17 * 20 - 5, 107 + 9 * 20 - 7));
    EXPECT_EQ(solta.ultimo->x_tela, 105 + 17 * 20);
}

TEST_F(Janela_, RightPressRunsAbreMenuWithScreenPosition) {
    mostrar(*j, *sprite, 700, 400);
    ASSERT_TRUE(na_tela(700, 400));
    ASSERT_TRUE(apoio::xdotool("mousemove 705 403 click 3"));
    ASSERT_TRUE(apoio::esperar_ate([&] { return menu.n == 1; }));
    EXPECT_EQ(menu.ultimo->x_tela, 705);
    EXPECT_EQ(menu.ultimo->y_tela, 403);
    EXPECT_EQ(pega.n, 0);
}

TEST_F(Janela_, EscapeAfterAClickReachesTheHandler) {
    mostrar(*j, *sprite, 300, 300);
    ASSERT_TRUE(na_tela(300, 300));
    x.foco(fundo); // someone else has the keyboard
    ASSERT_TRUE(apoio::xdotool("mousemove 900 900 key Escape"));
    apoio::esperar(150);
    EXPECT_EQ(escapes, 0);
    ASSERT_TRUE(apoio::xdotool("mousemove 301 300 click 1"));
    ASSERT_TRUE(apoio::esperar_ate([&] { return x.foco_atual() == id(); }))
        << "no X focus after the click";
    // The pointer leaves the window; the keyboard stays with it.
    ASSERT_TRUE(apoio::xdotool("mousemove 900 900 key Escape"));
    EXPECT_TRUE(apoio::esperar_ate([&] { return escapes == 1; }));
}

TEST_F(Janela_, EscapeHandlerMayDestroyTheWindow) {
    mostrar(*j, *sprite, 300, 300);
    ASSERT_TRUE(na_tela(300, 300));
    const xcb_window_t w = id();
    bool destruiu = false;
    Manipuladores m;
    m.escape = [&] {
        destruir_janela(*j);
        destruir_janela(*j);
        destruiu = true;
    };
    ligar_eventos(*j, std::move(m));
    ASSERT_TRUE(apoio::xdotool("mousemove 301 300 click 1"));
    ASSERT_TRUE(apoio::esperar_ate([&] { return x.foco_atual() == w; }));
    ASSERT_TRUE(apoio::xdotool("key Escape"));
    ASSERT_TRUE(apoio::esperar_ate([&] { return destruiu; }));
    int wx, wy;
    EXPECT_TRUE(apoio::esperar_ate([&] { return !x.posicao(w, wx, wy); }))
        << "X window still there";
    // Everything on a destroyed window is a safe no-op.
    mover(*j, 10, 10);
    mostrar(*j, *sprite, 10, 10);
    sempre_no_topo(*j, true);
    EXPECT_EQ(identificador(*j), 0u);
    apoio::esperar(50);
    j = nullptr;
}

TEST_F(Janela_, StackingAboveAndBelowWithoutRecreatingTheWindow) {
    mostrar(*j, *sprite, 200, 200);
    ASSERT_TRUE(na_tela(200, 200));
    const xcb_window_t w = id();
    const xcb_window_t outra = x.janela_cor(150, 150, 200, 200, 0x3030F0); // mapped on top of us
    auto posicao_na_pilha = [&](xcb_window_t a) {
        const auto p = x.pilha();
        return std::find(p.begin(), p.end(), a) - p.begin();
    };
    EXPECT_GT(posicao_na_pilha(outra), posicao_na_pilha(w));
    sempre_no_topo(*j, true);
    EXPECT_TRUE(apoio::esperar_ate([&] { return posicao_na_pilha(w) > posicao_na_pilha(outra); }));
    // Behind: under the other window, but never under the screen-sized unmanaged background,
    // which would take every click.
    sempre_no_topo(*j, false);
    EXPECT_TRUE(apoio::esperar_ate([&] {
        return posicao_na_pilha(w) == posicao_na_pilha(fundo) + 1 &&
               posicao_na_pilha(w) < posicao_na_pilha(outra);
    }));
    EXPECT_TRUE(apoio::esperar_ate([&] {
        const apoio::Captura cap = x.capturar(200, 200, LW, LH);
        return std::all_of(cap.px.begin(), cap.px.end(),
                           [](std::uint32_t p) { return p == 0x3030F0u; });
    }));
    sempre_no_topo(*j, true);
    EXPECT_TRUE(
        apoio::esperar_ate([&] { return posicao_na_pilha(w) == long(x.pilha().size()) - 1; }));
    EXPECT_EQ(id(), w) << "native window recreated";
    x.destruir(outra);
}

TEST_F(Janela_, BehindLayerChosenBeforeFirstShowIsApplied) {
    sempre_no_topo(*j, false);
    mostrar(*j, *sprite, 200, 200);
    apoio::esperar(200);
    const auto p = x.pilha();
    // At the bottom but for the screen-sized background, which would take its clicks.
    EXPECT_EQ(std::find(p.begin(), p.end(), id()), std::find(p.begin(), p.end(), fundo) + 1);
}

TEST_F(Janela_, BehindStaysJustAboveTheTopmostDesktopWindow) {
    auto posicao_na_pilha = [&](xcb_window_t a) {
        const auto p = x.pilha();
        return std::find(p.begin(), p.end(), a) - p.begin();
    };
    const xcb_window_t desktop = x.janela_comum(0, 0, 600, 500, 0x805020, true);
    const xcb_window_t app = x.janela_comum(400, 400, 100, 100, 0x3030F0);
    mostrar(*j, *sprite, 200, 200);
    sempre_no_topo(*j, false);
    const xcb_window_t w = id();
    // Above the desktop, below the application window: the picture shows on the desktop.
    EXPECT_TRUE(apoio::esperar_ate([&] {
        return posicao_na_pilha(w) == posicao_na_pilha(desktop) + 1 &&
               posicao_na_pilha(w) < posicao_na_pilha(app);
    }));
    EXPECT_TRUE(apoio::esperar_ate([&] {
        const apoio::Captura cap = x.capturar(200, 200, LW, LH);
        return cap.at(201, 200) == padrao(1, 0) && cap.at(202, 200) == padrao(2, 0) &&
               cap.at(200, 200) == 0x805020u; // a hole shows the desktop
    }));
    // A desktop window that comes later, or is raised over us: the next run puts us above it.
    const xcb_window_t desktop2 = x.janela_comum(0, 0, 700, 600, 0x205080, true);
    ASSERT_GT(posicao_na_pilha(desktop2), posicao_na_pilha(w));
    manter_camada(*j, true);
    EXPECT_TRUE(
        apoio::esperar_ate([&] { return posicao_na_pilha(w) == posicao_na_pilha(desktop2) + 1; }));
    x.levantar(desktop);
    manter_camada(*j, true);
    EXPECT_TRUE(
        apoio::esperar_ate([&] { return posicao_na_pilha(w) == posicao_na_pilha(desktop) + 1; }));
    // Clicks on the picture reach us, not the desktop.
    apoio::xdotool("mousemove 202 200 click 3");
    EXPECT_TRUE(apoio::esperar_ate([&] { return menu.n == 1; }));
    EXPECT_TRUE(x.cliques().empty());
    // Without a desktop window: the bottom, but above the screen-sized unmanaged background.
    x.destruir(desktop);
    x.destruir(desktop2);
    manter_camada(*j, true);
    EXPECT_TRUE(
        apoio::esperar_ate([&] { return posicao_na_pilha(w) == posicao_na_pilha(fundo) + 1; }));
    x.destruir(app);
}

TEST_F(Janela_, InFrontRaisedAgainOverManagedWindowsNotOverPopups) {
    auto posicao_na_pilha = [&](xcb_window_t a) {
        const auto p = x.pilha();
        return std::find(p.begin(), p.end(), a) - p.begin();
    };
    mostrar(*j, *sprite, 200, 200);
    sempre_no_topo(*j, true);
    const xcb_window_t w = id();
    ASSERT_TRUE(apoio::esperar_ate([&] { return posicao_na_pilha(w) > posicao_na_pilha(fundo); }));
    // A 32-bit window on a server with Composite is redirected by the server itself, and such a
    // window gets no VisibilityNotify: there the periodic run is what raises it again.
    bool redirecionada = false;
    if (auto* g = xcb_get_geometry_reply(x.c(), xcb_get_geometry(x.c(), w), nullptr)) {
        redirecionada = g->depth == 32;
        std::free(g);
    }
    auto rodada = [&] {
        if (redirecionada) manter_camada(*j, false);
    };
    // An ordinary window mapped over us: raised again at once, without any timer (24 bits).
    const xcb_window_t app = x.janela_comum(150, 150, 200, 200, 0x3030F0);
    rodada();
    EXPECT_TRUE(apoio::esperar_ate([&] { return posicao_na_pilha(w) > posicao_na_pilha(app); }));
    EXPECT_TRUE(apoio::esperar_ate([&] {
        const apoio::Captura cap = x.capturar(200, 200, LW, LH);
        return cap.at(201, 200) == padrao(1, 0) && cap.at(200, 200) == 0x3030F0u;
    }));
    // Raised over us later (as a window manager raises the window it focuses): the same.
    x.levantar(app);
    rodada();
    EXPECT_TRUE(apoio::esperar_ate([&] { return posicao_na_pilha(w) > posicao_na_pilha(app); }));
    // A pop-up (override-redirect, like a menu) stays above us, even after the periodic run.
    const xcb_window_t popup = x.janela_cor(190, 190, 50, 50, 0xF0F030);
    apoio::esperar(300);
    manter_camada(*j, false);
    apoio::esperar(200);
    EXPECT_GT(posicao_na_pilha(popup), posicao_na_pilha(w));
    x.destruir(popup);
    // The periodic run also answers a window that came over us unnoticed.
    x.levantar(app);
    manter_camada(*j, false);
    EXPECT_TRUE(apoio::esperar_ate([&] { return posicao_na_pilha(w) > posicao_na_pilha(app); }));
    x.destruir(app);
}

TEST_F(Janela_, IconFromIcoFileOrFalse) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ico = dir.filePath("zelvik.ico");
    QImage im(32, 32, QImage::Format_ARGB32);
    im.fill(QColor(10, 200, 30));
    ASSERT_TRUE(QImageWriter(ico, "ico").write(im));
    const std::filesystem::path base = dir.path().toStdString();
    std::ofstream(base / "lixo.ico") << "not an icon at all"; // closed at the semicolon
    EXPECT_TRUE(definir_icone(*j, base / "zelvik.ico"));
    EXPECT_FALSE(definir_icone(*j, base / "lixo.ico"));
    EXPECT_FALSE(definir_icone(*j, base / "falta.ico"));
    EXPECT_FALSE(definir_icone(*j, base));
}

TEST(Laco, DestroyEndsTheLoopAndIsSafeTwice) {
    // Destroyed before the loop runs: executar returns at once instead of waiting forever.
    Janela* a = criar_janela("a");
    ASSERT_NE(a, nullptr);
    destruir_janela(*a);
    EXPECT_EQ(executar(), 0);

    Janela* b = criar_janela("b");
    tornar_mascote(*b);
    auto s = criar_sprite(apoio::imagem(10, 10, [](int, int) { return 0x808080u; }));
    mostrar(*b, *s, 50, 50);
    bool rodou = false;
    agendar(50, [&] {
        rodou = true;
        destruir_janela(*b);
    });
    QTimer guarda; // cancelled with the test, unlike agendar
    guarda.setSingleShot(true);
    QObject::connect(&guarda, &QTimer::timeout, [] {
        ADD_FAILURE() << "the loop did not end";
        QCoreApplication::quit();
    });
    guarda.start(5000);
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(executar(), 0);
    EXPECT_TRUE(rodou);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(4));
    destruir_janela(*b);
    destruir_janela(*a);
    executar(); // the last call left the "ended before the loop" mark
}

} // namespace
