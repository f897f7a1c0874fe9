#include "images/kernels.h"

#include "images/corridas.h"
#include "images/trabalho.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <numbers>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) || defined(__i386__)
// GCC 12's AVX-512 intrinsics start their results from a self-initialised "undefined" value and
// warn about it where they are inlined (GCC bug 105593, fixed in GCC 13).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#define ZELVIK_AVX 1
#endif

namespace zelvik {

namespace {

// ---- Lanczos resampling -------------------------------------------------------------------------

constexpr double LANCZOS_A = 3.0;

// Rows of `larg` pixels that make a band worth handing to another thread.
constexpr int linhas_por_faixa(int larg) {
    return std::max(1, (1 << 18) / std::max(1, larg));
}

// Four floats in one register (GCC and Clang vector extension): one premultiplied pixel.
typedef float v4 __attribute__((vector_size(16)));

// The taps of one axis: output i reads `n[i]` inputs from `inicio[i]`, weights at i * largura.
struct Pesos {
    std::vector<int> inicio, n;
    std::vector<float> w;
    int largura = 0;
};

Pesos calcular_pesos(int entrada, int saida) {
    Pesos p;
    p.inicio.resize(saida);
    p.n.resize(saida);
    if (entrada == saida) {
        // Same size: one tap of weight 1, so the axis is copied exactly.
        p.largura = 1;
        p.w.assign(saida, 1.0f);
        for (int i = 0; i < saida; ++i)
            p.inicio[i] = i, p.n[i] = 1;
        return p;
    }
    const double escala = static_cast<double>(entrada) / saida;
    const double fs = std::max(escala, 1.0); // shrinking stretches the kernel
    const double suporte = LANCZOS_A * fs;
    p.largura = static_cast<int>(std::ceil(suporte)) * 2 + 2;
    p.w.assign(static_cast<std::size_t>(saida) * p.largura, 0.0f);
    std::vector<double> tmp(p.largura);
    for (int i = 0; i < saida; ++i) {
        const double centro = (i + 0.5) * escala;
        const int x0 = std::max(static_cast<int>(std::floor(centro - suporte + 0.5)), 0);
        const int x1 = std::min(static_cast<int>(std::floor(centro + suporte + 0.5)), entrada);
        int n = std::min(x1 - x0, p.largura);
        // lanczos(t) = 3 sin(pi t) sin(pi t / 3) / (pi t)^2 at t = t0 + k / fs: both sines advance
        // by a fixed angle per tap, so they come from rotations instead of two sin calls per tap.
        const double t0 = (x0 - centro + 0.5) / fs;
        const double da = std::numbers::pi / fs, db = da / LANCZOS_A;
        const double cda = std::cos(da), sda = std::sin(da), cdb = std::cos(db), sdb = std::sin(db);
        double sa = std::sin(std::numbers::pi * t0), ca = std::cos(std::numbers::pi * t0);
        double sb = std::sin(std::numbers::pi * t0 / LANCZOS_A),
               cb = std::cos(std::numbers::pi * t0 / LANCZOS_A);
        double soma = 0;
        for (int k = 0; k < n; ++k) {
            const double t = t0 + k / fs;
            const double at = std::abs(t);
            if (at < 1e-9)
                tmp[k] = 1.0;
            else if (at >= LANCZOS_A)
                tmp[k] = 0.0;
            else
                tmp[k] = LANCZOS_A * sa * sb / (std::numbers::pi * std::numbers::pi * t * t);
            soma += tmp[k];
            const double sa1 = sa * cda + ca * sda, sb1 = sb * cdb + cb * sdb;
            ca = ca * cda - sa * sda, cb = cb * cdb - sb * sdb;
            sa = sa1, sb = sb1;
        }
        if (n <= 0 || soma == 0.0) { // cannot happen for sane sizes; fall back to nearest
            const int c = std::clamp(static_cast<int>(centro), 0, entrada - 1);
            p.inicio[i] = c, p.n[i] = 1, p.w[static_cast<std::size_t>(i) * p.largura] = 1.0f;
            continue;
        }
        p.inicio[i] = x0;
        p.n[i] = n;
        for (int k = 0; k < n; ++k)
            p.w[static_cast<std::size_t>(i) * p.largura + k] = static_cast<float>(tmp[k] / soma);
    }
    return p;
}

// One row of RGBA bytes to premultiplied floats: (r a, g a, b a, a), pixel x at d + x * passo.
// Inlined into each caller, so that it is compiled for the caller's instruction set.
template <int passo>
[[gnu::always_inline]] inline void premultiplicar_em(const std::uint8_t* s, float* d, int n) {
    int x = 0;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    const __m128 rgb = _mm_castsi128_ps(_mm_set_epi32(0, -1, -1, -1));
    const __m128 um_a = _mm_set_ps(1.0f, 0.0f, 0.0f, 0.0f);
    auto um = [&](__m128i px16) {
        const __m128 f = _mm_cvtepi32_ps(_mm_unpacklo_epi16(px16, zero));
        const __m128 a = _mm_shuffle_ps(f, f, _MM_SHUFFLE(3, 3, 3, 3));
        return _mm_mul_ps(f, _mm_or_ps(_mm_and_ps(a, rgb), um_a)); // (r, g, b, a) * (a, a, a, 1)
    };
    for (; x + 4 <= n; x += 4) {
        const __m128i px = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 4 * x));
        const __m128i lo = _mm_unpacklo_epi8(px, zero), hi = _mm_unpackhi_epi8(px, zero);
        _mm_storeu_ps(d + passo * x, um(lo));
        _mm_storeu_ps(d + passo * (x + 1), um(_mm_unpackhi_epi64(lo, lo)));
        _mm_storeu_ps(d + passo * (x + 2), um(hi));
        _mm_storeu_ps(d + passo * (x + 3), um(_mm_unpackhi_epi64(hi, hi)));
    }
#endif
    for (; x < n; ++x) {
        const float a = s[4 * x + 3];
        const v4 v = v4{static_cast<float>(s[4 * x]), static_cast<float>(s[4 * x + 1]),
                        static_cast<float>(s[4 * x + 2]), 1.0f} *
                     a;
        std::memcpy(d + passo * x, &v, sizeof v);
    }
}

