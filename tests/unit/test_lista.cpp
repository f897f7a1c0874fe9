/*
 * Checks how a folder of picture files becomes a list of display names with matching decoded
 * images, and what happens when files or the folder are unusable. Listing tests fill a Pasta with
 * files built in memory, call listar and compare the parallel vectors nomes and originais. When no
 * picture is usable, the expected result is the built-in pair, checked by one shared helper. Other
 * tests exercise the name rule, the PNG decoder and the compact list, which must unpack to the
 * same pixels as the plain one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include "images/lista.h"
#include "pasta_teste.h"
#include "platform/platform.h"
#include "png_teste.h"

using namespace zelvik;

namespace fs = std::filesystem;
using png_teste::cheia;
using png_teste::pintar;

namespace {

// Two ways to put a file in the folder: png encodes an image properly, while bytes writes raw
// content, so a damaged or foreign file can carry a picture's name.
struct Pasta : pasta_teste::Pasta {
    Pasta() : pasta_teste::Pasta("lista") {}
    void png(std::string_view nome, const Imagem& im) const {
        png_teste::gravar(*this / nome, png_teste::codificar(im));
    }
    void bytes(std::string_view nome, const std::vector<std::uint8_t>& b) const {
        png_teste::gravar(*this / nome, b);
    }
};

// The fixed true turns on the labelling facility that background removal depends on; a test that
// needs it off calls listar_imagens directly.
ListaImagens listar(const Pasta& p, std::string_view modo = "auto", int trabalhadores = 0) {
    return listar_imagens(p.caminho, modo, true, trabalhadores);
}

const std::vector<std::string> EMBUTIDAS = {"Zelvik 1", "Zelvik 2"};

// ASSERT macros need a void function and leave only this helper when they fail, so the calling
// test goes on to its next line. The size check must come before the loop, which would pass
// silently on an empty list.
void sao_as_embutidas(const ListaImagens& l) {
    ASSERT_EQ(l.nomes, EMBUTIDAS);
    ASSERT_EQ(l.originais.size(), 2u);
    for (const auto& im : l.originais) {
        EXPECT_EQ(im.larg, 368);
        EXPECT_EQ(im.alt, 420);
    }
}

// 100 x 100: a white frame around a dark square.
Imagem moldura() {
    Imagem im = cheia(100, 100, 255, 255, 255);
    // The end coordinates are exclusive: the square covers 10 to 89 on both axes, leaving a white
    // border 10 pixels wide on every side.
    pintar(im, 10, 10, 90, 90, 30, 40, 50);
    return im;
}

std::vector<std::uint8_t> danificado() {
    std::vector<std::uint8_t> b = png_teste::codificar(cheia(20, 20, 9, 9, 9));
    // Half of a valid file keeps the PNG signature but loses the closing chunk, so the content
    // looks like a PNG at first and fails only further into decoding.
    b.resize(b.size() / 2);
    return b;
}

// A PNG header claiming w x h, without pixel data behind it.
std::vector<std::uint8_t> so_cabecalho(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> b = png_teste::codificar(cheia(1, 1, 0, 0, 0));
    // After the 8-byte signature and the chunk's length and type, IHDR holds the width at offset
    // 16 and the height at 20, both big-endian. A width of 100000 is written as the bytes 0, 1,
    // 134, 160.
    for (int k = 0; k < 4; ++k)
        b[16 + k] = static_cast<std::uint8_t>(w >> (24 - 8 * k)),
               b[20 + k] = static_cast<std::uint8_t>(h >> (24 - 8 * k));
    // The checksum covers the chunk type and its 13 data bytes, 17 in all from offset 12, and is
    // stored right behind them at 29. Without this update the file could be refused for a bad
    // checksum, and the size limit would go untested.
    const std::uint32_t c = png_teste::crc32(b.data() + 12, 17);
    for (int k = 0; k < 4; ++k)
        b[29 + k] = static_cast<std::uint8_t>(c >> (24 - 8 * k));
    return b;
}

// A 24-bit BMP: the decoder goes by content, not by the ".png" in the name.
std::vector<std::uint8_t> bmp(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    // BMP rows are padded to a multiple of 4 bytes: for w = 3, (9 + 3) / 4 * 4 = 12, so each row
    // has 3 bytes of padding.
    const int passo = (w * 3 + 3) / 4 * 4;
    // The pixels start after a 14-byte file header and a 40-byte info header. A 3 x 2 picture
    // takes 54 + 12 * 2 = 78 bytes.
    const std::uint32_t tam = 54 + passo * h;
    std::vector<std::uint8_t> d(tam, 0);
    auto le32 = [&d](int i, std::uint32_t v) {
        for (int k = 0; k < 4; ++k)
            d[i + k] = static_cast<std::uint8_t>(v >> (8 * k));
    };
    d[0] = 'B', d[1] = 'M';
    le32(2, tam), le32(10, 54), le32(14, 40), le32(18, w), le32(22, h);
    d[26] = 1, d[28] = 24;
    le32(34, passo * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A positive height means rows are stored bottom-up, which doesn't matter here because
            // all pixels are equal. The channel order does: BMP stores blue first, so a decoder
            // that forgot to swap would exchange r and b.
            std::uint8_t* p = d.data() + 54 + y * passo + 3 * x;
            p[0] = b, p[1] = g, p[2] = r;
        }
    return d;
}

} // namespace

TEST(NomeExibicao, Casos) {
    // Only the last path component counts, and the extension is dropped whatever its case. It
    // stays when nothing but dots would be left before it, as in ".png" and "..png", whereas
    // "..x.png" does become "..x".
    const std::vector<std::pair<std::string, std::string>> casos = {
        {"Gato.final.PNG", "Gato.final"},
        {"x.Png", "x"},
        {".png", ".png"},
        {"..png", "..png"},
        {"a/b/c.png", "c"},
        {"a.b.png", "a.b"},
        {"..x.png", "..x"},
        {"semfim", "semfim"},
    };
    for (const auto& [arquivo, nome] : casos)
        EXPECT_EQ(nome_exibicao(arquivo), nome) << arquivo;
}

TEST(Lista, OrdemNaturalENomes) {
    Pasta p;
    p.png("b.png", cheia(5, 5, 200, 10, 10));
    p.png("A10.png", cheia(4, 4, 10, 200, 10));
    p.png("a9.PNG", cheia(3, 3, 10, 10, 200));
    // The literal is split because b, a and c are hexadecimal digits: written in one piece, they
    // would be read as part of the \x81 escape.
    p.png("\xC3\x81"
          "baco.png",
          cheia(6, 6, 90, 90, 10)); // Ábaco, after b by code point
    std::ofstream(p / "notes.txt") << "not a picture";
    const ListaImagens l = listar(p);
    EXPECT_EQ(l.nomes, (std::vector<std::string>{"a9", "A10", "b",
                                                 "\xC3\x81"
                                                 "baco"}));
    ASSERT_EQ(l.originais.size(), 4u);
    // The widths 3, 4, 5 and 6 were given out in the expected order, so this catches images that
    // were not moved along with their names.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(l.originais[i].larg, 3 + i);
    EXPECT_EQ(l.originais[0].pixel(0, 0)[2], 200);
}

TEST(Lista, QuadrosNumeradosENumerosLongos) {
    Pasta p;
    // Plain text order would put frame_10 before frame_9. The long digit runs exceed any 64-bit
    // integer, so the order cannot rest on converting them to one.
    for (const char* n :
         {"frame_100.png", "frame_9.png", "frame_10.png", "t100000000000000000000000000000.png",
          "t99999999999999999999999999999.png"})
        p.png(n, cheia(2, 2, 1, 2, 3));
    EXPECT_EQ(listar(p).nomes, (std::vector<std::string>{"frame_9", "frame_10", "frame_100",
                                                         "t99999999999999999999999999999",
                                                         "t100000000000000000000000000000"}));
}

TEST(Lista, SemNadaUsavelVemAsEmbutidas) {
    Pasta vazia;
    sao_as_embutidas(listar(vazia));
    // A folder that does not exist counts as empty and raises no error, unlike one that exists but
    // cannot be read.
    sao_as_embutidas(listar_imagens(vazia.caminho / "nao_existe", "auto", true));

    Pasta sem_png;
    std::ofstream(sem_png / "leia.txt") << "x";
    sao_as_embutidas(listar(sem_png));
    sao_as_embutidas(listar_imagens(sem_png / "leia.txt", "auto", true)); // a file, not a folder

    Pasta so_ruins;
    so_ruins.bytes("ruim.png", danificado());
    so_ruins.bytes("vazio.png", {});
    so_ruins.bytes("lixo.png", {1, 2, 3, 4, 5, 6, 7, 8, 9});
    so_ruins.bytes("enorme.png", so_cabecalho(100000, 100000)); // refused from its header
    // The limit is tested from both sides: 8192 x 8192 is accepted in TamanhoMaximoAceito, and one
    // more column is refused here.
    so_ruins.bytes("larga.png", so_cabecalho(8193, 8192));      // one column over the limit
    fs::create_directory(so_ruins / "pasta.png");
    so_ruins.png("pasta.png/dentro.png", cheia(3, 3, 1, 1, 1)); // sub-folders are not entered
    sao_as_embutidas(listar(so_ruins));
}

TEST(Lista, ArquivoRuimSaiSozinho) {
    Pasta p;
    p.png("bom.png", cheia(7, 3, 10, 20, 30));
    p.bytes("ruim.png", danificado());
    p.bytes("vazio.png", {});
    fs::create_directory(p / "x.png");
    const ListaImagens l = listar(p);
    // A rejected file leaves no gap or placeholder, so nomes and originais keep matching indices.
    EXPECT_EQ(l.nomes, std::vector<std::string>{"bom"});
    ASSERT_EQ(l.originais.size(), 1u);
    EXPECT_EQ(l.originais[0].larg, 7);
}

TEST(Lista, RecorteAoVisivel) {
    Pasta p;
    Imagem margem = cheia(10, 10, 255, 255, 255, 0);
    pintar(margem, 2, 3, 3, 4, 50, 50, 50, 1); // a faint pixel counts as visible
    pintar(margem, 6, 7, 7, 8, 50, 50, 50, 255);
    p.png("a_margem.png", margem);
    // Pictures that would show nothing are skipped like damaged files: fully transparent, or
    // only faint (alpha 127 at most, which a sprite draws as the colour key).
    p.png("b_transparente.png", cheia(7, 5, 0, 0, 0, 0));
    Imagem fraca = cheia(6, 6, 255, 255, 255, 0);
    pintar(fraca, 1, 1, 5, 5, 50, 50, 50, 127);
    p.png("b_fraca.png", fraca);
    Imagem quase = fraca;
    pintar(quase, 3, 3, 4, 4, 50, 50, 50, 128); // one pixel drawn: kept, cropped to the faint part
    p.png("b_quase.png", quase);
    p.png("c_opaca.png", cheia(4, 6, 1, 2, 3));
    // These pictures give the same result in all three modes: the crop to visible pixels does not
    // depend on the background setting.
    for (const char* modo : {"auto", "sim", "nao"}) {
        const ListaImagens l = listar(p, modo);
        EXPECT_EQ(l.nomes, (std::vector<std::string>{"a_margem", "b_quase", "c_opaca"})) << modo;
        ASSERT_EQ(l.originais.size(), 3u) << modo;
        // The faint pixel at (2, 3) and the opaque one at (6, 7) are the corners of the visible
        // box: columns 2 to 6 and rows 3 to 7, hence 5 x 5 with the faint pixel at (0, 0).
        EXPECT_EQ(l.originais[0].larg, 5) << modo;
        EXPECT_EQ(l.originais[0].alt, 5) << modo;
        EXPECT_EQ(l.originais[0].pixel(0, 0)[3], 1) << modo;
        EXPECT_EQ(l.originais[1].larg, 4) << modo;
        EXPECT_EQ(l.originais[1].alt, 4) << modo;
        EXPECT_EQ(l.originais[2].larg, 4) << modo;
    }
    // Nothing visible at all: the built-in pictures.
    Pasta vazia;
    vazia.png("t.png", cheia(7, 5, 0, 0, 0, 0));
    EXPECT_EQ(listar(vazia).nomes, (std::vector<std::string>{"Zelvik 1", "Zelvik 2"}));
}

TEST(Lista, FundoBrancoDeRgbERecorte) {
    Pasta p;
    png_teste::gravar(p / "rgb.png", png_teste::codificar_rgb(moldura()));
    // Removed: the visible part runs from the faint start of the ramp (alpha 1 at x = 9) to x = 90.
    const ListaImagens l = listar(p, "auto");
    ASSERT_EQ(l.originais.size(), 1u);
    // Columns 9 to 90, both included, make 90 - 9 + 1 = 82. Cropped (41, 41) is therefore source
    // pixel (50, 50), inside the dark square.
    EXPECT_EQ(l.originais[0].larg, 82);
    EXPECT_EQ(l.originais[0].alt, 82);
    EXPECT_EQ(l.originais[0].pixel(41, 41)[3], 255);
    EXPECT_EQ(l.originais[0].pixel(0, 41)[3], 1);
    // Mode "nao": converted only, alpha 255 everywhere, nothing to crop.
    const ListaImagens n = listar(p, "nao");
    ASSERT_EQ(n.originais.size(), 1u);
    EXPECT_EQ(n.originais[0], moldura());
    // Without the labelling facility the white stays too.
    EXPECT_EQ(listar_imagens(p.caminho, "sim", false).originais[0], moldura());
}

TEST(Lista, DecideOFormatoPeloConteudo) {
    Pasta p;
    p.bytes("bitmap.png", bmp(3, 2, 40, 80, 120));
    const ListaImagens l = listar(p);
    ASSERT_EQ(l.nomes, std::vector<std::string>{"bitmap"});
    EXPECT_EQ(l.originais[0].larg, 3);
    // Red was written as the third byte of the pixel and must come back in channel 0. The file has
    // no alpha, so the decoder has to supply 255.
    EXPECT_EQ(l.originais[0].pixel(1, 1)[0], 40);
    EXPECT_EQ(l.originais[0].pixel(1, 1)[2], 120);
    EXPECT_EQ(l.originais[0].pixel(1, 1)[3], 255);
}

TEST(Lista, MuitosArquivosPequenos) {
    Pasta p;
    const std::vector<std::uint8_t> b = png_teste::codificar(cheia(2, 2, 5, 6, 7));
    auto nome = [](int i) { return std::string("f").append(std::to_string(i)); };
    for (int i = 0; i < 5000; ++i)
        p.bytes(nome(i).append(".png"), b);
    const ListaImagens l = listar(p);
    ASSERT_EQ(l.nomes.size(), 5000u);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(l.nomes[i], nome(i));
    // One worker must give the same order as the default number, so the result cannot depend on
    // which file finishes decoding first.
    const ListaImagens um = listar(p, "auto", 1);
    EXPECT_EQ(um.nomes, l.nomes);
}

TEST(Lista, TamanhoMaximoAceito) {
    Pasta p;
    const int lado = 8192; // mostly uniform, so the file stays small
    // Rows are produced one at a time by the callback, which spares the test a source image of
    // 8192 * 8192 * 4 bytes, or 256 MiB.
    png_teste::gravar(
        p / "grande.png", png_teste::codificar(lado, lado, 4, [](int y, std::uint8_t* d) {
            for (int x = 0; x < lado; ++x)
                d[4 * x] = 20, d[4 * x + 1] = 30, d[4 * x + 2] = 40, d[4 * x + 3] = 255;
            // Byte 400 is the red channel of x = 100, at 4 bytes per pixel. This single odd pixel
            // shows that rows and columns land in the right place in a picture of full size.
            if (y == 100) d[400] = 250;
        }));
    const ListaImagens l = listar(p);
    ASSERT_EQ(l.nomes, std::vector<std::string>{"grande"});
    EXPECT_EQ(l.originais[0].larg, lado);
    EXPECT_EQ(l.originais[0].alt, lado);
    EXPECT_EQ(l.originais[0].pixel(100, 100)[0], 250);
}

TEST(Decodificar, MemoriaEArquivo) {
    // With alpha 4, colours this small would be lost by a round trip through premultiplied bytes,
    // so equality also proves that the decoder returns straight colour.
    Imagem im = cheia(3, 2, 1, 2, 3, 4);
    im.pixel(2, 1)[0] = 99;
    const auto b = png_teste::codificar(im);
    EXPECT_EQ(plataforma::decodificar_png(b), im);
    EXPECT_FALSE(plataforma::decodificar_png(std::span<const std::uint8_t>{}).has_value());
    EXPECT_FALSE(plataforma::decodificar_png(so_cabecalho(100000, 100000)).has_value());
    EXPECT_FALSE(plataforma::decodificar_png(danificado()).has_value());
    Pasta p;
    p.bytes("a.png", b);
    EXPECT_EQ(plataforma::decodificar_png(p / "a.png"), im);
    EXPECT_FALSE(plataforma::decodificar_png(p / "nada.png").has_value());
    EXPECT_FALSE(plataforma::decodificar_png(p.caminho).has_value());
}

#ifndef _WIN32
TEST(Lista, EntradasEstranhasSaoPuladas) {
    Pasta p;
    p.png("bom.png", cheia(4, 4, 1, 2, 3));
    // An ordinary open of a FIFO for reading waits until a writer appears, so a listing that
    // opened it that way would hang here.
    ASSERT_EQ(mkfifo((p / "fifo.png").c_str(), 0600), 0);
    const int s = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(s, 0);
    sockaddr_un end{};
    end.sun_family = AF_UNIX;
    const std::string cam = (p / "socket.png").string();
    // Strictly less leaves room for the terminating zero, which the zero-initialised end already
    // holds behind the copied path.
    ASSERT_LT(cam.size(), sizeof end.sun_path);
    std::copy(cam.begin(), cam.end(), end.sun_path);
    ASSERT_EQ(bind(s, reinterpret_cast<sockaddr*>(&end), sizeof end), 0);
    // The two links point at each other, so resolving either one ends in an error that the listing
    // must treat as a skipped entry. The next link leads to a missing target, and the one to
    // /dev/zero to data that never ends.
    fs::create_symlink(p / "laco1.png", p / "laco2.png");
    fs::create_symlink(p / "laco2.png", p / "laco1.png");
    fs::create_symlink(p / "sumiu", p / "pendente.png");
    fs::create_symlink("/dev/zero", p / "zero.png");
    fs::create_symlink(p / "bom.png", p / "elo.png"); // a link to a picture is a picture
    const ListaImagens l = listar(p);
    close(s);
    EXPECT_EQ(l.nomes, (std::vector<std::string>{"bom", "elo"}));
    // The decoder itself refuses what is not a regular file, without waiting on the FIFO.
    EXPECT_FALSE(plataforma::decodificar_png(p / "fifo.png").has_value());
    EXPECT_FALSE(plataforma::decodificar_png(fs::path("/dev/zero")).has_value());
}

TEST(Lista, PastaIlegivelLancaErro) {
    Pasta p;
    p.png("a.png", cheia(2, 2, 1, 1, 1));
    fs::permissions(p.caminho, fs::perms::none);
    std::error_code ec;
    // Permission bits do not stop a privileged user such as root, so the test first tries to open
    // the folder and skips itself if that works.
    fs::directory_iterator teste(p.caminho, ec);
    if (!ec) {
        fs::permissions(p.caminho, fs::perms::owner_all);
        GTEST_SKIP() << "this user can read any folder";
    }
    EXPECT_THROW(listar(p), ErroListagem);
    // Access is restored so that the folder can be listed again, which shows that the error came
    // from the permissions alone.
    fs::permissions(p.caminho, fs::perms::owner_all);
    EXPECT_EQ(listar(p).nomes, std::vector<std::string>{"a"});
}
#endif

TEST(Lista, CompactasSaoAsMesmasImagens) {
    Pasta p;
    png_teste::gravar(p / "a_rgb.png", png_teste::codificar_rgb(moldura()));
    Imagem margem = cheia(30, 20, 0, 0, 0, 0);
    pintar(margem, 4, 3, 20, 15, 10, 200, 30, 255);
    p.png("b_margem.png", margem);
    p.png("c_opaca.png", cheia(9, 6, 1, 2, 3));
    p.bytes("d_ruim.png", danificado());
    // Both variants run with one worker and with the default number, over a picture whose
    // background is removed, one that is cropped, one left as it is and one that is skipped.
    for (int trabalhadores : {1, 0}) {
        const ListaImagens l = listar(p, "auto", trabalhadores);
        const ListaCompacta c = listar_compactas(p.caminho, "auto", true, trabalhadores);
        EXPECT_EQ(c.nomes, l.nomes);
        ASSERT_EQ(c.originais.size(), l.originais.size());
        for (std::size_t k = 0; k < l.originais.size(); ++k)
            EXPECT_EQ(descompactar(c.originais[k]), l.originais[k]) << k;
    }
    // The compact listing has the same fallback: an empty folder yields the built-in pictures in
    // packed form.
    Pasta vazia;
    const ListaCompacta e = listar_compactas(vazia.caminho, "auto", true);
    const ListaImagens ei = imagens_embutidas();
    EXPECT_EQ(e.nomes, ei.nomes);
    ASSERT_EQ(e.originais.size(), 2u);
    EXPECT_EQ(descompactar(e.originais[1]), ei.originais[1]);
}

TEST(Lista, SoOFimENomesDeChaveIgual) {
    // A file named only ".png" is a picture too; names whose keys are equal (leading zeros) keep
    // the order in which the folder lists them, however many there are.
    Pasta p;
    p.png(".png", cheia(3, 3, 10, 10, 200));
    std::vector<std::string> iguais;
    // The names run from "k1" to a k with 39 zeros before the 1, all with the numeric value 1. An
    // unstable sort may happen to keep a short run in order, which is less likely with forty.
    for (int k = 0; k < 40; ++k) {
        iguais.push_back("k" + std::string(static_cast<std::size_t>(k), '0') + "1.png");
        p.png(iguais.back(), cheia(2 + k % 3, 2, static_cast<std::uint8_t>(k), 20, 30));
    }
    std::vector<std::string> na_pasta; // the folder's own order of those names
    // The iteration order of a directory is unspecified, so the expected order is read back from
    // the folder instead of being taken from the order of creation.
    for (const auto& e : fs::directory_iterator(p.caminho))
        if (const std::string n = e.path().filename().string(); n != ".png")
            na_pasta.push_back(n.substr(0, n.size() - 4));
    ASSERT_EQ(na_pasta.size(), iguais.size());
    const ListaImagens l = listar(p);
    // ".png" keeps its full name and comes first, since a dot sorts before the letter k.
    std::vector<std::string> esperado = {".png"};
    esperado.insert(esperado.end(), na_pasta.begin(), na_pasta.end());
    EXPECT_EQ(l.nomes, esperado);
}
