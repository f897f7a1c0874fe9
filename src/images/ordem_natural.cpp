/*
 * Splits a file name into alternating lower-case text and digit runs, and compares two such keys
 * run by run so that numbers order by value. The comparison relies on the shape ordem_natural
 * builds: text first, even if empty, and one more text than numbers. Digit runs stay strings, so
 * no length overflows.
 */
#include "images/ordem_natural.h"

#include <algorithm>
#include <cstdint>

#include "app/unicode.h"

namespace zelvik {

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
            // With leading zeros gone, the longer number is the larger: "10" follows "9" by size
            // alone.
            if (a.size() != b.size()) return a.size() <=> b.size();
            const auto c = a.compare(b);
            if (c != 0) return c < 0 ? std::strong_ordering::less : std::strong_ordering::greater;
        }
    }
    // All shared elements are equal, so the shorter key sorts first: "a" (1 element) before "a1"
    // (3).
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
        while (i < cps.size() && valor_digito(cps[i]) < 0)
            texto.push_back(cps[i++]);
        std::u32string baixo;
        minusculas_u32(texto, baixo);
        chave.textos.push_back(std::move(baixo));
        // Leaving only after a text is stored gives a name ending in a digit a closing empty text.
        if (i == cps.size()) break;
        std::string numero;
        while (i < cps.size()) {
            const int v = valor_digito(cps[i]);
            if (v < 0) break;
            // Leading zeros are dropped: "007" becomes "7", "0" an empty string, and "a01" equals
            // "a1".
            if (!(numero.empty() && v == 0)) numero.push_back(static_cast<char>('0' + v));
            ++i;
        }
        chave.numeros.push_back(std::move(numero));
    }
    return chave;
}

} // namespace zelvik
