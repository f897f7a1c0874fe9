#include <gtest/gtest.h>

#include "images/sprites.h"

TEST(AlturaAlvo, Cases) {
    struct Caso {
        Retangulo area;
        double pct;
        int alt_max;
        int esperado;
    } casos[] = {
        {{0, 0, 1920, 1040}, 18.5, 420, 192},   // trunc(192.4)
        {{0, 0, 3840, 2120}, 60, 420, 420},     // 1272 capped by the tallest picture
        {{0, 0, 800, 150}, 4, 420, 80},         // usable 200 -> 8 -> floor 80
        {{0, 0, 1920, 1040}, 18.5, 60, 80},     // tallest picture 60: enlarged to 80
        {{0, -1080, 1920, -40}, 50, 5000, 520}, // negative coordinates
        {{0, 0, 1920, 1000}, 19.0, 5000, 190},
    };
    for (const auto& c : casos)
        EXPECT_EQ(altura_alvo(c.area, c.pct, c.alt_max), c.esperado) << c.pct << " " << c.alt_max;
}

TEST(LarguraEscalada, HalvesToEvenAndAtLeastOne) {
    struct Caso {
        int w, h, alvo, esperado;
    } casos[] = {
        {368, 420, 192, 168}, {100, 200, 150, 75}, {300, 100, 150, 450}, {101, 200, 100, 50},
        {103, 200, 100, 52},  {1, 1000, 80, 1},    {368, 420, 420, 368},
    };
    for (const auto& c : casos)
        EXPECT_EQ(largura_escalada(c.w, c.h, c.alvo), c.esperado) << c.w << "x" << c.h;
}
