#include "images/fundo.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "images/corridas.h"
#include "images/kernels.h"
#include "images/trabalho.h"

namespace zelvik {

namespace {

constexpr int ALFA_MIN = 250;
constexpr double BRANCOS_MIN = 0.02;
constexpr double FUNDO_MIN = 0.02;
constexpr double SIGMA_DESFOQUE = 0.6;

// Distance from white (255 - min) and spread (max - min) both at most 22. Together they say
// exactly that every channel is at least 233: with min >= 233 the spread is at most 22 anyway.
inline bool branco(const std::uint8_t* p) {
    return (p[0] >= 233) & (p[1] >= 233) & (p[2] >= 233);
}

template <class T> void liberar(std::vector<T>& v) {
    std::vector<T>().swap(v);
}

// Band bodies, as plain functions so that their byte stores cannot make the loops reload sizes.
void menor_alfa(const std::uint8_t* p, std::size_t n, std::atomic<int>& menor) {
    std::uint8_t m = 255;
    for (std::size_t i = 0; i < n; ++i)
        m = std::min(m, p[4 * i + 3]);
    int atual = menor.load();
    while (m < atual && !menor.compare_exchange_weak(atual, m)) {
    }
}
void mascara_branca(const std::uint8_t* p, std::uint8_t* m, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        m[i] = branco(p + 4 * i);
}
// Rows [y0, y1) of the new alpha: 0 on the background runs, 255 elsewhere; returns the pixels set
// to 0.
std::size_t preencher_alfa(std::uint8_t* a, int w, int y0, int y1, const std::size_t* linha,
                           const corridas::Corrida* corr, const std::uint8_t* fundo) {
    std::size_t n = 0;
    std::memset(a + static_cast<std::size_t>(y0) * w, 255, static_cast<std::size_t>(y1 - y0) * w);
    for (int y = y0; y < y1; ++y) {
        std::uint8_t* l = a + static_cast<std::size_t>(y) * w;
        for (std::size_t k = linha[y]; k < linha[y + 1]; ++k) {
            if (!fundo[k]) continue;
            std::memset(l + corr[k].x0, 0, static_cast<std::size_t>(corr[k].x1 - corr[k].x0));
            n += static_cast<std::size_t>(corr[k].x1 - corr[k].x0);
        }
    }
    return n;
}
void trocar_alfa_faixa(std::uint8_t* p, const std::uint8_t* alfa, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i)
        p[4 * i + 3] = alfa[i];
}

// Number of white pixels in the rectangle [x0, x1) x [y0, y1).
std::size_t brancos_em(const Imagem& im, int x0, int x1, int y0, int y1) {
    std::size_t n = 0;
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* p = im.pixel(x0, y);
        for (int x = x0; x < x1; ++x, p += 4)
            n += branco(p);
    }
    return n;
}

using Bytes = std::unique_ptr<std::uint8_t[]>;