void premultiplicar(const std::uint8_t* s, v4* d, int n) {
    premultiplicar_em<4>(s, reinterpret_cast<float*>(d), n);
}

// Rows [y0, y1) of the 3x3 minimum.
void minimo_faixa(const std::uint8_t* g, std::uint8_t* out, int w, int h, int y0, int y1) {
    std::vector<std::uint8_t> linha(w);
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* c = g + static_cast<std::size_t>(y) * w;
        const std::uint8_t* a = y > 0 ? c - w : c;
        const std::uint8_t* b = y + 1 < h ? c + w : c;
        for (int x = 0; x < w; ++x)
            linha[x] = std::min({a[x], c[x], b[x]});
        std::uint8_t* d = out + static_cast<std::size_t>(y) * w;
        if (w == 1) {
            d[0] = linha[0];
            continue;
        }
        d[0] = std::min(linha[0], linha[1]);
        for (int x = 1; x + 1 < w; ++x)
            d[x] = std::min({linha[x - 1], linha[x], linha[x + 1]});
        d[w - 1] = std::min(linha[w - 2], linha[w - 1]);
    }
}

// Rows [y0, y1) of the blur: `p` holds the r + 1 weights from the centre out.
void desfoque_faixa(const std::uint8_t* g, std::uint8_t* out, int w, int h, int r, const float* p,
                    int y0, int y1) {
    std::vector<const std::uint8_t*> linhas(2 * r + 1);
    std::vector<float> col(static_cast<std::size_t>(w) + 2 * r); // vertical result, edge-padded
    std::vector<float> soma_h(w);
    std::vector<std::uint8_t> muda(static_cast<std::size_t>(w) + 1);
    for (int y = y0; y < y1; ++y) {
        for (int k = -r; k <= r; ++k)
            linhas[k + r] = g + static_cast<std::size_t>(std::clamp(y + k, 0, h - 1)) * w;
        const std::uint8_t* l0 = linhas[r];
        std::uint8_t* d = out + static_cast<std::size_t>(y) * w;

        // muda[x]: column x's vertical window is not uniform, or the value changes from x to x + 1.
        for (int x = 0; x < w; ++x)
            muda[x] = 0;
        for (int k = 0; k <= 2 * r; ++k) {
            const std::uint8_t* a = linhas[k];
            for (int x = 0; x < w; ++x)
                muda[x] |= a[x] != l0[x];
        }
        for (int x = 0; x + 1 < w; ++x)
            muda[x] |= l0[x] != l0[x + 1];
        muda[w] = 0;

        int x = 0;
        while (x < w) {
            // Pixel x needs computing when a change lies within r columns of it.
            const auto* m = static_cast<const std::uint8_t*>(
                std::memchr(muda.data() + x, 1, static_cast<std::size_t>(w - x)));
            const int primeiro = m ? static_cast<int>(m - muda.data()) : w;
            const int ini = std::max(x, primeiro - r);
            std::memcpy(d + x, l0 + x, static_cast<std::size_t>(ini - x)); // uniform windows
            if (ini >= w) break;
            int fim = primeiro; // extend while changes keep coming within 2r columns
            for (int z = primeiro; z < w && z <= fim + 2 * r; ++z)
                if (muda[z]) fim = z;
            const int fim_saida = std::min(w, fim + r + 1);

            // Vertical pass over the columns the span reads, edge-padded where it meets an edge.
            const int c0 = std::max(0, ini - r), c1 = std::min(w, fim_saida + r);
            float* c = col.data() + r;
            for (int xx = c0; xx < c1; ++xx)
                c[xx] = p[0] * static_cast<float>(l0[xx]);
            for (int k = 1; k <= r; ++k) {
                const std::uint8_t* a = linhas[r - k];
                const std::uint8_t* b = linhas[r + k];
                const float pk = p[k];
                for (int xx = c0; xx < c1; ++xx)
                    c[xx] += pk * (static_cast<float>(a[xx]) + static_cast<float>(b[xx]));
            }
            if (c0 == 0)
                for (int k = 1; k <= r; ++k)
                    c[-k] = c[0];
            if (c1 == w)
                for (int k = 1; k <= r; ++k)
                    c[w - 1 + k] = c[w - 1];
            float* o = soma_h.data();
            for (int xx = ini; xx < fim_saida; ++xx)
                o[xx] = p[0] * c[xx];
            for (int k = 1; k <= r; ++k) {
                const float pk = p[k];
                for (int xx = ini; xx < fim_saida; ++xx)
                    o[xx] += pk * (c[xx - k] + c[xx + k]);
            }
            for (int xx = ini; xx < fim_saida; ++xx)
                d[xx] = byte_arredondado(o[xx]);
            x = fim_saida;
        }
    }
}

