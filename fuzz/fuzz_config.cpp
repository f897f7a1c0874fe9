// Any bytes as config.ini: reading, writing and the number grammar never crash, and what the
// writer produces reads back to itself.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/config.h"

using namespace zelvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t n) {
    const std::string_view texto(reinterpret_cast<const char*>(dados), n);

    Documento doc;
    ler_ini(texto, doc);
    const std::string escrito = escrever_ini(doc);

    Documento de_novo;
    ler_ini(escrito, de_novo);
    if (escrever_ini(de_novo) != escrito) std::abort();

    // Every value through the accessors' number path, and the raw bytes too.
    (void)ler_numero(texto);
    for (const Secao& s : doc.secoes)
        for (const auto& [k, v] : s.chaves) {
            std::string t = v;
            for (char& c : t)
                if (c == ',') c = '.';
            if (const auto x = ler_numero(t)) (void)formatar_fixo(limitar(*x, 0.3, 12.0), 6);
        }
    return 0;
}
