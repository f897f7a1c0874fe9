#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "behaviour/movimento.h"

using namespace zelvik;

namespace {

const Retangulo LIM{0, 0, 1920, 1040};
constexpr int W = 168, H = 192;

EstadoMovimento estado(double x, double y, int dir = 1, int dir_v = 1, double ang = 0) {
    return {x, y, dir, dir_v, ang};
}

} // namespace

TEST(Horizontal, WalksAtSpeedOnTheFloor) {
    std::mt19937_64 rng(1);
    auto e = passo(estado(100, 500, +1), ModoMovimento::horizontal, 2.0, 0, LIM, W, H, rng);
    EXPECT_DOUBLE_EQ(e.x, 102);
    EXPECT_DOUBLE_EQ(e.y, 1040 - H);
    e = passo(estado(100, 500, -1), ModoMovimento::horizontal, 0.3, 0, LIM, W, H, rng);
    EXPECT_DOUBLE_EQ(e.x, 99.7);
}

TEST(Horizontal, EdgesSnapAndTurnInclusive) {
    std::mt19937_64 rng(1);
    struct Caso {
        double x;
        int dir;
        double vel;
        double x_esperado;
        int dir_esperada;
    } casos[] = {
        {2.0, -1, 2.0, 0, +1},                   // lands exactly on l: counts as the edge
        {1.0, -1, 2.0, 0, +1},                   // beyond l
        {1920.0 - W - 2, +1, 2.0, 1920 - W, -1}, // lands exactly on r - larg
        {1920.0 - W - 1, +1, 2.0, 1920 - W, -1},
        {500, +1, 2.0, 502, +1},
    };
    for (const auto& c : casos) {
        auto e = passo(estado(c.x, 0, c.dir), ModoMovimento::horizontal, c.vel, 0, LIM, W, H, rng);
        EXPECT_DOUBLE_EQ(e.x, c.x_esperado) << c.x;
        EXPECT_EQ(e.direcao, c.dir_esperada) << c.x;
    }
}

TEST(Horizontal, KeepsTheDropGapWithinTheBounds) {
    std::mt19937_64 rng(1);
    const double chao = 1040 - H;
    struct Caso {
        double folga, y;
    } casos[] = {{100, chao - 100}, {0, chao}, {5000, 0}}; // never above the top
    for (const auto& c : casos) {
        auto e = passo(estado(500, 3, +1), ModoMovimento::horizontal, 2, c.folga, LIM, W, H, rng);
        EXPECT_DOUBLE_EQ(e.y, c.y) << c.folga;
    }
    // After turning at the edge the gap stays.
    auto e = passo(estado(1920.0 - W, chao - 100, +1), ModoMovimento::horizontal, 2, 100, LIM, W, H,
                   rng);
    EXPECT_EQ(e.direcao, -1);
    EXPECT_DOUBLE_EQ(e.y, chao - 100);
}

TEST(Horizontal, WiderThanTheBoundsRestsAtTheLeftWithoutFlipping) {
    std::mt19937_64 rng(1);
    const Retangulo estreito{100, 0, 200, 1040};
    auto e = estado(150, 0, +1);
    for (int i = 0; i < 10; ++i) {
        e = passo(e, ModoMovimento::horizontal, 2, 0, estreito, 300, H, rng);
        EXPECT_DOUBLE_EQ(e.x, 100);
        EXPECT_EQ(e.direcao, +1);
    }
    const Retangulo baixo{0, 500, 1920, 600};
    e = passo(e, ModoMovimento::horizontal, 2, 0, baixo, W, H, rng);
    EXPECT_DOUBLE_EQ(e.y, 500); // taller than the bounds: at the top
}

