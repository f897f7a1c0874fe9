#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

namespace zelvik {

// The chunk structure of a PNG file, walked without decoding: where the picture's data ends, so a
// decoder never reads past it (a sparse or endless file, trailing junk).

struct CabecalhoPng {
    std::uint32_t larg = 0, alt = 0;
    std::uint8_t profundidade = 0, tipo_cor = 0, entrelacado = 0;
};

struct MapaPng {
    CabecalhoPng cabecalho;
    // Bytes worth reading from the start: through IEND, or up to the first chunk that is plainly
    // bogus (length beyond the file, an invalid name, far more image data than the pixels need).
    std::uint64_t fim = 0;
};

// Reads n bytes at a position into the destination; false when they cannot all be read.
using LerEm = std::function<bool(std::uint64_t pos, std::uint8_t* destino, std::size_t n)>;

// True when the bytes begin with the PNG signature.
bool assinatura_png(std::span<const std::uint8_t> inicio);
// Walks the chunks of a PNG of `tamanho` bytes. nullopt when it has no signature or no valid IHDR
// as its first chunk.
std::optional<MapaPng> mapear_png(std::uint64_t tamanho, const LerEm& ler);

} // namespace zelvik