// Source rows [y0, y1) of the horizontal pass, into `meio` from its first row on.
void horizontal_faixa(const Imagem& im, int y0, int y1, const v4* wh, int largura,
                      const int* inicio, const int* taps, v4* meio, int larg) {
    std::vector<v4> linha(im.larg);
    for (int y = y0; y < y1; ++y) {
        premultiplicar(im.pixel(0, y), linha.data(), im.larg);
        v4* d = meio + static_cast<std::size_t>(y - y0) * larg;
        for (int x = 0; x < larg; ++x) {
            const v4* w = wh + static_cast<std::size_t>(x) * largura;
            const v4* p = linha.data() + inicio[x];
            const int n = taps[x];
            v4 s0 = {0, 0, 0, 0}, s1 = s0, s2 = s0, s3 = s0;
            int k = 0;
            for (; k + 3 < n; k += 4) {
                s0 += w[k] * p[k];
                s1 += w[k + 1] * p[k + 1];
                s2 += w[k + 2] * p[k + 2];
                s3 += w[k + 3] * p[k + 3];
            }
            for (; k < n; ++k)
                s0 += w[k] * p[k];
            d[x] = (s0 + s1) + (s2 + s3);
        }
    }
}

// A premultiplied sum back to straight RGBA bytes; no alpha is transparent black.
inline void para_rgba(std::uint8_t* o, const v4 acc) {
    const float a = acc[3];
    if (a <= 0.0f) {
        o[0] = o[1] = o[2] = o[3] = 0;
        return;
    }
    const float inv = 1.0f / a;
    o[0] = byte_arredondado(acc[0] * inv);
    o[1] = byte_arredondado(acc[1] * inv);
    o[2] = byte_arredondado(acc[2] * inv);
    o[3] = byte_arredondado(a);
}

// Output rows [b0, b1) of the vertical pass: `meio` holds the horizontal pass from source row y0,
// `wv` the broadcast weights, `largura` apart; rows of `larg` RGBA pixels go to `out`.
void vertical_faixa(const v4* meio, int y0, int larg, const v4* wv, int largura, const int* inicio,
                    const int* taps, std::uint8_t* out, int b0, int b1) {
    for (int y = b0; y < b1; ++y) {
        const v4* w = wv + static_cast<std::size_t>(y) * largura;
        const v4* coluna = meio + static_cast<std::size_t>(inicio[y] - y0) * larg;
        const int n = taps[y];
        std::uint8_t* d = out + static_cast<std::size_t>(y) * larg * 4;
        for (int x = 0; x < larg; ++x) {
            const v4* p = coluna + x;
            v4 s0 = {0, 0, 0, 0}, s1 = s0, s2 = s0, s3 = s0;
            int k = 0;
            for (; k + 3 < n; k += 4) {
                s0 += w[k] * p[static_cast<std::size_t>(k) * larg];
                s1 += w[k + 1] * p[static_cast<std::size_t>(k + 1) * larg];
                s2 += w[k + 2] * p[static_cast<std::size_t>(k + 2) * larg];
                s3 += w[k + 3] * p[static_cast<std::size_t>(k + 3) * larg];
            }
            for (; k < n; ++k)
                s0 += w[k] * p[static_cast<std::size_t>(k) * larg];
            para_rgba(d + 4 * x, (s0 + s1) + (s2 + s3));
        }
    }
}

#ifdef ZELVIK_AVX
// The same two passes with two pixels in one 8-float register where the CPU has AVX, and four in
// one 16-float register where it has AVX-512. Each lane does the scalar pass's operations in its
// order (no fused multiply-add), so the result is the same to the bit. The horizontal pass takes
// R source rows at once (they share the weights, so one broadcast serves several registers); the
// vertical pass neighbouring output pixels of a row (they share the weights and lie side by side).
// The sums are written once, for a register of L floats, and inlined into a function compiled for
// each instruction set.

template <int L> struct Registro {
    // L floats: L / 4 premultiplied pixels.
    typedef float t __attribute__((vector_size(4 * L)));
};

