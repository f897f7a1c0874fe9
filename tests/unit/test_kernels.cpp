#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <limits>
#include <random>
#include <utility>
#include <vector>

#include "images/kernels.h"
#include "png_teste.h"

using namespace zelvik;

using png_teste::cheia;
using png_teste::pintar;

namespace {

Imagem aleatoria(int w, int h, unsigned semente) {
    std::mt19937 rng(semente);
    Imagem im(w, h);
    for (auto& b : im.px)
        b = static_cast<std::uint8_t>(rng());
    return im;
}

std::vector<int> px(const Imagem& im, int x, int y) {
    const std::uint8_t* p = im.pixel(x, y);
    return {p[0], p[1], p[2], p[3]};
}

// Reference labelling: breadth-first search over 4-neighbours, labels in order of first appearance.
std::vector<std::int32_t> rotular_referencia(const std::vector<std::uint8_t>& m, int w, int h,
                                             int& n) {
    std::vector<std::int32_t> r(m.size(), 0);
    n = 0;
    for (int i = 0; i < w * h; ++i) {
        if (!m[i] || r[i]) continue;
        r[i] = ++n;
        std::deque<int> fila{i};
        while (!fila.empty()) {
            const int j = fila.front();
            fila.pop_front();
            const int x = j % w, y = j / w;
            const int viz[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
            for (const auto& v : viz) {
                if (v[0] < 0 || v[1] < 0 || v[0] >= w || v[1] >= h) continue;
                const int k = v[1] * w + v[0];
                if (m[k] && !r[k]) r[k] = n, fila.push_back(k);
            }
        }
    }
    return r;
}

std::vector<std::uint8_t> grade(const std::vector<std::string>& linhas) {
    std::vector<std::uint8_t> g;
    for (const auto& l : linhas)
        for (char c : l)
            g.push_back(c == '#' ? 1 : 0);
    return g;
}

} // namespace

// ---- resampling ---------------------------------------------------------------------------------

TEST(Redimensionar, MesmoTamanhoEhIdentidade) {
    const Imagem im = aleatoria(13, 9, 3); // random alpha too, colours under alpha 0 included
    EXPECT_EQ(redimensionar(im, 13, 9), im);
}

TEST(Redimensionar, EixoDeMesmoTamanhoECopiado) {
    // Opaque rows; only the height changes, so every column is constant and exact.
    Imagem linha = aleatoria(17, 1, 4);
    for (int x = 0; x < 17; ++x)
        linha.pixel(x, 0)[3] = 255;
    const Imagem alta = redimensionar(linha, 17, 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 17; ++x)
            EXPECT_EQ(px(alta, x, y), px(linha, x, 0)) << x << "," << y;
}

TEST(Redimensionar, ConstanteFicaConstante) {
    for (std::uint8_t a : {255, 128, 1}) {
        const Imagem im = cheia(37, 23, 10, 200, 30, a);
        for (auto [w, h] : {std::pair{11, 50}, {100, 7}, {1, 1}, {37, 80}, {5, 23}}) {
            const Imagem r = redimensionar(im, w, h);
            ASSERT_EQ(r.larg, w);
            ASSERT_EQ(r.alt, h);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    ASSERT_EQ(px(r, x, y), (std::vector<int>{10, 200, 30, a}));
        }
    }
}

TEST(Redimensionar, TransparenteNaoTingeABorda) {
    // Opaque red beside transparent white: wherever the result is not transparent it is pure red.
    Imagem im = cheia(40, 10, 255, 255, 255, 0);
    pintar(im, 0, 0, 20, 10, 200, 0, 0);
    for (auto [w, h] : {std::pair{10, 3}, {97, 10}, {40, 31}, {23, 7}}) {
        const Imagem r = redimensionar(im, w, h);
        int opacos = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (r.pixel(x, y)[3] == 0) continue;
                EXPECT_EQ(px(r, x, y)[0], 200);
                EXPECT_EQ(px(r, x, y)[1], 0);
                EXPECT_EQ(px(r, x, y)[2], 0);
                opacos += r.pixel(x, y)[3] == 255;
            }
        EXPECT_GT(opacos, 0);
    }
}

