/*
 * Moves the mascot's top-left corner within a rectangle, one frame at a time, on a copy of the
 * state that is returned to the caller. The mascot's size is taken off the bounds first, so xmax
 * and ymax are the furthest the corner may go; a limit below the left or top edge means that it
 * does not fit. Steps turn the heading at an edge, while settling corrects only the height.
 */
#include "behaviour/movimento.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zelvik {

namespace {

void horizontal(EstadoMovimento& e, double vel, double folga, double l, double t, double xmax,
                double ymax) {
    // Moves first and clamps after: with xmax 1820, x = 1818 and vel 5 reach 1823, which becomes
    // 1820 facing left.
    e.x += vel * e.direcao;
    if (xmax < l) {
        e.x = l; // wider than the bounds: rests at the left edge, facing kept
    } else if (e.x <= l) {
        e.x = l;
        e.direcao = +1;
    } else if (e.x >= xmax) {
        e.x = xmax;
        e.direcao = -1;
    }
    // Recomputed every frame from the gap: ymax 900 and folga 30 give 870, and a gap too large
    // stops at the top.
    e.y = ymax < t ? t : std::min(std::max(ymax - folga, t), ymax);
}

void vertical(EstadoMovimento& e, double vel, double t, double ymax) {
    e.y += vel * e.dir_v;
    if (ymax < t) {
        e.y = t; // taller than the bounds: rests at the top
    } else if (e.y <= t) {
        // The heading is set, not toggled, so touching the edge twice cannot send it outwards.
        e.y = t;
        e.dir_v = +1;
    } else if (e.y >= ymax) {
        e.y = ymax;
        e.dir_v = -1;
    }
}

void aleatorio(EstadoMovimento& e, double vel, double l, double t, double xmax, double ymax,
               std::mt19937_64& rng) {
    std::uniform_real_distribution<double> desvio(-DESVIO_MAX, DESVIO_MAX);
    e.ang += desvio(rng);
    e.x += std::cos(e.ang) * vel;
    e.y += std::sin(e.ang) * vel;
    // An axis on which the mascot does not fit holds it at the left edge or the top without
    // reflecting the heading, so it never flips from frame to frame.
    if (xmax < l) {
        e.x = l;
    } else if (e.x <= l || e.x >= xmax) {
        // Reverses the horizontal part and keeps the vertical one: heading 0 becomes pi.
        e.ang = std::numbers::pi - e.ang;
        e.x = std::min(std::max(e.x, l), xmax);
    }
    if (ymax < t) {
        e.y = t;
    } else if (e.y <= t || e.y >= ymax) {
        e.ang = -e.ang;
        e.y = std::min(std::max(e.y, t), ymax);
    }
    const double c = std::cos(e.ang);
    // Near-vertical headings keep the old facing, or the sprite would flicker between sides.
    if (std::abs(c) > ZONA_MORTA) e.direcao = c > 0 ? +1 : -1;
}

} // namespace

EstadoMovimento passo(EstadoMovimento e, ModoMovimento modo, double vel, double folga,
                      const Retangulo& lim, int larg, int alt, std::mt19937_64& rng) {
    const double l = lim.esq, t = lim.cima;
    // Widened before subtracting, so edges near the int limits cannot overflow.
    const double xmax = static_cast<double>(lim.dir) - larg;
    const double ymax = static_cast<double>(lim.baixo) - alt;
    if (modo == ModoMovimento::horizontal)
        horizontal(e, vel, folga, l, t, xmax, ymax);
    else if (modo == ModoMovimento::vertical)
        vertical(e, vel, t, ymax);
    else
        aleatorio(e, vel, l, t, xmax, ymax, rng);
    return e;
}

EstadoMovimento assentar(EstadoMovimento e, ModoMovimento modo, double folga, const Retangulo& lim,
                         int alt) {
    const double t = lim.cima;
    const double ymax = static_cast<double>(lim.baixo) - alt;
    // Walking recomputes the height; random mode is only pulled up when below the floor; vertical
    // mode is left alone.
    if (modo == ModoMovimento::horizontal)
        e.y = ymax < t ? t : std::min(std::max(ymax - folga, t), ymax);
    else if (modo != ModoMovimento::vertical && e.y > ymax)
        e.y = std::max(ymax, t);
    return e;
}

EstadoMovimento posicao_inicial(EstadoMovimento e, ModoMovimento modo, const Retangulo& lim,
                                int larg, int alt, std::mt19937_64& rng) {
    const auto chao = [&lim](double) { return lim; };
    return posicao_inicial(e, modo, lim, chao, larg, alt, rng);
}

EstadoMovimento posicao_inicial(EstadoMovimento e, ModoMovimento modo, const Retangulo& lim_x,
                                const std::function<Retangulo(double)>& lim_em, int larg, int alt,
                                std::mt19937_64& rng) {
    // In 64 bits: a lock read from the file may hold edges near the int limits.
    const int xmax = static_cast<int>(std::max<long long>(lim_x.esq, 0LL + lim_x.dir - larg));
    // The limit is never below the left edge, as the distribution requires; a mascot too wide
    // starts there.
    e.x = std::uniform_int_distribution<int>(lim_x.esq, xmax)(rng);
    const Retangulo lim = lim_em(e.x);
    if (modo == ModoMovimento::vertical) {
        const int ymax = static_cast<int>(std::max<long long>(lim.cima, 0LL + lim.baixo - alt));
        e.y = std::uniform_int_distribution<int>(lim.cima, ymax)(rng);
    } else {
        e.y = static_cast<double>(lim.baixo) - alt;
    }
    return e;
}

// With the floor at 1040 and alt 100, a drop at y = 900 leaves 40; below the floor it leaves 0.
double folga_apos_soltar(int b, int alt, double y) {
    return std::max(0.0, static_cast<double>(b) - alt - y);
}

} // namespace zelvik
