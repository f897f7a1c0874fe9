// Arbitrary bytes as a compact picture: decoding it either fails cleanly or gives exactly the
// picture's size, and what decodes encodes back to a form that decodes the same.
//
//   (configured as for fuzz_imagem)
//   build/fuzz/fuzz/fuzz_compacta -max_len=4096

#include <cstddef>
#include <cstdint>

#include "images/compacta.h"

using namespace zelvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t n) {
    if (n < 2) return 0;
    ImagemCompacta c;
    c.larg = 1 + dados[0] % 64;
    c.alt = 1 + dados[1] % 64;
    c.dados.assign(dados + 2, dados + n);
    Imagem im;
    if (!descompactar(c, im)) {
        if (!im.vazia() || !im.px.empty()) __builtin_trap();
        return 0;
    }
    if (im.larg != c.larg || im.alt != c.alt || im.px.size() != im.pixels() * 4) __builtin_trap();
    if (descompactar(compactar(im)) != im) __builtin_trap();
    return 0;
}
