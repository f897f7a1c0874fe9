#include "images/ordem_natural.h"

#include <algorithm>
#include <cstdint>

namespace {

#include "images/unicode_tabelas.inc"

constexpr char32_t SUBSTITUTO = 0xFFFD;
constexpr char32_t SIGMA_MAIUSCULA = 0x3A3;
constexpr char32_t SIGMA_FINAL = 0x3C2;
constexpr char32_t SIGMA = 0x3C3;

// UTF-8 to code points. Every byte that does not start a well-formed sequence (overlong forms,
// surrogates and values above U+10FFFF included) becomes one U+FFFD; decoding never fails.
std::u32string decodificar_utf8(std::string_view s) {
    std::u32string r;
    r.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned b = p[i];
        if (b < 0x80) {
            r.push_back(b);
            ++i;
            continue;
        }
        int extra = 0;
        char32_t c = 0, minimo = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1, c = b & 0x1F, minimo = 0x80;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2, c = b & 0x0F, minimo = 0x800;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3, c = b & 0x07, minimo = 0x10000;
        }
        bool ok = extra > 0;
        for (int k = 1; ok && k <= extra; ++k) {
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                ok = false;
            else
                c = (c << 6) | (p[i + k] & 0x3F);
        }
        if (ok && (c < minimo || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) ok = false;
        if (ok) {
            r.push_back(c);
            i += extra + 1;
        } else {
            r.push_back(SUBSTITUTO);
            ++i;
        }
    }
    return r;
}

const FaixaDigito* faixa_digito(char32_t c) {
    if (c < 0x30) return nullptr;
    const auto* fim = std::end(DIGITOS);
    const auto* it =
        std::upper_bound(std::begin(DIGITOS), fim, c,
                         [](char32_t v, const FaixaDigito& f) { return v < f.primeiro; });
    if (it == std::begin(DIGITOS)) return nullptr;
    --it;
    return c <= it->ultimo ? it : nullptr;
}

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
char32_t sigma_minuscula(const std::u32string& t, std::size_t i) {
    std::size_t j = i;
    int k = 0;
    while (j > 0) {
        k = classe_sigma(t[--j]);
        if (k != 2) break;
    }
    if (j == i || k != 1) return SIGMA;
    for (std::size_t m = i + 1; m < t.size(); ++m) {
        const int km = classe_sigma(t[m]);
        if (km == 2) continue;
        return km == 1 ? SIGMA : SIGMA_FINAL;
    }
    return SIGMA_FINAL;
}

// Full lower-case mapping of one text run, appended to `r`.
void minusculas(const std::u32string& t, std::u32string& r) {
    for (std::size_t i = 0; i < t.size(); ++i) {
        const char32_t c = t[i];
        if (c < 0x80) {
            r.push_back(c >= 'A' && c <= 'Z' ? c + 32 : c);
            continue;
        }
        if (c == SIGMA_MAIUSCULA) {
            r.push_back(sigma_minuscula(t, i));
            continue;
        }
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

} // namespace

std::strong_ordering ChaveNatural::operator<=>(const ChaveNatural& o) const {
    // Elements alternate text, number, text, ...; element 2j is textos[j], 2j + 1 is numeros[j].
    const std::size_t n = textos.size() + numeros.size();
    const std::size_t m = o.textos.size() + o.numeros.size();
    for (std::size_t k = 0; k < std::min(n, m); ++k) {
        if (k % 2 == 0) {
            const auto c = textos[k / 2].compare(o.textos[k / 2]);
            if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
        } else {
            const std::string& a = numeros[k / 2];
            const std::string& b = o.numeros[k / 2];
            if (a.size() != b.size()) return a.size() <=> b.size();
            const auto c = a.compare(b);
            if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
        }
    }
    return n <=> m;
}

ChaveNatural ordem_natural(std::string_view nome) {
    const std::size_t barra = nome.find_last_of("/\\");
    if (barra != std::string_view::npos) nome.remove_prefix(barra + 1);
    const std::u32string cps = decodificar_utf8(nome);

    ChaveNatural chave;
    std::u32string texto;
    std::size_t i = 0;
    while (true) {
        texto.clear();
        while (i < cps.size() && !faixa_digito(cps[i]))
            texto.push_back(cps[i++]);
        std::u32string baixo;
        minusculas(texto, baixo);
        chave.textos.push_back(std::move(baixo));
        if (i == cps.size()) break;
        std::string numero;
        while (i < cps.size()) {
            const FaixaDigito* f = faixa_digito(cps[i]);
            if (!f) break;
            const int v = f->valor + static_cast<int>(cps[i] - f->primeiro);
            if (!(numero.empty() && v == 0)) numero.push_back(static_cast<char>('0' + v));
            ++i;
        }
        chave.numeros.push_back(std::move(numero));
    }
    return chave;
}
