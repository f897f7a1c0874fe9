#include "images/fundo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "images/kernels.h"

namespace {

constexpr int ALFA_MIN = 250;
constexpr double BRANCOS_MIN = 0.02;
constexpr double FUNDO_MIN = 0.02;
constexpr double SIGMA_DESFOQUE = 0.6;

// Distance from white (255 - min) and spread (max - min) both at most 22. Together they say
// exactly that every channel is at least 233: with min >= 233 the spread is at most 22 anyway.
inline bool branco(const std::uint8_t* p) { return p[0] >= 233 && p[1] >= 233 && p[2] >= 233; }

template <class T> void liberar(std::vector<T>& v) { std::vector<T>().swap(v); }

// Number of white pixels in the rectangle [x0, x1) x [y0, y1).
std::size_t brancos_em(const Imagem& im, int x0, int x1, int y0, int y1) {
    std::size_t n = 0;
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* p = im.pixel(x0, y);
        for (int x = x0; x < x1; ++x, p += 4) n += branco(p);
    }
    return n;
}

// The new alpha, or nothing when the picture is to stay as it is. Throws only bad_alloc.
bool novo_alfa(const Imagem& im, std::string_view modo, bool tem_rotulos, std::vector<std::uint8_t>& alfa) {
    if (im.vazia() || im.px.size() != im.pixels() * 4 || modo == "nao") return false;
    const std::size_t n = im.pixels();
    const std::uint8_t* px = im.px.data();
    std::uint8_t menor = 255;
    for (std::size_t i = 0; i < n; ++i) menor = std::min(menor, px[4 * i + 3]);
    if (menor < ALFA_MIN) return false;
    if (!tem_rotulos) return false;

    if (modo != "sim" && _borda_branca(im) < BORDA_BRANCA_MIN) return false;

    const int w = im.larg, h = im.alt;
    const double total = static_cast<double>(n);
    std::vector<std::uint8_t> mascara(n);
    std::size_t brancos = 0;
    for (std::size_t i = 0; i < n; ++i) brancos += (mascara[i] = branco(px + 4 * i));
    if (static_cast<double>(brancos) / total < BRANCOS_MIN) return false;

    int regioes = 0;
    std::vector<std::int32_t> rot = rotular(mascara, w, h, regioes);
    liberar(mascara);

    // Regions that meet the outermost one-pixel ring are the background.
    std::vector<std::uint8_t> borda(static_cast<std::size_t>(regioes) + 1, 0);
    for (int x = 0; x < w; ++x) {
        borda[rot[x]] = 1;
        borda[rot[static_cast<std::size_t>(h - 1) * w + x]] = 1;
    }
    for (int y = 0; y < h; ++y) {
        borda[rot[static_cast<std::size_t>(y) * w]] = 1;
        borda[rot[static_cast<std::size_t>(y) * w + w - 1]] = 1;
    }
    borda[0] = 0;

    std::vector<std::uint8_t> a(n);
    std::size_t fundo = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const bool f = borda[rot[i]];
        fundo += f;
        a[i] = f ? 0 : 255;
    }
    liberar(rot);
    const double parte = static_cast<double>(fundo) / total;
    if (parte < FUNDO_MIN || parte > MAX_FUNDO_REMOVIDO) return false;

    a = minimo_3x3(a, w, h);
    alfa = desfoque_gaussiano(a, w, h, SIGMA_DESFOQUE);
    return true;
}

void trocar_alfa(Imagem& im, const std::vector<std::uint8_t>& alfa) {
    std::uint8_t* p = im.px.data();
    for (std::size_t i = 0; i < alfa.size(); ++i) p[4 * i + 3] = alfa[i];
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
    const std::size_t total = 2 * static_cast<std::size_t>(er) * w + 2 * static_cast<std::size_t>(ec) * h;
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