// L floats from p, aligned or not. (By reference: a wide vector returned by value from a function
// compiled for no particular instruction set is an ABI question, even where it is inlined.)
template <int L>
[[gnu::always_inline]] inline typename Registro<L>::t& carregar(typename Registro<L>::t& v,
                                                                const float* p) {
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Where any of rows [y, y + R) has some alpha: [opaco0, opaco1), empty when none has.
template <int R>
[[gnu::always_inline]] inline void visivel_nas_linhas(const Imagem& im, int y, int& opaco0,
                                                      int& opaco1) {
    opaco0 = im.larg, opaco1 = 0;
    for (int i = 0; i < R; ++i) {
        const std::uint8_t* l = im.pixel(0, y + i);
        int a = 0, b = im.larg;
        while (a < b && l[4 * a + 3] == 0)
            ++a;
        while (b > a && l[4 * (b - 1) + 3] == 0)
            --b;
        if (a < b) opaco0 = std::min(opaco0, a), opaco1 = std::max(opaco1, b);
    }
}

// The horizontal pass on R rows premultiplied into `par` (4 * R floats per source pixel), with
// registers of L floats.
template <int L, int R>
[[gnu::always_inline]] inline void somar_linhas(const Imagem& im, int y, const float* wh,
                                                int largura, const int* inicio, const int* taps,
                                                v4* d, int larg, const float* par) {
    using V = typename Registro<L>::t;
    constexpr int P = 4 * R; // floats per source pixel: its R rows side by side
    constexpr int H = P / L; // registers per tap
    constexpr int Q = L / 4; // rows per register
    int opaco0, opaco1;
    visivel_nas_linhas<R>(im, y, opaco0, opaco1);
    for (int x = 0; x < larg; ++x) {
        const int n = taps[x];
        if (inicio[x] >= opaco1 || inicio[x] + n <= opaco0) {
            // Every tap outside the rows' visible span: zero, as the sums of zero terms would be
            // (up to the sign of zero, which no later step tells apart).
            for (int i = 0; i < R; ++i)
                d[static_cast<std::size_t>(i) * larg + x] = v4{0, 0, 0, 0};
            continue;
        }
        const float* w = wh + static_cast<std::size_t>(x) * largura;
        const float* p = par + static_cast<std::size_t>(inicio[x]) * P;
        V s[4][H] = {};
        int k = 0;
        V v;
        for (; k + 3 < n; k += 4)
            for (int j = 0; j < 4; ++j)
                for (int h = 0; h < H; ++h)
                    s[j][h] += w[k + j] * carregar<L>(v, p + P * (k + j) + L * h);
        for (; k < n; ++k)
            for (int h = 0; h < H; ++h)
                s[0][h] += w[k] * carregar<L>(v, p + P * k + L * h);
        for (int h = 0; h < H; ++h) {
            const V r = (s[0][h] + s[1][h]) + (s[2][h] + s[3][h]);
            for (int q = 0; q < Q; ++q)
                std::memcpy(d + static_cast<std::size_t>(Q * h + q) * larg + x,
                            reinterpret_cast<const float*>(&r) + 4 * q, 16);
        }
    }
}

// The vertical pass's sum for L / 4 neighbouring output pixels: `p` is the column of the first,
// `passo` floats from one source row to the next.
template <int L>
[[gnu::always_inline]] inline void somar_coluna(const float* p, std::size_t passo, const float* w,
                                                int n, typename Registro<L>::t& r) {
    using V = typename Registro<L>::t;
    V s0 = {}, s1 = {}, s2 = {}, s3 = {}, v;
    int k = 0;
    for (; k + 3 < n; k += 4) {
        s0 += w[k] * carregar<L>(v, p + k * passo);
        s1 += w[k + 1] * carregar<L>(v, p + (k + 1) * passo);
        s2 += w[k + 2] * carregar<L>(v, p + (k + 2) * passo);
        s3 += w[k + 3] * carregar<L>(v, p + (k + 3) * passo);
    }
    for (; k < n; ++k)
        s0 += w[k] * carregar<L>(v, p + k * passo);
    r = (s0 + s1) + (s2 + s3);
}

template <int R>
__attribute__((target("avx"))) void linhas_avx(const Imagem& im, int y, const float* wh,
                                               int largura, const int* inicio, const int* taps,
                                               v4* d, int larg, float* par) {
    // Sixteen pixels of every row at a time, so that each pixel's floats are written while their
    // cache lines are still at hand.
    for (int x = 0; x < im.larg; x += 16)
        for (int i = 0; i < R; ++i)
            premultiplicar_em<4 * R>(im.pixel(x, y + i),
                                     par + static_cast<std::size_t>(x) * 4 * R + 4 * i,
                                     std::min(16, im.larg - x));
    somar_linhas<8, R>(im, y, wh, largura, inicio, taps, d, larg, par);
}

__attribute__((target("avx"))) void horizontal_faixa_avx(const Imagem& im, int y0, int y1,
                                                         const float* wh, int largura,
                                                         const int* inicio, const int* taps,
                                                         v4* meio, int larg) {
    std::vector<float> par(static_cast<std::size_t>(im.larg) * 16);
    int y = y0;
    for (; y + 3 < y1; y += 4)
        linhas_avx<4>(im, y, wh, largura, inicio, taps,
                      meio + static_cast<std::size_t>(y - y0) * larg, larg, par.data());
    for (; y + 1 < y1; y += 2)
        linhas_avx<2>(im, y, wh, largura, inicio, taps,
                      meio + static_cast<std::size_t>(y - y0) * larg, larg, par.data());
    if (y < y1) { // an odd row left: the scalar pass, whose weights are the broadcast ones
        std::vector<v4> w4(static_cast<std::size_t>(larg) * largura);
        for (std::size_t i = 0; i < w4.size(); ++i)
            w4[i] = v4{1, 1, 1, 1} * wh[i];
        horizontal_faixa(im, y, y1, w4.data(), largura, inicio, taps,
                         meio + static_cast<std::size_t>(y - y0) * larg, larg);
    }
}

// para_rgba on two pixels at once, lane by lane the same operations: the division and the
// product are exact-rounded as in the scalar code, max and min give what its comparisons give
// (a NaN becomes -1, then 0), and the saturating packs are its clamp to 0..255.
__attribute__((target("avx"))) inline void para_rgba_2(std::uint8_t* o, const __m256 acc) {
    const __m256 a = _mm256_permute_ps(acc, _MM_SHUFFLE(3, 3, 3, 3));
    __m256 v = _mm256_blend_ps(_mm256_mul_ps(acc, _mm256_div_ps(_mm256_set1_ps(1.0f), a)), acc,
                               0x88); // colour times 1 / alpha; alpha as it is
    v = _mm256_andnot_ps(_mm256_cmp_ps(a, _mm256_setzero_ps(), _CMP_LE_OQ), v); // no alpha: 0
    v = _mm256_min_ps(_mm256_max_ps(v, _mm256_set1_ps(-1.0f)), _mm256_set1_ps(256.0f));
    const __m256i i = _mm256_cvttps_epi32(_mm256_add_ps(v, _mm256_set1_ps(0.5f)));
    const __m128i i16 = _mm_packs_epi32(_mm256_castsi256_si128(i), _mm256_extractf128_si256(i, 1));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(o), _mm_packus_epi16(i16, i16));
}

