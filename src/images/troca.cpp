/*
 * Works out the switch timer's delay and the next picture's index.
 */
#include "images/troca.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace zelvik {

int atraso_troca(double intervalo) {
    if (!(intervalo > 0)) return TROCA_OCIOSA_MS;
    // One frame at 24 fps gives 41.67, cut to 41 ms; clamping before the cast keeps huge intervals
    // within int.
    const double ms = std::trunc(intervalo * 60000.0);
    const double teto = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(ms, static_cast<double>(TROCA_MS_MIN), teto));
}

int indice_seguinte(int atual, int n, int passo, bool aleatoria, std::mt19937_64& rng) {
    if (n < 2) return atual;
    if (aleatoria) {
        // Skips the current index: with atual 2, a draw of 2 becomes 3.
        const int r = std::uniform_int_distribution<int>(0, n - 2)(rng);
        return r >= atual ? r + 1 : r;
    }
    return ((atual + passo) % n + n) % n;
}

} // namespace zelvik