TEST(Redimensionar, RegistrosLargosDaoOMesmoAoBit) {
    // The 8- and 16-float paths against the 4-float one: odd and even sides, one-pixel sides,
    // shrinking and growing, large reductions, random colours and alphas (zero alpha included),
    // row counts that leave every remainder of the 8-, 4- and 2-row groups.
    const int maior = simd_largo(2);
    if (maior == 0) GTEST_SKIP() << "this CPU has no AVX";
    struct Caso {
        int w, h, nw, nh;
    };
    const Caso casos[] = {{37, 23, 11, 50},   {37, 23, 100, 7},   {1, 1, 3, 2},
                          {5, 1, 1, 1},       {1, 9, 4, 3},       {200, 200, 41, 47},
                          {640, 480, 39, 31}, {333, 77, 332, 76}, {64, 64, 64, 63},
                          {1000, 3, 7, 1},    {3, 1000, 2, 9},    {19, 15, 13, 30},
                          {30, 13, 6, 14},    {31, 7, 7, 29}};
    unsigned semente = 1;
    // One scratch through every case, as a rebuild passes it from picture to picture: what an
    // earlier case left in it is never read.
    RascunhoEscala rascunho;
    for (const Caso& c : casos) {
        Imagem im = aleatoria(c.w, c.h, semente++);
        for (std::size_t i = 3; i < im.px.size(); i += 4)
            if (im.px[i] < 40) im.px[i] = 0; // scattered fully transparent pixels
        // A transparent margin around a figure, wider on the left, and fully transparent rows.
        for (int y = 0; y < im.alt; ++y)
            for (int x = 0; x < im.larg; ++x)
                if (x < im.larg / 3 || x >= im.larg - im.larg / 5 || y % 7 == 3)
                    im.pixel(x, y)[3] = 0;
        simd_largo(0);
        RascunhoEscala meio0; // the horizontal pass's floats, which bytes would round away
        const Imagem estreito = redimensionar(im, c.nw, c.nh, &meio0);
        for (int nivel = 1; nivel <= maior; ++nivel) {
            simd_largo(nivel);
            RascunhoEscala meio;
            EXPECT_EQ(redimensionar(im, c.nw, c.nh, &meio), estreito)
                << c.w << "x" << c.h << " -> " << c.nw << "x" << c.nh << ", level " << nivel;
            ASSERT_EQ(meio.meio.size(), meio0.meio.size());
            EXPECT_EQ(std::memcmp(meio.meio.data(), meio0.meio.data(), meio.meio.size() * 4), 0)
                << c.w << "x" << c.h << ", level " << nivel;
            rascunho.meio.assign(rascunho.meio.size(), 1e30f);
            EXPECT_EQ(redimensionar(im, c.nw, c.nh, &rascunho), estreito)
                << c.w << "x" << c.h << ", level " << nivel;
        }
        simd_largo(0);
        rascunho.meio.assign(rascunho.meio.size(), -1e30f);
        EXPECT_EQ(redimensionar(im, c.nw, c.nh, &rascunho), estreito) << c.w << "x" << c.h;
    }
    // Ringing at its strongest: one-pixel checks of full and near-zero alpha in extreme colours,
    // enlarged, so that alpha sums reach zero and below and colours go far out of range.
    Imagem xadrez(6, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            const bool c = (x + y) % 2 != 0;
            std::uint8_t* p = xadrez.pixel(x, y);
            p[0] = c ? 255 : 0, p[1] = c ? 0 : 255, p[2] = x % 2 ? 255 : 0, p[3] = c ? 255 : 1;
        }
    for (const auto& [nw, nh] : {std::pair{23, 21}, std::pair{7, 40}, std::pair{2, 3}}) {
        simd_largo(0);
        const Imagem estreito = redimensionar(xadrez, nw, nh);
        for (int nivel = 1; nivel <= maior; ++nivel) {
            simd_largo(nivel);
            EXPECT_EQ(redimensionar(xadrez, nw, nh), estreito)
                << nw << "x" << nh << ", level " << nivel;
        }
    }
    simd_largo(2);
}