// From output pixel x0 of each row on; a row's last pixel alone as the scalar pass does it.
__attribute__((target("avx"))) void vertical_faixa_avx(const v4* meio, int y0, int larg,
                                                       const float* wv, int largura,
                                                       const int* inicio, const int* taps,
                                                       std::uint8_t* out, int b0, int b1,
                                                       int x0 = 0) {
    const std::size_t passo = static_cast<std::size_t>(larg) * 4;
    for (int y = b0; y < b1; ++y) {
        const float* w = wv + static_cast<std::size_t>(y) * largura;
        const float* coluna =
            reinterpret_cast<const float*>(meio + static_cast<std::size_t>(inicio[y] - y0) * larg);
        std::uint8_t* d = out + static_cast<std::size_t>(y) * larg * 4;
        int x = x0;
        for (; x + 1 < larg; x += 2) {
            Registro<8>::t r;
            somar_coluna<8>(coluna + static_cast<std::size_t>(x) * 4, passo, w, taps[y], r);
            para_rgba_2(d + 4 * x, r);
        }
        if (x < larg) {
            v4 r;
            somar_coluna<4>(coluna + static_cast<std::size_t>(x) * 4, passo, w, taps[y], r);
            para_rgba(d + 4 * x, r);
        }
    }
}

// ---- AVX-512: four pixels per register ----------------------------------------------------------

// Rows [y, y + R) premultiplied into `par` as premultiplicar_em<4 * R> puts them, four pixels of
// every row at a time: each pixel's floats are written together, while their cache lines are
// still at hand. The products are small integers, exact in a float.
template <int R>
__attribute__((target("avx512f"))) void
linhas_avx512(const Imagem& im, int y, const float* wh, int largura, const int* inicio,
              const int* taps, v4* d, int larg, float* par) {
    constexpr int P = 4 * R;
    const int n = im.larg;
    int x = 0;
    for (; x + 4 <= n; x += 4) {
        float* e = par + static_cast<std::size_t>(x) * P;
        for (int i = 0; i < R; ++i) {
            const __m512 f = _mm512_cvtepi32_ps(_mm512_cvtepu8_epi32(
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(im.pixel(x, y + i)))));
            const __m512 a = _mm512_mask_blend_ps(
                0x8888, _mm512_permute_ps(f, _MM_SHUFFLE(3, 3, 3, 3)), _mm512_set1_ps(1.0f));
            const __m512 v = _mm512_mul_ps(f, a); // (r a, g a, b a, a)
            _mm_storeu_ps(e + 4 * i, _mm512_castps512_ps128(v));
            _mm_storeu_ps(e + P + 4 * i, _mm512_extractf32x4_ps(v, 1));
            _mm_storeu_ps(e + 2 * P + 4 * i, _mm512_extractf32x4_ps(v, 2));
            _mm_storeu_ps(e + 3 * P + 4 * i, _mm512_extractf32x4_ps(v, 3));
        }
    }
    if (x < n)
        for (int i = 0; i < R; ++i)
            premultiplicar_em<P>(im.pixel(x, y + i), par + static_cast<std::size_t>(x) * P + 4 * i,
                                 n - x);
    somar_linhas<16, R>(im, y, wh, largura, inicio, taps, d, larg, par);
}

