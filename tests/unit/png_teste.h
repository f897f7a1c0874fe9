/*
 * Turns rows of pixels into the bytes of a complete PNG in memory, and builds and paints the
 * pictures to be encoded. The two functions that take a picture supply a row callback; the general
 * encoder asks it for one row at a time, packs the row as literals and runs through the bit
 * writer, and keeps the stream checksum as it goes. It then closes the bit stream, appends the
 * checksum and wraps everything in chunks. That order is fixed, because the checksum and the
 * chunks are whole bytes.
 */
#pragma once
// A small PNG writer for test fixtures, so the same fixtures are made on every platform.
// Fixed-Huffman deflate with run matches (distance 1 and 4) and the Up filter for rows equal to the
// one above: large uniform pictures stay small on disk.

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "images/imagem.h"

using namespace zelvik;

namespace png_teste {

// `c` can be the result of an earlier call, so a buffer may be summed in pieces: the inversion on
// entry undoes the one made on exit.
inline std::uint32_t crc32(const std::uint8_t* p, std::size_t n, std::uint32_t c = 0) {
    // Built once, on the first call. Entry i holds the effect of eight single-bit steps on the
    // byte i, so the main loop can take a whole byte at a time.
    static const auto tabela = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t v = i;
            for (int k = 0; k < 8; ++k)
                v = v & 1 ? 0xEDB88320u ^ (v >> 1) : v >> 1;
            t[i] = v;
        }
        return t;
    }();
    c = ~c;
    for (std::size_t i = 0; i < n; ++i)
        c = tabela[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

class Bits {
  public:
    // Open to the caller, who puts the stream header in before the first bit and the checksum
    // after `fecha`.
    std::vector<std::uint8_t> bytes;
    void poe(std::uint32_t v, int n) { // LSB first
        // Fewer than 8 bits wait here between calls, so a 32-bit value still fits. `v` must have
        // no bits set above n, or they would mix with the next value.
        acc_ |= static_cast<std::uint64_t>(v) << n_;
        n_ += n;
        while (n_ >= 8)
            bytes.push_back(static_cast<std::uint8_t>(acc_)), acc_ >>= 8, n_ -= 8;
    }
    void codigo(std::uint32_t c, int n) { // Huffman codes go MSB first
        std::uint32_t r = 0;
        // Reverses the n bits so that `poe` sends the top one first: code 3 in 5 bits, 00011,
        // becomes 11000.
        for (int i = 0; i < n; ++i)
            r |= ((c >> i) & 1) << (n - 1 - i);
        poe(r, n);
    }
    void fecha() {
        // The last partial byte is padded with zero bits. A stream that already ends on a byte
        // boundary gains nothing.
        if (n_ > 0) bytes.push_back(static_cast<std::uint8_t>(acc_));
        acc_ = 0, n_ = 0;
    }

  private:
    std::uint64_t acc_ = 0;
    int n_ = 0;
};

inline void literal(Bits& b, int v) {
    // The fixed code has four ranges: 0 is 0x30 in 8 bits, 200 is 0x190 + 56 = 0x1C8 in 9 bits,
    // and 256, the end of the block, is 0 in 7 bits.
    if (v < 144)
        b.codigo(0x30 + v, 8);
    else if (v < 256)
        b.codigo(0x190 + v - 144, 9);
    else if (v < 280)
        b.codigo(v - 256, 7);
    else
        b.codigo(0xC0 + v - 280, 8);
}

inline void repeticao(Bits& b, int len, int dist) {
    static const int base[] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                               31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
    static const int extra[] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
    int i = 28;
    // Finds the largest base not above len, which must be 3 to 258; a smaller one would run off
    // the table. For 20 it stops at i = 12 (base 19): symbol 269, then 1 in 2 extra bits.
    while (base[i] > len)
        --i;
    literal(b, 257 + i);
    b.poe(len - base[i], extra[i]);
    b.codigo(dist == 1 ? 0 : 3, 5); // distance codes 0 (1) and 3 (4), no extra bits
}

// `linha(y, destino)` fills row y with w * canais bytes. canais: 4 (RGBA) or 3 (RGB).
inline std::vector<std::uint8_t> codificar(int w, int h, int canais,
                                           const std::function<void(int, std::uint8_t*)>& linha) {
    const std::size_t passo = static_cast<std::size_t>(w) * canais;
    std::vector<std::uint8_t> anterior(passo), atual(passo), filtrada(passo + 1);
    Bits z;
    z.bytes = {0x78, 0x01};
    z.poe(1, 1); // final block
    z.poe(1, 2); // fixed Huffman
    std::uint32_t s1 = 1, s2 = 0;
    for (int y = 0; y < h; ++y) {
        linha(y, atual.data());
        if (y > 0 && atual == anterior) {
            // Up filter: the row becomes its filter byte 2 and zeros, written as runs at once.
            s1 = (s1 + 2) % 65521, s2 = (s2 + s1) % 65521;
            // The zeros leave s1 alone, so passo additions of s1 become one product, taken in 64
            // bits because a wide row could pass 32.
            s2 = static_cast<std::uint32_t>((s2 + static_cast<std::uint64_t>(s1) * passo) % 65521);
            literal(z, 2);
            std::size_t resto = passo;
            // The byte before is the filter byte 2, so one zero must be written before a distance
            // 1 run can copy it. For passo = 400: a literal, a run of 258 and a run of 141.
            if (resto > 0) literal(z, 0), --resto;
            for (; resto >= 258; resto -= 258)
                repeticao(z, 258, 1);
            if (resto >= 3)
                repeticao(z, static_cast<int>(resto), 1);
            else
                for (; resto > 0; --resto)
                    literal(z, 0);
            continue; // `anterior` still holds this row's contents
        }
        filtrada[0] = 0;
        std::copy(atual.begin(), atual.end(), filtrada.begin() + 1);
        for (std::uint8_t v : filtrada)
            s1 = (s1 + v) % 65521, s2 = (s2 + s1) % 65521;
        for (std::size_t i = 0; i < filtrada.size();) {
            int melhor = 0, dist = 0;
            for (int d : {1, 4}) {
                // A match stays inside its own row: it never reaches back before the filter byte.
                if (i < static_cast<std::size_t>(d)) continue;
                int n = 0;
                // The source may overlap the bytes being produced, which is how one byte (distance
                // 1) or one RGBA pixel (distance 4) repeats up to 258 times.
                while (n < 258 && i + n < filtrada.size() && filtrada[i + n] == filtrada[i + n - d])
                    ++n;
                if (n > melhor) melhor = n, dist = d;
                if (n == 258) break;
            }
            if (melhor >= 3) {
                repeticao(z, melhor, dist);
                i += melhor;
            } else {
                literal(z, filtrada[i++]);
            }
        }
        std::swap(anterior, atual);
    }
    literal(z, 256);
    z.fecha();
    for (int k = 3; k >= 0; --k)
        z.bytes.push_back(static_cast<std::uint8_t>(((s2 << 16) | s1) >> (8 * k)));

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto bloco = [&png](const char* tipo, const std::vector<std::uint8_t>& dados) {
        const auto n = static_cast<std::uint32_t>(dados.size());
        for (int k = 3; k >= 0; --k)
            png.push_back(static_cast<std::uint8_t>(n >> (8 * k)));
        // The CRC covers the type and the data but not the length, so it starts here.
        const std::size_t inicio = png.size();
        png.insert(png.end(), tipo, tipo + 4);
        png.insert(png.end(), dados.begin(), dados.end());
        const std::uint32_t c = crc32(png.data() + inicio, png.size() - inicio);
        for (int k = 3; k >= 0; --k)
            png.push_back(static_cast<std::uint8_t>(c >> (8 * k)));
    };
    std::vector<std::uint8_t> ihdr;
    for (std::uint32_t v : {static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)})
        for (int k = 3; k >= 0; --k)
            ihdr.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
    ihdr.insert(ihdr.end(), {8, static_cast<std::uint8_t>(canais == 4 ? 6 : 2), 0, 0, 0});
    bloco("IHDR", ihdr);
    bloco("IDAT", z.bytes);
    bloco("IEND", {});
    return png;
}