TEST(Redimensionar, ReducaoAlargaONucleo) {
    // One bright column in 200, reduced ten times. A kernel stretched to the reduction averages
    // over ten source pixels per output pixel: the column keeps its energy, about 255 / 10 in all.
    // An unstretched kernel would sample it at 0.6 of its value (about 155) in one output pixel.
    Imagem im = cheia(200, 1, 0, 0, 0);
    pintar(im, 105, 0, 106, 1, 255, 255, 255);
    const Imagem r = redimensionar(im, 20, 1);
    int soma = 0, maior = 0;
    for (int x = 0; x < 20; ++x)
        soma += r.pixel(x, 0)[0], maior = std::max<int>(maior, r.pixel(x, 0)[0]);
    EXPECT_NEAR(soma, 255 / 10, 3);
    EXPECT_LE(maior, 30);
}

TEST(Redimensionar, OscilacaoEhCortadaSemDarAVolta) {
    // Lanczos overshoots at a hard step; values are clamped to 0..255, never wrapped.
    Imagem im = cheia(8, 1, 0, 0, 0);
    pintar(im, 4, 0, 8, 1, 255, 255, 255);
    const Imagem r = redimensionar(im, 40, 1);
    for (int x = 0; x < 18; ++x)
        EXPECT_LE(r.pixel(x, 0)[0], 8) << x;
    for (int x = 22; x < 40; ++x)
        EXPECT_GE(r.pixel(x, 0)[0], 247) << x;
    for (int x = 1; x < 40; ++x)
        EXPECT_GE(r.pixel(x, 0)[0] + 8, r.pixel(x - 1, 0)[0]) << x;
}

// ---- mirror, box, crop, flatten
// -------------------------------------------------------------------

TEST(Redimensionar, SomaDeAlfaQuaseNulaSatura) {
    // Lobes of opposite sign leave an alpha sum of about 1e-7 under output pixel 4, so its colour
    // divided by it lies far outside the int range: it must saturate, not wrap.
    Imagem im(5, 2);
    const std::uint8_t v[] = {1,  0,   255, 1, 255, 0,   0,   0, 0,   178, 1,   0,   183, 180,
                              0,  255, 255, 1, 1,   255, 255, 1, 244, 255, 255, 255, 255, 0,
                              21, 0,   255, 0, 135, 158, 0,   1, 194, 1,   77,  1};
    std::copy(std::begin(v), std::end(v), im.px.begin());
    const Imagem out = redimensionar(im, 9, 1);
    ASSERT_EQ(out.larg, 9);
#ifdef _WIN32
    GTEST_SKIP()
        << "the weights come from the C library's sin and cos, whose last bits differ here";
#endif
    EXPECT_EQ(px(out, 4, 0), (std::vector<int>{0, 255, 0, 0}));
    EXPECT_EQ(px(out, 3, 0), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(px(out, 5, 0), (std::vector<int>{167, 219, 9, 74}));
}

TEST(ByteArredondado, ArredondaESaturaQualquerFloat) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Caso {
        float v;
        int esperado;
    } casos[] = {
        {0.0f, 0},     {0.49f, 0},    {0.5f, 1},     {127.5f, 128}, {254.49f, 254},
        {254.5f, 255}, {255.0f, 255}, {255.9f, 255}, {256.0f, 255}, {-0.49f, 0},
        {-0.6f, 0},    {-1.0f, 0},    {-300.0f, 0},  {3.5e9f, 255}, {-3.5e9f, 0},
        {1e30f, 255},  {-1e30f, 0},   {inf, 255},    {-inf, 0},     {std::nanf(""), 0},
    };
    for (const auto& c : casos)
        EXPECT_EQ(byte_arredondado(c.v), c.esperado) << c.v;
}

TEST(Redimensionar, ImagemGrandeEmFaixasIgualAPequena) {
    // Rows are computed independently: a tall picture (split into bands) gives, in the rows that
    // read only its top part, what that top part alone gives (one band).
    const Imagem alta = aleatoria(300, 2400, 11);
    Imagem topo(300, 240);
    std::copy(alta.px.begin(), alta.px.begin() + static_cast<std::ptrdiff_t>(topo.px.size()),
              topo.px.begin());
    const Imagem a = redimensionar(alta, 517, 4800), b = redimensionar(topo, 517, 480);
    for (int y = 0; y < 470; ++y)
        ASSERT_EQ(0, std::memcmp(a.pixel(0, y), b.pixel(0, y), 517 * 4)) << y;
}

