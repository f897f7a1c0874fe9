/*
 * Decodes, encodes, lower-cases and trims UTF-8 text, and looks up digits and white space in range
 * tables. One strict reader of a single sequence serves decoding, trimming and the harder cases of
 * lower-casing; it reports length 0 for ill-formed input, and the caller decides what becomes of
 * the byte. Lower-casing has two routes: over code points, where a capital sigma can see its
 * neighbours, and over bytes, where each sequence is mapped alone through tables built on first
 * use. Both routes must agree, so a change to the mapping rules concerns both.
 */
#include "app/unicode.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <iterator>

namespace zelvik {

namespace {

#include "app/unicode_tabelas.inc"

constexpr char32_t SUBSTITUTO = 0xFFFD;
constexpr char32_t SIGMA_MAIUSCULA = 0x3A3;
constexpr char32_t SIGMA_FINAL = 0x3C2;
constexpr char32_t SIGMA = 0x3C3;

// One well-formed sequence at s[i]: its code point and length, or length 0.
std::size_t ler_sequencia(std::string_view s, std::size_t i, char32_t& c) {
    // Unsigned, because a signed char would make bytes from 0x80 up negative and pass them as
    // ASCII. The caller must ensure i < s.size(): the first byte is read unchecked.
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    const unsigned b = p[i];
    if (b < 0x80) {
        c = b;
        return 1;
    }
    int extra = 0;
    // The smallest code point that needs this many bytes; anything lower was written in an
    // overlong form.
    char32_t minimo = 0;
    if (b >= 0xC2 && b <= 0xDF) {
        extra = 1, c = b & 0x1F, minimo = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        extra = 2, c = b & 0x0F, minimo = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        extra = 3, c = b & 0x07, minimo = 0x10000;
    } else {
        // Continuation bytes (80..BF), C0 and C1 (overlong only) and F5..FF (above U+10FFFF) can
        // start nothing.
        return 0;
    }
    // Each continuation byte adds six bits: E2 82 AC starts with c = 2, then gives 0x82, then
    // 0x20AC. A failure here leaves `c` half built, so callers must test the length before using
    // it.
    for (int k = 1; k <= extra; ++k) {
        if (i + k >= n || (p[i + k] & 0xC0) != 0x80) return 0;
        c = (c << 6) | (p[i + k] & 0x3F);
    }
    // Refuses what the lead byte alone cannot rule out: E0 80 80 gives 0, below 0x800; ED A0 80
    // gives the surrogate D800; F4 90 80 80 gives 0x110000.
    if (c < minimo || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    return static_cast<std::size_t>(extra) + 1;
}

// The search finds the first range starting after `c`, so only the range before it can contain
// `c`; this needs sorted ranges that do not overlap. sigma_minuscula reads 1 as cased and 2 as
// case-ignorable; 0 also stands for a code point in no range.
int classe_sigma(char32_t c) {
    const auto* it =
        std::upper_bound(std::begin(CLASSES_SIGMA), std::end(CLASSES_SIGMA), c,
                         [](char32_t v, const FaixaClasse& f) { return v < f.primeiro; });
    if (it == std::begin(CLASSES_SIGMA)) return 0;
    --it;
    return c <= it->ultimo ? it->classe : 0;
}

// A capital sigma lowers to the final form when a cased letter precedes it and none follows,
// case-ignorable characters skipped on both sides (the rule str.lower applies).
char32_t sigma_minuscula(std::u32string_view t, std::size_t i) {
    std::size_t j = i;
    int k = 0;
    while (j > 0) {
        k = classe_sigma(t[--j]);
        if (k != 2) break;
    }
    // No final form when the sigma comes first (j == i), or when the nearest character that counts
    // is not cased. If everything before it is ignorable, k is still 2 and fails here too.
    if (j == i || k != 1) return SIGMA;
    for (std::size_t m = i + 1; m < t.size(); ++m) {
        const int km = classe_sigma(t[m]);
        if (km == 2) continue;
        return km == 1 ? SIGMA : SIGMA_FINAL;
    }
    return SIGMA_FINAL;
}

bool branco_ascii(unsigned char b) {
    return b == ' ' || (b >= 0x09 && b <= 0x0D);
}

} // namespace

std::u32string decodificar_utf8(std::string_view s, bool bytes_crus) {
    std::u32string r;
    // An upper bound: every code point comes from at least one byte.
    r.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t c = 0;
        const std::size_t n = ler_sequencia(s, i, c);
        if (n) {
            r.push_back(c);
            i += n;
        } else {
            // Only one byte is consumed, so a good character after a broken sequence survives: E2
            // 82 41 gives two substitutes and then 'A'.
            r.push_back(bytes_crus ? BYTE_CRU + static_cast<unsigned char>(s[i]) : SUBSTITUTO);
            ++i;
        }
    }
    return r;
}

std::string codificar_utf8(std::u32string_view s) {
    std::string r;
    r.reserve(s.size());
    for (const char32_t c : s) {
        if (c < 0x80) {
            r.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            r.push_back(static_cast<char>(0xC0 | (c >> 6)));
            r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            r.push_back(static_cast<char>(0xE0 | (c >> 12)));
            r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < BYTE_CRU) {
            r.push_back(static_cast<char>(0xF0 | (c >> 18)));
            r.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
            r.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            r.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            // Undoes the marking made in decoding: 0x1100E9 becomes the single byte E9.
            r.push_back(static_cast<char>(static_cast<unsigned char>(c - BYTE_CRU)));
        }
    }
    return r;
}

// `r` must not own the text that `t` views, since appending may reallocate it. Marked raw bytes
// lie above every Unicode code point, so they match no mapping and pass through.
void minusculas_u32(std::u32string_view t, std::u32string& r) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char32_t c = t[i];
        if (c < 0x80) {
            r.push_back(c >= 'A' && c <= 'Z' ? c + 32 : c);
            continue;
        }
        // Handled before the table, which gives one fixed result per code point and cannot express
        // a choice by context.
        if (c == SIGMA_MAIUSCULA) {
            r.push_back(sigma_minuscula(t, i));
            continue;
        }
        // Binary search: the table must stay sorted by `de`.
        const auto* it = std::lower_bound(std::begin(MINUSCULAS), std::end(MINUSCULAS), c,
                                          [](const Minuscula& m, char32_t v) { return m.de < v; });
        if (it != std::end(MINUSCULAS) && it->de == c) {
            r.push_back(it->para);
            continue;
        }
        bool multipla = false;
        for (const auto& m : MINUSCULAS_MULTIPLAS) {
            if (m.de == c) {
                r.append(m.para, m.n);
                multipla = true;
                break;
            }
        }
        if (!multipla) r.push_back(c);
    }
}

