#pragma once
// A picture kept small: lossless, made for flat-colour artwork, decoded again when needed.

#include <cstdint>
#include <vector>

#include "images/imagem.h"

namespace zelvik {

struct ImagemCompacta {
    int larg = 0;
    int alt = 0;
    // Tokens over whole pixels: runs of the previous pixel, copies of the row above, literals.
    std::vector<std::uint8_t> dados;

    bool vazia() const { return larg <= 0 || alt <= 0; }
    bool operator==(const ImagemCompacta&) const = default;
};

// No compact picture is larger than this (the decoders' own ceiling, 16384 x 16384 pixels).
inline constexpr std::uint64_t MAX_PIXELS_COMPACTA = 1ull << 28;

ImagemCompacta compactar(const Imagem& im);
// Whether the data bears out the header: decoding it will succeed. Reads the data once and
// allocates nothing, so a damaged header costs no memory.
bool compacta_valida(const ImagemCompacta& c);
// The picture back, bit for bit. Into `destino`, whose buffer is reused; false (and an empty
// destino) when the data is damaged.
bool descompactar(const ImagemCompacta& c, Imagem& destino);
Imagem descompactar(const ImagemCompacta& c);

} // namespace zelvik
