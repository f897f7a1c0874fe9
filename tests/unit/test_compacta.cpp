#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "images/compacta.h"

using namespace zelvik;

namespace {

Imagem feita(int w, int h, const std::function<std::uint32_t(int, int)>& cor) {
    Imagem im(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = cor(x, y);
            std::uint8_t* p = im.pixel(x, y);
            p[0] = c >> 24, p[1] = c >> 16, p[2] = c >> 8, p[3] = c & 0xFF;
        }
    return im;
}

} // namespace

TEST(Compacta, VoltaBitABit) {
    std::mt19937 rng(3);
    struct Caso {
        std::string nome;
        Imagem im;
    } casos[] = {
        {"1x1", feita(1, 1, [](int, int) { return 0x11223344u; })},
        {"plana", feita(300, 200, [](int, int) { return 0xFFFFFFFFu; })},
        {"zero", feita(70, 3, [](int, int) { return 0u; })},
        {"ruido", feita(97, 41, [&](int, int) { return static_cast<std::uint32_t>(rng()); })},
        {"pouco ruido", feita(64, 64, [&](int, int) { return rng() % 3 ? 0x102030FFu : 0u; })},
        {"listras",
         feita(129, 65, [](int x, int) { return x % 7 < 3 ? 0xFF0000FFu : 0x00FF00FFu; })},
        {"coluna", feita(1, 5000, [](int, int y) { return y % 100 < 50 ? 1u : 2u; })},
        {"linha", feita(20000, 1, [](int x, int) { return x < 19000 ? 9u : 10u; })},
        {"elipse", feita(400, 300,
                         [](int x, int y) {
                             const double dx = (x - 200) / 150.0, dy = (y - 150) / 100.0;
                             return dx * dx + dy * dy < 1 ? 0x1E5AA0FFu : 0u;
                         })},
        // Equal to the row above but not to the previous pixel, and the other way round.
        {"xadrez", feita(33, 33, [](int x, int y) { return (x + y) % 2 ? 0xAu : 0xBu; })},
        {"degrau", feita(50, 50, [](int x, int y) { return static_cast<std::uint32_t>(x * y); })},
        {"só alfa muda",
         feita(40, 40, [](int x, int y) { return 0xFFFFFF00u | ((x ^ y) & 1 ? 0u : 0xFFu); })},
    };
    for (const auto& c : casos) {
        const ImagemCompacta z = compactar(c.im);
        EXPECT_EQ(z.larg, c.im.larg) << c.nome;
        EXPECT_EQ(z.alt, c.im.alt) << c.nome;
        EXPECT_EQ(descompactar(z), c.im) << c.nome;
    }
}

TEST(Compacta, ArteDeCoresPlanasFicaPequena) {
    const Imagem im = feita(1000, 1000, [](int x, int y) {
        return x < 60 || y < 60 || x > 940 || y > 940 ? 0xFFFFFFFFu : 0x1E5AA0FFu;
    });
    const ImagemCompacta z = compactar(im);
    EXPECT_LT(z.dados.size(), 1000u); // 4 MB of pixels
    EXPECT_EQ(descompactar(z), im);
}

TEST(Compacta, ORascunhoEReaproveitado) {
    const Imagem a = feita(200, 100, [](int x, int) { return static_cast<std::uint32_t>(x); });
    const Imagem b = feita(30, 20, [](int, int y) { return static_cast<std::uint32_t>(y); });
    Imagem d;
    ASSERT_TRUE(descompactar(compactar(a), d));
    EXPECT_EQ(d, a);
    ASSERT_TRUE(descompactar(compactar(b), d)); // smaller: no stale bytes left over
    EXPECT_EQ(d, b);
    EXPECT_TRUE(descompactar(ImagemCompacta{}, d));
    EXPECT_TRUE(d.vazia());
    EXPECT_TRUE(d.px.empty());
}

TEST(Compacta, DadosDanificadosNaoPassamDoFim) {
    const Imagem im =
        feita(50, 40, [](int x, int y) { return (x / 5 + y) % 3 ? 7u : 0xABCDEF01u; });
    const ImagemCompacta z = compactar(im);
    ASSERT_GT(z.dados.size(), 4u);
    std::vector<ImagemCompacta> ruins;
    ImagemCompacta curta = z;
    curta.dados.pop_back(); // truncated
    ruins.push_back(curta);
    ImagemCompacta longa = z;
    longa.dados.push_back(0); // trailing bytes
    ruins.push_back(longa);
    ImagemCompacta maior = z;
    maior.alt += 1; // fewer pixels than the size says
    ruins.push_back(maior);
    ImagemCompacta menor = z;
    menor.alt -= 1; // more pixels than the size says
    ruins.push_back(menor);
    ruins.push_back({2, 2, {0x40}});          // a run with no pixel before it
    ruins.push_back({2, 2, {0x00, 1, 2, 3}}); // a literal cut short
    ruins.push_back({2, 2, {0x80}});          // a copy from above on the first row
    ruins.push_back({2, 2, {0xC0}});          // no such kind
    ruins.push_back({2, 2, {0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}});
    ruins.push_back({1, 1, {}});
    // Headers far beyond their data: they fail from the data, before anything is allocated.
    ruins.push_back({60000, 60000, {0x00, 1, 2, 3, 4, 0x7F, 0xFF, 0xFF, 0x7F}});
    ruins.push_back({60000, 60000, {0x3F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}});
    // Beyond the ceiling even when the tokens would cover it: one literal, then a long run.
    ruins.push_back({16385, 16384, {0x00, 1, 2, 3, 4, 0x7F, 0xBF, 0xFF, 0xFF, 0x7F}});
    for (std::size_t k = 0; k < ruins.size(); ++k) {
        EXPECT_FALSE(compacta_valida(ruins[k])) << k;
        Imagem d = im;
        EXPECT_FALSE(descompactar(ruins[k], d)) << k;
        EXPECT_TRUE(d.vazia()) << k;
        EXPECT_TRUE(d.px.empty()) << k;
    }
}

