#pragma once

#include <cstdint>
#include <limits>

namespace zelvik {

// Neither X11 nor Win32 shows a window wider or taller than 32767 pixels, and an X server with
// Composite paints nothing of a 32-bit window that is exactly 32767 wide: one pixel less.
inline constexpr int MAX_LADO_SPRITE = 32766;

struct TamanhoSprite {
    int larg = 1;
    int alt = 1;
    bool operator==(const TamanhoSprite&) const = default;
};

// Size of a picture of larg x alt scaled to height h (width with halves to even, at least 1).
// When a side would exceed lado_max, both sides shrink alike until it fits: the aspect is kept
// and each side stays between 1 and lado_max. A width beyond larg_max shrinks both sides alike in
// the same way. Computed without overflow for any positive input.
TamanhoSprite tamanho_sprite(int larg, int alt, int h, int lado_max = MAX_LADO_SPRITE,
                             int larg_max = std::numeric_limits<int>::max());

// Decoding a picture and preparing it holds about this many bytes per pixel at the peak.
inline constexpr std::uint64_t BYTES_POR_PIXEL_PREPARO = 12;
// Fixed ceiling against decompression bombs whatever the memory: 16384 x 16384 pixels.
inline constexpr std::uint64_t TETO_PIXELS = 1ull << 28;

// Whether a picture of larg x alt may be decoded when `memoria` bytes can still be allocated
// (0: unknown, only the ceiling counts). Empty pictures never fit.
bool cabe_decodificar(std::uint64_t larg, std::uint64_t alt, std::uint64_t memoria);

} // namespace zelvik