TEST(Espelhar, TrocaEsquerdaEDireita) {
    const Imagem im = aleatoria(5, 3, 9);
    const Imagem e = espelhar(im);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x)
            EXPECT_EQ(px(e, x, y), px(im, 4 - x, y));
    EXPECT_EQ(espelhar(e), im);
}

TEST(CaixaVisivel, Casos) {
    Imagem im = cheia(10, 8, 255, 255, 255, 0);
    EXPECT_FALSE(caixa_visivel(im).has_value());
    im.pixel(3, 2)[3] = 1; // faint counts as visible
    EXPECT_EQ(caixa_visivel(im), (Retangulo{3, 2, 4, 3}));
    im.pixel(7, 5)[3] = 255;
    im.pixel(1, 4)[3] = 9;
    EXPECT_EQ(caixa_visivel(im), (Retangulo{1, 2, 8, 6}));
    EXPECT_EQ(caixa_visivel(cheia(4, 3, 0, 0, 0)), (Retangulo{0, 0, 4, 3}));
}

TEST(Recortar, CopiaORetanguloELimitaAImagem) {
    const Imagem im = aleatoria(9, 7, 2);
    const Imagem r = recortar(im, {2, 1, 6, 4});
    ASSERT_EQ(r.larg, 4);
    ASSERT_EQ(r.alt, 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(px(r, x, y), px(im, x + 2, y + 1));
    EXPECT_EQ(recortar(im, {-5, -5, 100, 100}), im);
    EXPECT_TRUE(recortar(im, {5, 5, 5, 9}).vazia());
}

TEST(Achatar, LimiarDeAlfa) {
    Imagem im(5, 1);
    const std::uint8_t v[5][4] = {
        {10, 20, 30, 128}, {10, 20, 30, 127}, {1, 2, 3, 255}, {9, 9, 9, 0}, {255, 0, 254, 200}};
    for (int x = 0; x < 5; ++x)
        std::copy(v[x], v[x] + 4, im.pixel(x, 0));
    const Imagem a = achatar(im);
    EXPECT_EQ(px(a, 0, 0), (std::vector<int>{10, 20, 30, 255}));
    EXPECT_EQ(px(a, 1, 0), (std::vector<int>{255, 0, 254, 255}));
    EXPECT_EQ(px(a, 2, 0), (std::vector<int>{1, 2, 3, 255}));
    EXPECT_EQ(px(a, 3, 0), (std::vector<int>{255, 0, 254, 255}));
    EXPECT_EQ(px(a, 4, 0),
              (std::vector<int>{255, 0, 254, 255})); // an opaque key-coloured pixel is a hole
}

// ---- alpha kernels
// --------------------------------------------------------------------------------

TEST(Minimo3x3, VizinhosQueExistem) {
    // A zero spreads to its eight neighbours, clipped at the edges; the edges themselves are not
    // darkened by pixels beyond them.
    std::vector<std::uint8_t> g(5 * 4, 255);
    g[0] = 0;         // corner (0, 0)
    g[2 * 5 + 3] = 7; // (3, 2)
    const auto m = minimo_3x3(g, 5, 4);
    const std::vector<std::uint8_t> esperado = {
        0,   0,   255, 255, 255, //
        0,   0,   7,   7,   7,   //
        255, 255, 7,   7,   7,   //
        255, 255, 7,   7,   7,
    };
    EXPECT_EQ(m, esperado);
    EXPECT_EQ(minimo_3x3(std::vector<std::uint8_t>(12, 200), 4, 3),
              std::vector<std::uint8_t>(12, 200));
    EXPECT_EQ(minimo_3x3({9}, 1, 1), std::vector<std::uint8_t>{9});
    EXPECT_EQ(minimo_3x3({5, 1, 8, 9}, 4, 1), (std::vector<std::uint8_t>{1, 1, 1, 8}));
    EXPECT_EQ(minimo_3x3({5, 1, 8, 9}, 1, 4), (std::vector<std::uint8_t>{1, 1, 1, 8}));
}

TEST(DesfoqueGaussiano, PesosConhecidosESimetria) {
    // Impulse response of sigma 0.6: weights exp(-k^2 / 0.72) for |k| <= 3, normalised:
    // w0 = 0.663815, w1 = 0.165524, w2 = 0.002566.
    const int n = 9, c = 4;
    std::vector<std::uint8_t> g(n * n, 0);
    g[c * n + c] = 255;
    const auto d = desfoque_gaussiano(g, n, n, 0.6);
    auto v = [&](int dx, int dy) { return static_cast<int>(d[(c + dy) * n + c + dx]); };
    EXPECT_EQ(v(0, 0), 112); // 255 w0 w0 = 112.37
    EXPECT_EQ(v(1, 0), 28);  // 255 w0 w1 = 28.02
    EXPECT_EQ(v(1, 1), 7);   // 255 w1 w1 = 6.99
    EXPECT_EQ(v(2, 0), 0);   // 255 w0 w2 = 0.43
    int soma = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            soma += d[y * n + x];
            EXPECT_EQ(d[y * n + x], d[y * n + (n - 1 - x)]);
            EXPECT_EQ(d[y * n + x], d[(n - 1 - y) * n + x]);
            EXPECT_EQ(d[y * n + x], d[x * n + y]);
        }
    EXPECT_EQ(soma, 112 + 4 * 28 + 4 * 7);
    EXPECT_EQ(desfoque_gaussiano(std::vector<std::uint8_t>(35, 77), 7, 5, 0.6),
              std::vector<std::uint8_t>(35, 77));
}

