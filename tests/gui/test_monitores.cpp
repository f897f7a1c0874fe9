// Two monitors of different heights side by side (Xorg, dummy driver, xorg_dois_monitores.sh):
// 1920x1080 at 0,0 and 1280x720 at 1920,0, on a screen of 3200x1080.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include <cstring>

#include "apoio.h"
#include "desktop/telas.h"
#include "platform/platform.h"
#include "platform/qt/interno.h"

using namespace zelvik;
using namespace plataforma;

namespace {

const Retangulo ESQUERDA{0, 0, 1920, 1080};
const Retangulo DIREITA{1920, 0, 3200, 720};

// Sets (or, with no values, deletes) a CARDINAL[] property of the root window from another client.
void propriedade_raiz(apoio::X& x, const char* nome, const std::vector<std::uint32_t>& v) {
    auto* r = xcb_intern_atom_reply(
        x.c(), xcb_intern_atom(x.c(), 0, static_cast<std::uint16_t>(std::strlen(nome)), nome),
        nullptr);
    ASSERT_TRUE(r);
    const xcb_atom_t a = r->atom;
    free(r);
    if (v.empty())
        xcb_delete_property(x.c(), x.raiz(), a);
    else
        xcb_change_property(x.c(), XCB_PROP_MODE_REPLACE, x.raiz(), a, XCB_ATOM_CARDINAL, 32,
                            static_cast<std::uint32_t>(v.size()), v.data());
    x.sincronizar();
}

// Waits until our own connection has seen the change: the work areas follow it.
bool areas_sao(const std::vector<Monitor>& esperado) {
    return apoio::esperar_ate([&] { return monitores() == esperado; });
}

TEST(DoisMonitores, QtReportsBothScreens) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    EXPECT_EQ(tela_virtual(), (Retangulo{0, 0, 3200, 1080}));
    EXPECT_EQ(tamanho_tela(), std::make_pair(1920, 1080)) << "the primary screen";
}

// Qt's screens through the core's one rule: the monitor holding the point, else the one of its
// column (else the nearest by x), then the nearest by y.
TEST(DoisMonitores, WorkAreaOfTheScreenHoldingThePointElseOfItsColumn) {
    struct Caso {
        double x, y;
        Retangulo esperado;
    };
    for (const Caso& c : {
             Caso{100, 100, ESQUERDA},
             Caso{2000, 100, DIREITA},
             Caso{1919.9, 5, ESQUERDA}, // truncated to 1919
             Caso{1920, 5, DIREITA},
             Caso{-0.7, 0, ESQUERDA},
             Caso{1919, 1079, ESQUERDA},
             // In the strip below the short monitor, on the screen but on no monitor: its column,
             // though the tall one is as near (81 px each way).
             Caso{2000, 800, DIREITA},
             Caso{1920, 720, DIREITA},
             Caso{3199, 1079, DIREITA},
             Caso{-50, 300, ESQUERDA},
             Caso{-50, 5000, ESQUERDA},
             Caso{5000, 500, DIREITA},
             Caso{3000, -400, DIREITA},
         }) {
        EXPECT_EQ(area_util(c.x, c.y), c.esperado) << c.x << "," << c.y;
    }
}

TEST(DoisMonitores, WindowShownAndMovedOnTheSecondMonitor) {
    apoio::X x;
    Janela* j = criar_janela("Zelvik");
    tornar_mascote(*j);
    auto s = criar_sprite(apoio::imagem(50, 40, [](int, int) { return 0x2080F0u; }));
    mostrar(*j, *s, 2500, 400);
    const auto id = static_cast<xcb_window_t>(identificador(*j));
    int wx = 0, wy = 0;
    EXPECT_TRUE(
        apoio::esperar_ate([&] { return x.posicao(id, wx, wy) && wx == 2500 && wy == 400; }));
    mover(*j, 3180, 700); // partly off the right monitor
    EXPECT_TRUE(
        apoio::esperar_ate([&] { return x.posicao(id, wx, wy) && wx == 3180 && wy == 700; }));
    EXPECT_TRUE(apoio::esperar_ate([&] {
        const apoio::Captura cap = x.capturar(3180, 700, 20, 20);
        return std::all_of(cap.px.begin(), cap.px.end(),
                           [](std::uint32_t p) { return p == 0x2080F0u; });
    }));
    destruir_janela(*j);
}

