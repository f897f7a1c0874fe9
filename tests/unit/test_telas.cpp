#include <gtest/gtest.h>

#include "desktop/telas.h"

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
