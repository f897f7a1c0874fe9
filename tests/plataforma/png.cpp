// A small PNG decoder over zlib for the test platform: 8-bit grey, grey+alpha, RGB and RGBA,
// not interlaced, every filter type. Enough for the built-in pictures and the test fixtures.

#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "images/imagem.h"
#include "images/tamanho_sprite.h"
#include "platform/platform.h"

namespace zelvik::plataforma {

namespace {

// Reads a big-endian number: bytes 0, 0, 1, 0 give 256. Each byte is widened before its shift,
// since a high byte shifted by 24 would not fit a signed int.
std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

// Picks the neighbour closest to a + b - c, ties going to a, then b, as the format requires. For
// 10, 20 and 12 the estimate is 18, the distances are 8, 2 and 6, and 20 is returned.
int paeth(int a, int b, int c) {
    const int p = a + b - c;
    const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

} // namespace

std::optional<Imagem> decodificar_png_teste(std::span<const std::uint8_t> d) {
    static const std::uint8_t assinatura[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (d.size() < 8 || std::memcmp(d.data(), assinatura, 8) != 0) return std::nullopt;
    std::size_t pos = 8;
    std::uint32_t w = 0, h = 0;
    int canais = 0;
    bool tem_cabecalho = false;
    std::vector<std::uint8_t> idat;
    // A chunk takes 12 bytes besides its data: length, type and checksum. The checksum is skipped,
    // not verified.
    while (pos + 12 <= d.size()) {
        const std::uint32_t n = be32(&d[pos]);
        // Written as a subtraction, which the loop condition keeps from wrapping, so a huge length
        // cannot overflow a sum.
        if (n > d.size() - pos - 12) return std::nullopt;
        const std::uint8_t* tipo = &d[pos + 4];
        const std::uint8_t* dados = &d[pos + 8];
        if (std::memcmp(tipo, "IHDR", 4) == 0) {
            if (n != 13) return std::nullopt;
            w = be32(dados);
            h = be32(dados + 4);
            const int prof = dados[8], cor = dados[9], entrelacado = dados[12];
            if (prof != 8 || entrelacado != 0) return std::nullopt;
            // Any other colour type, palette pictures included, maps to 0 and is refused below.
            canais = cor == 0 ? 1 : cor == 2 ? 3 : cor == 4 ? 2 : cor == 6 ? 4 : 0;
            if (canais == 0 || w == 0 || h == 0) return std::nullopt;
            // Checked before the buffers are sized from w and h.
            if (!cabe_decodificar(w, h, 0)) return std::nullopt;
            tem_cabecalho = true;
        } else if (std::memcmp(tipo, "IDAT", 4) == 0) {
            // The data may be split over several chunks that form one zlib stream, so they are
            // joined before inflating.
            idat.insert(idat.end(), dados, dados + n);
        } else if (std::memcmp(tipo, "IEND", 4) == 0) {
            break;
        }
        pos += 12 + n;
    }
    if (!tem_cabecalho) return std::nullopt;

    const std::size_t passo = std::size_t{w} * canais;
    // Each row has one filter byte in front: a 3 x 2 RGB picture has rows of 9 bytes and needs 20
    // here.
    std::vector<std::uint8_t> cru((passo + 1) * h);
    uLongf tamanho = static_cast<uLongf>(cru.size());
    if (uncompress(cru.data(), &tamanho, idat.data(), static_cast<uLong>(idat.size())) != Z_OK ||
        tamanho != cru.size())
        return std::nullopt;

    std::vector<std::uint8_t> linhas(passo * h);
    for (std::uint32_t y = 0; y < h; ++y) {
        const std::uint8_t filtro = cru[y * (passo + 1)];
        const std::uint8_t* src = &cru[y * (passo + 1) + 1];
        std::uint8_t* lin = &linhas[y * passo];
        // Points at the row already rebuilt, not the filtered one, so rows must be done from top
        // to bottom.
        const std::uint8_t* cima = y > 0 ? &linhas[(y - 1) * passo] : nullptr;
        for (std::size_t i = 0; i < passo; ++i) {
            // The same channel one pixel to the left: in RGB, byte 4 looks at byte 1. Neighbours
            // outside the picture count as 0.
            const int a = i >= static_cast<std::size_t>(canais) ? lin[i - canais] : 0;
            const int b = cima ? cima[i] : 0;
            const int c = cima && i >= static_cast<std::size_t>(canais) ? cima[i - canais] : 0;
            int p = 0;
            switch (filtro) {
            case 0:
                p = 0;
                break;
            case 1:
                p = a;
                break;
            case 2:
                p = b;
                break;
            case 3:
                p = (a + b) / 2;
                break;
            case 4:
                p = paeth(a, b, c);
                break;
            default:
                return std::nullopt;
            }
            // The cast wraps modulo 256, as the filters need: 250 plus 10 is stored as 4.
            lin[i] = static_cast<std::uint8_t>(src[i] + p);
        }
    }

    Imagem im(static_cast<int>(w), static_cast<int>(h));
    // Widens to four bytes per pixel; grey is copied to three channels, and a missing alpha
    // becomes 255.
    for (std::size_t k = 0; k < im.pixels(); ++k) {
        const std::uint8_t* s = &linhas[k * canais];
        std::uint8_t* t = &im.px[k * 4];
        switch (canais) {
        case 1:
            t[0] = t[1] = t[2] = s[0], t[3] = 255;
            break;
        case 2:
            t[0] = t[1] = t[2] = s[0], t[3] = s[1];
            break;
        case 3:
            t[0] = s[0], t[1] = s[1], t[2] = s[2], t[3] = 255;
            break;
        default:
            std::memcpy(t, s, 4);
        }
    }
    return im;
}

} // namespace zelvik::plataforma
