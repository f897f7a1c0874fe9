/*
 * Checks the path from original pictures to ready sprites: choosing a height, scaling the width to
 * it, compacting, and preparing flattened and mirrored results. The sizing rules are tables of
 * worked cases, while the picture tests build repeatable images and compare whole results with the
 * same steps done directly. The last tests cover when a finished set can serve another request and
 * how the width limit is bounded.
 */
#include <gtest/gtest.h>

#include <random>

#include "images/kernels.h"
#include "images/sprites.h"

using namespace zelvik;

TEST(AlturaAlvo, Cases) {
    // The order of the bounds matters: the percentage is truncated, then capped by the tallest
    // picture, and the floor of 80 comes last. With a tallest picture of 60, 192 becomes 60 and
    // then 80.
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
        {{0, 0, 1920, 1080}, 18.5, 420, 199}, // trunc(199.8), not rounded
        {{0, 0, 1920, 1040}, 18.5, 192, 192}, // exactly the tallest picture
        {{0, 0, 1920, 1040}, 18.5, 191, 191},
    };
    for (const auto& c : casos)
        EXPECT_EQ(altura_alvo(c.area, c.pct, c.alt_max), c.esperado) << c.pct << " " << c.alt_max;
}

TEST(LarguraEscalada, HalvesToEvenAndAtLeastOne) {
    // The width is w * alvo / h: 101 * 100 / 200 = 50.5 gives 50 and 103 gives 51.5, so 52. The 1
    // x 1000 picture would be 0.08 wide and is raised to 1.
    struct Caso {
        int w, h, alvo, esperado;
    } casos[] = {
        {368, 420, 192, 168}, {100, 200, 150, 75}, {300, 100, 150, 450}, {101, 200, 100, 50},
        {103, 200, 100, 52},  {1, 1000, 80, 1},    {368, 420, 420, 368},
    };
    for (const auto& c : casos)
        EXPECT_EQ(largura_escalada(c.w, c.h, c.alvo), c.esperado) << c.w << "x" << c.h;
}

