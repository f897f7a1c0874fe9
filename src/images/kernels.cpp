#include "images/kernels.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// ---- Lanczos resampling -------------------------------------------------------------------------

constexpr double LANCZOS_A = 3.0;

double lanczos(double x) {
    x = std::abs(x);
    if (x < 1e-12) return 1.0;
    if (x >= LANCZOS_A) return 0.0;
    const double px = std::numbers::pi * x;
    return LANCZOS_A * std::sin(px) * std::sin(px / LANCZOS_A) / (px * px);
}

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
        for (int i = 0; i < saida; ++i) p.inicio[i] = i, p.n[i] = 1;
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
        double soma = 0;
        for (int k = 0; k < n; ++k) {
            tmp[k] = lanczos((x0 + k - centro + 0.5) / fs);
            soma += tmp[k];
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

inline std::uint8_t byte_arredondado(float v) {
    v = std::clamp(v, 0.0f, 255.0f);
    return static_cast<std::uint8_t>(v + 0.5f);
}

} // namespace

Imagem redimensionar(const Imagem& im, int larg, int alt) {
    if (larg <= 0 || alt <= 0 || im.vazia()) return Imagem{};
    if (larg == im.larg && alt == im.alt) return im;

    const Pesos ph = calcular_pesos(im.larg, larg);
    const Pesos pv = calcular_pesos(im.alt, alt);

    // Rows of the source that the vertical pass reads.
    const int y0 = pv.inicio.front();
    const int y1 = pv.inicio.back() + pv.n.back();

    // Horizontal pass into premultiplied float rows (colour times alpha, and alpha), so that the
    // colour of transparent pixels carries no weight.
    const std::size_t passo = static_cast<std::size_t>(larg) * 4;
    std::vector<float> meio(static_cast<std::size_t>(y1 - y0) * passo);
    std::vector<float> linha(static_cast<std::size_t>(im.larg) * 4);
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* s = im.pixel(0, y);
        for (int x = 0; x < im.larg; ++x) {
            const float a = s[4 * x + 3];
            linha[4 * x + 0] = s[4 * x + 0] * a;
            linha[4 * x + 1] = s[4 * x + 1] * a;
            linha[4 * x + 2] = s[4 * x + 2] * a;
            linha[4 * x + 3] = a;
        }
        float* d = meio.data() + static_cast<std::size_t>(y - y0) * passo;
        for (int x = 0; x < larg; ++x) {
            const float* w = ph.w.data() + static_cast<std::size_t>(x) * ph.largura;
            const float* p = linha.data() + static_cast<std::size_t>(ph.inicio[x]) * 4;
            float r = 0, g = 0, b = 0, a = 0;
            for (int k = 0; k < ph.n[x]; ++k, p += 4) {
                r += w[k] * p[0];
                g += w[k] * p[1];
                b += w[k] * p[2];
                a += w[k] * p[3];
            }
            d[4 * x + 0] = r, d[4 * x + 1] = g, d[4 * x + 2] = b, d[4 * x + 3] = a;
        }
    }

    // Vertical pass, then back to straight colour.
    Imagem out(larg, alt);
    std::vector<float> acc(passo);
    for (int y = 0; y < alt; ++y) {
        std::fill(acc.begin(), acc.end(), 0.0f);
        const float* w = pv.w.data() + static_cast<std::size_t>(y) * pv.largura;
        for (int k = 0; k < pv.n[y]; ++k) {
            const float* s = meio.data() + static_cast<std::size_t>(pv.inicio[y] + k - y0) * passo;
            const float wk = w[k];
            for (std::size_t j = 0; j < passo; ++j) acc[j] += wk * s[j];
        }
        std::uint8_t* d = out.pixel(0, y);
        for (int x = 0; x < larg; ++x) {
            const float a = acc[4 * x + 3];
            if (a <= 0.0f) {
                d[4 * x + 0] = d[4 * x + 1] = d[4 * x + 2] = d[4 * x + 3] = 0;
                continue;
            }
            const float inv = 1.0f / a;
            d[4 * x + 0] = byte_arredondado(acc[4 * x + 0] * inv);
            d[4 * x + 1] = byte_arredondado(acc[4 * x + 1] * inv);
            d[4 * x + 2] = byte_arredondado(acc[4 * x + 2] * inv);
            d[4 * x + 3] = byte_arredondado(a);
        }
    }
    return out;
}

