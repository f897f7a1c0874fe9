// Picture decoding for the Linux build. The common PNGs (8 bits a sample, not interlaced, chunks in
// order) are inflated at once with libdeflate and unfiltered here; every other PNG, and any that
// looks odd to that path, goes through libpng with our own error and warning callbacks (libpng's
// defaults print to stderr), straight into the RGBA rows of the result. Other formats go through
// QImageReader. Files are opened without blocking, only regular files are read,
// and a PNG is read only up to the end of its data. Needs no application object; any thread.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <unistd.h>

#include <libdeflate.h>
#include <png.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#include "images/png_blocos.h"
#include "images/tamanho_sprite.h"
#include "images/trabalho.h"
#include "platform/platform.h"

namespace zelvik::plataforma {
namespace {

// Qt refuses images above 256 MB by default; our own bound is the real limit, so Qt's is raised
// above it (16-bit formats decode wider).
constexpr int LIMITE_QT_MB = 2048;
constexpr int FAIXA = 64; // rows converted at a time for the less common formats
// Formats other than PNG are read whole into memory; no picture file of theirs is this large.
constexpr std::uint64_t MAX_OUTRO_FORMATO = 256ull << 20;

// ---- the file, opened once and read by position -------------------------------------------------

class Arquivo {
  public:
    explicit Arquivo(const std::filesystem::path& p) {
        // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer; it is then refused.
        fd_ = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd_ < 0) return;
        struct stat st = {};
        if (::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
            fechar();
            return;
        }
        tamanho_ = static_cast<std::uint64_t>(st.st_size);
        const int flags = ::fcntl(fd_, F_GETFL);
        if (flags >= 0) ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK);
    }
    Arquivo(const Arquivo&) = delete;
    Arquivo& operator=(const Arquivo&) = delete;
    ~Arquivo() { fechar(); }

    bool aberto() const { return fd_ >= 0; }
    std::uint64_t tamanho() const { return tamanho_; }

    // Small reads (chunk headers, libpng's pieces of IDAT) come from a read-ahead buffer.
    bool ler(std::uint64_t pos, std::uint8_t* d, std::size_t n) {
        while (n > 0) {
            if (pos >= cache_pos_ && pos < cache_pos_ + cache_n_) {
                const std::size_t k = std::min<std::uint64_t>(n, cache_pos_ + cache_n_ - pos);
                std::memcpy(d, cache_.data() + (pos - cache_pos_), k);
                d += k, pos += k, n -= k;
                continue;
            }
            if (n >= cache_.size()) {
                const std::size_t k = pread_tudo(pos, d, n);
                return k == n;
            }
            cache_pos_ = pos;
            cache_n_ = pread_tudo(pos, cache_.data(), cache_.size());
            if (cache_n_ == 0) return false;
        }
        return true;
    }

  private:
    std::size_t pread_tudo(std::uint64_t pos, std::uint8_t* d, std::size_t n) {
        std::size_t feito = 0;
        while (feito < n) {
            const ssize_t r = ::pread(fd_, d + feito, n - feito, static_cast<off_t>(pos + feito));
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) break;
            feito += static_cast<std::size_t>(r);
        }
        return feito;
    }
    void fechar() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    int fd_ = -1;
    std::uint64_t tamanho_ = 0;
    std::array<std::uint8_t, 64 * 1024> cache_{};
    std::uint64_t cache_pos_ = 0;
    std::size_t cache_n_ = 0;
};

// ---- PNG through libpng -------------------------------------------------------------------------

struct Cursor {
    const LerEm* ler;
    std::uint64_t pos;
    std::uint64_t fim; // never read past the end of the picture's data
};

[[noreturn]] void erro_png(png_structp p, png_const_charp) {
    png_longjmp(p, 1);
}
void aviso_png(png_structp, png_const_charp) {}

void ler_png(png_structp p, png_bytep d, std::size_t n) {
    auto* c = static_cast<Cursor*>(png_get_io_ptr(p));
    const bool ok = n <= c->fim - c->pos && (*c->ler)(c->pos, d, n);
    if (!ok) png_error(p, nullptr);
    c->pos += n;
}