__attribute__((target("avx512f"))) void horizontal_faixa_avx512(const Imagem& im, int y0, int y1,
                                                                const float* wh, int largura,
                                                                const int* inicio, const int* taps,
                                                                v4* meio, int larg) {
    std::vector<float> par(static_cast<std::size_t>(im.larg) * 32);
    int y = y0;
    for (; y + 7 < y1; y += 8)
        linhas_avx512<8>(im, y, wh, largura, inicio, taps,
                         meio + static_cast<std::size_t>(y - y0) * larg, larg, par.data());
    for (; y + 3 < y1; y += 4)
        linhas_avx512<4>(im, y, wh, largura, inicio, taps,
                         meio + static_cast<std::size_t>(y - y0) * larg, larg, par.data());
    if (y < y1)
        horizontal_faixa_avx(im, y, y1, wh, largura, inicio, taps,
                             meio + static_cast<std::size_t>(y - y0) * larg, larg);
}

// para_rgba_2 on four pixels; the unsigned saturating narrowing does what its two packs do on the
// 0..256 it is given.
__attribute__((target("avx512f"))) inline void para_rgba_4(std::uint8_t* o, const __m512 acc) {
    const __m512 a = _mm512_permute_ps(acc, _MM_SHUFFLE(3, 3, 3, 3));
    __m512 v = _mm512_mask_blend_ps(
        0x8888, _mm512_mul_ps(acc, _mm512_div_ps(_mm512_set1_ps(1.0f), a)), acc);
    // No alpha: 0. Not less-or-equal is true for a NaN, as the and-not of the ordered test is.
    v = _mm512_maskz_mov_ps(_mm512_cmp_ps_mask(a, _mm512_setzero_ps(), _CMP_NLE_UQ), v);
    v = _mm512_min_ps(_mm512_max_ps(v, _mm512_set1_ps(-1.0f)), _mm512_set1_ps(256.0f));
    const __m512i i = _mm512_cvttps_epi32(_mm512_add_ps(v, _mm512_set1_ps(0.5f)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm512_cvtusepi32_epi8(i));
}

__attribute__((target("avx512f"))) void vertical_faixa_avx512(const v4* meio, int y0, int larg,
                                                              const float* wv, int largura,
                                                              const int* inicio, const int* taps,
                                                              std::uint8_t* out, int b0, int b1) {
    const std::size_t passo = static_cast<std::size_t>(larg) * 4;
    const int quatro = larg / 4 * 4; // the pixels of each row taken four at a time
    for (int y = b0; y < b1; ++y) {
        const float* w = wv + static_cast<std::size_t>(y) * largura;
        const float* coluna =
            reinterpret_cast<const float*>(meio + static_cast<std::size_t>(inicio[y] - y0) * larg);
        std::uint8_t* d = out + static_cast<std::size_t>(y) * larg * 4;
        for (int x = 0; x < quatro; x += 4) {
            Registro<16>::t r;
            somar_coluna<16>(coluna + static_cast<std::size_t>(x) * 4, passo, w, taps[y], r);
            para_rgba_4(d + 4 * x, r);
        }
    }
    if (quatro < larg)
        vertical_faixa_avx(meio, y0, larg, wv, largura, inicio, taps, out, b0, b1, quatro);
}

// The widest registers the resampling may use: 0 four floats, 1 AVX, 2 AVX-512.
std::atomic<int> nivel_permitido{2};

int nivel_simd() {
    static const int tem = __builtin_cpu_supports("avx512f") ? 2
                           : __builtin_cpu_supports("avx")   ? 1
                                                             : 0;
    return std::min(tem, nivel_permitido.load(std::memory_order_relaxed));
}
#else
int nivel_simd() {
    return 0;
}
#endif

} // namespace

