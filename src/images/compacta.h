#pragma once
// A picture kept small: lossless, decoded again when needed. Each picture takes the smaller of
// two forms: runs for flat-colour artwork, predicted and deflated rows for photographs.

#include <cstdint>
#include <vector>

#include "images/imagem.h"

namespace zelvik {

enum class FormatoCompacta : std::uint8_t {
    // Tokens over whole pixels: runs of the previous pixel, copies of the row above, literals.
    // For flat-colour artwork.
    corridas = 0,
    // Bands of rows, each byte less its gradient prediction, deflated. For photographs.
    prevista = 1,
};

struct ImagemCompacta {
    int larg = 0;
    int alt = 0;
    std::vector<std::uint8_t> dados;
    FormatoCompacta formato = FormatoCompacta::corridas;

    bool vazia() const { return larg <= 0 || alt <= 0; }
    bool operator==(const ImagemCompacta&) const = default;
};

// No compact picture is larger than this (the decoders' own ceiling, 16384 x 16384 pixels).
inline constexpr std::uint64_t MAX_PIXELS_COMPACTA = 1ull << 28;

ImagemCompacta compactar(const Imagem& im);
// Whether the data bears out the header, checked without allocating anything, so a damaged header
// costs no memory. For runs it is exact: decoding will succeed. For the predicted form it checks
// the band table against the picture's size and the data's length; the deflated streams are
// checked while they are read back.
bool compacta_valida(const ImagemCompacta& c);
// The picture back, bit for bit. Into `destino`, whose buffer is reused; false (and an empty
// destino) when the data is damaged.
bool descompactar(const ImagemCompacta& c, Imagem& destino);
Imagem descompactar(const ImagemCompacta& c);

} // namespace zelvik