// Decodes into `saida`, allocated here once the header is known; `linha` is a row buffer. Both
// belong to the caller: no object with a destructor lives in this frame, which libpng's errors
// jump back to.
bool decodificar_libpng(Cursor& cursor, const CabecalhoPng& esperado, Imagem& saida,
                        std::vector<std::uint8_t>& linha) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, erro_png, aviso_png);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &cursor, ler_png);
    // Only the chunks that shape the pixels matter; the rest is skipped unread by libpng.
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // Every chunk carries its own CRC; the stream's Adler-32 over the inflated rows is a second
    // check of the same bytes that costs a tenth of the decode. Some libpng builds (Debian 13's)
    // leave run-time options out; they check the Adler-32 then.
#if defined(PNG_SET_OPTION_SUPPORTED) && defined(PNG_IGNORE_ADLER32)
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
#endif
    png_read_info(png, info);

    png_uint_32 w = 0, h = 0;
    int prof = 0, tipo = 0, entrelacado = 0;
    png_get_IHDR(png, info, &w, &h, &prof, &tipo, &entrelacado, nullptr, nullptr);
    // The file may have changed since its chunks were walked.
    if (w != esperado.larg || h != esperado.alt) png_error(png, nullptr);

    const bool trns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (tipo == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (tipo == PNG_COLOR_TYPE_GRAY && prof < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (trns) png_set_tRNS_to_alpha(png);
    if (prof == 16) png_set_scale_16(png);
    if (tipo == PNG_COLOR_TYPE_GRAY || tipo == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (!(tipo & PNG_COLOR_MASK_ALPHA) && !trns) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != static_cast<std::size_t>(w) * 4) png_error(png, nullptr);

    // Rows go through a small buffer and are appended to reserved memory, so the result is never
    // zero-filled first; interlaced passes revisit every row and need the whole picture at once.
    const std::size_t passo = static_cast<std::size_t>(w) * 4;
    bool alocou = true;
    try {
        saida.larg = static_cast<int>(w), saida.alt = static_cast<int>(h);
        if (passes == 1) {
            saida.px.clear();
            saida.px.reserve(passo * h);
            linha.resize(passo);
        } else {
            saida = Imagem(static_cast<int>(w), static_cast<int>(h));
        }
    } catch (...) { // bad_alloc: the picture is skipped, the program goes on
        alocou = false;
    }
    if (!alocou) png_error(png, nullptr);
    if (passes == 1) {
        for (png_uint_32 y = 0; y < h; ++y) {
            png_read_row(png, linha.data(), nullptr);
            saida.px.insert(saida.px.end(), linha.begin(), linha.end()); // within the reserve
        }
    } else {
        for (int p = 0; p < passes; ++p)
            for (png_uint_32 y = 0; y < h; ++y)
                png_read_row(png, saida.pixel(0, static_cast<int>(y)), nullptr);
    }
    // The rows are complete: whatever follows them is never read.
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

// ---- the common PNGs without libpng -------------------------------------------------------------

std::uint32_t be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           p[3];
}

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Fuzzing builds take chunks whatever their CRC and the stream whatever its checksum, so that
// mutated files reach the rows.
constexpr bool CONFERIR = false;
#else
constexpr bool CONFERIR = true;
#endif

// What the rows need besides the header: the compressed data of every IDAT and the palette.
struct Blocos {
    std::vector<std::uint8_t> idat;
    std::array<std::uint8_t, 4 * 256> cores{}; // RGBA per palette entry
    int n_cores = 0;
};

// The chunks from IHDR up to IEND (or `fim`), each with its CRC checked. False for anything this
// path leaves to libpng: other depths, interlacing, a colour key, chunks out of order, an unknown
// critical chunk, a bad CRC.
bool ler_blocos(const LerEm& ler, std::uint64_t fim, Blocos& b, CabecalhoPng& c) {
    std::uint8_t ihdr[8 + 13 + 4];
    if (fim < 8 + sizeof ihdr || !ler(8, ihdr, sizeof ihdr)) return false;
    if (be32(ihdr) != 13 || std::memcmp(ihdr + 4, "IHDR", 4) != 0) return false;
    if (CONFERIR && libdeflate_crc32(0, ihdr + 4, 17) != be32(ihdr + 21)) return false;
    c.larg = be32(ihdr + 8), c.alt = be32(ihdr + 12);
    c.profundidade = ihdr[16], c.tipo_cor = ihdr[17], c.entrelacado = ihdr[20];
    const std::uint8_t t = c.tipo_cor;
    if (c.profundidade != 8 || ihdr[18] != 0 || ihdr[19] != 0 || c.entrelacado != 0) return false;
    if (t != 0 && t != 2 && t != 3 && t != 4 && t != 6) return false;

    std::uint64_t pos = 8 + sizeof ihdr;
    bool idat_visto = false, idat_acabou = false, plte = false, trns = false;
    std::vector<std::uint8_t> dados;
    while (fim - pos >= 12) {
        std::uint8_t cab[8];
        if (!ler(pos, cab, sizeof cab)) return false;
        const std::uint32_t n = be32(cab);
        if (n > fim - pos - 12) return false;
        const bool e_idat = std::memcmp(cab + 4, "IDAT", 4) == 0;
        const bool e_plte = std::memcmp(cab + 4, "PLTE", 4) == 0;
        const bool e_trns = std::memcmp(cab + 4, "tRNS", 4) == 0;
        if (idat_visto && !e_idat) idat_acabou = true;
        if (std::memcmp(cab + 4, "IEND", 4) == 0) break;
        const bool critico = (cab[4] & 0x20) == 0;
        if (critico && !e_idat && !e_plte) return false;
        if (e_idat || e_plte || e_trns) {
            if (e_idat && idat_acabou) return false;
            if ((e_plte || e_trns) && idat_visto) return false;
            std::vector<std::uint8_t>& destino = e_idat ? b.idat : dados;
            const std::size_t antes = e_idat ? b.idat.size() : 0;
            destino.resize(antes + n + 4);
            if (!ler(pos + 8, destino.data() + antes, n + 4)) return false;
            std::uint32_t crc = libdeflate_crc32(0, cab + 4, 4);
            crc = libdeflate_crc32(crc, destino.data() + antes, n);
            if (CONFERIR && crc != be32(destino.data() + antes + n)) return false;
            destino.resize(antes + n);
            if (e_idat) {
                idat_visto = true;
            } else if (e_plte) {
                // A palette is only a suggestion beside RGB; grey pictures may not have one.
                if (plte || t == 0 || t == 4 || n == 0 || n % 3 != 0 || n > 3 * 256) return false;
                plte = true;
                b.n_cores = static_cast<int>(n / 3);
                for (int i = 0; i < b.n_cores; ++i) {
                    std::memcpy(&b.cores[4 * i], &dados[3 * i], 3);
                    b.cores[4 * i + 3] = 255;
                }
            } else {
                // A colour key (grey, RGB) stays with libpng.
                if (trns || t != 3 || !plte || n > static_cast<std::uint32_t>(b.n_cores))
                    return false;
                trns = true;
                for (std::uint32_t i = 0; i < n; ++i)
                    b.cores[4 * i + 3] = dados[i];
            }
        }
        pos += 12 + std::uint64_t{n};
    }
    return idat_visto && (t != 3 || plte);
}

inline std::uint8_t paeth(int a, int b, int c) {
    const int pa = std::abs(b - c), pb = std::abs(a - c), pc = std::abs(a + b - 2 * c);
    return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// One row of `n` bytes with `bpp` bytes a pixel: `cru` filtered, `ant` the row above unfiltered
// (zeros above the first), into `d`. `d` may lie before `cru` in the same buffer: each byte is
// read before any write reaches it. False for an unknown filter.
template <int bpp>
bool desfiltrar(std::uint8_t f, const std::uint8_t* cru, const std::uint8_t* ant, std::uint8_t* d,
                std::size_t n) {
    switch (f) {
    case 0:
        std::memmove(d, cru, n);
        return true;
    case 1:
        std::memmove(d, cru, bpp);
        for (std::size_t i = bpp; i < n; ++i)
            d[i] = static_cast<std::uint8_t>(cru[i] + d[i - bpp]);
        return true;
    case 2:
        for (std::size_t i = 0; i < n; ++i)
            d[i] = static_cast<std::uint8_t>(cru[i] + ant[i]);
        return true;
    case 3:
        for (std::size_t i = 0; i < bpp; ++i)
            d[i] = static_cast<std::uint8_t>(cru[i] + (ant[i] >> 1));
        for (std::size_t i = bpp; i < n; ++i)
            d[i] = static_cast<std::uint8_t>(cru[i] + ((d[i - bpp] + ant[i]) >> 1));
        return true;
    case 4:
        for (std::size_t i = 0; i < bpp; ++i)
            d[i] = static_cast<std::uint8_t>(cru[i] + ant[i]);
        for (std::size_t i = bpp; i < n; ++i)
            d[i] = static_cast<std::uint8_t>(cru[i] + paeth(d[i - bpp], ant[i], ant[i - bpp]));
        return true;
    default:
        return false;
    }
}

// The row `l` of w pixels, `bpp` (1 to 3) bytes each, as RGBA; false for a palette index beyond
// the palette.
template <int bpp>
bool para_rgba(const std::uint8_t* l, std::uint8_t* d, std::size_t w, const Blocos& b) {
    if constexpr (bpp == 3) {
        for (std::size_t x = 0; x < w; ++x, l += 3, d += 4)
            d[0] = l[0], d[1] = l[1], d[2] = l[2], d[3] = 255;
    } else if constexpr (bpp == 2) {
        for (std::size_t x = 0; x < w; ++x, l += 2, d += 4)
            d[0] = d[1] = d[2] = l[0], d[3] = l[1];
    } else if (b.n_cores > 0) {
        std::uint8_t maior = 0;
        for (std::size_t x = 0; x < w; ++x, d += 4) {
            maior = std::max(maior, l[x]);
            std::memcpy(d, &b.cores[4 * std::size_t{l[x]}], 4);
        }
        return maior < b.n_cores;
    } else {
        for (std::size_t x = 0; x < w; ++x, d += 4)
            d[0] = d[1] = d[2] = l[x], d[3] = 255;
    }
    return true;
}

// The rows, inflated into the tail of the result's own memory from `base` on, unfiltered one by one
// into its head, which never reaches rows still to be read: no second picture-sized buffer exists.
template <int bpp> bool linhas(Imagem& saida, std::size_t base, const Blocos& b) {
    const std::size_t w = static_cast<std::size_t>(saida.larg), n = w * bpp;
    const auto h = static_cast<std::size_t>(saida.alt);
    if constexpr (bpp == 4) {
        // RGBA rows are unfiltered straight to their place, a little before their data.
        const std::vector<std::uint8_t> zeros(n, 0);
        const std::uint8_t* ant = zeros.data();
        for (std::size_t y = 0; y < h; ++y) {
            const std::uint8_t* cru = saida.px.data() + base + y * (n + 1);
            std::uint8_t* d = saida.px.data() + n * y;
            if (!desfiltrar<4>(cru[0], cru + 1, ant, d, n)) return false;
            ant = d;
        }
    } else {
        std::vector<std::uint8_t> linhas_(2 * n, 0);
        std::uint8_t *ant = linhas_.data(), *atual = ant + n;
        const std::uint8_t* cru = saida.px.data() + base;
        for (std::size_t y = 0; y < h; ++y, cru += n + 1) {
            if (!desfiltrar<bpp>(cru[0], cru + 1, ant, atual, n)) return false;
            if (!para_rgba<bpp>(atual, saida.px.data() + 4 * w * y, w, b)) return false;
            std::swap(ant, atual);
        }
    }
    return true;
}

// The whole picture, or false to leave it to libpng.
bool decodificar_direto(const LerEm& ler, const MapaPng& mapa, Imagem& saida) {
    Blocos b;
    CabecalhoPng c;
    if (!ler_blocos(ler, mapa.fim, b, c)) return false;
    if (c.larg != mapa.cabecalho.larg || c.alt != mapa.cabecalho.alt) return false;
    static constexpr int BPP[7] = {1, 0, 3, 1, 2, 0, 4};
    const int bpp = BPP[c.tipo_cor];
    const std::size_t w = c.larg, h = c.alt;
    const std::size_t cru = h * (w * bpp + 1), final = h * w * 4;
    const std::size_t total = std::max(cru, final), base = total - cru;
    saida.larg = static_cast<int>(c.larg), saida.alt = static_cast<int>(c.alt);
    saida.px.resize(total);
    // The pages are first touched on the pool, in bands of 2 MB: faulting in a large picture's
    // memory on one thread takes longer than inflating into it.
    constexpr std::size_t BLOCO = 64 * 1024;
    trabalho::por_faixas(static_cast<int>((total + BLOCO - 1) / BLOCO), 32, [&](int b0, int b1) {
        const std::size_t i0 = b0 * BLOCO, i1 = std::min(total, b1 * BLOCO);
        std::memset(saida.px.data() + i0, 0, i1 - i0);
    });

    // One decompressor per thread, kept: the workers decode picture after picture.
    struct Livra {
        void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
    };
    thread_local const std::unique_ptr<libdeflate_decompressor, Livra> d(
        libdeflate_alloc_decompressor());
    if (!d) return false;
    std::size_t lidos = 0, escritos = 0;
    // Exactly the rows' bytes from exactly the compressed data; anything else is for libpng.
    if constexpr (CONFERIR) {
        if (libdeflate_zlib_decompress_ex(d.get(), b.idat.data(), b.idat.size(),
                                          saida.px.data() + base, cru, &lidos,
                                          &escritos) != LIBDEFLATE_SUCCESS ||
            lidos != b.idat.size() || escritos != cru)
            return false;
    } else {
        if (b.idat.size() < 2 ||
            libdeflate_deflate_decompress_ex(d.get(), b.idat.data() + 2, b.idat.size() - 2,
                                             saida.px.data() + base, cru, &lidos,
                                             &escritos) != LIBDEFLATE_SUCCESS ||
            escritos != cru)
            return false;
    }
    std::vector<std::uint8_t>().swap(b.idat);
    bool ok = false;
    switch (bpp) {
    case 1:
        ok = linhas<1>(saida, base, b);
        break;
    case 2:
        ok = linhas<2>(saida, base, b);
        break;
    case 3:
        ok = linhas<3>(saida, base, b);
        break;
    default:
        ok = linhas<4>(saida, base, b);
        break;
    }
    if (!ok) return false;
    saida.px.resize(final);
    return true;
}

// ---- other formats through Qt ------------------------------------------------------------------

void preparar_qt() {
    static std::once_flag feito;
    std::call_once(feito, [] { QImageReader::setAllocationLimit(LIMITE_QT_MB); });
}

std::optional<Imagem> converter(const QImage& q) {
    const int w = q.width(), h = q.height();
    Imagem im(w, h);
    const std::size_t bytes = static_cast<std::size_t>(w) * 4;
    switch (q.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_RGB32: {
        const bool opaca = q.format() == QImage::Format_RGB32;
        for (int y = 0; y < h; ++y) {
            const auto* s = reinterpret_cast<const QRgb*>(q.constScanLine(y));
            std::uint8_t* d = im.pixel(0, y);
            for (int x = 0; x < w; ++x, d += 4) {
                d[0] = static_cast<std::uint8_t>(qRed(s[x]));
                d[1] = static_cast<std::uint8_t>(qGreen(s[x]));
                d[2] = static_cast<std::uint8_t>(qBlue(s[x]));
                d[3] = opaca ? 255 : static_cast<std::uint8_t>(qAlpha(s[x]));
            }
        }
        break;
    }
    case QImage::Format_RGBA8888:
        for (int y = 0; y < h; ++y)
            std::memcpy(im.pixel(0, y), q.constScanLine(y), bytes);
        break;
    default:
        // Everything else goes through Qt's own conversion a strip at a time, so no second
        // full-size copy exists.
        for (int y = 0; y < h; y += FAIXA) {
            const int n = std::min(FAIXA, h - y);
            const QImage tira = q.copy(0, y, w, n).convertToFormat(QImage::Format_RGBA8888);
            if (tira.isNull() || tira.width() != w || tira.height() != n) return std::nullopt;
            for (int k = 0; k < n; ++k)
                std::memcpy(im.pixel(0, y + k), tira.constScanLine(k), bytes);
        }
        break;
    }
    return im;
}

std::optional<Imagem> ler_qt(const QByteArray& bytes) {
    preparar_qt();
    QBuffer buf;
    buf.setData(bytes);
    if (!buf.open(QIODevice::ReadOnly)) return std::nullopt;
    QImageReader leitor(&buf);
    leitor.setDecideFormatFromContent(true);
    const QSize tam = leitor.size();
    if (!tam.isValid() || tam.isEmpty()) return std::nullopt;
    const std::uint64_t memoria = memoria_disponivel();
    if (!cabe_decodificar(tam.width(), tam.height(), memoria)) return std::nullopt;
    QImage q;
    if (!leitor.read(&q) || q.isNull()) return std::nullopt;
    if (!cabe_decodificar(q.width(), q.height(), memoria)) return std::nullopt;
    return converter(q);
}

// One decoder for files and memory: the bytes come from `ler`, by position.
std::optional<Imagem> decodificar(std::uint64_t tamanho, const LerEm& ler,
                                  const QByteArray* na_memoria) {
    std::uint8_t ini[8];
    if (tamanho >= sizeof ini && ler(0, ini, sizeof ini) && assinatura_png(ini)) {
        const std::optional<MapaPng> mapa = mapear_png(tamanho, ler);
        if (!mapa) return std::nullopt;
        const CabecalhoPng& c = mapa->cabecalho;
        if (!cabe_decodificar(c.larg, c.alt, memoria_disponivel())) return std::nullopt;
        Imagem im;
        if (decodificar_direto(ler, *mapa, im)) return im;
        im = {};
        Cursor cursor{&ler, 0, mapa->fim};
        std::vector<std::uint8_t> linha;
        if (!decodificar_libpng(cursor, c, im, linha)) return std::nullopt;
        return im;
    }
    if (na_memoria) return ler_qt(*na_memoria);
    if (tamanho == 0 || tamanho > MAX_OUTRO_FORMATO) return std::nullopt;
    QByteArray bytes(static_cast<qsizetype>(tamanho), Qt::Uninitialized);
    if (!ler(0, reinterpret_cast<std::uint8_t*>(bytes.data()), bytes.size())) return std::nullopt;
    return ler_qt(bytes);
}

std::uint64_t campo_meminfo(const char* nome) {
    std::FILE* f = std::fopen("/proc/meminfo", "re");
    if (!f) return 0;
    char linha[256];
    std::uint64_t kb = 0;
    const std::size_t n = std::strlen(nome);
    while (std::fgets(linha, sizeof linha, f))
        if (std::strncmp(linha, nome, n) == 0 && linha[n] == ':') {
            unsigned long long v = 0;
            if (std::sscanf(linha + n + 1, "%llu", &v) == 1) kb = v;
            break;
        }
    std::fclose(f);
    return kb * 1024;
}

// Address space in use now, from /proc/self/statm (its first field, in pages).
std::uint64_t espaco_em_uso() {
    std::FILE* f = std::fopen("/proc/self/statm", "re");
    if (!f) return 0;
    unsigned long long paginas = 0;
    const bool ok = std::fscanf(f, "%llu", &paginas) == 1;
    std::fclose(f);
    const long pag = ::sysconf(_SC_PAGESIZE);
    return ok && pag > 0 ? paginas * static_cast<std::uint64_t>(pag) : 0;
}

} // namespace

std::uint64_t memoria_disponivel() {
    std::uint64_t livre = campo_meminfo("MemAvailable");
    if (livre == 0) {
        struct sysinfo si = {};
        if (::sysinfo(&si) == 0)
            livre = (static_cast<std::uint64_t>(si.freeram) + si.bufferram) * si.mem_unit;
    }
    struct rlimit lim = {};
    if (::getrlimit(RLIMIT_AS, &lim) == 0 && lim.rlim_cur != RLIM_INFINITY) {
        const std::uint64_t teto = lim.rlim_cur, usado = espaco_em_uso();
        const std::uint64_t resta = teto > usado ? teto - usado : 1;
        livre = livre == 0 ? resta : std::min(livre, resta);
    }
    return livre;
}

std::optional<Imagem> decodificar_png(const std::filesystem::path& arquivo) {
    try {
        Arquivo a(arquivo);
        if (!a.aberto()) return std::nullopt;
        const LerEm ler = [&a](std::uint64_t pos, std::uint8_t* d, std::size_t n) {
            return a.ler(pos, d, n);
        };
        return decodificar(a.tamanho(), ler, nullptr);
    } catch (...) { // bad_alloc above all
        return std::nullopt;
    }
}

std::optional<Imagem> decodificar_png(std::span<const std::uint8_t> dados) {
    if (dados.empty()) return std::nullopt;
    try {
        const LerEm ler = [dados](std::uint64_t pos, std::uint8_t* d, std::size_t n) {
            if (pos > dados.size() || n > dados.size() - pos) return false;
            std::memcpy(d, dados.data() + pos, n);
            return true;
        };
        const QByteArray bruto = QByteArray::fromRawData(
            reinterpret_cast<const char*>(dados.data()), static_cast<qsizetype>(dados.size()));
        return decodificar(dados.size(), ler, &bruto);
    } catch (...) {
        return std::nullopt;
    }
}

std::size_t ler_inicio(const std::filesystem::path& arquivo, std::span<std::uint8_t> destino) {
    try {
        Arquivo a(arquivo);
        if (!a.aberto()) return 0;
        const std::size_t n = std::min<std::uint64_t>(destino.size(), a.tamanho());
        return a.ler(0, destino.data(), n) ? n : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace zelvik::plataforma