Imagem redimensionar(const Imagem& im, int larg, int alt, RascunhoEscala* rascunho) {
    if (larg <= 0 || alt <= 0 || im.vazia()) return Imagem{};
    if (larg == im.larg && alt == im.alt) return im;

    const Pesos ph = calcular_pesos(im.larg, larg);
    const Pesos pv = calcular_pesos(im.alt, alt);

    // Rows of the source that the vertical pass reads.
    const int y0 = pv.inicio.front();
    const int y1 = pv.inicio.back() + pv.n.back();

    // Horizontal pass into premultiplied float rows (colour times alpha, and alpha), so that the
    // colour of transparent pixels carries no weight. One pixel is one 4-float vector; the weights
    // are stored broadcast so that each tap is one multiply and one add.
    // Every element is written by the horizontal pass before it is read.
    const std::size_t n_meio = static_cast<std::size_t>(y1 - y0) * larg;
    std::unique_ptr<v4[]> proprio;
    v4* meio_px;
    if (rascunho) {
        // Grown only, never cleared: only the growth is zeroed. The default new alignment (16)
        // is that of v4.
        if (rascunho->meio.size() < n_meio * 4) rascunho->meio.resize(n_meio * 4);
        meio_px = reinterpret_cast<v4*>(rascunho->meio.data());
    } else {
        proprio.reset(new v4[n_meio]);
        meio_px = proprio.get();
    }
    Imagem out = Imagem::por_escrever(larg, alt); // every pixel written by the vertical pass
    const int faixa_v = linhas_por_faixa(larg * std::max(1, pv.largura / 8));
#ifdef ZELVIK_AVX
    if (const int nivel = nivel_simd(); nivel > 0) {
        // Rows are independent in both passes: a large picture is split into bands of rows.
        const bool largo = nivel >= 2;
        trabalho::por_faixas(y1 - y0, linhas_por_faixa(im.larg), [&](int b0, int b1) {
            (largo ? horizontal_faixa_avx512 : horizontal_faixa_avx)(
                im, y0 + b0, y0 + b1, ph.w.data(), ph.largura, ph.inicio.data(), ph.n.data(),
                meio_px + static_cast<std::size_t>(b0) * larg, larg);
        });
        trabalho::por_faixas(alt, faixa_v, [&](int b0, int b1) {
            if (largo)
                vertical_faixa_avx512(meio_px, y0, larg, pv.w.data(), pv.largura, pv.inicio.data(),
                                      pv.n.data(), out.px.data(), b0, b1);
            else
                vertical_faixa_avx(meio_px, y0, larg, pv.w.data(), pv.largura, pv.inicio.data(),
                                   pv.n.data(), out.px.data(), b0, b1);
        });
        return out;
    }
#endif
    std::vector<v4> wh(ph.w.size());
    for (std::size_t i = 0; i < wh.size(); ++i)
        wh[i] = v4{1, 1, 1, 1} * ph.w[i];
    // Rows are independent in both passes: a large picture is split into bands of rows.
    trabalho::por_faixas(y1 - y0, linhas_por_faixa(im.larg), [&](int b0, int b1) {
        horizontal_faixa(im, y0 + b0, y0 + b1, wh.data(), ph.largura, ph.inicio.data(), ph.n.data(),
                         meio_px + static_cast<std::size_t>(b0) * larg, larg);
    });

    // Vertical pass, then back to straight colour.
    std::vector<v4> wv(pv.w.size());
    for (std::size_t i = 0; i < wv.size(); ++i)
        wv[i] = v4{1, 1, 1, 1} * pv.w[i];
    trabalho::por_faixas(alt, faixa_v, [&](int b0, int b1) {
        vertical_faixa(meio_px, y0, larg, wv.data(), pv.largura, pv.inicio.data(), pv.n.data(),
                       out.px.data(), b0, b1);
    });
    return out;
}

int simd_largo(int maximo) {
#ifdef ZELVIK_AVX
    nivel_permitido.store(std::clamp(maximo, 0, 2), std::memory_order_relaxed);
#else
    (void)maximo;
#endif
    return nivel_simd();
}

Imagem espelhar(const Imagem& im) {
    Imagem out = Imagem::por_escrever(im.larg, im.alt);
    for (int y = 0; y < im.alt; ++y) {
        const std::uint8_t* s = im.pixel(0, y);
        std::uint8_t* d = out.pixel(0, y);
        for (int x = 0; x < im.larg; ++x)
            std::memcpy(d + 4 * (im.larg - 1 - x), s + 4 * x, 4);
    }
    return out;
}

std::optional<Retangulo> caixa_visivel(const Imagem& im) {
    // Each band of rows finds its own box; the boxes are merged.
    std::mutex m;
    int esq = im.larg, dir = -1, cima = -1, baixo = -1;
    trabalho::por_faixas(im.alt, linhas_por_faixa(im.larg), [&](int y0, int y1) {
        int e = im.larg, d = -1, c = -1, b = -1;
        for (int y = y0; y < y1; ++y) {
            const std::uint8_t* s = im.pixel(0, y);
            int x0 = 0;
            while (x0 < im.larg && s[4 * x0 + 3] == 0)
                ++x0;
            if (x0 == im.larg) continue;
            int x1 = im.larg - 1;
            while (s[4 * x1 + 3] == 0)
                --x1;
            if (c < 0) c = y;
            b = y;
            e = std::min(e, x0);
            d = std::max(d, x1);
        }
        if (c < 0) return;
        std::lock_guard trava(m);
        cima = cima < 0 ? c : std::min(cima, c);
        baixo = std::max(baixo, b);
        esq = std::min(esq, e);
        dir = std::max(dir, d);
    });
    if (cima < 0) return std::nullopt;
    return Retangulo{esq, cima, dir + 1, baixo + 1};
}

Imagem recortar(const Imagem& im, const Retangulo& r) {
    const int esq = std::clamp(r.esq, 0, im.larg), dir = std::clamp(r.dir, 0, im.larg);
    const int cima = std::clamp(r.cima, 0, im.alt), baixo = std::clamp(r.baixo, 0, im.alt);
    if (dir <= esq || baixo <= cima) return Imagem{};
    if (esq == 0 && cima == 0 && dir == im.larg && baixo == im.alt) return im;
    Imagem out = Imagem::por_escrever(dir - esq, baixo - cima);
    const std::size_t bytes = static_cast<std::size_t>(out.larg) * 4;
    trabalho::por_faixas(out.alt, linhas_por_faixa(out.larg), [&](int y0, int y1) {
        for (int y = y0; y < y1; ++y)
            std::memcpy(out.pixel(0, y), im.pixel(esq, y + cima), bytes);
    });
    return out;
}

