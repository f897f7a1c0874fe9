#include "images/fundo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "images/corridas.h"
#include "images/kernels.h"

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

// The new alpha, or nothing when the picture is to stay as it is. Throws only bad_alloc.
bool novo_alfa(const Imagem& im, std::string_view modo, bool tem_rotulos,
               std::vector<std::uint8_t>& alfa) {
    if (im.vazia() || im.px.size() != im.pixels() * 4 || modo == "nao") return false;
    const std::size_t n = im.pixels();
    const std::uint8_t* px = im.px.data();
    std::uint8_t menor = 255;
    for (std::size_t i = 0; i < n; ++i)
        menor = std::min(menor, px[4 * i + 3]);
    if (menor < ALFA_MIN) return false;
    if (!tem_rotulos) return false;

    if (modo != "sim" && _borda_branca(im) < BORDA_BRANCA_MIN) return false;

    // Label the white mask, computed row by row from the pixels: runs of white pixels joined with
    // the 4-neighbourhood, so neither a mask nor a label grid of the whole picture exists.
    const int w = im.larg, h = im.alt;
    const double total = static_cast<double>(n);
    corridas::Rotulos r;
    corridas::rotular(
        w, h,
        [&im, w](int y, std::uint8_t* l) {
            const std::uint8_t* p = im.pixel(0, y);
            for (int x = 0; x < w; ++x)
                l[x] = branco(p + 4 * x);
        },
        r);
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

    std::vector<std::uint8_t> a(n, 255);
    std::size_t fundo = 0;
    for (int y = 0; y < h; ++y)
        for (std::size_t k = r.linha[y]; k < r.linha[y + 1]; ++k) {
            if (!borda[r.raiz(static_cast<std::int32_t>(k))]) continue;
            const auto& c = r.corridas[k];
            std::uint8_t* l = a.data() + static_cast<std::size_t>(y) * w;
            std::fill(l + c.x0, l + c.x1, std::uint8_t{0});
            fundo += static_cast<std::size_t>(c.x1 - c.x0);
        }
    r = {};
    liberar(borda);
    const double parte = static_cast<double>(fundo) / total;
    if (parte < FUNDO_MIN || parte > MAX_FUNDO_REMOVIDO) return false;

    a = minimo_3x3(a, w, h);
    alfa = desfoque_gaussiano(a, w, h, SIGMA_DESFOQUE);
    return true;
}

void trocar_alfa(Imagem& im, const std::vector<std::uint8_t>& alfa) {
    std::uint8_t* p = im.px.data();
    for (std::size_t i = 0; i < alfa.size(); ++i)
        p[4 * i + 3] = alfa[i];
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
    std::vector<std::uint8_t> alfa;
    bool trocar = false;
    try {
        trocar = novo_alfa(im, modo, tem_rotulos, alfa);
    } catch (...) {
        trocar = false;
    }
    Imagem out = im;
    if (trocar) trocar_alfa(out, alfa);
    return out;
}

Imagem garantir_transparencia(Imagem&& im, std::string_view modo, bool tem_rotulos) {
    std::vector<std::uint8_t> alfa;
    bool trocar = false;
    try {
        trocar = novo_alfa(im, modo, tem_rotulos, alfa);
    } catch (...) {
        trocar = false;
    }
    if (trocar) trocar_alfa(im, alfa);
    return std::move(im);
}
