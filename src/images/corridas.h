#pragma once
// Internal to src/images: connected-component labelling over horizontal runs, shared by the
// labelling kernel and the background remover. Runs of one row join the runs of the row above
// that share a column with them (4-neighbourhood); a union-find keeps the smallest label as root,
// so roots come in raster order of first appearance. Iterative throughout.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <vector>

#include "images/trabalho.h"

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

// The runs of row y (linha[y] .. linha[y + 1]) joined to those of row y - 1 they share a column
// with.
inline void unir_com_acima(Rotulos& r, int y) {
    std::size_t j = r.linha[y - 1];
    const std::size_t fim_acima = r.linha[y];
    for (std::size_t k = r.linha[y]; k < r.linha[y + 1]; ++k) {
        const Corrida c = r.corridas[k];
        while (j < fim_acima && r.corridas[j].x1 <= c.x0)
            ++j;
        for (std::size_t i = j; i < fim_acima && r.corridas[i].x0 < c.x1; ++i)
            r.unir(static_cast<std::int32_t>(k), static_cast<std::int32_t>(i));
    }
}

// rotular with the rows in bands of at least `min_linhas` on the worker pool: each band is
// labelled alone (preencher is called from several threads at once), the bands are laid end to
// end, then the runs meeting across each band edge are joined. Every band's roots are its regions'
// smallest runs, and joining keeps the smaller root, so runs, rows and every run's root are those
// of the single pass. Throws only bad_alloc.
template <class Preencher>
void rotular_em_faixas(int w, int h, int min_linhas, Preencher&& preencher, Rotulos& r) {
    const int n =
        std::clamp(h / std::max(1, min_linhas), 1, static_cast<int>(trabalho::vagas(0)) * 4);
    if (n <= 1) {
        rotular(w, h, preencher, r);
        return;
    }
    auto inicio = [&](std::size_t k) {
        return static_cast<int>(static_cast<long long>(h) * static_cast<long long>(k) / n);
    };
    std::vector<Rotulos> partes(static_cast<std::size_t>(n));
    std::mutex m;
    std::exception_ptr erro;
    auto guardar_erro = [&] {
        std::lock_guard trava(m);
        if (!erro) erro = std::current_exception();
    };
    trabalho::repartir(partes.size(), 0, [&](std::size_t k, unsigned) {
        try {
            const int y0 = inicio(k);
            rotular(
                w, inicio(k + 1) - y0, [&](int y, std::uint8_t* l) { preencher(y0 + y, l); },
                partes[k]);
        } catch (...) {
            guardar_erro();
        }
    });
    if (erro) std::rethrow_exception(erro);

    // Laid end to end band after band, each band let go once copied, so that the runs are held
    // little more than once.
    std::size_t total = 0;
    for (const Rotulos& p : partes)
        total += p.corridas.size();
    r.corridas.clear();
    r.pai.clear();
    r.corridas.reserve(total);
    r.pai.reserve(total);
    r.linha.assign(static_cast<std::size_t>(h) + 1, 0);
    for (std::size_t k = 0; k < partes.size(); ++k) {
        Rotulos& p = partes[k];
        const std::size_t base = r.corridas.size();
        const auto desvio = static_cast<std::int32_t>(base);
        r.corridas.insert(r.corridas.end(), p.corridas.begin(), p.corridas.end());
        for (const std::int32_t a : p.pai)
            r.pai.push_back(a + desvio);
        const int y0 = inicio(k), y1 = inicio(k + 1);
        for (int y = y0; y < y1; ++y)
            r.linha[y] = p.linha[y - y0] + base;
        p = {};
    }
    r.linha[h] = total;
    for (std::size_t k = 1; k < partes.size(); ++k)
        unir_com_acima(r, inicio(k));
}

} // namespace corridas

} // namespace zelvik