Imagem achatar(const Imagem& im) {
    Imagem out = Imagem::por_escrever(im.larg, im.alt);
    const std::size_t n = im.pixels();
    const std::uint8_t* s = im.px.data();
    std::uint8_t* d = out.px.data();
    for (std::size_t i = 0; i < n; ++i, s += 4, d += 4) {
        if (s[3] >= LIMIAR_ALPHA) {
            d[0] = s[0], d[1] = s[1], d[2] = s[2];
        } else {
            d[0] = COR_CHAVE_RGB[0], d[1] = COR_CHAVE_RGB[1], d[2] = COR_CHAVE_RGB[2];
        }
        d[3] = 255;
    }
    return out;
}

// Pixels beyond the edge are left out of the neighbourhood, which for a minimum is the same as
// repeating the edge pixels. Separable: the minimum over a rectangle is the minimum of row minima.
void minimo_3x3(const std::uint8_t* g, std::uint8_t* out, int w, int h) {
    if (w <= 0 || h <= 0) return;
    trabalho::por_faixas(h, linhas_por_faixa(w * 4),
                         [&](int y0, int y1) { minimo_faixa(g, out, w, h, y0, y1); });
}

std::vector<std::uint8_t> minimo_3x3(const std::vector<std::uint8_t>& g, int w, int h) {
    std::vector<std::uint8_t> out(g.size());
    if (w <= 0 || h <= 0) return out;
    minimo_3x3(g.data(), out.data(), w, h);
    return out;
}

// Exact separable Gaussian, truncated at ceil(4 sigma) with the weights normalised to sum 1.
// Pixels beyond the edge repeat the edge pixel, so a constant grid stays constant. Each pass adds
// mirrored taps pairwise, which keeps the result exactly mirror-symmetric.
//
// Where the whole (2r + 1) x (2r + 1) window of a pixel holds one value the result is that value,
// so only spans of pixels near a change are computed; they go through the same element-wise loops
// as a full pass would, so every output is identical to the full computation.
std::vector<std::uint8_t> desfoque_gaussiano(const std::vector<std::uint8_t>& g, int w, int h,
                                             double sigma) {
    if (w <= 0 || h <= 0 || !(sigma > 0.0) || g.size() != static_cast<std::size_t>(w) * h) return g;
    std::vector<std::uint8_t> out(g.size());
    desfoque_gaussiano(g.data(), out.data(), w, h, sigma);
    return out;
}

void desfoque_gaussiano(const std::uint8_t* g, std::uint8_t* out, int w, int h, double sigma) {
    if (w <= 0 || h <= 0) return;
    if (!(sigma > 0.0)) {
        std::memcpy(out, g, static_cast<std::size_t>(w) * h);
        return;
    }
    const int r = static_cast<int>(std::ceil(4.0 * sigma));
    std::vector<double> pd(r + 1);
    double soma = 0;
    for (int k = 0; k <= r; ++k) {
        pd[k] = std::exp(-(k * k) / (2.0 * sigma * sigma));
        soma += k == 0 ? pd[k] : 2 * pd[k];
    }
    std::vector<float> p(r + 1);
    for (int k = 0; k <= r; ++k)
        p[k] = static_cast<float>(pd[k] / soma);

    trabalho::por_faixas(h, linhas_por_faixa(w * 2), [&](int y0, int y1) {
        desfoque_faixa(g, out, w, h, r, p.data(), y0, y1);
    });
}

// Labelling over horizontal runs (see corridas.h), then every run's cells get the final label of
// its region, 1..n in order of first appearance.
std::vector<std::int32_t> rotular(const std::vector<std::uint8_t>& mascara, int w, int h, int& n) {
    n = 0;
    std::vector<std::int32_t> rot(mascara.size(), 0);
    if (w <= 0 || h <= 0 || mascara.size() != static_cast<std::size_t>(w) * h) return rot;
    corridas::Rotulos r;
    corridas::rotular(
        w, h,
        [&](int y, std::uint8_t* l) {
            const std::uint8_t* m = mascara.data() + static_cast<std::size_t>(y) * w;
            for (int x = 0; x < w; ++x)
                l[x] = m[x] != 0;
        },
        r);
    std::vector<std::int32_t> final_(r.corridas.size());
    for (std::size_t k = 0; k < final_.size(); ++k) {
        const std::int32_t raiz = r.raiz(static_cast<std::int32_t>(k));
        final_[k] = raiz == static_cast<std::int32_t>(k) ? ++n : final_[raiz];
    }
    for (int y = 0; y < h; ++y)
        for (std::size_t k = r.linha[y]; k < r.linha[y + 1]; ++k) {
            std::int32_t* l = rot.data() + static_cast<std::size_t>(y) * w;
            std::fill(l + r.corridas[k].x0, l + r.corridas[k].x1, final_[k]);
        }
    return rot;
}

} // namespace zelvik