inline std::vector<std::uint8_t> codificar(const Imagem& im) {
    return codificar(im.larg, im.alt, 4, [&im](int y, std::uint8_t* d) {
        std::copy(im.pixel(0, y), im.pixel(0, y) + static_cast<std::size_t>(im.larg) * 4, d);
    });
}

// The RGB form of an RGBA picture, alpha dropped.
inline std::vector<std::uint8_t> codificar_rgb(const Imagem& im) {
    return codificar(im.larg, im.alt, 3, [&im](int y, std::uint8_t* d) {
        const std::uint8_t* s = im.pixel(0, y);
        for (int x = 0; x < im.larg; ++x)
            d[3 * x] = s[4 * x], d[3 * x + 1] = s[4 * x + 1], d[3 * x + 2] = s[4 * x + 2];
    });
}

inline void gravar(const std::filesystem::path& p, const std::vector<std::uint8_t>& bytes) {
    // Binary mode keeps 0x0A bytes from becoming CR LF on Windows.
    std::ofstream f(p, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

inline Imagem cheia(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b,
                    std::uint8_t a = 255) {
    Imagem im(w, h);
    for (std::size_t i = 0; i < im.pixels(); ++i) {
        std::uint8_t* p = im.px.data() + 4 * i;
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
    return im;
}

inline void pintar(Imagem& im, int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g,
                   std::uint8_t b, std::uint8_t a = 255) {
    // x1 and y1 are exclusive, and nothing is clipped here: the rectangle must lie inside the
    // picture.
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            std::uint8_t* p = im.pixel(x, y);
            p[0] = r, p[1] = g, p[2] = b, p[3] = a;
        }
}

} // namespace png_teste
