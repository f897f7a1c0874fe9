// Arbitrary bytes as a compact picture: decoding it either fails cleanly or gives exactly the
// picture's size, and what decodes encodes back to a form that decodes the same. The sides come
// from the first four bytes, up to 65535 each, so headers far beyond their data are tried too:
// those must fail from the data alone, before any picture is allocated.
//
//   (configured as for fuzz_imagem)
//   build/fuzz/fuzz/fuzz_compacta -max_len=4096 -malloc_limit_mb=512

#include <cstddef>
#include <cstdint>

#include "images/compacta.h"

using namespace zelvik;

namespace {

// Pictures that the data bears out but that are this large are only checked, not decoded: a few
// bytes of runs may cover them, and allocating them for every input would starve the run.
constexpr std::uint64_t MAX_DECODIFICADA = 1u << 22;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t n) {
    if (n < 5) return 0;
    ImagemCompacta c;
    c.formato = static_cast<FormatoCompacta>(dados[0] % 3); // 2 is no form: it must fail
    c.larg = dados[1] << 8 | dados[2];
    c.alt = dados[3] << 8 | dados[4];
    c.dados.assign(dados + 5, dados + n);
    const bool valida = compacta_valida(c);
    if (valida &&
        static_cast<std::uint64_t>(c.larg) * static_cast<std::uint64_t>(c.alt) > MAX_DECODIFICADA)
        return 0;
    Imagem im;
    if (!descompactar(c, im)) {
        // Runs are checked exactly; the predicted form's streams only while they are read.
        if ((valida && c.formato == FormatoCompacta::corridas) || !im.vazia() || !im.px.empty())
            __builtin_trap();
        return 0;
    }
    if (!valida || im.larg != c.larg || im.alt != c.alt || im.px.size() != im.pixels() * 4)
        __builtin_trap();
    if (descompactar(compactar(im)) != im) __builtin_trap();
    return 0;
}
