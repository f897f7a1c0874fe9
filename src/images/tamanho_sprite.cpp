#include "images/tamanho_sprite.h"

#include <algorithm>
#include <cmath>

namespace zelvik {

TamanhoSprite tamanho_sprite(int larg, int alt, int h, int lado_max, int larg_max) {
    larg = std::max(1, larg), alt = std::max(1, alt), h = std::max(1, h);
    lado_max = std::max(1, lado_max);
    const double lado = lado_max, lado_x = std::clamp(larg_max, 1, lado_max);
    // Doubles hold every product here exactly enough; ints would overflow for long strips.
    // Width = larg x (h / alt), halves to even: the factor first, as every sprite size is made.
    double w = std::max(1.0, std::nearbyint(larg * (static_cast<double>(h) / alt)));
    double a = h;
    if (w > lado_x || a > lado) {
        const double f = std::min(lado_x / w, lado / a);
        w = std::nearbyint(w * f);
        a = std::nearbyint(a * f);
    }
    auto lim = [](double v, double max) { return static_cast<int>(std::clamp(v, 1.0, max)); };
    return {lim(w, lado_x), lim(a, lado)};
}

bool cabe_decodificar(std::uint64_t larg, std::uint64_t alt, std::uint64_t memoria) {
    if (larg == 0 || alt == 0) return false;
    if (larg > TETO_PIXELS || alt > TETO_PIXELS) return false;
    const std::uint64_t pixels = larg * alt; // both at most 2^28: no overflow
    if (pixels > TETO_PIXELS) return false;
    return memoria == 0 || pixels <= memoria / BYTES_POR_PIXEL_PREPARO;
}

} // namespace zelvik