Imagem espelhar(const Imagem& im) {
    Imagem out(im.larg, im.alt);
    for (int y = 0; y < im.alt; ++y) {
        const std::uint8_t* s = im.pixel(0, y);
        std::uint8_t* d = out.pixel(0, y);
        for (int x = 0; x < im.larg; ++x) std::memcpy(d + 4 * (im.larg - 1 - x), s + 4 * x, 4);
    }
    return out;
}

std::optional<Retangulo> caixa_visivel(const Imagem& im) {
    int esq = im.larg, dir = -1, cima = -1, baixo = -1;
    for (int y = 0; y < im.alt; ++y) {
        const std::uint8_t* s = im.pixel(0, y);
        int a = 0;
        while (a < im.larg && s[4 * a + 3] == 0) ++a;
        if (a == im.larg) continue;
        int b = im.larg - 1;
        while (s[4 * b + 3] == 0) --b;
        if (cima < 0) cima = y;
        baixo = y;
        esq = std::min(esq, a);
        dir = std::max(dir, b);
    }
    if (cima < 0) return std::nullopt;
    return Retangulo{esq, cima, dir + 1, baixo + 1};
}

Imagem recortar(const Imagem& im, const Retangulo& r) {
    const int esq = std::clamp(r.esq, 0, im.larg), dir = std::clamp(r.dir, 0, im.larg);
    const int cima = std::clamp(r.cima, 0, im.alt), baixo = std::clamp(r.baixo, 0, im.alt);
    if (dir <= esq || baixo <= cima) return Imagem{};
    if (esq == 0 && cima == 0 && dir == im.larg && baixo == im.alt) return im;
    Imagem out(dir - esq, baixo - cima);
    const std::size_t bytes = static_cast<std::size_t>(out.larg) * 4;
    for (int y = cima; y < baixo; ++y) std::memcpy(out.pixel(0, y - cima), im.pixel(esq, y), bytes);
    return out;
}

Imagem achatar(const Imagem& im) {
    Imagem out(im.larg, im.alt);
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
std::vector<std::uint8_t> minimo_3x3(const std::vector<std::uint8_t>& g, int w, int h) {
    std::vector<std::uint8_t> out(g.size());
    if (w <= 0 || h <= 0) return out;
    std::vector<std::uint8_t> linha(w);
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* c = g.data() + static_cast<std::size_t>(y) * w;
        const std::uint8_t* a = y > 0 ? c - w : c;
        const std::uint8_t* b = y + 1 < h ? c + w : c;
        for (int x = 0; x < w; ++x) linha[x] = std::min({a[x], c[x], b[x]});
        std::uint8_t* d = out.data() + static_cast<std::size_t>(y) * w;
        if (w == 1) {
            d[0] = linha[0];
            continue;
        }
        d[0] = std::min(linha[0], linha[1]);
        for (int x = 1; x + 1 < w; ++x) d[x] = std::min({linha[x - 1], linha[x], linha[x + 1]});
        d[w - 1] = std::min(linha[w - 2], linha[w - 1]);
    }
    return out;
}