namespace {

// The same size and seed give the same picture, so a test can rebuild one instead of keeping it.
Imagem quadro(int w, int h, unsigned semente) {
    std::mt19937 rng(semente);
    Imagem im(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = im.pixel(x, y);
            // Squared distance from the centre, in integers: for 100 x 100 the bound is 2000, a
            // disc of radius about 44.
            const bool dentro = (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < w * h / 5;
            p[0] = static_cast<std::uint8_t>(x * 255 / w);
            // One draw for each pixel, whatever its fourth byte, giving 100 to 103: slight noise
            // that breaks up runs of equal pixels.
            p[1] = static_cast<std::uint8_t>(rng() % 4 + 100);
            // Wraps to 0 at row 256, which the taller pictures reach.
            p[2] = static_cast<std::uint8_t>(y);
            // Full inside the disc, 140 on every ninth diagonal outside it and 0 elsewhere, so
            // scaling and flattening meet hard edges and partial values.
            p[3] = dentro ? 255 : (x + y) % 9 == 0 ? 140 : 0;
        }
    return im;
}

} // namespace

TEST(PrepararSprites, IgualAoCalculoDireto) {
    std::vector<Imagem> originais = {quadro(368, 420, 1), quadro(1000, 700, 2), quadro(3, 90, 3),
                                     quadro(1200, 1500, 4)};
    for (int h : {80, 192, 420}) {
        // One compacted set serves six calls, so a call that altered it would spoil the later
        // comparisons.
        std::vector<ImagemCompacta> compactas;
        for (const auto& o : originais)
            compactas.push_back(compactar(o));
        for (bool espelho : {false, true}) {
            // The result must be the same for each of these values.
            for (unsigned trab : {0u, 1u, 3u}) {
                const auto r = preparar_sprites(compactas, h, espelho, trab);
                ASSERT_EQ(r.size(), originais.size());
                for (std::size_t k = 0; k < r.size(); ++k) {
                    const Imagem& o = originais[k];
                    // The expected sprite comes from the uncompacted original, so any loss in
                    // compacting shows up here. Mirroring comes after scaling, and the comparison
                    // is exact.
                    const Imagem base = redimensionar(o, largura_escalada(o.larg, o.alt, h), h);
                    EXPECT_EQ(r[k].chapada, achatar(base)) << h << " " << k;
                    if (espelho)
                        EXPECT_EQ(r[k].espelhada, achatar(espelhar(base))) << h << " " << k;
                    else
                        EXPECT_TRUE(r[k].espelhada.vazia());
                }
            }
        }
    }
}

TEST(PrepararSprites, UmOriginalDanificadoNaoAfetaOsOutros) {
    std::vector<ImagemCompacta> c = {compactar(quadro(100, 100, 5)), compactar(quadro(50, 80, 6))};
    // A single data byte for a claimed 10 x 10 picture. It sits in the middle so that a neighbour
    // on each side is checked, and its slot stays in the result, empty, to keep the indices
    // aligned.
    c.insert(c.begin() + 1, ImagemCompacta{10, 10, {0x40}});
    const auto r = preparar_sprites(c, 90, true);
    ASSERT_EQ(r.size(), 3u);
    EXPECT_TRUE(r[1].chapada.vazia());
    EXPECT_TRUE(r[1].espelhada.vazia());
    EXPECT_EQ(r[0].chapada.alt, 90);
    EXPECT_EQ(r[2].chapada.alt, 90);
    // 50 * 90 / 80 = 56.25, hence the width of 56.
    EXPECT_EQ(r[2].chapada, achatar(redimensionar(quadro(50, 80, 6), 56, 90)));
}

TEST(CompactarTodas, VoltamIguaisENaOrdem) {
    std::vector<Imagem> v;
    // Each picture has its own size, from 20 x 30 to 272 x 66, so two swapped results cannot
    // compare equal.
    for (unsigned k = 0; k < 37; ++k)
        v.push_back(quadro(20 + static_cast<int>(k) * 7, 30 + static_cast<int>(k), k));
    v.push_back(Imagem{});
    // Copied first because v is moved from on the next line.
    const std::vector<Imagem> copia = v;
    const auto c = compactar_todas(std::move(v));
    ASSERT_EQ(c.size(), copia.size());
    for (std::size_t k = 0; k < c.size(); ++k)
        EXPECT_EQ(descompactar(c[k]), copia[k]) << k;
}

TEST(ChaveSprites, UmConjuntoAtendeAoPedido) {
    // Height, width limit and list must match exactly; only the mirror flag is one-sided, since a
    // set with mirrors also holds the plain sprites.
    const ChaveSprites base{192, 1920, 7, false};
    struct Caso {
        const char* nome;
        ChaveSprites feito, pedido;
        bool atende;
    } casos[] = {
        {"same", base, base, true},
        {"with mirrors serves one without", {192, 1920, 7, true}, base, true},
        {"without mirrors does not serve one with", base, {192, 1920, 7, true}, false},
        {"both with mirrors", {192, 1920, 7, true}, {192, 1920, 7, true}, true},
        {"another height", base, {193, 1920, 7, false}, false},
        {"another width limit", base, {192, 1280, 7, false}, false},
        {"another list", base, {192, 1920, 8, false}, false},
    };
    for (const auto& c : casos)
        EXPECT_EQ(atende(c.feito, c.pedido), c.atende) << c.nome;
}

TEST(LarguraMaxima, LarguraDaAreaEntreUmEOLimite) {
    // The last case spans 4294967294, more than a 32-bit int holds, so the difference has to be
    // taken in a wider type before it is limited to 1..32766.
    struct Caso {
        Retangulo area;
        int esperado;
    } casos[] = {
        {{0, 0, 1920, 1040}, 1920},
        {{-1920, 0, 0, 1040}, 1920},
        {{0, 0, 1, 1040}, 1},
        {{0, 0, 0, 1040}, 1},    // empty: still one pixel
        {{100, 0, 50, 1040}, 1}, // inverted
        {{0, 0, 32766, 1040}, 32766},
        {{0, 0, 32767, 1040}, 32766}, // a window's limit
        {{-2147483647, 0, 2147483647, 1040}, 32766},
    };
    for (const auto& c : casos)
        EXPECT_EQ(largura_maxima(c.area), c.esperado) << c.area.esq << ".." << c.area.dir;
}
