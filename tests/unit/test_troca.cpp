/*
 * Checks how a picture change is timed and which picture comes next: atraso_troca turns minutes
 * into milliseconds, and indice_seguinte steps through the list in order or at random.
 */
#include <gtest/gtest.h>

#include <set>

#include "app/config.h"
#include "images/troca.h"

using namespace zelvik;

TEST(Atraso, TablesOfTheMenus) {
    // Milliseconds are minutes times 60000, cut down rather than rounded: 1/480 gives 125, but its
    // stored form 0.002083 gives 124.98 and so 124. Tiny positive values stop at 15, while zero
    // and negatives fall back to 30000.
    struct Caso {
        double minutos;
        int ms;
    } casos[] = {
        {0.0, 30000},
        {0.5, 30000},
        {1.0, 60000},
        {3.0, 180000},
        {5.0, 300000},
        {10.0, 600000},
        {30.0, 1800000},
        {1440.0, 86400000},
        {0.0001, 15},
        {0.0000001, 15},
        {-1.0, 30000},
        // frame rates, as chosen and after a restart (six decimals)
        {1.0 / 1440, 41},
        {0.000694, 41},
        {1.0 / 900, 66},
        {0.001111, 66},
        {1.0 / 720, 83},
        {0.001389, 83},
        {1.0 / 480, 125},
        {0.002083, 124},
        {1.0 / 300, 200},
        {0.003333, 199},
        {1.0 / 120, 500},
        {0.008333, 499},
    };
    for (const auto& c : casos)
        EXPECT_EQ(atraso_troca(c.minutos), c.ms) << c.minutos;
}

TEST(Atraso, AnimationRatesStoredWithSixDecimals) {
    const char* textos[] = {"0.000694", "0.001111", "0.001389", "0.002083", "0.003333", "0.008333"};
    const int fps[] = {24, 15, 12, 8, 5, 2};
    // The loop follows ANIMACAO, so a seventh rate there needs a seventh entry in both arrays.
    // Minutes are 1 / (60 * fps): 24 fps gives 0.000694.
    for (std::size_t k = 0; k < ANIMACAO.size(); ++k) {
        EXPECT_EQ(ANIMACAO[k].fps, fps[k]);
        EXPECT_EQ(formatar_fixo(ANIMACAO[k].minutos, 6), textos[k]);
    }
}

TEST(Indice, SequentialWrapsBothWays) {
    std::mt19937_64 rng(1);
    EXPECT_EQ(indice_seguinte(0, 5, -1, false, rng), 4);
    EXPECT_EQ(indice_seguinte(4, 5, +1, false, rng), 0);
    EXPECT_EQ(indice_seguinte(2, 5, +1, false, rng), 3);
    EXPECT_EQ(indice_seguinte(0, 1, +1, false, rng), 0);
    EXPECT_EQ(indice_seguinte(0, 1, +1, true, rng), 0);
}

TEST(Indice, RandomNeverRepeatsAndReachesEveryOther) {
    std::mt19937_64 rng(9);
    int i = 0;
    for (int k = 0; k < 100; ++k) { // two pictures alternate strictly
        const int j = indice_seguinte(i, 2, +1, true, rng);
        ASSERT_NE(j, i);
        i = j;
    }
    // From index 3 of 7, the other six must all turn up within 2000 draws.
    std::set<int> vistos;
    for (int k = 0; k < 2000; ++k) {
        const int j = indice_seguinte(3, 7, -1, true, rng);
        ASSERT_NE(j, 3);
        ASSERT_GE(j, 0);
        ASSERT_LT(j, 7);
        vistos.insert(j);
    }
    EXPECT_EQ(vistos.size(), 6u);
}
