#include "images/sprites.h"

#include <algorithm>
#include <cmath>

int altura_alvo(const Retangulo& area, double pct, int alt_max) {
    const int util = std::max(ALTURA_UTIL_MIN, area.baixo - area.cima);
    int h = static_cast<int>(std::trunc(util * pct / 100.0));
    h = std::min(h, alt_max);
    return std::max(TAM_MIN_PX, h);
}

int largura_escalada(int larg, int alt, int h) {
    const double f = static_cast<double>(h) / alt;
    const double w = std::nearbyint(larg * f); // halves to even in the default rounding mode
    return std::max(1, static_cast<int>(w));
}
