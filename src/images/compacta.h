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

ImagemCompacta compactar(const Imagem& im);
// The picture back, bit for bit. Into `destino`, whose buffer is reused; false (and an empty
// destino) when the data is damaged.
bool descompactar(const ImagemCompacta& c, Imagem& destino);
Imagem descompactar(const ImagemCompacta& c);

} // namespace zelvik
