/*
 * Checks the PNG decoder from two entrances, a path and a byte vector, and then the cropping and
 * listing code that takes the same files. Expected pixels come from fixtures compared with Qt,
 * from pictures encoded by the test helpers, or from a small PNG writer here that picks each row's
 * filter and splits the data itself, paired with a function that works out the RGBA result
 * independently. Other cases feed in junk, truncated or flipped bytes, a FIFO and huge sparse
 * files, and look at refusal, running time and standard error. The tests that need POSIX calls or
 * Qt are compiled out on Windows.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <future>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#endif

#include "images/kernels.h"
#include "images/lista.h"
#include "pasta_teste.h"
#include "platform/platform.h"
#include "png_teste.h"

#include <zlib.h>

using namespace zelvik;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Supplies the same constructor argument every time, so a test can declare a folder with no
// arguments.
struct Pasta : pasta_teste::Pasta {
    Pasta() : pasta_teste::Pasta("decod") {}
};

const fs::path FORMATOS = fs::path(ZELVIK_FIXTURES) / "formatos";

// The size is asked for first, and fs::file_size throws when the path does not exist, so the empty
// result covers a file that exists but cannot be opened. A short read shrinks the buffer to the
// bytes really read.
std::vector<std::uint8_t> ler_tudo(const fs::path& p) {
    std::vector<std::uint8_t> b(fs::file_size(p));
    std::FILE* f = std::fopen(p.string().c_str(), "rb");
    if (!f) return {};
    const std::size_t n = std::fread(b.data(), 1, b.size(), f);
    std::fclose(f);
    b.resize(n);
    return b;
}

// Every colour type and depth: the file and its bytes in memory decode alike, to RGBA8.
TEST(Decodificar, TodosOsFormatos) {
    int n = 0;
    for (const auto& e : fs::directory_iterator(FORMATOS)) {
        // Counted before the `continue` below, so the fixture left out of the Qt comparison is
        // still part of the total.
        ++n;
        const auto do_arquivo = plataforma::decodificar_png(e.path());
        // ASSERT rather than EXPECT: the lines below dereference the optional.
        ASSERT_TRUE(do_arquivo) << e.path();
        EXPECT_EQ(do_arquivo->larg, 37);
        EXPECT_EQ(do_arquivo->alt, 23);
        EXPECT_EQ(do_arquivo->px.size(), 37u * 23 * 4);
        EXPECT_EQ(plataforma::decodificar_png(ler_tudo(e.path())), do_arquivo) << e.path();
#ifndef _WIN32
        // Qt mangles 16-bit RGB with a transparent colour; that one is checked below.
        if (e.path().filename() == "trns_rgb.png") continue;
        // The same pixels as the toolkit's own decoder gives.
        const QImage q = QImage(QString::fromStdString(e.path().string()))
                             .convertToFormat(QImage::Format_RGBA8888);
        ASSERT_FALSE(q.isNull());
        // Differences are added up and checked once, so a wrong decode gives one failure per file
        // instead of up to 3404, the number of bytes in a 37x23 RGBA picture.
        int diferentes = 0;
        for (int y = 0; y < 23; ++y)
            for (int x = 0; x < 37 * 4; ++x)
                diferentes += q.constScanLine(y)[x] != do_arquivo->pixel(0, y)[x];
        EXPECT_EQ(diferentes, 0) << e.path();
#endif
    }
    // An empty or incomplete fixture folder would otherwise pass without testing anything. Adding
    // a fixture means raising this number.
    EXPECT_EQ(n, 14);
}

// Returns a copy without the first chunk of the given four-letter type, or the bytes unchanged if
// there is none. The walk starts at 8, past the signature, and moves by 12 + n: four bytes of
// length, four of type, n of data and four of CRC. The other chunks keep valid CRCs because each
// one covers only its own chunk.
std::vector<std::uint8_t> sem_bloco(std::vector<std::uint8_t> b, const char* tipo) {
    for (std::size_t pos = 8; pos + 12 <= b.size();) {
        const std::size_t n = (std::size_t{b[pos]} << 24) | (std::size_t{b[pos + 1]} << 16) |
                              (std::size_t{b[pos + 2]} << 8) | b[pos + 3];
        if (std::equal(tipo, tipo + 4, b.begin() + static_cast<std::ptrdiff_t>(pos + 4))) {
            b.erase(b.begin() + static_cast<std::ptrdiff_t>(pos),
                    b.begin() + static_cast<std::ptrdiff_t>(pos + 12 + n));
            return b;
        }
        pos += 12 + n;
    }
    return b;
}

// 16-bit RGB with a transparent colour: the colour is matched at full depth, the rest opaque and
// unchanged; the 8-bit copy of the same picture has the same transparent pixels.
TEST(Decodificar, CorTransparenteDe16Bits) {
    const auto b = ler_tudo(FORMATOS / "trns_rgb.png");
    const auto com = plataforma::decodificar_png(b);
    const auto sem = plataforma::decodificar_png(sem_bloco(b, "tRNS"));
    const auto oito = plataforma::decodificar_png(FORMATOS / "trns_rgb8.png");
    ASSERT_TRUE(com && sem && oito);
    // A tRNS chunk for RGB holds three 16-bit values, 6 bytes, plus the 12 around any chunk. The
    // 18-byte difference proves that the chunk was found and removed whole.
    ASSERT_EQ(sem_bloco(b, "tRNS").size() + 12 + 6, b.size());
    int transparentes = 0;
    for (std::size_t i = 0; i < com->px.size(); i += 4) {
        const bool t = com->px[i + 3] == 0;
        transparentes += t;
        EXPECT_EQ(com->px[i + 3], oito->px[i + 3]) << i / 4;
        EXPECT_TRUE(t || com->px[i + 3] == 255);
        EXPECT_EQ(sem->px[i + 3], 255);
        // Colour is compared for transparent pixels too: matching the transparent colour may
        // change alpha only, not clear the other channels.
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(com->px[i + c], sem->px[i + c]);
    }
    // Without a fair number of transparent pixels the checks in the loop would hold trivially.
    EXPECT_GT(transparentes, 50);
}

TEST(Decodificar, AlemDoAntigoLimiteDeLado) {
    // One picture large on both sides, then one long row and one tall column, so that each side is
    // also stretched while the other is 1.
    for (auto [w, h] : {std::pair{9000, 9000}, std::pair{8193, 1}, std::pair{1, 9000}}) {
        const auto b = png_teste::codificar(w, h, 4, [w = w](int y, std::uint8_t* d) {
            for (int x = 0; x < w; ++x)
                d[4 * x] = 10, d[4 * x + 1] = 20, d[4 * x + 2] = 30, d[4 * x + 3] = 255;
            // Marks the far end of the first row. Reading it back below shows that the full width
            // survived, and the blue value in the last row does the same for the height.
            if (y == 0) d[4 * (w - 1)] = 200;
        });
        const auto im = plataforma::decodificar_png(b);
        ASSERT_TRUE(im) << w << "x" << h;
        EXPECT_EQ(im->larg, w);
        EXPECT_EQ(im->alt, h);
        EXPECT_EQ(im->pixel(w - 1, 0)[0], 200);
        EXPECT_EQ(im->pixel(0, h - 1)[2], 30);
    }
}

// A PNG of 8-bit samples written here with every row filter, real zlib compression and the data
// spread over several IDAT chunks with other chunks around them.
struct Png8 {
    int tipo = 6; // colour type
    // Both must stay below 256, since escrever puts only the lowest byte of each into the header.
    int w = 53, h = 41;
    std::vector<std::uint8_t> amostras; // w * canais bytes a row, unfiltered
    // Three bytes per palette entry, and one alpha per entry starting from index 0; trns may be
    // shorter than the palette. An empty vector means the chunk is not written.
    std::vector<std::uint8_t> plte, trns;
};

// Samples per pixel, which at 8 bits is also the byte distance to the left neighbour used by the
// filters. Types 0 and 3 have one, 4 has two, 2 has three, and whatever remains is taken as four.
int canais_de(int tipo) {
    return tipo == 0 || tipo == 3 ? 1 : tipo == 4 ? 2 : tipo == 2 ? 3 : 4;
}

std::vector<std::uint8_t> escrever(const Png8& p) {
    const int bpp = canais_de(p.tipo);
    const std::size_t n = static_cast<std::size_t>(p.w) * bpp;
    std::vector<std::uint8_t> cru;
    for (int y = 0; y < p.h; ++y) {
        const std::uint8_t* l = p.amostras.data() + y * n;
        const std::uint8_t* a = y > 0 ? l - n : nullptr;
        // Rows 0 to 4 get filters 3, 0, 2, 4, 1 and then the cycle repeats, so any five rows in a
        // run use all of them. Row 0 gets the averaging filter, which has to work with no row
        // above.
        const int f = (y * 7 + 3) % 5;
        cru.push_back(static_cast<std::uint8_t>(f));
        for (std::size_t i = 0; i < n; ++i) {
            // Neighbours outside the picture count as zero: the left one for the first pixel of a
            // row, the upper one for the first row, and the diagonal one in both cases.
            const int esq = i >= static_cast<std::size_t>(bpp) ? l[i - bpp] : 0,
                      cima = a ? a[i] : 0;
            const int diag = a && i >= static_cast<std::size_t>(bpp) ? a[i - bpp] : 0;
            int pred = 0;
            if (f == 1) pred = esq;
            if (f == 2) pred = cima;
            if (f == 3) pred = (esq + cima) / 2;
            // Picks the neighbour closest to esq + cima - diag, with ties going to left, then up,
            // then diagonal; a decoder must break ties in the same order. With esq 10, cima 20 and
            // diag 12 the distances are 8, 2 and 6, so cima is the prediction.
            if (f == 4) {
                const int pa = std::abs(cima - diag), pb = std::abs(esq - diag),
                          pc = std::abs(esq + cima - 2 * diag);
                pred = pa <= pb && pa <= pc ? esq : pb <= pc ? cima : diag;
            }
            // The difference wraps modulo 256 and the decoder's addition wraps back: sample 5 with
            // prediction 250 is stored as 11, and 250 + 11 = 261 gives 5 again.
            cru.push_back(static_cast<std::uint8_t>(l[i] - pred));
        }
    }
    // compressBound gives the worst case to allocate; compress2 then overwrites tam with the real
    // length, and the buffer is cut to it.
    uLongf tam = compressBound(static_cast<uLong>(cru.size()));
    std::vector<std::uint8_t> z(tam);
    EXPECT_EQ(compress2(z.data(), &tam, cru.data(), static_cast<uLong>(cru.size()), 6), Z_OK);
    z.resize(tam);

    std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto bloco = [&png](const char* tipo, const std::uint8_t* d, std::size_t k) {
        for (int s = 24; s >= 0; s -= 8)
            png.push_back(static_cast<std::uint8_t>(k >> s));
        // Taken after the length has been written, because the CRC covers the type and the data
        // but not the length.
        const std::size_t ini = png.size();
        png.insert(png.end(), tipo, tipo + 4);
        png.insert(png.end(), d, d + k);
        const std::uint32_t c = png_teste::crc32(png.data() + ini, png.size() - ini);
        for (int s = 24; s >= 0; s -= 8)
            png.push_back(static_cast<std::uint8_t>(c >> s));
    };
    const std::uint8_t ihdr[13] = {0, 0,
                                   0, static_cast<std::uint8_t>(p.w),
                                   0, 0,
                                   0, static_cast<std::uint8_t>(p.h),
                                   8, static_cast<std::uint8_t>(p.tipo),
                                   0, 0,
                                   0};
    bloco("IHDR", ihdr, sizeof ihdr);
    const std::uint8_t texto[] = "Comment\0made by the tests";
    // The - 1 drops the terminator added by the literal, while the zero inside stays as the
    // separator between keyword and text. That leaves 25 bytes of data, a chunk of 37.
    bloco("tEXt", texto, sizeof texto - 1);
    // The order matters: PNG wants the palette before tRNS, and both before the first IDAT.
    if (!p.plte.empty()) bloco("PLTE", p.plte.data(), p.plte.size());
    if (!p.trns.empty()) bloco("tRNS", p.trns.data(), p.trns.size());
    // The zlib stream is cut at an arbitrary byte and has an empty chunk in the middle, so a
    // decoder has to join the pieces and accept a length of zero.
    const std::size_t terco = z.size() / 3;
    bloco("IDAT", z.data(), terco);
    bloco("IDAT", z.data() + terco, 0);
    bloco("IDAT", z.data() + terco, z.size() - terco);
    bloco("tEXt", texto, sizeof texto - 1);
    bloco("IEND", nullptr, 0);
    return png;
}

// The picture each sample row stands for, in RGBA.
Imagem esperada(const Png8& p) {
    Imagem im(p.w, p.h);
    const int c = canais_de(p.tipo);
    for (std::size_t i = 0; i < im.pixels(); ++i) {
        const std::uint8_t* s = p.amostras.data() + i * c;
        std::uint8_t* d = im.px.data() + 4 * i;
        // Has to come before the channel count test: a palette picture also has one channel and
        // would be taken for grey.
        if (p.tipo == 3) {
            std::copy(p.plte.begin() + 3 * s[0], p.plte.begin() + 3 * s[0] + 3, d);
            // Palette entries beyond the end of trns are opaque.
            d[3] = s[0] < p.trns.size() ? p.trns[s[0]] : 255;
        } else if (c <= 2) {
            d[0] = d[1] = d[2] = s[0], d[3] = c == 2 ? s[1] : 255;
        } else {
            std::copy(s, s + 3, d);
            d[3] = c == 4 ? s[3] : 255;
        }
    }
    return im;
}

// Every 8-bit colour type, every row filter, data in several IDAT chunks: decoded to the bit.
TEST(Decodificar, FiltrosETiposDeCor8Bits) {
    // Fixed seed, so a failure can be reproduced with the same samples.
    std::mt19937 sorte(7);
    for (int tipo : {0, 2, 3, 4, 6}) {
        for (bool com_trns : {false, true}) {
            if (com_trns && tipo != 3) continue;
            Png8 p;
            p.tipo = tipo;
            const int c = canais_de(tipo);
            p.amostras.resize(static_cast<std::size_t>(p.w) * p.h * c);
            // Smooth areas (where prediction matters) with noise and a hard edge.
            for (int y = 0; y < p.h; ++y)
                for (int x = 0; x < p.w * c; ++x) {
                    const int v = x < p.w * c / 2 ? 3 * x + 5 * y : static_cast<int>(sorte() % 256);
                    // Palette samples are indices and must stay within the 200 entries created
                    // below.
                    p.amostras[static_cast<std::size_t>(y) * p.w * c + x] =
                        static_cast<std::uint8_t>(tipo == 3 ? v % 200 : v);
                }
            if (tipo == 3) {
                for (int i = 0; i < 200; ++i)
                    p.plte.insert(p.plte.end(),
                                  {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                                   static_cast<std::uint8_t>(i * 7)});
                // Only 90 of the 200 entries get an alpha, so the picture uses both listed entries
                // and those that default to opaque.
                if (com_trns)
                    for (int i = 0; i < 90; ++i)
                        p.trns.push_back(static_cast<std::uint8_t>(i * 3));
            }
            const auto b = escrever(p);
            const Imagem certa = esperada(p);
            EXPECT_EQ(plataforma::decodificar_png(b), certa) << "type " << tipo;
            Pasta pasta;
            png_teste::gravar(pasta / "a.png", b);
            EXPECT_EQ(plataforma::decodificar_png(pasta / "a.png"), certa) << "type " << tipo;

            // A damaged comment changes nothing; damaged pixel data is refused.
            auto ruim = b;
            // The file ends with a 12-byte IEND after a 37-byte tEXt, so 40 from the end is the
            // second byte of the comment's data. Its CRC no longer matches, yet the picture must
            // still decode.
            ruim[ruim.size() - 40] ^= 0x10; // in the last tEXt
            EXPECT_EQ(plataforma::decodificar_png(ruim), certa) << "type " << tipo;
            // Eleven bytes before that tEXt starts: past the IDAT's four CRC bytes and seven from
            // the end of its data. These offsets depend on the length of the text in escrever.
            ruim[ruim.size() - 60] ^= 0x10; // in the last IDAT
            EXPECT_FALSE(plataforma::decodificar_png(ruim)) << "type " << tipo;
        }
    }
}

// A valid picture followed by junk: only the picture's own bytes count.
TEST(Decodificar, LixoDepoisDoIend) {
    const Imagem im = png_teste::cheia(5, 4, 7, 8, 9, 200);
    auto b = png_teste::codificar(im);
    b.insert(b.end(), 100000, 0xEE);
    EXPECT_EQ(plataforma::decodificar_png(b), im);
    Pasta p;
    png_teste::gravar(p / "a.png", b);
    EXPECT_EQ(plataforma::decodificar_png(p / "a.png"), im);
}

// Cropping to the visible pixels happens inside the decoded buffer: the same pixels as a copy of
// the box, and no memory kept beyond the cropped picture.
TEST(Decodificar, RecorteNoLugar) {
    Pasta p;
    Imagem im = png_teste::cheia(300, 200, 0, 0, 0, 0);
    for (int y = 11; y < 190; ++y)
        for (int x = 37; x < 251; ++x) {
            // Alpha runs from 1 to 255 and is never 0, so every painted pixel counts as visible
            // and the expected box is exactly the painted area, with the right and bottom limits
            // excluded.
            std::uint8_t* d = im.pixel(x, y);
            d[0] = static_cast<std::uint8_t>(x * 7 + y * 3), d[1] = static_cast<std::uint8_t>(x);
            d[2] = static_cast<std::uint8_t>(y),
            d[3] = static_cast<std::uint8_t>(1 + (x ^ y) % 255);
        }
    png_teste::gravar(p / "a.png", png_teste::codificar(im));
    const auto r = preparar_imagem(p / "a.png", "nao", true);
    ASSERT_TRUE(r);
    EXPECT_EQ(*r, recortar(im, Retangulo{37, 11, 251, 190}));

    Imagem grande = png_teste::cheia(2000, 1500, 0, 0, 0, 0);
    png_teste::pintar(grande, 1500, 1200, 1503, 1202, 9, 8, 7, 255);
    png_teste::gravar(p / "b.png", png_teste::codificar(grande));
    const auto g = preparar_imagem(p / "b.png", "nao", true);
    ASSERT_TRUE(g);
    EXPECT_EQ(*g, png_teste::cheia(3, 2, 9, 8, 7, 255));
    // The decoded picture takes 12,000,000 bytes and the crop 24, so a capacity of at most 48
    // shows that the large buffer was released.
    EXPECT_LE(g->px.capacity(), 2 * g->px.size());
}

#ifndef _WIN32

// Runs f on a thread of its own; false when it has not finished within the bound, after
// `liberar` has been called to let it go.
template <class F> bool termina_em(std::chrono::seconds limite, F f, void (*liberar)() = nullptr) {
    std::packaged_task<void()> tarefa(f);
    // The future has to be taken before the task is moved into the thread.
    auto fim = tarefa.get_future();
    std::thread t(std::move(tarefa));
    const bool ok = fim.wait_for(limite) == std::future_status::ready;
    if (!ok && liberar) liberar();
    // The join is needed even after a timeout: f may use the caller's locals by reference, and
    // destroying a joinable thread ends the process. With no `liberar`, this waits for as long as
    // f runs.
    t.join();
    return ok;
}

// Global because `liberar` is a plain function pointer and cannot carry a capture.
fs::path g_fifo;
void abrir_fifo_para_escrita() { // unblocks a reader stuck in open()
    // With O_NONBLOCK this open fails at once if nobody is reading, instead of blocking in turn.
    // If a reader is waiting, it gets through, and the close then gives it end of file.
    const int fd = ::open(g_fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
}

TEST(Decodificar, FifoNaoBloqueia) {
    Pasta p;
    g_fifo = p / "x.png";
    ASSERT_EQ(::mkfifo(g_fifo.c_str(), 0600), 0);
    // Both start with values that the checks below reject, so they pass only if the calls really
    // set them.
    std::optional<Imagem> r = Imagem(1, 1);
    std::size_t lidos = 99;
    std::uint8_t cab[24];
    const bool ok = termina_em(
        20s,
        [&] {
            r = plataforma::decodificar_png(g_fifo);
            lidos = plataforma::ler_inicio(g_fifo, cab);
        },
        abrir_fifo_para_escrita);
    ASSERT_TRUE(ok) << "blocked on a FIFO";
    EXPECT_FALSE(r);
    EXPECT_EQ(lidos, 0u);
    // The listing skips it as well, also when it is the only entry.
    ListaImagens l;
    ASSERT_TRUE(termina_em(
        20s, [&] { l = listar_imagens(p.caminho, "auto", true, 2); }, abrir_fifo_para_escrita));
    EXPECT_EQ(l.nomes, (std::vector<std::string>{"Zelvik 1", "Zelvik 2"}));
}

// 16 GiB without a byte on disk: reading it all takes tens of seconds.
void esparso(const fs::path& p, const std::vector<std::uint8_t>& inicio) {
    // Only the given start is written; truncate then extends the file with a hole that reads as
    // zeros.
    png_teste::gravar(p, inicio);
    ASSERT_EQ(::truncate(p.c_str(), 16ll << 30), 0);
}

TEST(Decodificar, ArquivoEsparsoEnormeNaoELidoInteiro) {
    Pasta p;
    const Imagem im = png_teste::cheia(6, 3, 50, 60, 70);
    const auto valida = png_teste::codificar(im);
    const std::vector<std::uint8_t> assinatura(valida.begin(), valida.begin() + 8);
    // The 8 signature bytes plus the whole IHDR chunk, 12 + 13 = 25.
    const std::vector<std::uint8_t> so_ihdr(valida.begin(), valida.begin() + 33);
    auto idat_enorme = so_ihdr; // an IDAT chunk of 2 GiB of zeros
    // The length 0x7FFFFFF0 comes first, high byte first, then the type. The chunk's data is the
    // hole itself.
    for (int c : {0x7F, 0xFF, 0xFF, 0xF0, int{'I'}, int{'D'}, int{'A'}, int{'T'}})
        idat_enorme.push_back(static_cast<std::uint8_t>(c));
    esparso(p / "assinatura.png", assinatura);
    esparso(p / "ihdr.png", so_ihdr);
    esparso(p / "idat.png", idat_enorme);
    // A complete picture followed by zeros: it must decode, and quickly, because reading can stop
    // at IEND.
    esparso(p / "valida.png", valida);

    std::optional<Imagem> r[4];
    ListaImagens l;
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_TRUE(termina_em(60s, [&] {
        r[0] = plataforma::decodificar_png(p / "assinatura.png");
        r[1] = plataforma::decodificar_png(p / "ihdr.png");
        r[2] = plataforma::decodificar_png(p / "idat.png");
        r[3] = plataforma::decodificar_png(p / "valida.png");
        l = listar_imagens(p.caminho, "nao", true, 2);
    }));
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_FALSE(r[0]);
    EXPECT_FALSE(r[1]);
    EXPECT_FALSE(r[2]);
    EXPECT_EQ(r[3], im);
    EXPECT_EQ(l.nomes, std::vector<std::string>{"valida"});
    // A bound far above the real cost (milliseconds) and far below a full read.
    EXPECT_LT(s, 8.0);
}

// Damaged files of every kind: nothing reaches standard error.
TEST(Decodificar, ArquivoDanificadoNaoEscreveNada) {
    Pasta p;
    const auto bom = ler_tudo(FORMATOS / "rgba16.png");
    ASSERT_FALSE(bom.empty());
    std::vector<std::vector<std::uint8_t>> ruins;
    // Starts just past the signature and stops before the last 12 bytes, the size of IEND, so each
    // copy lacks more than the closing chunk.
    for (std::size_t corte = 9; corte < bom.size() - 12; corte += 37)
        ruins.emplace_back(bom.begin(), bom.begin() + static_cast<std::ptrdiff_t>(corte));
    for (std::size_t k = 40; k < bom.size(); k += 53) {
        auto b = bom;
        b[k] ^= 0x5A; // a bad CRC, or bad compressed data
        ruins.push_back(b);
    }
    auto ihdr = bom;
    // Byte 24 is the depth: 8 of signature, 8 of chunk length and type, then 8 of width and
    // height. The CRC is left as it was.
    ihdr[24] = 7; // depth 7 does not exist
    ruins.push_back(ihdr);

    // Sends out text already buffered, so that it does not end up in the capture file.
    std::fflush(stderr);
    const fs::path saida = p / "stderr.txt";
    const int arq = ::open(saida.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(arq, 0);
    // Keeps the real standard error to put back later. From here until it is restored there must
    // be no ASSERT, since an early return would leave descriptor 2 pointing at the file.
    const int salvo = ::dup(2);
    ::dup2(arq, 2);
    int falhas = 0;
    for (std::size_t i = 0; i < ruins.size(); ++i) {
        falhas += !plataforma::decodificar_png(ruins[i]);
        png_teste::gravar(p / "r.png", ruins[i]);
        (void)plataforma::decodificar_png(p / "r.png");
        (void)preparar_imagem(p / "r.png", "auto", true);
    }
    // Flushed while descriptor 2 still points at the file; otherwise buffered output would escape
    // to the real standard error and go unnoticed.
    std::fflush(stderr);
    ::dup2(salvo, 2);
    ::close(salvo);
    ::close(arq);
    EXPECT_EQ(fs::file_size(saida), 0u) << "something was written to stderr";
    // Cuts come every 37 bytes and flips every 53, so the truncated copies outnumber the flipped
    // ones. A flip may fall where the picture can still be decoded, hence no demand that all fail.
    EXPECT_GE(falhas, static_cast<int>(ruins.size()) / 2); // the truncated ones at least
}

#endif

} // namespace
