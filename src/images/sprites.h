#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "desktop/retangulo.h"
#include "images/compacta.h"
#include "images/imagem.h"
#include "images/tamanho_sprite.h"

namespace zelvik {

inline constexpr int TAM_MIN_PX = 80;
inline constexpr int ALTURA_UTIL_MIN = 200;

// Target height for a work area, a size in per cent and the tallest picture's height.
int altura_alvo(const Retangulo& area, double pct, int alt_max);
// Width of a picture of larg x alt scaled to height h: halves to even, at least 1.
int largura_escalada(int larg, int alt, int h);

// What a sprite set is built for. A set serves a request of the same height, width limit and
// picture list, and of mirrors only when it has them (one with mirrors serves one without).
struct ChaveSprites {
    int h = 0;
    int larg_max = 0;
    std::uint64_t lista = 0;
    bool espelho = false;
    bool operator==(const ChaveSprites&) const = default;
};
bool atende(const ChaveSprites& feito, const ChaveSprites& pedido);
// The widest a sprite may be on a work area: its width, within 1 and the window limit.
int largura_maxima(const Retangulo& area);
// The tallest of the pictures.
int altura_maxima(const std::vector<ImagemCompacta>& originais);

// One picture made ready for the window at a given height.
struct SpritePronto {
    Imagem chapada;   // flattened onto the colour key
    Imagem espelhada; // its flattened mirror, when asked for; else empty
};

// Every original scaled to height h (widths from largura_escalada; one wider than larg_max shrinks
// to it, aspect kept) and flattened, with its mirror when `espelho`, on at most `trabalhadores`
// threads (0: one per core). A picture that fails (out of memory) comes back empty; the others are
// unaffected. `pronto(k, s)`, when given, runs on the worker right after picture k is made (it may
// take the flattened pictures away); `parar`, when given, skips the pictures not yet begun once it
// reads true.
std::vector<SpritePronto>
preparar_sprites(const std::vector<ImagemCompacta>& originais, int h, bool espelho,
                 unsigned trabalhadores = 0, int larg_max = MAX_LADO_SPRITE,
                 const std::function<void(std::size_t, SpritePronto&)>& pronto = {},
                 const std::function<bool()>& parar = {});

// Each picture compacted on the worker pool, its full-size buffer freed as soon as it is done.
// A picture that cannot be compacted (out of memory) comes back empty.
std::vector<ImagemCompacta> compactar_todas(std::vector<Imagem>&& imagens,
                                            unsigned trabalhadores = 0);

} // namespace zelvik
