#pragma once

#include <vector>

#include "desktop/retangulo.h"
#include "images/compacta.h"
#include "images/imagem.h"

namespace zelvik {

inline constexpr int TAM_MIN_PX = 80;
inline constexpr int ALTURA_UTIL_MIN = 200;

// Target height for a work area, a size in per cent and the tallest picture's height.
int altura_alvo(const Retangulo& area, double pct, int alt_max);
// Width of a picture of larg x alt scaled to height h: halves to even, at least 1.
int largura_escalada(int larg, int alt, int h);

// One picture made ready for the window at a given height.
struct SpritePronto {
    ImagemCompacta base; // scaled, before flattening: the source of a mirror made later
    Imagem chapada;      // flattened onto the colour key
    Imagem espelhada;    // its flattened mirror, when asked for; else empty
};

// Every original scaled to height h (widths from largura_escalada) and flattened, with its mirror
// when `espelho`, on at most `trabalhadores` threads (0: one per core). A picture that fails (out
// of memory) comes back empty; the others are unaffected.
std::vector<SpritePronto> preparar_sprites(const std::vector<ImagemCompacta>& originais, int h,
                                           bool espelho, unsigned trabalhadores = 0);

// Each picture compacted on the worker pool, its full-size buffer freed as soon as it is done.
// A picture that cannot be compacted (out of memory) comes back empty.
std::vector<ImagemCompacta> compactar_todas(std::vector<Imagem>&& imagens,
                                            unsigned trabalhadores = 0);

} // namespace zelvik
