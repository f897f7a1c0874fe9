#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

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

TEST(Compacta, ORascunhoEReaproveitado) {
    // One scratch picture through pictures of other sizes, of the same size and other contents,
    // and of both forms: each comes out whole, with nothing of the one before.
    const Imagem a = feita(200, 100, [](int x, int) { return static_cast<std::uint32_t>(x); });
    const Imagem a2 = feita(200, 100, [](int x, int y) { return x == y ? 0xFFu : 0u; });
    const Imagem b = feita(30, 20, [](int, int y) { return static_cast<std::uint32_t>(y); });
    const Imagem f = foto(200, 100, 9), g = foto(300, 120, 10);
    Imagem d;
    for (const Imagem* im : {&a, &a2, &b, &f, &a, &g, &b, &f}) {
        ASSERT_TRUE(descompactar(compactar(*im), d));
        EXPECT_EQ(d, *im) << im->larg << "x" << im->alt;
    }
    // Damaged inside its coded bands, past the checks made before decoding: the scratch is
    // emptied all the same.
    ImagemCompacta ruim = compactar(g);
    ASSERT_EQ(ruim.formato, FormatoCompacta::prevista);
    for (std::size_t i = ruim.dados.size() / 2; i < ruim.dados.size() / 2 + 16; ++i)
        ruim.dados[i] ^= 0x5A;
    ASSERT_TRUE(compacta_valida(ruim));
    ASSERT_TRUE(descompactar(compactar(f), d));
    EXPECT_FALSE(descompactar(ruim, d));
    EXPECT_TRUE(d.px.empty());
    ASSERT_TRUE(descompactar(compactar(b), d));
    EXPECT_TRUE(descompactar(ImagemCompacta{}, d));
    EXPECT_TRUE(d.vazia());
    EXPECT_TRUE(d.px.empty());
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

namespace {

// The token format written out by hand: kind in the top two bits, count - 1 below; from 64 on the
// six bits hold 63 and count - 64 follows as a base-128 varint.
void token(std::vector<std::uint8_t>& s, int tipo, std::size_t n) {
    if (n - 1 < 63) {
        s.push_back(static_cast<std::uint8_t>(tipo << 6 | (n - 1)));
        return;
    }
    s.push_back(static_cast<std::uint8_t>(tipo << 6 | 63));
    for (std::size_t r = n - 64;; r >>= 7) {
        if (r < 0x80) {
            s.push_back(static_cast<std::uint8_t>(r));
            return;
        }
        s.push_back(static_cast<std::uint8_t>(0x80 | (r & 0x7F)));
    }
}
void pixel(std::vector<std::uint8_t>& s, std::uint32_t c) {
    for (int k = 24; k >= 0; k -= 8)
        s.push_back(static_cast<std::uint8_t>(c >> k));
}

// Distinct from its neighbours and from the pixels around it in the pictures below.
std::uint32_t distinto(std::size_t i) {
    return 0x01000000u + static_cast<std::uint32_t>(i) * 0x9E3779B1u % 0x00FFFFFFu;
}

} // namespace

TEST(Compacta, ContagensNosLimitesDoToken) {
    // Counts around the short form's end (63 | 64) and the varint's first and second byte
    // (191 | 192, 16575 | 16576), for each kind of token, against the expected bytes.
    constexpr int LIT = 0, REP = 1, ACI = 2;
    const std::uint32_t A = 0x1E5AA0FFu, B = 0xFFFFFFFFu;
    for (std::size_t n :
         {2u, 3u, 62u, 63u, 64u, 65u, 127u, 128u, 191u, 192u, 193u, 16575u, 16576u, 16577u}) {
        // A run: row 0 is A, n more A, then B; seven rows copy it.
        const int w = static_cast<int>(n) + 2;
        const Imagem corrida = feita(w, 8, [&](int x, int) { return x + 1 < w ? A : B; });
        std::vector<std::uint8_t> esperado;
        token(esperado, LIT, 1), pixel(esperado, A);
        token(esperado, REP, n);
        token(esperado, LIT, 1), pixel(esperado, B);
        token(esperado, ACI, 7 * static_cast<std::size_t>(w));
        ImagemCompacta z = compactar(corrida);
        EXPECT_EQ(z.formato, FormatoCompacta::corridas) << "run " << n;
        EXPECT_EQ(z.dados, esperado) << "run " << n;
        EXPECT_EQ(descompactar(z), corrida) << "run " << n;

        // Literals: row 0 of n distinct pixels, seven rows copy it.
        const Imagem literais =
            feita(static_cast<int>(n), 8, [](int x, int) { return distinto(x); });
        esperado.clear();
        token(esperado, LIT, n);
        for (std::size_t x = 0; x < n; ++x)
            pixel(esperado, distinto(x));
        token(esperado, ACI, 7 * n);
        z = compactar(literais);
        EXPECT_EQ(z.formato, FormatoCompacta::corridas) << "literals " << n;
        EXPECT_EQ(z.dados, esperado) << "literals " << n;
        EXPECT_EQ(descompactar(z), literais) << "literals " << n;

        // A copy of exactly n pixels from the row above: row 0 is B, n - 1 literals and one more;
        // the rows below hold the same n pixels, then A.
        const int wc = static_cast<int>(n) + 1;
        const Imagem copia = feita(wc, 8, [&](int x, int y) {
            if (x + 1 == wc) return y ? A : distinto(n + 7);
            return x ? distinto(x) : B;
        });
        esperado.clear();
        token(esperado, LIT, n + 1);
        pixel(esperado, B);
        for (std::size_t x = 1; x < n; ++x)
            pixel(esperado, distinto(x));
        pixel(esperado, distinto(n + 7));
        token(esperado, ACI, n);
        token(esperado, LIT, 1), pixel(esperado, A);
        token(esperado, ACI, 6 * static_cast<std::size_t>(wc));
        z = compactar(copia);
        EXPECT_EQ(z.formato, FormatoCompacta::corridas) << "copy " << n;
        EXPECT_EQ(z.dados, esperado) << "copy " << n;
        EXPECT_EQ(descompactar(z), copia) << "copy " << n;
    }
}

TEST(Compacta, LimitesDoTokenNasFronteirasDeFaixa) {
    // 2000 x 2100 is found in five bands of 2^20 pixels, whose ends fall inside rows. Around each
    // band end a segment of literals, a run or a copy of the row above, with lengths around the
    // short form's end on either side of it.
    const int w = 2000, h = 2100;
    const std::size_t faixa = std::size_t{1} << 20;
    enum Tipo { LITERAIS, CORRIDA, COPIA };
    struct Trecho {
        Tipo tipo;
        std::size_t antes, depois; // pixels before and after the band end
    } trechos[] = {{LITERAIS, 63, 65}, {CORRIDA, 64, 64}, {COPIA, 65, 63}, {LITERAIS, 64, 63}};
    const Imagem im = feita(w, h, [&](int x, int y) -> std::uint32_t {
        const std::size_t i = static_cast<std::size_t>(y) * w + x;
        for (std::size_t k = 0; k < 4; ++k) {
            const Trecho& t = trechos[k];
            const std::size_t fim = (k + 1) * faixa;
            if (i >= fim - t.antes && i < fim + t.depois)
                return t.tipo == CORRIDA ? 0x1E5AA0FFu : distinto(i);
            if (t.tipo == COPIA && i + w >= fim - t.antes && i + w < fim + t.depois)
                return distinto(i + w); // the row above holds the same pixels
        }
        return 0x000000FFu;
    });
    const ImagemCompacta z = compactar(im);
    EXPECT_EQ(z.formato, FormatoCompacta::corridas);
    EXPECT_TRUE(compacta_valida(z));
    EXPECT_EQ(descompactar(z), im);
}

TEST(Compacta, PrevistaComGradienteEParteDaFotografia) {
    // A smooth ramp: every pixel differs from its left neighbour by the same step, so the
    // gradient prediction (left + above - above-left) leaves only zeros and is the one chosen.
    const Imagem rampa = feita(257, 300, [](int x, int y) {
        const std::uint32_t v = static_cast<std::uint32_t>(3 * x + 5 * y);
        return (v & 0xFF) << 24 | ((v * 7) & 0xFF) << 16 | ((v + 40) & 0xFF) << 8 | 0xFFu;
    });
    // A photograph on one row in three, flat colour on the others: the runs come to about a
    // third of the raw size, and the predicted form is smaller still.
    const Imagem foto_terca = [] {
        Imagem im = foto(300, 300, 6);
        for (int y = 0; y < im.alt; ++y)
            if (y % 3)
                for (int x = 0; x < im.larg; ++x)
                    std::memcpy(im.pixel(x, y), "\x1e\x5a\xa0\xff", 4);
        return im;
    }();
    for (const Imagem* im : {&rampa, &foto_terca}) {
        const ImagemCompacta z = compactar(*im);
        EXPECT_EQ(z.formato, FormatoCompacta::prevista) << im->larg;
        EXPECT_TRUE(compacta_valida(z)) << im->larg;
        EXPECT_EQ(descompactar(z), *im) << im->larg;
    }
}
