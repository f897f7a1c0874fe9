#pragma once

#include <array>
#include <random>
#include <string>
#include <utility>

namespace zelvik {

inline constexpr int TROCA_MS_MIN = 15;
inline constexpr int TROCA_OCIOSA_MS = 30000;

// Switch intervals offered by the menus, minutes; 0 means no switching.
inline constexpr std::array<double, 7> INTERVALOS{0.0, 0.5, 1.0, 3.0, 5.0, 10.0, 30.0};

struct TaxaAnimacao {
    double minutos; // one frame period: (1/60) / rate
    int fps;
};
inline constexpr std::array<TaxaAnimacao, 6> ANIMACAO{{
    {(1.0 / 60) / 24, 24},
    {(1.0 / 60) / 15, 15},
    {(1.0 / 60) / 12, 12},
    {(1.0 / 60) / 8, 8},
    {(1.0 / 60) / 5, 5},
    {(1.0 / 60) / 2, 2},
}};

// Delay of the switch timer for an interval in minutes.
int atraso_troca(double intervalo);

// Next index: sequential +passo modulo n, or in random order any index but the current one.
int indice_seguinte(int atual, int n, int passo, bool aleatoria, std::mt19937_64& rng);

} // namespace zelvik