// Exact separable Gaussian, truncated at ceil(4 sigma) with the weights normalised to sum 1.
// Pixels beyond the edge repeat the edge pixel, so a constant grid stays constant. Each pass adds
// mirrored taps pairwise, which keeps the result exactly mirror-symmetric.
std::vector<std::uint8_t> desfoque_gaussiano(const std::vector<std::uint8_t>& g, int w, int h,
                                             double sigma) {
    if (w <= 0 || h <= 0 || !(sigma > 0.0)) return g;
    const int r = static_cast<int>(std::ceil(4.0 * sigma));
    std::vector<double> pd(r + 1);
    double soma = 0;
    for (int k = 0; k <= r; ++k) {
        pd[k] = std::exp(-(k * k) / (2.0 * sigma * sigma));
        soma += k == 0 ? pd[k] : 2 * pd[k];
    }
    std::vector<float> p(r + 1);
    for (int k = 0; k <= r; ++k) p[k] = static_cast<float>(pd[k] / soma);

    std::vector<std::uint8_t> out(g.size());
    std::vector<const std::uint8_t*> linhas(2 * r + 1);
    std::vector<float> col(static_cast<std::size_t>(w) + 2 * r); // vertical result, edge-padded
    for (int y = 0; y < h; ++y) {
        for (int k = -r; k <= r; ++k)
            linhas[k + r] = g.data() + static_cast<std::size_t>(std::clamp(y + k, 0, h - 1)) * w;
        float* c = col.data() + r;
        for (int x = 0; x < w; ++x) {
            float v = p[0] * linhas[r][x];
            for (int k = 1; k <= r; ++k)
                v += p[k] * (static_cast<float>(linhas[r - k][x]) + static_cast<float>(linhas[r + k][x]));
            c[x] = v;
        }
        for (int k = 1; k <= r; ++k) c[-k] = c[0], c[w - 1 + k] = c[w - 1];
        std::uint8_t* d = out.data() + static_cast<std::size_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            float v = p[0] * c[x];
            for (int k = 1; k <= r; ++k) v += p[k] * (c[x - k] + c[x + k]);
            d[x] = byte_arredondado(v);
        }
    }
    return out;
}

// Two-pass labelling over runs: pass one gives every run of a row a provisional label and joins
// it with the runs of the row above that it overlaps (a shared column, so only 4-neighbours);
// pass two maps the provisional labels to 1..n in order of first appearance. No recursion.
std::vector<std::int32_t> rotular(const std::vector<std::uint8_t>& mascara, int w, int h, int& n) {
    n = 0;
    std::vector<std::int32_t> rot(mascara.size(), 0);
    if (w <= 0 || h <= 0) return rot;

    std::vector<std::int32_t> pai{0}; // union-find over provisional labels; the root is the smallest
    auto raiz = [&pai](std::int32_t a) {
        std::int32_t r = a;
        while (pai[r] != r) r = pai[r];
        while (pai[a] != r) {
            const std::int32_t s = pai[a];
            pai[a] = r;
            a = s;
        }
        return r;
    };
    auto unir = [&](std::int32_t a, std::int32_t b) {
        a = raiz(a), b = raiz(b);
        if (a == b) return;
        if (a < b) pai[b] = a;
        else pai[a] = b;
    };

    struct Corrida { int x0, x1; std::int32_t rotulo; };
    std::vector<Corrida> acima, atual;
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* m = mascara.data() + static_cast<std::size_t>(y) * w;
        std::int32_t* l = rot.data() + static_cast<std::size_t>(y) * w;
        atual.clear();
        std::size_t j = 0; // first run above that may still overlap
        for (int x = 0; x < w;) {
            if (!m[x]) {
                ++x;
                continue;
            }
            const int x0 = x;
            while (x < w && m[x]) ++x;
            std::int32_t r = 0;
            while (j < acima.size() && acima[j].x1 <= x0) ++j;
            for (std::size_t k = j; k < acima.size() && acima[k].x0 < x; ++k) {
                if (r == 0) r = acima[k].rotulo;
                else unir(r, acima[k].rotulo);
            }
            if (r == 0) {
                r = static_cast<std::int32_t>(pai.size());
                pai.push_back(r);
            }
            std::fill(l + x0, l + x, r);
            atual.push_back({x0, x, r});
        }
        std::swap(acima, atual);
    }

    std::vector<std::int32_t> final_(pai.size(), 0);
    for (std::size_t k = 1; k < pai.size(); ++k) {
        const std::int32_t r = raiz(static_cast<std::int32_t>(k));
        if (r == static_cast<std::int32_t>(k)) final_[k] = ++n;
        else final_[k] = final_[r];
    }
    for (auto& v : rot) v = final_[v];
    return rot;
}