TEST(DesfoqueGaussiano, BordaRepeteOPixelDaBorda) {
    // A step at the picture's edge: beyond the edge the edge pixel repeats.
    // Column 0: 255 (w0 + w1 + w2 + w3) = 212.1; columns 1, 2: 255 (w2 + w3) = 0.66, 0.
    std::vector<std::uint8_t> g(10 * 3, 0);
    for (int y = 0; y < 3; ++y)
        g[y * 10] = 255;
    const auto d = desfoque_gaussiano(g, 10, 3, 0.6);
    for (int y = 0; y < 3; ++y) {
        EXPECT_EQ(d[y * 10 + 0], 212);
        EXPECT_EQ(d[y * 10 + 1], 43); // 255 (w1 + w2 + w3) = 42.86
        EXPECT_EQ(d[y * 10 + 2], 1);  // 0.66 rounds up
        EXPECT_EQ(d[y * 10 + 3], 0);
    }
}

TEST(DesfoqueGaussiano, IgualAoCalculoDiretoEmTodoPixel) {
    // Plain per-pixel reference with the same arithmetic; the kernel skips uniform windows and must
    // still agree exactly, near edges, corners and isolated changes included.
    const double sigma = 0.6;
    const int r = 3;
    double soma = 0;
    std::vector<double> pd(r + 1);
    for (int k = 0; k <= r; ++k)
        pd[k] = std::exp(-(k * k) / (2 * sigma * sigma)), soma += k ? 2 * pd[k] : pd[k];
    std::vector<float> p(r + 1);
    for (int k = 0; k <= r; ++k)
        p[k] = static_cast<float>(pd[k] / soma);
    std::mt19937 rng(5);
    for (int caso = 0; caso < 200; ++caso) {
        const int w = 1 + static_cast<int>(rng() % 30), h = 1 + static_cast<int>(rng() % 30);
        std::vector<std::uint8_t> g(static_cast<std::size_t>(w) * h, (rng() % 2) ? 255 : 0);
        const int mudancas = static_cast<int>(rng() % 6);
        for (int m = 0; m < mudancas; ++m) { // a few blocks or single pixels of another value
            const int x0 = static_cast<int>(rng() % w), y0 = static_cast<int>(rng() % h);
            const int x1 = std::min(w, x0 + 1 + static_cast<int>(rng() % 8)),
                      y1 = std::min(h, y0 + 1 + static_cast<int>(rng() % 8));
            const std::uint8_t v =
                static_cast<std::uint8_t>(rng() % 3 == 0 ? rng() : (rng() % 2) * 255);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x)
                    g[y * w + x] = v;
        }
        auto at = [&](int x, int y) {
            return static_cast<float>(g[std::clamp(y, 0, h - 1) * w + std::clamp(x, 0, w - 1)]);
        };
        const auto d = desfoque_gaussiano(g, w, h, sigma);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                auto col = [&](int cx) {
                    float c = p[0] * at(cx, y);
                    for (int k = 1; k <= r; ++k)
                        c += p[k] * (at(cx, y - k) + at(cx, y + k));
                    return c;
                };
                float o = p[0] * col(x);
                for (int k = 1; k <= r; ++k)
                    o += p[k] * (col(x - k) + col(x + k));
                const int esperado = std::clamp(static_cast<int>(o + 0.5f), 0, 255);
                ASSERT_EQ(d[y * w + x], esperado) << w << "x" << h << " at " << x << "," << y;
            }
    }
}

