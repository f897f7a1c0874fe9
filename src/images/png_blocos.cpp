/*
 * Finds how much of a PNG is worth reading by stepping from chunk to chunk through a
 * caller-supplied reader. The first 33 bytes must hold the signature and the header chunk, or
 * there is no result. After that only each chunk's 8-byte head is read, and its body is skipped. A
 * bad chunk or a failed read ends the walk but keeps what was accepted so far.
 */
#include "images/png_blocos.h"

#include <algorithm>
#include <cstring>

namespace zelvik {

namespace {

constexpr std::uint8_t ASSINATURA[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::uint32_t MAX_COMPRIMENTO = 0x7FFFFFFFu; // the format's own bound
constexpr std::uint64_t MAX_BLOCOS = 1u << 20;         // far beyond any real picture

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

bool nome_valido(const std::uint8_t* t) {
    return std::all_of(
        t, t + 4, [](std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); });
}

// Bytes of filtered image data the header calls for, with room for the interlaced passes.
std::uint64_t dados_brutos(const CabecalhoPng& c) {
    int canais = 1;
    switch (c.tipo_cor) {
    case 2:
        canais = 3;
        break;
    case 4:
        canais = 2;
        break;
    case 6:
        canais = 4;
        break;
    default:
        break;
    }
    const std::uint64_t bits = std::uint64_t{c.larg} * canais * std::max<int>(1, c.profundidade);
    // Rows round up to whole bytes, plus one for the filter type: 10 pixels of 1 bit take 2 + 1 =
    // 3.
    const std::uint64_t linha = (bits + 7) / 8 + 1;
    return std::uint64_t{c.alt} * linha + (c.entrelacado ? 8 * (std::uint64_t{c.alt} + 8) : 0);
}

} // namespace

bool assinatura_png(std::span<const std::uint8_t> inicio) {
    return inicio.size() >= sizeof ASSINATURA &&
           std::memcmp(inicio.data(), ASSINATURA, sizeof ASSINATURA) == 0;
}

std::optional<MapaPng> mapear_png(std::uint64_t tamanho, const LerEm& ler) {
    std::uint8_t ini[33];
    // 8 signature bytes, then the header chunk: 8 of head, 13 of data, 4 of CRC.
    if (tamanho < sizeof ini || !ler(0, ini, sizeof ini)) return std::nullopt;
    if (!assinatura_png(ini) || be32(ini + 8) != 13 || std::memcmp(ini + 12, "IHDR", 4) != 0)
        return std::nullopt;
    MapaPng m;
    CabecalhoPng& c = m.cabecalho;
    c.larg = be32(ini + 16), c.alt = be32(ini + 20);
    c.profundidade = ini[24], c.tipo_cor = ini[25], c.entrelacado = ini[28];
    if (c.larg == 0 || c.alt == 0 || c.larg > MAX_COMPRIMENTO || c.alt > MAX_COMPRIMENTO)
        return std::nullopt;

    // Compressed data never needs much more than the raw rows (stored blocks add 5 bytes in
    // 65535); twice that and a megabyte more can only be junk.
    const std::uint64_t max_idat = 2 * dados_brutos(c) + (1u << 20);
    std::uint64_t pos = 33, idat = 0;
    // `pos` never passes `tamanho`, so the unsigned subtraction cannot wrap; 12 is a chunk with no
    // data.
    for (std::uint64_t n = 1; n < MAX_BLOCOS && tamanho - pos >= 12; ++n) {
        std::uint8_t cab[8];
        if (!ler(pos, cab, sizeof cab)) break;
        const std::uint32_t comp = be32(cab);
        if (comp > MAX_COMPRIMENTO || !nome_valido(cab + 4)) break;
        // With 100 bytes and `pos` at 33, a length of 55 just fits and 56 stops the walk.
        if (comp > tamanho - pos - 12) break;
        if (std::memcmp(cab + 4, "IDAT", 4) == 0) {
            idat += comp;
            // Stops before `pos` moves, so the chunk that breaks the limit stays outside `fim`.
            if (idat > max_idat) break;
        }
        pos += 12 + std::uint64_t{comp};
        // Tested after the advance, so that `fim` includes IEND itself.
        if (std::memcmp(cab + 4, "IEND", 4) == 0) break;
    }
    m.fim = pos;
    return m;
}

} // namespace zelvik