TEST(Vertical, BouncesAndNeverTouchesX) {
    std::mt19937_64 rng(1);
    auto e = passo(estado(-5000, 1.0, -1, -1), ModoMovimento::vertical, 2, 0, LIM, W, H, rng);
    EXPECT_DOUBLE_EQ(e.y, 0);
    EXPECT_EQ(e.dir_v, +1);
    EXPECT_DOUBLE_EQ(e.x, -5000); // dropped outside: bounces out there
    EXPECT_EQ(e.direcao, -1);
    e = passo(estado(10, 1040.0 - H - 2, 1, +1), ModoMovimento::vertical, 2, 0, LIM, W, H, rng);
    EXPECT_DOUBLE_EQ(e.y, 1040 - H);
    EXPECT_EQ(e.dir_v, -1);
    const Retangulo baixo{0, 500, 1920, 600};
    for (int i = 0; i < 5; ++i) {
        e = passo(e, ModoMovimento::vertical, 2, 0, baixo, W, H, rng);
        EXPECT_DOUBLE_EQ(e.y, 500);
    }
}

TEST(Aleatorio, CornerReversesTheHeading) {
    std::mt19937_64 rng(7);
    // Heading into the bottom-right corner; the drift of one frame is at most 0.1.
    const double ang = std::numbers::pi / 4;
    auto e = passo(estado(1920.0 - W - 0.5, 1040.0 - H - 0.5, 1, 1, ang), ModoMovimento::aleatorio,
                   5, 0, LIM, W, H, rng);
    EXPECT_DOUBLE_EQ(e.x, 1920 - W);
    EXPECT_DOUBLE_EQ(e.y, 1040 - H);
    EXPECT_LT(std::cos(e.ang), 0); // now heading left...
    EXPECT_LT(std::sin(e.ang), 0); // ...and up
    EXPECT_EQ(e.direcao, -1);
}

TEST(Aleatorio, DeadZoneKeepsTheFacing) {
    std::mt19937_64 rng(3);
    // Straight down: |cos| stays below 0.25 whatever the drift, so the facing is kept.
    for (int dir : {-1, +1}) {
        auto e = passo(estado(500, 300, dir, 1, std::numbers::pi / 2), ModoMovimento::aleatorio, 2,
                       0, LIM, W, H, rng);
        EXPECT_EQ(e.direcao, dir);
    }
    auto e = passo(estado(500, 300, -1, 1, 0.0), ModoMovimento::aleatorio, 2, 0, LIM, W, H, rng);
    EXPECT_EQ(e.direcao, +1);
}

// A million frames of each moving mode: the clamping modes never leave the bounds, and the
// random walk keeps going everywhere.
TEST(Longo, MillionFramesStayInsideAndWander) {
    const Retangulo lim{-1920, -200, 1920, 1040};
    for (ModoMovimento modo :
         {ModoMovimento::horizontal, ModoMovimento::vertical, ModoMovimento::aleatorio}) {
        std::mt19937_64 rng(42);
        auto e = estado(0, 0, 1, 1, 1.0);
        double xmin = 1e9, xmax = -1e9, ymin = 1e9, ymax = -1e9;
        int viradas = 0;
        for (int i = 0; i < 1'000'000; ++i) {
            const int antes = e.direcao;
            e = passo(e, modo, 7.3, 0, lim, W, H, rng);
            viradas += e.direcao != antes;
            ASSERT_GE(e.y, lim.cima) << texto_de(modo) << " frame " << i;
            ASSERT_LE(e.y, lim.baixo - H) << texto_de(modo) << " frame " << i;
            if (modo != ModoMovimento::vertical) {
                ASSERT_GE(e.x, lim.esq) << texto_de(modo) << " frame " << i;
                ASSERT_LE(e.x, lim.dir - W) << texto_de(modo) << " frame " << i;
            }
            xmin = std::min(xmin, e.x);
            xmax = std::max(xmax, e.x);
            ymin = std::min(ymin, e.y);
            ymax = std::max(ymax, e.y);
        }
        if (modo == ModoMovimento::aleatorio) {
            EXPECT_DOUBLE_EQ(xmin, lim.esq);
            EXPECT_DOUBLE_EQ(xmax, lim.dir - W);
            EXPECT_DOUBLE_EQ(ymin, lim.cima);
            EXPECT_DOUBLE_EQ(ymax, lim.baixo - H);
            EXPECT_GT(viradas, 100);
            EXPECT_LT(viradas, 1'000'000 / 20); // no flipping every frame
        }
    }
}

