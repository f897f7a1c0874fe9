#pragma once

#include "desktop/retangulo.h"

inline constexpr int TAM_MIN_PX = 80;
inline constexpr int ALTURA_UTIL_MIN = 200;

// Target height for a work area, a size in per cent and the tallest picture's height.
int altura_alvo(const Retangulo& area, double pct, int alt_max);
// Width of a picture of larg x alt scaled to height h: halves to even, at least 1.
int largura_escalada(int larg, int alt, int h);
