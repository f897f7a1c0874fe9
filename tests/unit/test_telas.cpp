#include <gtest/gtest.h>

#include "desktop/telas.h"

#include <cmath>
#include <vector>

using namespace zelvik;

TEST(Limites, LockTodosAndPreso) {
    const TelaVirtual v{-1920, 0, 3840, 1080};
    const Retangulo area{0, 0, 1920, 1040};
    const Retangulo trava{-1920, 0, 0, 1050};
    EXPECT_EQ(limites(trava, "todos", v, area), trava);
    EXPECT_EQ(limites(trava, "preso", v, area), trava);
    EXPECT_EQ(limites(std::nullopt, "todos", v, area), (Retangulo{-1920, 0, 1920, 1040}));
    // A side or top taskbar does not narrow the bounds in "todos".
    EXPECT_EQ(limites(std::nullopt, "todos", v, {60, 30, 1920, 1000}),
              (Retangulo{-1920, 0, 1920, 1000}));
    EXPECT_EQ(limites(std::nullopt, "preso", v, {60, 30, 1920, 1000}),
              (Retangulo{60, 30, 1920, 1000}));
}

TEST(MonitorId, ReadsFourSignedIntegers) {
    struct Caso {
        const char* texto;
        std::optional<Retangulo> esperado;
    } casos[] = {
        {"0,0,1920,1040", Retangulo{0, 0, 1920, 1040}},
        {" -1920 , 0,\t0 , 1040 ", Retangulo{-1920, 0, 0, 1040}},
        {"+5,-6,7,8", Retangulo{5, -6, 7, 8}},
        {"0,0,1920", std::nullopt},
        {"0,0,1920,1040,5", std::nullopt},
        {"a,b,c,d", std::nullopt},
        {"", std::nullopt},
        {"0,,1920,1040", std::nullopt},
        {"1.5,0,1920,1040", std::nullopt},
        {"+-5,0,1,1", std::nullopt},
        {"- 5,0,1,1", std::nullopt},
        {"99999999999,0,1,1", std::nullopt},
        {"-2147483648,0,1,2147483647", Retangulo{-2147483647 - 1, 0, 1, 2147483647}},
    };
    for (const auto& c : casos)
        EXPECT_EQ(ler_monitor_id(c.texto), c.esperado) << c.texto;
}

TEST(MonitorId, WritesWithoutBlanks) {
    EXPECT_EQ(escrever_monitor_id({-1920, -10, 0, 1040}), "-1920,-10,0,1040");
    auto r = ler_monitor_id(escrever_monitor_id({-1, 2, -3, 4}));
    EXPECT_EQ(r, (Retangulo{-1, 2, -3, 4}));
}

TEST(Truncar, TowardZero) {
    EXPECT_EQ(truncar(-0.5), 0);
    EXPECT_EQ(truncar(-1.7), -1);
    EXPECT_EQ(truncar(1.7), 1);
    EXPECT_EQ(truncar(1e300), 2147483647);
    EXPECT_EQ(truncar(-1e300), -2147483647 - 1);
}

namespace {

// A tall monitor and a short one beside it, tops aligned.
const Monitor ALTO{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
const Monitor BAIXO{{1920, 0, 3200, 720}, {1920, 0, 3200, 720}};
// One above another, left of the primary.
const Monitor CIMA{{-1280, -1024, 0, 0}, {-1280, -1024, 0, -30}};
const Monitor EMBAIXO{{-1280, 0, 0, 1024}, {-1280, 0, 0, 1024}};

} // namespace

TEST(MonitorDoChao, ColumnUnderTheCornerThenNearestByHeight) {
    const std::vector<Monitor> lado{ALTO, BAIXO};
    const std::vector<Monitor> quatro{ALTO, BAIXO, CIMA, EMBAIXO};
    struct Caso {
        const std::vector<Monitor>* ms;
        double x, y;
        std::optional<std::size_t> esperado;
    } casos[] = {
        {&lado, 100, 500, 0},
        {&lado, 2000, 300, 1},
        // Below the short monitor: the tall one is nearer as a point, but x is over the short one.
        {&lado, 1921, 900, 1},
        {&lado, 2000, 1000, 1},
        {&lado, 3199, 1079, 1},
        {&lado, 1919.9, 1000, 0}, // truncated to 1919: still the tall one
        {&lado, 1920, 1000, 1},
        {&lado, -0.7, 1000, 0}, // -0.7 truncates to 0
        // Left of every monitor, right of every monitor: the nearest by x.
        {&lado, -500, 100, 0},
        {&lado, 5000, 100, 1},
        {&lado, 5000, 5000, 1},
        // A column of two: the nearest by y among them.
        {&quatro, -100, -500, 2},
        {&quatro, -100, 500, 3},
        {&quatro, -100, -1, 2},
        {&quatro, -100, 0, 3},
        {&quatro, -1280, -5000, 2},
        {&quatro, -1280, 5000, 3},
        {&quatro, -3000, -2, 2}, // nearest by x: the column, then 2 px from the upper one
        {&quatro, 100, -500, 0},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(monitor_do_chao(*c.ms, c.x, c.y), c.esperado) << c.x << "," << c.y;
}

TEST(MonitorDoChao, EqualsGiveTheFirstAndNoneGivesNothing) {
    const Monitor copia{{0, 0, 1920, 1080}, {0, 0, 1920, 1000}};
    const std::vector<Monitor> espelhados{ALTO, copia};
    EXPECT_EQ(monitor_do_chao(espelhados, 10, 10), std::optional<std::size_t>(0));
    EXPECT_EQ(monitor_do_chao(std::vector<Monitor>{}, 10, 10), std::nullopt);
    // Far off and not finite: still a monitor.
    const std::vector<Monitor> lado{ALTO, BAIXO};
    EXPECT_EQ(monitor_do_chao(lado, 1e300, -1e300), std::optional<std::size_t>(1));
    EXPECT_EQ(monitor_do_chao(lado, -1e300, 0), std::optional<std::size_t>(0));
    EXPECT_EQ(monitor_do_chao(lado, std::nan(""), 0), std::optional<std::size_t>(0));
}

TEST(MonitorDoChao, FloorForTheWalkAcrossTheStep) {
    // Walking right along the tall monitor's floor: the floor changes where the corner's x enters
    // the short monitor, and never stays at 1040 while x is over it.
    const std::vector<Monitor> lado{ALTO, BAIXO};
    const int alt = 199;
    for (int x = 1800; x < 2100; ++x) {
        const auto i = monitor_do_chao(lado, x, 1040 - alt);
        ASSERT_TRUE(i);
        const int b = lado[*i].area.baixo;
        EXPECT_EQ(b, x < 1920 ? 1040 : 720) << x;
        const Retangulo lim = limites(std::nullopt, "todos", {0, 0, 3200, 1080}, lado[*i].area);
        EXPECT_EQ(lim, (Retangulo{0, 0, 3200, b}));
    }
}
