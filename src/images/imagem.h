#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace zelvik {

// Pixel memory whose resize() leaves the new bytes unwritten: a decoder that fills every row
// itself then touches each page once, and can have the pages of a large picture first touched on
// several threads. Constructing with a value (Imagem(w, h)) still fills.
template <class T> struct SemPreencher : std::allocator<T> {
    using value_type = T;
    SemPreencher() = default;
    template <class U> SemPreencher(const SemPreencher<U>&) noexcept {}
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... A> void construct(U* p, A&&... a) {
        ::new (static_cast<void*>(p)) U(std::forward<A>(a)...);
    }
};
template <class T, class U>
bool operator==(const SemPreencher<T>&, const SemPreencher<U>&) noexcept {
    return true;
}

using Pixels = std::vector<std::uint8_t, SemPreencher<std::uint8_t>>;
inline bool operator==(const Pixels& a, const std::vector<std::uint8_t>& b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// The core's picture: RGBA, 8 bits per channel, rows top to bottom, no padding.
struct Imagem {
    int larg = 0;
    int alt = 0;
    Pixels px; // larg * alt * 4 bytes

    Imagem() = default;
    Imagem(int w, int h) : larg(w), alt(h), px(static_cast<std::size_t>(w) * h * 4, 0) {}
    // For a writer that fills every byte itself: the memory is left as it comes.
    static Imagem por_escrever(int w, int h) {
        Imagem im;
        im.larg = w, im.alt = h;
        im.px.resize(static_cast<std::size_t>(w) * h * 4);
        return im;
    }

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
