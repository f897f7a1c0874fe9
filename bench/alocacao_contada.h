/*
 * Each allocation through the global operators defined here goes to malloc with a small header in
 * front that stores the requested size, and the matching delete reads it back to lower the live
 * total by the same amount. To measure a stretch of work, a program stores the live total into the
 * peak, runs the work, then reads the peak.
 */
#pragma once

// A counting operator new for one benchmark program (include it in exactly one file): the bytes
// live in the program's own buffers, and their high-water mark since the last reset.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace alocacao {
inline std::atomic<std::size_t> atual{0}, pico{0};
// Larger than the size it stores, so that the pointer handed out keeps the 16-byte alignment
// malloc gives on common 64-bit platforms.
inline constexpr std::size_t CABECALHO = 16;

inline void* contar(std::size_t n) {
    void* p = std::malloc(n + CABECALHO);
    if (!p) throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = n;
    const std::size_t agora = atual.fetch_add(n) + n;
    std::size_t visto = pico.load();
    // A failed exchange reloads visto, so the loop ends once this total is stored or another
    // thread has stored one at least as high.
    while (agora > visto && !pico.compare_exchange_weak(visto, agora)) {
    }
    return static_cast<char*>(p) + CABECALHO;
}
inline void descontar(void* p) noexcept {
    if (!p) return;
    char* base = static_cast<char*>(p) - CABECALHO;
    atual.fetch_sub(*reinterpret_cast<std::size_t*>(base));
    std::free(base);
}
} // namespace alocacao

void* operator new(std::size_t n) {
    return alocacao::contar(n);
}
void* operator new[](std::size_t n) {
    return alocacao::contar(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return alocacao::contar(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t& t) noexcept {
    return operator new(n, t);
}
void operator delete(void* p) noexcept {
    alocacao::descontar(p);
}
void operator delete[](void* p) noexcept {
    alocacao::descontar(p);
}
void operator delete(void* p, std::size_t) noexcept {
    alocacao::descontar(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    alocacao::descontar(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    alocacao::descontar(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    alocacao::descontar(p);
}
