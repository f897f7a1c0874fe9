#include "images/compacta.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include <zlib.h>

#include "images/trabalho.h"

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

namespace {
bool validar_previsao(const ImagemCompacta& c);
} // namespace

bool compacta_valida(const ImagemCompacta& c) {
    if (c.vazia())
        return c.larg == 0 && c.alt == 0 && c.dados.empty() &&
               c.formato == FormatoCompacta::corridas;
    const std::uint64_t n64 =
        static_cast<std::uint64_t>(c.larg) * static_cast<std::uint64_t>(c.alt);
    if (n64 > MAX_PIXELS_COMPACTA) return false;
    if (c.formato == FormatoCompacta::prevista) return validar_previsao(c);
    if (c.formato != FormatoCompacta::corridas) return false;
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

namespace {

// Tokens for pixels [i0, i1) of the picture, appended to s. Runs and copies may reach back before
// i0 (the picture is whole) but never past i1, so the streams of consecutive ranges join into
// one stream of the whole picture.
void corridas_em(const Imagem& im, std::size_t i0, std::size_t i1, std::vector<std::uint8_t>& s) {
    const std::size_t w = static_cast<std::size_t>(im.larg);
    const std::uint8_t* p = im.px.data();
    std::size_t i = i0, lit = 0; // pixels [i - lit, i) wait to go out as literals
    auto soltar = [&] {
        if (!lit) return;
        token(s, LITERAL, lit);
        s.insert(s.end(), p + 4 * (i - lit), p + 4 * i);
        lit = 0;
    };
    while (i < i1) {
        const std::uint32_t v = ler(p + 4 * i);
        std::size_t rep = 0, acima = 0;
        if (i > 0 && ler(p + 4 * (i - 1)) == v) {
            rep = 1;
            while (i + rep < i1 && ler(p + 4 * (i + rep)) == v)
                ++rep;
        }
        if (i >= w) {
            const std::uint8_t* a = p + 4 * (i - w);
            const std::uint8_t* b = p + 4 * i;
            const std::size_t max = i1 - i;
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
}

// Pictures from this many pixels on are compacted in bands on the worker pool; each band's form
// depends on the picture alone, never on the number of threads.
constexpr std::size_t PIXELS_FAIXA = std::size_t{1} << 20;

ImagemCompacta em_corridas(const Imagem& im) {
    ImagemCompacta c;
    c.larg = im.larg;
    c.alt = im.alt;
    const std::size_t n = im.pixels();
    const std::size_t faixas = n >= 4 * PIXELS_FAIXA ? (n + PIXELS_FAIXA - 1) / PIXELS_FAIXA : 1;
    if (faixas == 1) {
        c.dados.reserve(std::min<std::size_t>(n * 4 / 8 + 64, n * 4 + 64));
        corridas_em(im, 0, n, c.dados);
    } else {
        std::vector<std::vector<std::uint8_t>> partes(faixas);
        trabalho::repartir(faixas, 0, [&](std::size_t k, unsigned) {
            corridas_em(im, k * PIXELS_FAIXA, std::min(n, (k + 1) * PIXELS_FAIXA), partes[k]);
        });
        std::size_t total = 0;
        for (const auto& pt : partes)
            total += pt.size();
        c.dados.reserve(total);
        for (auto& pt : partes) {
            c.dados.insert(c.dados.end(), pt.begin(), pt.end());
            std::vector<std::uint8_t>().swap(pt);
        }
    }
    c.dados.shrink_to_fit();
    return c;
}

// ---- the predicted form: bands of rows, each byte less its prediction modulo 256 (per row the
// smaller of: the left neighbour, or left + above - above-left; the first row of a band has only
// its left neighbour), the residuals in channel planes, Huffman-coded with runs (zlib's Z_RLE).
// Bands are independent, so they are made and read back in parallel.

void varint(std::vector<std::uint8_t>& s, std::uint64_t v) {
    for (;; v >>= 7) {
        if (v < 0x80) {
            s.push_back(static_cast<std::uint8_t>(v));
            return;
        }
        s.push_back(static_cast<std::uint8_t>(0x80 | (v & 0x7F)));
    }
}
bool ler_varint(const std::uint8_t*& s, const std::uint8_t* fim, std::uint64_t& v) {
    v = 0;
    for (int desloc = 0;; desloc += 7) {
        if (s == fim || desloc > 56) return false;
        const std::uint8_t b = *s++;
        v |= std::uint64_t{b & 0x7Fu} << desloc;
        if (!(b & 0x80)) return true;
    }
}

// Rows per band: about a quarter of a megapixel.
std::size_t linhas_faixa(int larg) {
    return std::max<std::size_t>(1, (std::size_t{1} << 18) / static_cast<std::size_t>(larg));
}

// deflate cannot expand a stream more than about 1032 times.
constexpr std::uint64_t RAZAO_MAX_DEFLATE = 1032;

// A row's residuals, one plane per channel (all reds, then greens, blues, alphas), so that an
// opaque picture's alpha plane is one run of zeros. Prediction from the left pixel only
// (`gradiente` false), or left + above - above-left.
void prever_linha(const std::uint8_t* l, const std::uint8_t* acima, std::size_t bytes,
                  bool gradiente, std::uint8_t* r) {
    const std::size_t w = bytes / 4;
    if (!gradiente) acima = nullptr;
    for (std::size_t x = 0; x < w; ++x)
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t i = 4 * x + k;
            const int a = x ? l[i - 4] : 0, b = acima ? acima[i] : 0,
                      c = x && acima ? acima[i - 4] : 0;
            r[k * w + x] = static_cast<std::uint8_t>(l[i] - (a + b - c));
        }
}

// The row back from its planes into l.
void restaurar_linha(std::uint8_t* l, const std::uint8_t* acima, std::size_t bytes, bool gradiente,
                     const std::uint8_t* planos) {
    const std::size_t w = bytes / 4;
    if (!gradiente) acima = nullptr;
    for (std::size_t x = 0; x < w; ++x)
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t i = 4 * x + k;
            const int a = x ? l[i - 4] : 0, b = acima ? acima[i] : 0,
                      c = x && acima ? acima[i - 4] : 0;
            l[i] = static_cast<std::uint8_t>(planos[k * w + x] + a + b - c);
        }
}

// How far residuals are from zero, as signed bytes: the smaller sum codes smaller.
std::uint64_t custo(const std::uint8_t* r, std::size_t n) {
    std::uint64_t s = 0;
    for (std::size_t k = 0; k < n; ++k)
        s += static_cast<std::uint64_t>(std::abs(static_cast<int>(static_cast<std::int8_t>(r[k]))));
    return s;
}

// One band deflated: per row a byte naming its prediction (0 left, 1 gradient; the one with the
// smaller residuals), then its residual planes. False when zlib fails (out of memory).
bool deflar_faixa(const Imagem& im, int y0, int y1, std::vector<std::uint8_t>& saida) {
    const std::size_t bytes = static_cast<std::size_t>(im.larg) * 4;
    z_stream z{};
    if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK) return false;
    struct Fim {
        z_stream& z;
        ~Fim() { deflateEnd(&z); }
    } fim{z};
    std::vector<std::uint8_t> esquerda(bytes + 1), gradiente(bytes + 1);
    esquerda[0] = 0;
    gradiente[0] = 1;
    saida.resize(
        deflateBound(&z, static_cast<uLong>((bytes + 1) * static_cast<std::size_t>(y1 - y0))));
    z.next_out = saida.data();
    z.avail_out = static_cast<uInt>(saida.size());
    for (int y = y0; y < y1; ++y) {
        const std::uint8_t* acima = y > y0 ? im.pixel(0, y - 1) : nullptr;
        prever_linha(im.pixel(0, y), acima, bytes, false, esquerda.data() + 1);
        const std::uint8_t* linha = esquerda.data();
        if (acima) {
            prever_linha(im.pixel(0, y), acima, bytes, true, gradiente.data() + 1);
            if (custo(gradiente.data() + 1, bytes) < custo(esquerda.data() + 1, bytes))
                linha = gradiente.data();
        }
        z.next_in = const_cast<std::uint8_t*>(linha);
        z.avail_in = static_cast<uInt>(bytes + 1);
        const int r = deflate(&z, y + 1 == y1 ? Z_FINISH : Z_NO_FLUSH);
        if (r == Z_STREAM_ERROR || z.avail_in != 0) return false;
        if (y + 1 == y1 && r != Z_STREAM_END) return false;
    }
    saida.resize(saida.size() - z.avail_out);
    return true;
}

// Header of the predicted form: rows per band, then each band's deflated length. Checked against
// the picture's size and the data's length; nothing is allocated.
struct Faixas {
    std::size_t linhas = 0;
    std::vector<std::size_t> tamanhos;
    const std::uint8_t* inicio = nullptr; // the first band's stream
};
bool ler_faixas(const ImagemCompacta& c, Faixas& f) {
    const std::uint8_t* s = c.dados.data();
    const std::uint8_t* const fim = s + c.dados.size();
    std::uint64_t linhas = 0;
    if (!ler_varint(s, fim, linhas) || linhas == 0 || linhas > static_cast<std::uint64_t>(c.alt))
        return false;
    f.linhas = static_cast<std::size_t>(linhas);
    const std::size_t n = (static_cast<std::size_t>(c.alt) + f.linhas - 1) / f.linhas;
    // Each length takes a byte at least: more bands than bytes is a damaged header.
    if (n > static_cast<std::size_t>(fim - s)) return false;
    f.tamanhos.resize(n);
    std::uint64_t soma = 0;
    const std::uint64_t bytes_linha = static_cast<std::uint64_t>(c.larg) * 4;
    for (std::size_t k = 0; k < n; ++k) {
        std::uint64_t t = 0;
        if (!ler_varint(s, fim, t) || t == 0 || t > c.dados.size()) return false;
        const std::uint64_t linhas_k =
            std::min<std::uint64_t>(f.linhas, static_cast<std::uint64_t>(c.alt) - k * f.linhas);
        if (linhas_k * (bytes_linha + 1) > t * RAZAO_MAX_DEFLATE + 64) return false;
        f.tamanhos[k] = static_cast<std::size_t>(t);
        soma += t;
    }
    if (soma != static_cast<std::uint64_t>(fim - s)) return false;
    f.inicio = s;
    return true;
}

bool validar_previsao(const ImagemCompacta& c) {
    Faixas f;
    return ler_faixas(c, f);
}

ImagemCompacta em_previsao(const Imagem& im) {
    ImagemCompacta c;
    c.larg = im.larg;
    c.alt = im.alt;
    c.formato = FormatoCompacta::prevista;
    const std::size_t linhas = std::min(linhas_faixa(im.larg), static_cast<std::size_t>(im.alt));
    const std::size_t n = (static_cast<std::size_t>(im.alt) + linhas - 1) / linhas;
    std::vector<std::vector<std::uint8_t>> partes(n);
    std::atomic<bool> falhou{false};
    trabalho::repartir(n, n > 1 ? 0 : 1, [&](std::size_t k, unsigned) {
        const int y0 = static_cast<int>(k * linhas);
        const int y1 = static_cast<int>(std::min<std::size_t>(im.alt, (k + 1) * linhas));
        try {
            if (!deflar_faixa(im, y0, y1, partes[k])) falhou = true;
        } catch (...) {
            falhou = true;
        }
    });
    if (falhou) return {};
    varint(c.dados, linhas);
    std::size_t total = 0;
    for (const auto& pt : partes) {
        varint(c.dados, pt.size());
        total += pt.size();
    }
    c.dados.reserve(c.dados.size() + total);
    for (auto& pt : partes) {
        c.dados.insert(c.dados.end(), pt.begin(), pt.end());
        std::vector<std::uint8_t>().swap(pt);
    }
    return c;
}

bool ler_previsao(const ImagemCompacta& c, Imagem& d) {
    Faixas f;
    if (!ler_faixas(c, f)) return false;
    const std::size_t bytes = static_cast<std::size_t>(c.larg) * 4;
    d.px.resize(bytes * static_cast<std::size_t>(c.alt));
    std::vector<const std::uint8_t*> inicios(f.tamanhos.size());
    const std::uint8_t* s = f.inicio;
    for (std::size_t k = 0; k < f.tamanhos.size(); ++k) {
        inicios[k] = s;
        s += f.tamanhos[k];
    }
    std::atomic<bool> falhou{false};
    trabalho::repartir(f.tamanhos.size(), f.tamanhos.size() > 1 ? 0 : 1,
                       [&](std::size_t k, unsigned) {
                           const std::size_t y0 = k * f.linhas;
                           const std::size_t y1 = std::min<std::size_t>(c.alt, (k + 1) * f.linhas);
                           std::uint8_t* o = d.px.data() + y0 * bytes;
                           std::vector<std::uint8_t> linha;
                           try {
                               linha.resize(bytes + 1);
                           } catch (...) {
                               falhou = true;
                               return;
                           }
                           z_stream z{};
                           if (inflateInit(&z) != Z_OK) {
                               falhou = true;
                               return;
                           }
                           z.next_in = const_cast<std::uint8_t*>(inicios[k]);
                           z.avail_in = static_cast<uInt>(f.tamanhos[k]);
                           bool bom = true;
                           for (std::size_t y = y0; y < y1 && bom; ++y) {
                               z.next_out = linha.data();
                               z.avail_out = static_cast<uInt>(bytes + 1);
                               const int r = inflate(&z, Z_SYNC_FLUSH);
                               const bool ultima = y + 1 == y1;
                               bom = z.avail_out == 0 && linha[0] <= 1 &&
                                     (ultima ? r == Z_STREAM_END && z.avail_in == 0 : r == Z_OK);
                               if (!bom) break;
                               std::uint8_t* l = o + (y - y0) * bytes;
                               restaurar_linha(l, y > y0 ? l - bytes : nullptr, bytes,
                                               linha[0] == 1, linha.data() + 1);
                           }
                           inflateEnd(&z);
                           if (!bom) falhou = true;
                       });
    if (falhou) {
        d.px.clear();
        return false;
    }
    return true;
}

} // namespace

ImagemCompacta compactar(const Imagem& im) {
    if (im.vazia() || im.px.size() != im.pixels() * 4) return {};
    ImagemCompacta c = em_corridas(im);
    // Runs barely shrink a photograph: then the predicted form too, and the smaller one is kept.
    // Flat artwork never gets here, so it costs what it did.
    if (c.dados.size() > im.px.size() / 4) {
        ImagemCompacta p = em_previsao(im);
        if (!p.vazia() && p.dados.size() < c.dados.size()) return p;
    }
    return c;
}

bool descompactar(const ImagemCompacta& c, Imagem& d) {
    // The bytes of the picture `d` held are written over, not cleared first: a scratch picture
    // reused for pictures of one size is zeroed by nobody.
    d.larg = d.alt = 0;
    const bool valida = compacta_valida(c);
    if (!valida || c.vazia()) {
        d.px.clear();
        return valida;
    }
    if (c.formato == FormatoCompacta::prevista) {
        if (!ler_previsao(c, d)) {
            d.px.clear();
            return false;
        }
        d.larg = c.larg;
        d.alt = c.alt;
        return true;
    }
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