// A range stores the value of its first digit and the rest follow by distance: in one that starts
// at U+0660 with value 0, U+0663 gives 3.
int valor_digito(char32_t c) {
    if (c < 0x30) return -1;
    const auto* it =
        std::upper_bound(std::begin(DIGITOS), std::end(DIGITOS), c,
                         [](char32_t v, const FaixaDigito& f) { return v < f.primeiro; });
    if (it == std::begin(DIGITOS)) return -1;
    --it;
    return c <= it->ultimo ? it->valor + static_cast<int>(c - it->primeiro) : -1;
}

// A plain scan with both ends inclusive, so this table, unlike the searched ones, need not be
// sorted.
bool e_branco(char32_t c) {
    for (const auto& f : BRANCOS_UNICODE)
        if (c >= f.primeiro && c <= f.ultimo) return true;
    return false;
}

namespace {

// One-to-one lower-case mappings in two levels, looked up in constant time: for each block of
// 256 code points the page that maps it (0: the block has no mapping, every code point stays).
// About two dozen blocks have mappings.
constexpr std::size_t BLOCOS = 0x110000 / 256;

// The table is sorted, so the blocks it touches come one after the other.
constexpr std::size_t contar_paginas() {
    std::size_t n = 1; // page 0, never used
    // A block number that no code point has, so the first entry always opens a page. Entries in
    // blocks 0, 0, 1 and 3 give n = 4.
    std::size_t ultimo = BLOCOS;
    for (const Minuscula& x : MINUSCULAS)
        if (x.de >> 8 != ultimo) ultimo = x.de >> 8, ++n;
    return n;
}
constexpr std::size_t PAGINAS = contar_paginas();
static_assert(PAGINAS <= 256, "a page number fits one byte");

// The UTF-8 of a code point's lower case, for U+0080..U+07FF (the two-byte forms): at most
// three bytes, the one multiple mapping (U+0130) included.
struct DoisBytes {
    // Stays 0 for the entries below 0x80, which are never looked up: the smallest two-byte lead,
    // C2, already gives index 0x80.
    unsigned char n;
    char bytes[3];
};

struct Mapeamento {
    unsigned char pagina[BLOCOS];
    char32_t paginas[PAGINAS][256];
};

// Built by the first call and constant from then on; the language makes that initialisation happen
// once even if several threads arrive together.
const Mapeamento& mapeamento() {
    static const Mapeamento m = [] {
        Mapeamento r{};
        std::size_t usadas = 1;
        for (const Minuscula& x : MINUSCULAS) {
            const std::size_t b = x.de >> 8;
            if (!r.pagina[b]) {
                r.pagina[b] = static_cast<unsigned char>(usadas);
                // The page starts as the identity, so code points of the block without an entry
                // map to themselves. An entry from U+0410 to U+0430 then overwrites slot 0x10 of
                // the page for block 4.
                for (std::size_t k = 0; k < 256; ++k)
                    r.paginas[usadas][k] = static_cast<char32_t>(b * 256 + k);
                ++usadas;
            }
            r.paginas[r.pagina[b]][x.de & 0xFF] = x.para;
        }
        return r;
    }();
    return m;
}

static_assert(std::size(MINUSCULAS_MULTIPLAS) == 1, "minusculas_utf8 tests for the one entry");

// The lower case of `c` outside the final-sigma rule, into `para`; the count of code points.
std::size_t minuscula_de(char32_t c, const Mapeamento& m, char32_t para[2]) {
    // Tested before the pages, which hold a single code point per slot. `para` has room for two,
    // the limit for x.n.
    for (const auto& x : MINUSCULAS_MULTIPLAS)
        if (x.de == c) {
            std::copy(x.para, x.para + x.n, para);
            return x.n;
        }
    const unsigned char pg = m.pagina[c >> 8]; // c <= U+10FFFF: a well-formed sequence
    para[0] = pg ? m.paginas[pg][c & 0xFF] : c;
    return 1;
}

// Writes without a bounds check: the caller must leave four bytes free at `p`.
std::size_t codificar_um(char32_t c, char* p) {
    if (c < 0x80) {
        p[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        p[0] = static_cast<char>(0xC0 | (c >> 6));
        p[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        p[0] = static_cast<char>(0xE0 | (c >> 12));
        p[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        p[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    p[0] = static_cast<char>(0xF0 | (c >> 18));
    p[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    p[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    p[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

const DoisBytes* dois_bytes() {
    static const auto t = [] {
        std::array<DoisBytes, 0x800> r{};
        const Mapeamento& m = mapeamento();
        for (char32_t c = 0x80; c < 0x800; ++c) {
            char32_t para[2];
            const std::size_t k = minuscula_de(c, m, para);
            // Room for two code points of four bytes each.
            char out[8];
            std::size_t n = 0;
            for (std::size_t j = 0; j < k; ++j)
                n += codificar_um(para[j], out + n);
            // A two-byte letter can grow: U+023A lowers to U+2C65, which takes three bytes. A
            // longer result would need a larger `bytes`.
            assert(n <= 3);
            r[c].n = static_cast<unsigned char>(n);
            std::copy(out, out + n, r[c].bytes);
        }
        return r;
    }();
    return t.data();
}

} // namespace

std::string minusculas_utf8(std::string_view s) {
    // Pure ASCII needs no decoding and no tables, and keeps its length.
    if (std::all_of(s.begin(), s.end(),
                    [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
        std::string r(s);
        for (char& c : r)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return r;
    }
    // A capital sigma's form depends on its neighbours: that rare text takes the code-point path.
    if (s.find("\xCE\xA3") != std::string_view::npos) {
        std::u32string baixo;
        // Raw bytes are marked, not substituted, so that encoding restores them and this route
        // keeps ill-formed input just as the byte route does.
        minusculas_u32(decodificar_utf8(s, true), baixo);
        return codificar_utf8(baixo);
    }
    // Otherwise one pass over the bytes, each sequence mapped on its own, in chunks of a buffer.
    // The loop works on raw pointers, with the two-byte forms (Latin, Greek, Cyrillic...) and
    // their one-to-one mappings inline, so that it stays cheap in unoptimised builds too.
    const Mapeamento& m = mapeamento();
    const DoisBytes* const dois = dois_bytes();
    std::string r;
    r.reserve(s.size() + s.size() / 2);
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    char buf[4096];
    char* o = buf;
    char* const cheio = buf + sizeof buf - 16; // room for one mapping, at most 8 bytes
    std::size_t i = 0;
    while (i < n) {
        // Checked before each sequence, so the branches below write without checks of their own. A
        // branch that could write more than 16 bytes would break this.
        if (o > cheio) {
            r.append(buf, static_cast<std::size_t>(o - buf));
            o = buf;
        }
        const unsigned b = p[i];
        // The unsigned subtraction tests both ends at once: 'Z' gives 25 and passes, '[' gives 26,
        // and '0' wraps to a huge value.
        if (b < 0x80) {
            *o++ = static_cast<char>(b - 'A' < 26u ? b + 32 : b);
            ++i;
            continue;
        }
        char32_t c = 0;
        std::size_t q = 0;
        if (b >= 0xC2 && b <= 0xDF && i + 1 < n && (p[i + 1] & 0xC0) == 0x80) {
            // C3 89 gives index 0xC9, whose entry holds C3 A9. All three bytes are copied whatever
            // the length; the next write covers any surplus, because `o` advances by d.n only.
            const DoisBytes& d = dois[(b & 0x1F) << 6 | (p[i + 1] & 0x3F)];
            o[0] = d.bytes[0], o[1] = d.bytes[1], o[2] = d.bytes[2]; // room for 16 is left
            o += d.n;
            i += 2;
            continue;
        }
        // E0 and ED are left to ler_sequencia, since their second byte decides whether the form is
        // overlong or a surrogate. Truncated sequences fail the test and go there too.
        if (((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) && i + 2 < n &&
            (p[i + 1] & 0xC0) == 0x80 && (p[i + 2] & 0xC0) == 0x80) {
            // Three-byte forms that can be neither overlong nor surrogates.
            c = static_cast<char32_t>((b & 0x0F) << 12 | (p[i + 1] & 0x3F) << 6 |
                                      (p[i + 2] & 0x3F));
            q = 3;
        } else {
            q = ler_sequencia(s, i, c);
            if (!q) { // not UTF-8: the byte stays
                *o++ = static_cast<char>(b);
                ++i;
                continue;
            }
        }
        i += q;
        const unsigned char pg = m.pagina[c >> 8];
        if (pg && c != MINUSCULAS_MULTIPLAS[0].de) {
            const char32_t l = m.paginas[pg][c & 0xFF];
            // The result can be shorter than its source: the Kelvin sign U+212A takes three bytes
            // and lowers to the one-byte 'k'.
            if (l < 0x80) {
                *o++ = static_cast<char>(l);
            } else if (l < 0x800) {
                o[0] = static_cast<char>(0xC0 | (l >> 6));
                o[1] = static_cast<char>(0x80 | (l & 0x3F));
                o += 2;
            } else if (l < 0x10000) {
                o[0] = static_cast<char>(0xE0 | (l >> 12));
                o[1] = static_cast<char>(0x80 | ((l >> 6) & 0x3F));
                o[2] = static_cast<char>(0x80 | (l & 0x3F));
                o += 3;
            } else {
                o += codificar_um(l, o);
            }
            continue;
        }
        // Code points in blocks without a page arrive here and are written back unchanged.
        char32_t para[2];
        const std::size_t k = minuscula_de(c, m, para);
        for (std::size_t j = 0; j < k; ++j)
            o += codificar_um(para[j], o);
    }
    // The loop empties the buffer only when it is nearly full, so the tail is still in it.
    r.append(buf, static_cast<std::size_t>(o - buf));
    return r;
}

// Bytes and code points are counted apart: a space, U+3000 and 'a' give 4 bytes and cps = 2. An
// ill-formed byte is not white space and ends the run.
std::size_t brancos_iniciais(std::string_view s, std::size_t& cps) {
    std::size_t i = 0;
    cps = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        if (b < 0x80) {
            if (!branco_ascii(b)) break;
            ++i;
        } else {
            char32_t c = 0;
            const std::size_t n = ler_sequencia(s, i, c);
            if (!n || !e_branco(c)) break;
            i += n;
        }
        ++cps;
    }
    return i;
}

// The result is a view into the caller's text and must not outlive it.
std::string_view aparar_utf8(std::string_view s) {
    std::size_t cps = 0;
    s.remove_prefix(brancos_iniciais(s, cps));
    while (!s.empty()) {
        const auto b = static_cast<unsigned char>(s.back());
        if (b < 0x80) {
            if (!branco_ascii(b)) break;
            s.remove_suffix(1);
            continue;
        }
        // The last sequence starts at most three continuation bytes back.
        std::size_t inicio = s.size() - 1;
        while (inicio > 0 && s.size() - inicio < 4 &&
               (static_cast<unsigned char>(s[inicio]) & 0xC0) == 0x80)
            --inicio;
        char32_t c = 0;
        const std::size_t n = ler_sequencia(s, inicio, c);
        // The sequence must end exactly where the text does. E3 80 80 is removed as U+3000, but
        // with one more 80 behind it the length read is 3 against 4, and trimming stops.
        if (n != s.size() - inicio || !e_branco(c)) break;
        s.remove_suffix(n);
    }
    return s;
}

} // namespace zelvik
