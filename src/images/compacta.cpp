#include "images/compacta.h"

#include <algorithm>
#include <cstring>

namespace zelvik {

namespace {

// A token is one byte: two bits of kind and six of count - 1; a count of 64 or more stores 63 and
// the rest, count - 64, as a base-128 varint after it. Literal pixels follow their token.
enum Tipo : std::uint8_t { LITERAL = 0, REPETE = 1, ACIMA = 2 };
constexpr std::size_t CURTO = 63;

void token(std::vector<std::uint8_t>& s, Tipo t, std::size_t n) {
    const std::size_t c = n - 1;
    if (c < CURTO) {
        s.push_back(static_cast<std::uint8_t>(t << 6 | c));
        return;
    }
    s.push_back(static_cast<std::uint8_t>(t << 6 | CURTO));
    for (std::size_t r = c - CURTO;; r >>= 7) {
        if (r < 0x80) {
            s.push_back(static_cast<std::uint8_t>(r));
            break;
        }
        s.push_back(static_cast<std::uint8_t>(0x80 | (r & 0x7F)));
    }
}

inline std::uint32_t ler(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// One token at s: its kind and pixel count; false when the stream ends inside it.
inline bool ler_token(const std::uint8_t*& s, const std::uint8_t* fim, std::uint8_t& tipo,
                      std::size_t& q) {
    if (s == fim) return false;
    const std::uint8_t t = *s++;
    tipo = t >> 6;
    q = (t & 0x3F) + std::size_t{1};
    if ((t & 0x3F) != CURTO) return true;
    std::size_t extra = 0;
    for (int desloc = 0;; desloc += 7) {
        if (s == fim || desloc > 56) return false;
        const std::uint8_t b = *s++;
        extra |= std::size_t{b & 0x7Fu} << desloc;
        if (!(b & 0x80)) break;
    }
    q += extra;
    return true;
}

} // namespace

bool compacta_valida(const ImagemCompacta& c) {
    if (c.vazia()) return c.larg == 0 && c.alt == 0 && c.dados.empty();
    const std::uint64_t n64 =
        static_cast<std::uint64_t>(c.larg) * static_cast<std::uint64_t>(c.alt);
    if (n64 > MAX_PIXELS_COMPACTA) return false;
    // The tokens must cover exactly the pixels the header gives, without any being written: a
    // header that its data does not bear out fails here, before the picture is allocated.
    const std::size_t n = static_cast<std::size_t>(n64), w = static_cast<std::size_t>(c.larg);
    const std::uint8_t* s = c.dados.data();
    const std::uint8_t* const fim = s + c.dados.size();
    std::size_t i = 0;
    while (i < n) {
        std::uint8_t tipo = 0;
        std::size_t q = 0;
        if (!ler_token(s, fim, tipo, q) || q > n - i) return false;
        if (tipo == LITERAL) {
            if (static_cast<std::size_t>(fim - s) / 4 < q) return false;
            s += 4 * q;
        } else if ((tipo == REPETE && i == 0) || (tipo == ACIMA && i < w) || tipo > ACIMA) {
            return false;
        }
        i += q;
    }
    return s == fim;
}

ImagemCompacta compactar(const Imagem& im) {
    ImagemCompacta c;
    if (im.vazia() || im.px.size() != im.pixels() * 4) return c;
    c.larg = im.larg;
    c.alt = im.alt;
    const std::size_t n = im.pixels(), w = static_cast<std::size_t>(im.larg);
    const std::uint8_t* p = im.px.data();
    std::vector<std::uint8_t>& s = c.dados;
    s.reserve(std::min<std::size_t>(n * 4 / 8 + 64, n * 4 + 64));
    std::size_t i = 0, lit = 0; // pixels [i - lit, i) wait to go out as literals
    auto soltar = [&] {
        if (!lit) return;
        token(s, LITERAL, lit);
        s.insert(s.end(), p + 4 * (i - lit), p + 4 * i);
        lit = 0;
    };
    while (i < n) {
        const std::uint32_t v = ler(p + 4 * i);
        std::size_t rep = 0, acima = 0;
        if (i > 0 && ler(p + 4 * (i - 1)) == v) {
            rep = 1;
            while (i + rep < n && ler(p + 4 * (i + rep)) == v)
                ++rep;
        }
        if (i >= w) {
            const std::uint8_t* a = p + 4 * (i - w);
            const std::uint8_t* b = p + 4 * i;
            const std::size_t max = n - i;
            while (acima < max && std::memcmp(a + 4 * acima, b + 4 * acima, 4) == 0)
                ++acima;
        }
        const std::size_t melhor = std::max(rep, acima);
        if (melhor < 2) {
            ++lit, ++i;
            continue;
        }
        soltar();
        token(s, acima >= rep ? ACIMA : REPETE, melhor);
        i += melhor;
    }
    soltar();
    s.shrink_to_fit();
    return c;
}

bool descompactar(const ImagemCompacta& c, Imagem& d) {
    d.larg = d.alt = 0;
    d.px.clear();
    if (!compacta_valida(c)) return false;
    if (c.vazia()) return true;
    const std::size_t n = static_cast<std::size_t>(c.larg) * static_cast<std::size_t>(c.alt);
    const std::size_t w = static_cast<std::size_t>(c.larg);
    d.px.resize(n * 4); // every byte is written below
    std::uint8_t* o = d.px.data();
    const std::uint8_t* s = c.dados.data();
    const std::uint8_t* const fim = s + c.dados.size();
    std::size_t i = 0;
    while (i < n) {
        std::uint8_t tipo = 0;
        std::size_t q = 0;
        ler_token(s, fim, tipo, q); // checked above
        switch (tipo) {
        case LITERAL:
            std::memcpy(o + 4 * i, s, 4 * q);
            s += 4 * q;
            break;
        case REPETE: {
            const std::uint32_t v = ler(o + 4 * (i - 1));
            for (std::size_t k = 0; k < q; ++k)
                std::memcpy(o + 4 * (i + k), &v, 4);
            break;
        }
        default: {
            // The source runs w pixels behind: copy in steps that never overlap.
            for (std::size_t k = 0; k < q;) {
                const std::size_t passo = std::min(q - k, w);
                std::memcpy(o + 4 * (i + k), o + 4 * (i + k - w), 4 * passo);
                k += passo;
            }
            break;
        }
        }
        i += q;
    }
    d.larg = c.larg;
    d.alt = c.alt;
    return true;
}

Imagem descompactar(const ImagemCompacta& c) {
    Imagem d;
    descompactar(c, d);
    return d;
}

} // namespace zelvik
