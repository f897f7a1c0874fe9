// Arbitrary bytes through the whole picture path: decode, background removal in every mode,
// crop, the compact form and back, resize, flatten. Any crash, sanitizer report or hang is a bug.
//
//   CC=clang CXX=clang++ cmake -S . -B build/fuzz -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
//       -DZELVIK_FUZZ=ON -DZELVIK_TESTS=OFF
//       -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link,address,undefined
//   cmake --build build/fuzz --target fuzz_imagem
//   build/fuzz/fuzz/fuzz_imagem -max_len=65536 -rss_limit_mb=4096 corpus/ assets/

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <span>

#include "images/compacta.h"
#include "images/fundo.h"
#include "images/kernels.h"
#include "platform/platform.h"

using namespace zelvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* dados, std::size_t n) {
    std::optional<Imagem> im = plataforma::decodificar_png(std::span<const std::uint8_t>(dados, n));
    if (!im) return 0;
    if (im->px.size() != im->pixels() * 4) __builtin_trap(); // the decoder's contract
    const std::uint8_t escolha = n ? dados[n - 1] : 0;
    static const char* const MODOS[] = {"auto", "sim", "nao"};
    Imagem t = garantir_transparencia(*im, MODOS[escolha % 3], true);
    if (t.larg != im->larg || t.alt != im->alt) __builtin_trap();
    if (const auto caixa = caixa_visivel(t)) t = recortar(t, *caixa);
    if (descompactar(compactar(t)) != t) __builtin_trap(); // the compact form is lossless
    const int alt = 1 + escolha % 97;
    const int larg = std::clamp(
        static_cast<int>(std::lround(t.larg * double(alt) / std::max(1, t.alt))), 1, 512);
    const Imagem pequena = redimensionar(t, larg, alt);
    const Imagem chapada = achatar(espelhar(pequena));
    if (chapada.larg != larg || chapada.alt != alt) __builtin_trap();
    return 0;
}