TEST(DoisMonitores, WorkAreasFromTheRootPropertiesFollowTheirChanges) {
    apoio::X x;
    propriedade_raiz(x, "_GTK_WORKAREAS_D0", {});
    propriedade_raiz(x, "_GTK_WORKAREAS_D1", {});
    propriedade_raiz(x, "_NET_WORKAREA", {});
    propriedade_raiz(x, "_NET_CURRENT_DESKTOP", {});
    ASSERT_TRUE(areas_sao({{ESQUERDA, ESQUERDA}, {DIREITA, DIREITA}})) << "no properties";

    // _NET_WORKAREA spans the screen: each monitor takes its part of it.
    propriedade_raiz(x, "_NET_WORKAREA", {0, 0, 3200, 1050});
    EXPECT_TRUE(areas_sao({{ESQUERDA, {0, 0, 1920, 1050}}, {DIREITA, DIREITA}}));
    // One entry per desktop: the current desktop's.
    propriedade_raiz(x, "_NET_WORKAREA", {0, 0, 3200, 1050, 0, 30, 3200, 1050});
    propriedade_raiz(x, "_NET_CURRENT_DESKTOP", {1});
    EXPECT_TRUE(areas_sao({{ESQUERDA, {0, 30, 1920, 1080}}, {DIREITA, {1920, 30, 3200, 720}}}));

    // Per-monitor work areas of the current desktop win: a 40 px panel on the short monitor.
    propriedade_raiz(x, "_GTK_WORKAREAS_D1", {0, 0, 1920, 1080, 1920, 0, 1280, 680});
    EXPECT_TRUE(areas_sao({{ESQUERDA, ESQUERDA}, {DIREITA, {1920, 0, 3200, 680}}}));
    EXPECT_EQ(area_util(2500, 100), (Retangulo{1920, 0, 3200, 680}));
    // Another desktop's are not ours.
    propriedade_raiz(x, "_GTK_WORKAREAS_D0", {0, 0, 1920, 1000, 1920, 0, 1280, 700});
    apoio::esperar(300);
    EXPECT_EQ(monitores()[1].area, (Retangulo{1920, 0, 3200, 680}));
    propriedade_raiz(x, "_NET_CURRENT_DESKTOP", {0});
    EXPECT_TRUE(areas_sao({{ESQUERDA, {0, 0, 1920, 1000}}, {DIREITA, {1920, 0, 3200, 700}}}));
    // Too few entries: that monitor falls back to _NET_WORKAREA (desktop 0 is full height).
    propriedade_raiz(x, "_GTK_WORKAREAS_D0", {0, 0, 1920, 1000});
    EXPECT_TRUE(areas_sao({{ESQUERDA, {0, 0, 1920, 1000}}, {DIREITA, DIREITA}}));
    // Nonsense sizes fall back the same way.
    propriedade_raiz(x, "_GTK_WORKAREAS_D0", {0, 0, 0, 0, 1920, 0, 0xFFFFFFFFu, 10});
    EXPECT_TRUE(areas_sao({{ESQUERDA, {0, 0, 1920, 1050}}, {DIREITA, DIREITA}}));
    propriedade_raiz(x, "_GTK_WORKAREAS_D0", {});
    propriedade_raiz(x, "_NET_WORKAREA", {});
    EXPECT_TRUE(areas_sao({{ESQUERDA, ESQUERDA}, {DIREITA, DIREITA}}));
}

TEST(DoisMonitores, WorkAreasAreCachedBetweenChanges) {
    apoio::X x;
    propriedade_raiz(x, "_GTK_WORKAREAS_D0", {0, 0, 1920, 1080, 1920, 0, 1280, 680});
    ASSERT_TRUE(areas_sao({{ESQUERDA, ESQUERDA}, {DIREITA, {1920, 0, 3200, 680}}}));
    // Asked every frame: no round trip to the server once read. A sequence number that does not
    // move over many calls shows that no request went out.
    xcb_connection_t* c = interno::conexao();
    ASSERT_TRUE(c);
    auto numero = [c] {
        const auto k = xcb_get_input_focus(c);
        xcb_discard_reply(c, k.sequence);
        return k.sequence;
    };
    const unsigned antes = numero();
    for (int i = 0; i < 1000; ++i)
        (void)monitores();
    EXPECT_EQ(numero() - antes, 1u) << "requests sent by 1000 calls";
    propriedade_raiz(x, "_GTK_WORKAREAS_D0", {});
}

} // namespace
