#pragma once
// Internal to src/images: connected-component labelling over horizontal runs, shared by the
// labelling kernel and the background remover. Runs of one row join the runs of the row above
// that share a column with them (4-neighbourhood); a union-find keeps the smallest label as root,
// so roots come in raster order of first appearance. Iterative throughout.

#include <cstdint>
#include <cstring>
#include <vector>

namespace zelvik {

namespace corridas {

struct Corrida {
    std::int32_t x0, x1; // [x0, x1)
};

struct Rotulos {
    std::vector<Corrida> corridas;  // every run, row after row; run k has provisional label k
    std::vector<std::size_t> linha; // runs of row y: [linha[y], linha[y + 1])
    std::vector<std::int32_t> pai;  // union-find over run indices

    std::int32_t raiz(std::int32_t a) {
        std::int32_t r = a;
        while (pai[r] != r)
            r = pai[r];
        while (pai[a] != r) {
            const std::int32_t s = pai[a];
            pai[a] = r;
            a = s;
        }
        return r;
    }
    void unir(std::int32_t a, std::int32_t b) {
        a = raiz(a), b = raiz(b);
        if (a < b)
            pai[b] = a;
        else if (b < a)
            pai[a] = b;
    }
};

// `preencher(y, linha)` writes row y of the mask as w bytes, 0 or 1.
template <class Preencher> void rotular(int w, int h, Preencher&& preencher, Rotulos& r) {
    r.corridas.clear();
    r.pai.clear();
    r.linha.assign(static_cast<std::size_t>(h) + 1, 0);
    std::vector<std::uint8_t> m(static_cast<std::size_t>(w) + 1);
    std::size_t acima = 0, fim_acima = 0; // runs of the previous row
    for (int y = 0; y < h; ++y) {
        preencher(y, m.data());
        m[w] = 0; // sentinel: every run ends
        const std::size_t inicio = r.corridas.size();
        r.linha[y] = inicio;
        std::size_t j = acima;
        const std::uint8_t* p = m.data();
        const std::uint8_t* const fim = p + w;
        while (p < fim) {
            const auto* a = static_cast<const std::uint8_t*>(
                std::memchr(p, 1, static_cast<std::size_t>(fim - p)));
            if (!a) break;
            const auto* b = static_cast<const std::uint8_t*>(
                std::memchr(a, 0, static_cast<std::size_t>(fim - a) + 1));
            const auto x0 = static_cast<std::int32_t>(a - m.data()),
                       x1 = static_cast<std::int32_t>(b - m.data());
            const auto k = static_cast<std::int32_t>(r.corridas.size());
            r.corridas.push_back({x0, x1});
            r.pai.push_back(k);
            while (j < fim_acima && r.corridas[j].x1 <= x0)
                ++j;
            for (std::size_t i = j; i < fim_acima && r.corridas[i].x0 < x1; ++i)
                r.unir(k, static_cast<std::int32_t>(i));
            p = b;
        }
        acima = inicio;
        fim_acima = r.corridas.size();
    }
    r.linha[h] = r.corridas.size();
}

} // namespace corridas

} // namespace zelvik