// ---- labelling
// -------------------------------------------------------------------------------------

TEST(Rotular, QuatroVizinhosNaoDiagonais) {
    // With 8-neighbours the first three cells would be one region; with 4 they are three.
    const auto g = grade({
        "#.#.",
        ".#..",
        "....",
        "##.#",
    });
    int n = 0;
    const auto r = rotular(g, 4, 4, n);
    EXPECT_EQ(n, 5);
    const std::vector<std::int32_t> esperado = {1, 0, 2, 0, 0, 3, 0, 0, 0, 0, 0, 0, 4, 4, 0, 5};
    EXPECT_EQ(r, esperado);
}

TEST(Rotular, FormasQueSoSeJuntamEmBaixo) {
    // A comb whose teeth meet only in the last row, and a spiral: one region each.
    const auto pente = grade({
        "#.#.#.#",
        "#.#.#.#",
        "#######",
    });
    int n = 0;
    auto r = rotular(pente, 7, 3, n);
    EXPECT_EQ(n, 1);
    for (std::size_t i = 0; i < pente.size(); ++i)
        EXPECT_EQ(r[i], pente[i] ? 1 : 0);

    const auto espiral = grade({
        "#######",
        "......#",
        "#####.#",
        "#...#.#",
        "#.###.#",
        "#.....#",
        "#######",
    });
    r = rotular(espiral, 7, 7, n);
    EXPECT_EQ(n, 1);
}

TEST(Rotular, IgualAUmaBuscaEmLargura) {
    std::mt19937 rng(11);
    for (int caso = 0; caso < 300; ++caso) {
        const int w = 1 + static_cast<int>(rng() % 40), h = 1 + static_cast<int>(rng() % 40);
        const unsigned densidade = rng() % 100;
        std::vector<std::uint8_t> m(static_cast<std::size_t>(w) * h);
        for (auto& v : m)
            v = rng() % 100 < densidade;
        int n = 0, nr = 0;
        const auto r = rotular(m, w, h, n);
        const auto ref = rotular_referencia(m, w, h, nr);
        ASSERT_EQ(n, nr);
        ASSERT_EQ(r, ref) << w << "x" << h;
    }
}

TEST(Rotular, GradeEnormeSemRecursao) {
    const int lado = 8192;
    std::vector<std::uint8_t> m(static_cast<std::size_t>(lado) * lado, 1);
    int n = 0;
    const auto r = rotular(m, lado, lado, n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(*std::min_element(r.begin(), r.end()), 1);
    EXPECT_EQ(*std::max_element(r.begin(), r.end()), 1);
}

TEST(Minimo3x3, IgualAoMinimoDosVizinhosEmTodoTamanho) {
    // Against the neighbourhood taken pixel by pixel, on every size up to 7 x 7 (so every row and
    // column next to an edge, and one-pixel-wide and -high grids), a single dip at each position.
    for (int w = 1; w <= 7; ++w)
        for (int h = 1; h <= 7; ++h)
            for (int k = 0; k < w * h; ++k) {
                std::vector<std::uint8_t> g(static_cast<std::size_t>(w) * h, 200);
                g[k] = 3;
                const auto m = minimo_3x3(g, w, h);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        std::uint8_t e = 255;
                        for (int yy = std::max(0, y - 1); yy <= std::min(h - 1, y + 1); ++yy)
                            for (int xx = std::max(0, x - 1); xx <= std::min(w - 1, x + 1); ++xx)
                                e = std::min(e, g[yy * w + xx]);
                        ASSERT_EQ(m[y * w + x], e)
                            << w << " x " << h << ", dip " << k << ", at " << x << "," << y;
                    }
            }
}
