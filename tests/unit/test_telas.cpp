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
// Side by side with a gap of 81 px between them; one under another with a gap of 120 px.
const Monitor ANTES_DA_FENDA{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
const Monitor DEPOIS_DA_FENDA{{2001, 0, 3281, 1024}, {2001, 0, 3281, 1024}};
const Monitor SOBRE{{0, 0, 1920, 1080}, {0, 0, 1920, 1080}};
const Monitor SOB{{0, 1200, 1920, 2280}, {0, 1200, 1920, 2250}};

} // namespace

// One table for the rule every caller uses: inside, on the edges, in the gaps, off every monitor.
TEST(MonitorDoPonto, HoldingMonitorElseItsColumnElseNearestByX) {
    const std::vector<Monitor> lado{ALTO, BAIXO};
    const std::vector<Monitor> quatro{ALTO, BAIXO, CIMA, EMBAIXO};
    const std::vector<Monitor> fenda{ANTES_DA_FENDA, DEPOIS_DA_FENDA};
    const std::vector<Monitor> pilha{SOBRE, SOB};
    struct Caso {
        const char* o_que;
        const std::vector<Monitor>* ms;
        double x, y;
        std::optional<std::size_t> esperado;
    } casos[] = {
        {"inside", &lado, 100, 500, 0},
        {"inside the second", &lado, 2000, 300, 1},
        {"top-left corner", &lado, 0, 0, 0},
        {"last pixel of the first", &lado, 1919, 1079, 0},
        {"right edge is the next one's", &lado, 1920, 0, 1},
        {"truncated onto the last pixel", &lado, 1919.9, 1000, 0},
        {"-0.7 truncates to 0", &lado, -0.7, 1000, 0},
        {"last pixel of the second", &lado, 3199, 719, 1},
        // Below the short monitor: the tall one is nearer as a point, but x is over the short one.
        {"strip below the short one", &lado, 1921, 900, 1},
        {"its bottom edge", &lado, 2000, 720, 1},
        {"bottom-right of the screen", &lado, 3199, 1079, 1},
        {"below the tall one", &lado, 100, 1080, 0},
        {"left of every monitor", &lado, -500, 100, 0},
        {"right of every monitor", &lado, 5000, 100, 1},
        {"far off diagonally", &lado, 5000, 5000, 1},
        {"above every monitor", &lado, 2500, -300, 1},
        // A column of two: the nearest by y among them.
        {"upper of a column", &quatro, -100, -500, 2},
        {"lower of a column", &quatro, -100, 500, 3},
        {"last row of the upper", &quatro, -100, -1, 2},
        {"first row of the lower", &quatro, -100, 0, 3},
        {"far above a column", &quatro, -1280, -5000, 2},
        {"far below a column", &quatro, -1280, 5000, 3},
        {"left of the column, near the upper", &quatro, -3000, -2, 2},
        {"above the primary", &quatro, 100, -500, 0},
        // A gap across: the nearer side by x; an equal distance gives the first.
        {"gap, near the left", &fenda, 1950, 500, 0},
        {"gap, near the right", &fenda, 1990, 500, 1},
        {"gap, halfway", &fenda, 1960, 500, 0},
        {"gap, below both", &fenda, 1990, 3000, 1},
        {"past the gap's right side", &fenda, 2001, 1023, 1},
        // A gap between rows: the column holds both, the nearer by y wins.
        {"gap between rows, near the upper", &pilha, 500, 1100, 0},
        {"gap between rows, near the lower", &pilha, 500, 1150, 1},
        {"gap between rows, 60 px from the upper, 61 from the lower", &pilha, 500, 1139, 0},
        {"gap between rows, 61 px from the upper, 60 from the lower", &pilha, 500, 1140, 1},
        {"bottom edge of the lower", &pilha, 1919, 2279, 1},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(monitor_do_ponto(*c.ms, c.x, c.y), c.esperado)
            << c.o_que << ": " << c.x << "," << c.y;
}

TEST(MonitorDoPonto, EqualsGiveTheFirstAndNoneGivesNothing) {
    const Monitor copia{{0, 0, 1920, 1080}, {0, 0, 1920, 1000}};
    const std::vector<Monitor> espelhados{ALTO, copia};
    EXPECT_EQ(monitor_do_ponto(espelhados, 10, 10), std::optional<std::size_t>(0));
    EXPECT_EQ(monitor_do_ponto(std::vector<Monitor>{}, 10, 10), std::nullopt);
    // Overlapping monitors: the first that holds the point.
    const Monitor dentro{{100, 100, 900, 700}, {100, 100, 900, 700}};
    EXPECT_EQ(monitor_do_ponto(std::vector<Monitor>{dentro, ALTO}, 500, 500),
              std::optional<std::size_t>(0));
    EXPECT_EQ(monitor_do_ponto(std::vector<Monitor>{dentro, ALTO}, 950, 500),
              std::optional<std::size_t>(1));
    // Far off and not finite: still a monitor.
    const std::vector<Monitor> lado{ALTO, BAIXO};
    EXPECT_EQ(monitor_do_ponto(lado, 1e300, -1e300), std::optional<std::size_t>(1));
    EXPECT_EQ(monitor_do_ponto(lado, -1e300, 0), std::optional<std::size_t>(0));
    EXPECT_EQ(monitor_do_ponto(lado, std::nan(""), 0), std::optional<std::size_t>(0));
}

TEST(MonitorDoPonto, FloorForTheWalkAcrossTheStep) {
    // Walking right along the tall monitor's floor: the floor changes where the corner's x enters
    // the short monitor, and never stays at 1040 while x is over it.
    const std::vector<Monitor> lado{ALTO, BAIXO};
    const int alt = 199;
    for (int x = 1800; x < 2100; ++x) {
        const auto i = monitor_do_ponto(lado, x, 1040 - alt);
        ASSERT_TRUE(i);
        const int b = lado[*i].area.baixo;
        EXPECT_EQ(b, x < 1920 ? 1040 : 720) << x;
        const Retangulo lim = limites(std::nullopt, "todos", {0, 0, 3200, 1080}, lado[*i].area);
        EXPECT_EQ(lim, (Retangulo{0, 0, 3200, b}));
    }
}

TEST(EmAlgumMonitor, InsideOnlyRightAndBottomExclusive) {
    const std::vector<Monitor> ms{ALTO, BAIXO};
    struct Caso {
        double x, y;
        bool esperado;
    } casos[] = {
        {0, 0, true},           {1919, 1079, true}, {1920, 719, true},  {3199, 719, true},
        {3200, 100, false},     {2000, 720, false}, {2000, 900, false}, {-0.5, -0.5, true},
        {-1, 0, false},         {100, 1080, false}, {1e300, 0, false},  {std::nan(""), 0, true},
        {1919.9, 1079.9, true},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(em_algum_monitor(ms, c.x, c.y), c.esperado) << c.x << "," << c.y;
    EXPECT_FALSE(em_algum_monitor(std::vector<Monitor>{}, 0, 0));
}

TEST(DentroDosLimites, PulledInsideWiderOrTallerAtTheTopLeft) {
    const Retangulo r{0, 0, 1920, 1040};
    struct Caso {
        double x, y;
        int larg, alt;
        double ex, ey;
    } casos[] = {
        {2500, 300, 100, 200, 1820, 300}, {-50, -10, 100, 200, 0, 0},
        {500, 2000, 100, 200, 500, 840},  {500.5, 300.25, 100, 200, 500.5, 300.25},
        {700, 300, 3000, 200, 0, 300},    {700, 300, 100, 2000, 700, 0},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(dentro_dos_limites(c.x, c.y, r, c.larg, c.alt), std::make_pair(c.ex, c.ey))
            << c.x << "," << c.y;
    // Edges near the int limits do not overflow.
    const Retangulo enorme{-2147483647 - 1, 0, 2147483647, 100};
    EXPECT_EQ(dentro_dos_limites(5, 5, enorme, 100, 50), std::make_pair(5.0, 5.0));
}