TEST(Compacta, CabecalhoGrandeComDadosCoerentesDecodifica) {
    // 4096 x 4096 from ten bytes: one literal, then one run over every other pixel.
    const std::size_t resto = 4096u * 4096u - 1 - 64; // the run's count past its first 64
    std::vector<std::uint8_t> dados = {0x00, 9, 8, 7, 6, 0x7F};
    for (std::size_t r = resto;; r >>= 7) {
        if (r < 0x80) {
            dados.push_back(static_cast<std::uint8_t>(r));
            break;
        }
        dados.push_back(static_cast<std::uint8_t>(0x80 | (r & 0x7F)));
    }
    const ImagemCompacta c{4096, 4096, dados};
    ASSERT_TRUE(compacta_valida(c));
    const Imagem d = descompactar(c);
    ASSERT_EQ(d.larg, 4096);
    EXPECT_EQ(d.pixel(4095, 4095)[0], 9);
    EXPECT_EQ(d.pixel(4095, 4095)[3], 6);
}

namespace {

// Photograph-like: smooth shading with a little sensor noise, opaque.
Imagem foto(int w, int h, unsigned semente) {
    std::mt19937 rng(semente);
    std::normal_distribution<double> ruido(0.0, 2.0);
    return feita(w, h, [&](int x, int y) {
        auto canal = [&](double base) {
            return static_cast<std::uint32_t>(std::clamp(base + ruido(rng), 0.0, 255.0));
        };
        const double u = static_cast<double>(x) / w, v = static_cast<double>(y) / h;
        return canal(60 + 150 * u) << 24 | canal(200 - 120 * v) << 16 |
               canal(100 + 80 * u * v) << 8 | 0xFFu;
    });
}

} // namespace

TEST(Compacta, FotografiasFicamPrevistasEVoltamBitABit) {
    struct Caso {
        const char* nome;
        Imagem im;
    } casos[] = {
        {"uma faixa", foto(300, 200, 1)},
        {"tres faixas", foto(1100, 700, 2)},
        {"uma coluna", foto(1, 3000, 3)},
        {"uma linha", foto(5000, 1, 4)},
    };
    for (const auto& c : casos) {
        const ImagemCompacta z = compactar(c.im);
        EXPECT_EQ(z.formato, FormatoCompacta::prevista) << c.nome;
        EXPECT_LT(z.dados.size(), c.im.px.size() / 2) << c.nome;
        EXPECT_TRUE(compacta_valida(z)) << c.nome;
        EXPECT_EQ(descompactar(z), c.im) << c.nome;
    }
}

TEST(Compacta, ArteGrandeEmFaixasContinuaPequenaEIgual) {
    // From 4 MP on, runs are found in bands on the pool: the same picture back, still tiny.
    const Imagem im = feita(2100, 2000, [](int x, int y) {
        return x < 90 || y < 90 || x > 2000 || (y / 37) % 5 == 0 ? 0xFFFFFFFFu : 0x1E5AA0FFu;
    });
    const ImagemCompacta z = compactar(im);
    EXPECT_EQ(z.formato, FormatoCompacta::corridas);
    EXPECT_LT(z.dados.size(), 4000u);
    EXPECT_EQ(descompactar(z), im);
}

TEST(Compacta, PrevistaDanificadaFalhaSemAlocar) {
    const Imagem im = foto(700, 600, 5); // two bands
    const ImagemCompacta z = compactar(im);
    ASSERT_EQ(z.formato, FormatoCompacta::prevista);
    std::vector<ImagemCompacta> ruins;
    ImagemCompacta curta = z;
    curta.dados.pop_back();
    ruins.push_back(curta);
    ImagemCompacta longa = z;
    longa.dados.push_back(0);
    ruins.push_back(longa);
    ImagemCompacta trocada = z;
    trocada.dados[trocada.dados.size() / 2] ^= 0x5A; // inside a deflated stream
    ruins.push_back(trocada);
    ImagemCompacta alta = z;
    alta.alt += 1; // a row the streams do not hold
    ruins.push_back(alta);
    ImagemCompacta outro = z;
    outro.formato = static_cast<FormatoCompacta>(7);
    ruins.push_back(outro);
    // A header of 60000 x 60000 over a few bytes: refused from the band table alone.
    ruins.push_back({60000, 60000, {0x01, 0x05, 1, 2, 3, 4, 5}, FormatoCompacta::prevista});
    ruins.push_back({2, 2, {}, FormatoCompacta::prevista});
    ruins.push_back({2, 2, {0x00}, FormatoCompacta::prevista});
    for (std::size_t k = 0; k < ruins.size(); ++k) {
        Imagem d = im;
        EXPECT_FALSE(descompactar(ruins[k], d)) << k;
        EXPECT_TRUE(d.vazia()) << k;
        EXPECT_TRUE(d.px.empty()) << k;
    }
    for (std::size_t k : {4u, 5u, 6u, 7u})
        EXPECT_FALSE(compacta_valida(ruins[k])) << k;
}