// The new alpha, or nothing when the picture is to stay as it is. Throws only bad_alloc.
bool novo_alfa(const Imagem& im, std::string_view modo, bool tem_rotulos, Bytes& alfa) {
    if (im.vazia() || im.px.size() != im.pixels() * 4 || modo == "nao") return false;
    const std::size_t n = im.pixels();
    const int w = im.larg, h = im.alt;
    // Large pictures are handled in bands of rows on the worker pool; every step gives the same
    // result as a single pass. Full-size buffers are left uninitialised and first written by the
    // bands.
    const int faixa = std::max(1, (1 << 18) / w);
    std::atomic<int> menor{255};
    trabalho::por_faixas(h, faixa, [&](int y0, int y1) {
        menor_alfa(im.pixel(0, y0), static_cast<std::size_t>(y1 - y0) * w, menor);
    });
    if (menor.load() < ALFA_MIN) return false;
    if (!tem_rotulos) return false;

    if (modo != "sim" && _borda_branca(im) < BORDA_BRANCA_MIN) return false;

    // Label the white mask: runs of white pixels joined with the 4-neighbourhood, so no label grid
    // of the whole picture exists. Each band of rows labels its own rows, made from the pixels;
    // the bands are joined at their edges.
    const double total = static_cast<double>(n);
    corridas::Rotulos r;
    corridas::rotular_em_faixas(
        w, h, faixa, [&im, w](int y, std::uint8_t* l) { mascara_branca(im.pixel(0, y), l, w); }, r);
    std::size_t brancos = 0;
    for (const auto& c : r.corridas)
        brancos += static_cast<std::size_t>(c.x1 - c.x0);
    if (static_cast<double>(brancos) / total < BRANCOS_MIN) return false;

    // Regions that meet the outermost one-pixel ring are the background: runs in the first or last
    // row, or starting in the first column, or ending in the last.
    std::vector<std::uint8_t> borda(r.corridas.size(), 0);
    for (std::size_t k = 0; k < r.corridas.size(); ++k) {
        const auto& c = r.corridas[k];
        if (c.x0 == 0 || c.x1 == w) borda[r.raiz(static_cast<std::int32_t>(k))] = 1;
    }
    for (std::size_t k = r.linha[0]; k < r.linha[1]; ++k)
        borda[r.raiz(static_cast<std::int32_t>(k))] = 1;
    for (std::size_t k = r.linha[h - 1]; k < r.linha[h]; ++k)
        borda[r.raiz(static_cast<std::int32_t>(k))] = 1;

    // Each run's root is final now: mark the background runs, then the rows go in bands.
    for (std::size_t k = 0; k < r.corridas.size(); ++k)
        borda[k] = borda[r.raiz(static_cast<std::int32_t>(k))];
    Bytes a = std::make_unique_for_overwrite<std::uint8_t[]>(n);
    std::atomic<std::size_t> fundo{0};
    trabalho::por_faixas(h, faixa, [&](int y0, int y1) {
        fundo +=
            preencher_alfa(a.get(), w, y0, y1, r.linha.data(), r.corridas.data(), borda.data());
    });
    r = {};
    liberar(borda);
    const double parte = static_cast<double>(fundo.load()) / total;
    if (parte < FUNDO_MIN || parte > MAX_FUNDO_REMOVIDO) return false;

    // The blur goes back into the first buffer: memory already faulted in, not a third buffer.
    Bytes m = std::make_unique_for_overwrite<std::uint8_t[]>(n);
    minimo_3x3(a.get(), m.get(), w, h);
    desfoque_gaussiano(m.get(), a.get(), w, h, SIGMA_DESFOQUE);
    alfa = std::move(a);
    return true;
}

void trocar_alfa(Imagem& im, const std::uint8_t* alfa) {
    const int w = im.larg;
    trabalho::por_faixas(im.alt, std::max(1, (1 << 18) / w), [&](int y0, int y1) {
        trocar_alfa_faixa(im.pixel(0, y0), alfa + static_cast<std::size_t>(y0) * w,
                          static_cast<std::size_t>(y1 - y0) * w);
    });
}

} // namespace

// The ring of thickness e = max(2, trunc(1 % of the shorter side)) as four strips (first and last
// e rows, first and last e columns), each clipped to the picture, corners counted once per strip.
double _borda_branca(const Imagem& im) {
    if (im.vazia() || im.px.size() != im.pixels() * 4) return 0.0;
    const int w = im.larg, h = im.alt;
    const int e = std::max(2, static_cast<int>(std::min(w, h) * 0.01));
    const int er = std::min(e, h), ec = std::min(e, w);
    const std::size_t brancos = brancos_em(im, 0, w, 0, er) + brancos_em(im, 0, w, h - er, h) +
                                brancos_em(im, 0, ec, 0, h) + brancos_em(im, w - ec, w, 0, h);
    const std::size_t total =
        2 * static_cast<std::size_t>(er) * w + 2 * static_cast<std::size_t>(ec) * h;
    return static_cast<double>(brancos) / static_cast<double>(total);
}

Imagem garantir_transparencia(const Imagem& im, std::string_view modo, bool tem_rotulos) {
    Bytes alfa;
    bool trocar = false;
    try {
        trocar = novo_alfa(im, modo, tem_rotulos, alfa);
    } catch (...) {
        trocar = false;
    }
    Imagem out = im;
    if (trocar) trocar_alfa(out, alfa.get());
    return out;
}

Imagem garantir_transparencia(Imagem&& im, std::string_view modo, bool tem_rotulos) {
    Bytes alfa;
    bool trocar = false;
    try {
        trocar = novo_alfa(im, modo, tem_rotulos, alfa);
    } catch (...) {
        trocar = false;
    }
    if (trocar) trocar_alfa(im, alfa.get());
    return std::move(im);
}

} // namespace zelvik
