// Two monitors of different heights side by side (Xorg, dummy driver, xorg_dois_monitores.sh):
// 1920x1080 at 0,0 and 1600x900 at 1920,0.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QScreen>

#include "apoio.h"
#include "platform/platform.h"

using namespace plataforma;

namespace {

const Retangulo ESQUERDA{0, 0, 1920, 1080};
const Retangulo DIREITA{1920, 0, 3520, 900};

TEST(DoisMonitores, QtReportsBothScreens) {
    ASSERT_EQ(QGuiApplication::screens().size(), 2);
    EXPECT_EQ(tela_virtual(), (Retangulo{0, 0, 3520, 1080}));
    EXPECT_EQ(tamanho_tela(), std::make_pair(1920, 1080)) << "the primary screen";
}

TEST(DoisMonitores, WorkAreaOfTheScreenHoldingThePointElseTheNearest) {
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
             Caso{2000, 1000,
                  ESQUERDA}, // below the right monitor: 81 px from the left one, 101 from it
             Caso{2100, 1000, DIREITA}, // 181 px from the left one, 101 from the right one
             Caso{-50, 300, ESQUERDA},
             Caso{5000, 500, DIREITA},
             Caso{3000, -400, DIREITA},
         }) {
        EXPECT_EQ(area_trabalho(c.x, c.y), c.esperado) << c.x << "," << c.y;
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
    mover(*j, 3500, 880); // partly off the right monitor
    EXPECT_TRUE(
        apoio::esperar_ate([&] { return x.posicao(id, wx, wy) && wx == 3500 && wy == 880; }));
    EXPECT_TRUE(apoio::esperar_ate([&] {
        const apoio::Captura cap = x.capturar(3500, 880, 20, 20);
        return std::all_of(cap.px.begin(), cap.px.end(),
                           [](std::uint32_t p) { return p == 0x2080F0u; });
    }));
    destruir_janela(*j);
}

} // namespace
