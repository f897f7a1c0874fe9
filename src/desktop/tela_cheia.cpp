/*
 * Works out which monitors a full-screen window takes and how the mascot keeps clear of them.
 * Mascote::_conferir_tela_cheia passes the result of monitores_em_tela_cheia to afastamento and
 * stores the blocked monitors, which Mascote::_limites_em later hands to fora_dos_bloqueados. No
 * state is kept here.
 */
#include "desktop/tela_cheia.h"

#include <algorithm>

#include "desktop/telas.h"

namespace zelvik {

namespace {

bool cobre(const Retangulo& fora, const Retangulo& dentro) {
    return fora.esq <= dentro.esq && fora.cima <= dentro.cima && fora.dir >= dentro.dir &&
           fora.baixo >= dentro.baixo;
}

// Widened before subtracting, since edges far apart would overflow int. Both sides must be
// positive: two gaps of -10 would otherwise multiply to an area of 100.
long long sobreposicao(const Retangulo& a, const Retangulo& b) {
    const long long w = std::min<long long>(a.dir, b.dir) - std::max<long long>(a.esq, b.esq);
    const long long h = std::min<long long>(a.baixo, b.baixo) - std::max<long long>(a.cima, b.cima);
    return w > 0 && h > 0 ? w * h : 0;
}

bool vazio(const Retangulo& r) {
    return r.dir <= r.esq || r.baixo <= r.cima;
}

} // namespace

std::vector<Retangulo> monitores_em_tela_cheia(const JanelaAtiva* a, std::span<const Monitor> ms) {
    std::vector<Retangulo> r;
    if (!a || a->fundo || a->decorada) return r;
    for (const Monitor& m : ms)
        if (!vazio(m.geometria) && cobre(a->geometria, m.geometria)) r.push_back(m.geometria);
    if (!r.empty() || !a->tela_cheia) return r;
    const Monitor* melhor = nullptr;
    long long maior = 0;
    // Strictly greater from zero: the first of equal overlaps wins, and a window touching no
    // monitor yields none.
    for (const Monitor& m : ms)
        if (const long long s = sobreposicao(a->geometria, m.geometria); s > maior) {
            maior = s;
            melhor = &m;
        }
    if (melhor) r.push_back(melhor->geometria);
    return r;
}

Afastamento afastamento(std::span<const Retangulo> cheios, std::span<const Monitor> ms, double cx,
                        double cy) {
    Afastamento a;
    if (cheios.empty()) return a;
    // The mascot's monitor, by the one rule of which monitor holds a point.
    const auto i = monitor_do_ponto(ms, cx, cy);
    const Monitor* seu = i ? &ms[*i] : nullptr;
    for (const Retangulo& c : cheios) {
        if (seu && c == seu->geometria)
            a.recolher = true;
        else
            a.bloqueados.push_back(c);
    }
    return a;
}

Retangulo fora_dos_bloqueados(Retangulo lim, std::span<const Retangulo> bloqueados, double cx,
                              double cy) {
    for (const Retangulo& b : bloqueados) {
        // With the centre at x = 960 and bounds 0 to 3840, a blocked monitor starting at 1920 cuts
        // the right edge to 1920. Sides are tested before above and below, so a diagonal monitor
        // counts as beside and cuts only if it shares rows with the bounds.
        if (b.esq >= cx) {
            if (b.cima < lim.baixo && b.baixo > lim.cima) lim.dir = std::min(lim.dir, b.esq);
        } else if (b.dir <= cx) {
            if (b.cima < lim.baixo && b.baixo > lim.cima) lim.esq = std::max(lim.esq, b.dir);
        } else if (b.cima >= cy) {
            lim.baixo = std::min(lim.baixo, b.cima);
        } else if (b.baixo <= cy) {
            lim.cima = std::max(lim.cima, b.baixo);
        }
    }
    return lim;
}

} // namespace zelvik