TEST(Inicial, OnTheFloorOrAnywhereWhenBouncing) {
    std::mt19937_64 rng(5);
    for (int i = 0; i < 1000; ++i) {
        auto e = posicao_inicial({}, ModoMovimento::horizontal, LIM, W, H, rng);
        ASSERT_GE(e.x, 0);
        ASSERT_LE(e.x, 1920 - W);
        ASSERT_EQ(e.x, std::trunc(e.x));
        ASSERT_DOUBLE_EQ(e.y, 1040 - H);
        e = posicao_inicial({}, ModoMovimento::vertical, LIM, W, H, rng);
        ASSERT_GE(e.y, 0);
        ASSERT_LE(e.y, 1040 - H);
    }
    auto e = posicao_inicial({}, ModoMovimento::parado, {100, 0, 150, 1040}, 300, H, rng);
    EXPECT_DOUBLE_EQ(e.x, 100); // too wide: the left edge
}

TEST(Inicial, FloorTakenWhereXWasDrawn) {
    // Across a tall and a short monitor: y comes from the bounds at the drawn x.
    const Retangulo todos{0, 0, 3200, 1040};
    auto lim_em = [](double x) { return Retangulo{0, 0, 3200, x < 1920 ? 1040 : 720}; };
    std::mt19937_64 rng(9);
    int curtos = 0;
    for (int i = 0; i < 2000; ++i) {
        auto e = posicao_inicial({}, ModoMovimento::horizontal, todos, lim_em, W, H, rng);
        ASSERT_GE(e.x, 0);
        ASSERT_LE(e.x, 3200 - W);
        ASSERT_DOUBLE_EQ(e.y, (e.x < 1920 ? 1040 : 720) - H) << e.x;
        curtos += e.x >= 1920;
        e = posicao_inicial({}, ModoMovimento::vertical, todos, lim_em, W, H, rng);
        ASSERT_GE(e.y, 0);
        ASSERT_LE(e.y, (e.x < 1920 ? 1040 : 720) - H) << e.x;
    }
    EXPECT_GT(curtos, 400); // x is still drawn across both
    // The same draws as the one-rectangle form when the floor is the same everywhere.
    std::mt19937_64 a(3), b(3);
    for (int i = 0; i < 100; ++i) {
        const auto p = posicao_inicial({}, ModoMovimento::vertical, LIM, W, H, a);
        const auto chao = [](double) { return LIM; };
        const auto q = posicao_inicial({}, ModoMovimento::vertical, LIM, chao, W, H, b);
        ASSERT_EQ(p.x, q.x);
        ASSERT_EQ(p.y, q.y);
    }
}

TEST(Assentar, OnTheNewFloorAtOnce) {
    const Retangulo curto{0, 0, 3200, 720};
    struct Caso {
        ModoMovimento modo;
        double y, folga, esperado;
    } casos[] = {
        {ModoMovimento::horizontal, 1040 - H, 0, 720 - H},         // stepped onto the short monitor
        {ModoMovimento::horizontal, 1040 - H - 100, 100, 620 - H}, // the drop gap is kept
        {ModoMovimento::horizontal, 720 - H, 0, 720 - H},
        {ModoMovimento::horizontal, 720 - H, 900, 0}, // never above the top
        {ModoMovimento::aleatorio, 900, 0, 720 - H},  // below the floor: pulled up onto it
        {ModoMovimento::aleatorio, 100, 0, 100},      // above it: left alone
        {ModoMovimento::vertical, 900, 0, 900},       // x never moves in vertical mode
    };
    for (const Caso& c : casos) {
        const auto e = assentar(estado(2000, c.y), c.modo, c.folga, curto, H);
        EXPECT_DOUBLE_EQ(e.y, c.esperado) << texto_de(c.modo) << " " << c.y;
        EXPECT_DOUBLE_EQ(e.x, 2000);
    }
    // Back onto the tall monitor: the walk goes down to its floor.
    EXPECT_DOUBLE_EQ(assentar(estado(1900, 720 - H), ModoMovimento::horizontal, 0, LIM, H).y,
                     1040 - H);
    // Taller than the bounds: the top.
    EXPECT_DOUBLE_EQ(assentar(estado(0, 500), ModoMovimento::aleatorio, 0, {0, 0, 100, 100}, H).y,
                     0);
}

