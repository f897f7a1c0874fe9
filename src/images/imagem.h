#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zelvik {

// The core's picture: RGBA, 8 bits per channel, rows top to bottom, no padding.
struct Imagem {
    int larg = 0;
    int alt = 0;
    std::vector<std::uint8_t> px; // larg * alt * 4 bytes

    Imagem() = default;
    Imagem(int w, int h) : larg(w), alt(h), px(static_cast<std::size_t>(w) * h * 4, 0) {}

    bool vazia() const { return larg <= 0 || alt <= 0; }
    std::size_t pixels() const { return static_cast<std::size_t>(larg) * alt; }
    std::uint8_t* pixel(int x, int y) {
        return px.data() + (static_cast<std::size_t>(y) * larg + x) * 4;
    }
    const std::uint8_t* pixel(int x, int y) const {
        return px.data() + (static_cast<std::size_t>(y) * larg + x) * 4;
    }
    bool operator==(const Imagem&) const = default;
};

} // namespace zelvik