TEST(Soltar, GapAboveTheFloorOnly) {
    EXPECT_DOUBLE_EQ(folga_apos_soltar(1040, 192, 1040 - 192 - 100), 100);
    EXPECT_DOUBLE_EQ(folga_apos_soltar(1040, 192, 1040 - 192), 0);
    EXPECT_DOUBLE_EQ(folga_apos_soltar(1040, 192, 2000), 0);
}

TEST(Vertical, TurnsAtTheTopAndTheBottomInclusive) {
    // Bounds with a negative top; the bottom stop is b - alt = 1040 - 192 = 848.
    const Retangulo lim{-1920, -200, 1920, 1040};
    const double topo = -200, fundo = 1040 - H;
    struct Caso {
        const char* nome;
        double y;
        int dir_v;
        double vel;
        double y_esperado;
        int dir_v_esperada;
    } casos[] = {
        {"moving up in the middle", 300, -1, 2.0, 298, -1},
        {"moving down in the middle", 300, +1, 2.0, 302, +1},
        {"lands exactly on the top", topo + 2, -1, 2.0, topo, +1},
        {"passes the top", topo + 1, -1, 2.0, topo, +1},
        {"one step short of the top", topo + 2.5, -1, 2.0, topo + 0.5, -1},
        {"slow, passes the top", topo + 0.2, -1, 0.3, topo, +1},
        {"above the top, moving down", topo - 50, +1, 2.0, topo, +1},
        {"lands exactly on the bottom", fundo - 2, +1, 2.0, fundo, -1},
        {"passes the bottom", fundo - 1, +1, 2.0, fundo, -1},
        {"one step short of the bottom", fundo - 2.5, +1, 2.0, fundo - 0.5, +1},
        {"slow, passes the bottom", fundo - 0.2, +1, 0.3, fundo, -1},
        {"below the bottom, moving up", fundo + 50, -1, 2.0, fundo, -1},
        {"fastest speed from the top", topo, -1, 12.0, topo, +1},
        {"leaves the top after turning", topo, +1, 2.0, topo + 2, +1},
        {"leaves the bottom after turning", fundo, -1, 2.0, fundo - 2, -1},
    };
    for (const auto& c : casos)
        for (int dir : {-1, +1}) {
            std::mt19937_64 rng(1);
            const auto e = passo(estado(77.5, c.y, dir, c.dir_v), ModoMovimento::vertical, c.vel, 0,
                                 lim, W, H, rng);
            EXPECT_DOUBLE_EQ(e.y, c.y_esperado) << c.nome;
            EXPECT_EQ(e.dir_v, c.dir_v_esperada) << c.nome;
            EXPECT_DOUBLE_EQ(e.x, 77.5) << c.nome; // never moved nor clamped
            EXPECT_EQ(e.direcao, dir) << c.nome;   // the facing (and so the mirror) never turns
        }

    // Exactly as tall as the bounds: the top is also the bottom, so it turns every frame in place.
    const Retangulo justo{0, 100, 1920, 100 + H};
    std::mt19937_64 rng(1);
    auto e = estado(10, 100, +1, +1);
    for (int i = 0; i < 4; ++i) {
        e = passo(e, ModoMovimento::vertical, 2, 0, justo, W, H, rng);
        EXPECT_DOUBLE_EQ(e.y, 100) << i;
        EXPECT_EQ(e.dir_v, i % 2 ? +1 : -1) << i;
    }
    // Taller than the bounds: rests at the top, heading kept.
    for (int dir_v : {-1, +1}) {
        e = passo(estado(10, 400, +1, dir_v), ModoMovimento::vertical, 2, 0, {0, 500, 1920, 600}, W,
                  H, rng);
        EXPECT_DOUBLE_EQ(e.y, 500);
        EXPECT_EQ(e.dir_v, dir_v);
    }
    // The random draw is left alone: the next random-mode frame is the one it would have been.
    std::mt19937_64 a(11), b(11);
    passo(estado(0, 300), ModoMovimento::vertical, 2, 0, lim, W, H, a);
    EXPECT_EQ(a(), b());
}
