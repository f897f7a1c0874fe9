// Process services of the Win32 toolkit: the executable's path, DPI awareness, the interface
// language, the atomic file write and PNG decoding through WIC.

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "apoio.h"
#include "images/embutidas.h"
#include "platform/platform.h"

using namespace zelvik;

namespace fs = std::filesystem;
using namespace plataforma;

namespace {

// Exercises the toolkit's process services against the real system: paths, DPI, language, file
// writing and PNG decoding. The file tests work in a folder of their own from pasta_teste, read
// the result back with ler and list the folder with conteudo to show that no temporary file stays
// behind. The picture tests mostly build their input with apoio, decode it from memory or from a
// path, and compare the RGBA bytes in px; a refused picture is an empty result. Tests share no
// state, and those that make a folder remove it at the end.
fs::path pasta_teste(const char* nome) {
    fs::path p = fs::temp_directory_path() /
                 (std::string("zelvik_") + nome + "_" + std::to_string(GetCurrentProcessId()));
    // Clears what an interrupted run with the same process id may have left, so listings start
    // from an empty folder.
    fs::remove_all(p);
    fs::create_directories(p);
    return p;
}

std::string ler(const fs::path& p) {
    // Binary mode, so that "\r\n" is read back as the two bytes that were written.
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

// The order of the entries is unspecified, so callers compare a single name or just the count.
std::vector<fs::path> conteudo(const fs::path& pasta) {
    std::vector<fs::path> v;
    for (auto& e : fs::directory_iterator(pasta))
        v.push_back(e.path().filename());
    return v;
}

} // namespace

TEST(Sistema, CaminhoExecutavelEhEsteProgramaAbsoluto) {
    fs::path p = caminho_executavel();
    ASSERT_FALSE(p.empty());
    EXPECT_TRUE(p.is_absolute());
    EXPECT_TRUE(fs::is_regular_file(p));
    EXPECT_EQ(p.filename(), fs::path(L"test_win32_sistema.exe"));
}

TEST(Sistema, AtivarDpiDeixaOProcessoPorMonitor) {
    ativar_dpi();
    ativar_dpi(); // already set: the second call's failure code is ignored, nothing breaks
    HMODULE shcore = LoadLibraryW(L"shcore.dll");
    ASSERT_NE(shcore, nullptr);
    using Get = HRESULT(WINAPI*)(HANDLE, int*);
    auto get = reinterpret_cast<Get>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "GetProcessDpiAwareness")));
    ASSERT_NE(get, nullptr);
    // Starts at a value that is no awareness level, so an output left unwritten cannot pass for a
    // result.
    int v = -1;
    // A null process handle means the current process.
    ASSERT_EQ(get(nullptr, &v), S_OK);
    EXPECT_EQ(v, 2); // PROCESS_PER_MONITOR_DPI_AWARE
}

TEST(Sistema, IdiomaInterfaceVemDoSistema) {
    auto id = idioma_interface();
    ASSERT_TRUE(id.has_value());
    EXPECT_EQ(*id, GetUserDefaultUILanguage());
    // The low ten bits of a language id are the primary language: 0x0416, Brazilian Portuguese,
    // gives 0x16.
    EXPECT_NE(*id & 0x3FF, 0u); // a real primary language
}

TEST(GravarAtomico, CriaESubstituiSemDeixarTemporario) {
    fs::path pasta = pasta_teste("gravar");
    fs::path alvo = pasta / "config.ini";
    // The length is given because the text has a zero byte inside; without it the string would end
    // after "a".
    std::string binario("a\0b\r\nc\xff", 7);
    // Three MiB, with one byte changed every 4097. That step drifts by one against 4096-byte
    // blocks, so a lost or repeated block would show in the comparison.
    std::string grande(3 << 20, 'x');
    for (std::size_t i = 0; i < grande.size(); i += 4097)
        grande[i] = static_cast<char>(i);
    // The first write creates the file and the others replace it. The empty one comes after a
    // longer one, so old content left in place would be noticed.
    for (const std::string& dados :
         {std::string("[zelvik]\r\nidioma = pt\r\n"), std::string(), binario, grande}) {
        ASSERT_TRUE(gravar_atomico(alvo, dados)) << dados.size();
        EXPECT_EQ(ler(alvo), dados);
        EXPECT_EQ(conteudo(pasta), std::vector<fs::path>{"config.ini"});
    }
    fs::remove_all(pasta);
}

TEST(GravarAtomico, NomeForaDoAscii) {
    fs::path pasta = pasta_teste("gravar_utf");
    fs::path alvo = pasta / fs::path(L"configura\u00e7\u00e3o \u65e5\u672c.ini");
    ASSERT_TRUE(gravar_atomico(alvo, "ok"));
    EXPECT_EQ(ler(alvo), "ok");
    fs::remove_all(pasta);
}

TEST(GravarAtomico, RecusaSemTocarNoArquivo) {
    fs::path pasta = pasta_teste("gravar_recusa");
    fs::path alvo = pasta / "config.ini";
    std::ofstream(alvo, std::ios::binary) << "original"; // closed at the semicolon
    ASSERT_TRUE(SetFileAttributesW(alvo.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(gravar_atomico(alvo, "novo"));
    EXPECT_EQ(ler(alvo), "original");
    EXPECT_EQ(conteudo(pasta), std::vector<fs::path>{"config.ini"});
    // The read-only mark is removed so that the clean-up at the end can delete the file.
    SetFileAttributesW(alvo.c_str(), FILE_ATTRIBUTE_NORMAL);

    // A directory in the file's place, and a folder that does not exist.
    fs::create_directory(pasta / "pasta.ini");
    EXPECT_FALSE(gravar_atomico(pasta / "pasta.ini", "x"));
    EXPECT_TRUE(fs::is_directory(pasta / "pasta.ini"));
    EXPECT_FALSE(gravar_atomico(pasta / "nao_existe" / "config.ini", "x"));
    EXPECT_FALSE(gravar_atomico(fs::path(), "x"));
    // Only config.ini and pasta.ini: the refused writes left nothing behind either.
    EXPECT_EQ(conteudo(pasta).size(), 2u);
    fs::remove_all(pasta);
}

// ---- PNG
// ------------------------------------------------------------------------------------------

namespace {

// 3 x 2 RGBA: opaque colours, a half-transparent pixel (must stay unpremultiplied) and a clear one.
const std::vector<std::uint8_t> RGBA_3x2 = {
    255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 10, 20, 30, 128, 200, 100, 50, 0, 1, 2, 3, 254,
};

} // namespace

TEST(Png, DecodificaRgbaRgbECinzaDaMemoria) {
    // Whatever the number of channels, the decoded picture is RGBA. A grey sample is repeated in
    // the three colours and a missing alpha becomes 255, so grey 128 gives 128, 128, 128, 255.
    struct Caso {
        int canais;
        std::vector<std::uint8_t> dados;
        std::vector<std::uint8_t> esperado; // RGBA
    };
    const Caso casos[] = {
        {4, RGBA_3x2, RGBA_3x2},
        {3,
         {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 200, 100, 50, 1, 2, 3},
         {255, 0,  0,  255, 0,   255, 0,  255, 0, 0, 255, 255,
          10,  20, 30, 255, 200, 100, 50, 255, 1, 2, 3,   255}},
        {1, {0, 128, 255, 7, 8, 9}, {0, 0, 0, 255, 128, 128, 128, 255, 255, 255, 255, 255,
                                     7, 7, 7, 255, 8,   8,   8,   255, 9,   9,   9,   255}},
    };
    for (const Caso& c : casos) {
        auto bytes = apoio::png(3, 2, c.canais, c.dados);
        auto img = decodificar_png(std::span<const std::uint8_t>(bytes));
        ASSERT_TRUE(img) << c.canais;
        EXPECT_EQ(img->larg, 3);
        EXPECT_EQ(img->alt, 2);
        EXPECT_EQ(img->px, c.esperado) << c.canais;
    }
}

TEST(Png, DecodificaDeArquivoComNomeUnicode) {
    fs::path pasta = pasta_teste("png");
    fs::path arq = pasta / fs::path(L"m\u00e1scara \u00e7.png");
    auto bytes = apoio::png(3, 2, 4, RGBA_3x2);
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is decoded.
    std::ofstream(arq, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    auto img = decodificar_png(arq);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->px, RGBA_3x2);
    EXPECT_FALSE(decodificar_png(pasta / "falta.png"));
    EXPECT_FALSE(decodificar_png(pasta)); // a directory
    fs::remove_all(pasta);
}

TEST(Png, RecusaCabecalhoEnormeLixoETruncado) {
    // A header claiming 100000 x 100000 over a tiny picture: refused from the header alone.
    auto enorme = apoio::png(3, 2, 4, RGBA_3x2, 100000, 100000);
    EXPECT_FALSE(decodificar_png(std::span<const std::uint8_t>(enorme)));
    // Valid pictures with their data complete decode, also beyond 8192 a side: what bounds them
    // is the memory they would take.
    auto sob = apoio::png_preto(1000, 700);
    auto img = decodificar_png(std::span<const std::uint8_t>(sob));
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixels(), 700000u);
    // The alpha of pixel 1234, which is column 234 of the second row: black but opaque.
    EXPECT_EQ(img->px[4 * 1234 + 3], 255);
    // 8192 * 8193 pixels at four bytes each are 268,468,224 bytes, just over 256 MiB.
    auto sobre = apoio::png_preto(8192, 8193);
    auto grande = decodificar_png(std::span<const std::uint8_t>(sobre));
    ASSERT_TRUE(grande);
    EXPECT_EQ(grande->larg, 8192);
    EXPECT_EQ(grande->alt, 8193);

    std::vector<std::uint8_t> lixo(1000);
    // A fixed formula instead of random numbers, so a failure repeats. The first byte is 0, which
    // already differs from the PNG signature.
    for (std::size_t i = 0; i < lixo.size(); ++i)
        lixo[i] = static_cast<std::uint8_t>(i * 7919 >> 3);
    EXPECT_FALSE(decodificar_png(std::span<const std::uint8_t>(lixo)));
    EXPECT_FALSE(decodificar_png(std::span<const std::uint8_t>()));

    auto bom = apoio::png(3, 2, 4, RGBA_3x2);
    // The cuts fall right after the signature, inside the header chunk (which ends at byte 33),
    // and just past it, before any pixel data.
    for (std::size_t corte : {8u, 20u, 40u}) {
        std::vector<std::uint8_t> truncado(bom.begin(),
                                           bom.begin() + static_cast<std::ptrdiff_t>(corte));
        EXPECT_FALSE(decodificar_png(std::span<const std::uint8_t>(truncado))) << corte;
    }
}

// What the path names may have turned into a pipe: the open never waits, the picture is refused.
TEST(Png, FifoEPipeNaoBloqueiam) {
    const std::string fifo = apoio::pasta_unix() + "/fifo.png";
    ASSERT_EQ(apoio::rodar_unix("rm -f " + fifo + " && mkfifo " + fifo), std::optional<int>(0));
    const fs::path caminhos[] = {apoio::em_wine(fifo), fs::path(L"\\\\.\\pipe\\zelvik_nada.png")};
    for (const fs::path& c : caminhos) {
        // This and lidos start with values that the checks below reject, so a call that stores
        // nothing cannot pass.
        std::optional<Imagem> r = Imagem(1, 1);
        std::size_t lidos = 99;
        std::atomic<bool> fim{false};
        // Runs on its own thread so that a blocked open holds up only that thread and the test can
        // still report it.
        std::thread t([&] {
            std::uint8_t cab[24];
            r = decodificar_png(c);
            lidos = ler_inicio(c, cab);
            fim = true;
        });
        // Waits up to 20 seconds, leaving as soon as the thread is done.
        for (int i = 0; i < 400 && !fim; ++i)
            Sleep(50);
        const bool a_tempo = fim;
        if (!a_tempo) // let a blocked open go, so the test ends
            apoio::rodar_unix("timeout 5 sh -c 'echo > " + fifo + "'");
        // The thread refers to locals of this iteration, so it must end before they go. After the
        // join, r and lidos can be read without a lock.
        t.join();
        EXPECT_TRUE(a_tempo) << "blocked on " << c.string();
        EXPECT_FALSE(r);
        EXPECT_EQ(lidos, 0u);
    }
    apoio::rodar_unix("rm -f " + fifo);
}

TEST(Png, DecodificaEmVariasThreadsAoMesmoTempo) {
    // The listing decodes on every core: each thread brings up COM and WIC for itself.
    Imagem grande(300, 200);
    for (std::size_t i = 0; i < grande.px.size(); ++i)
        grande.px[i] = static_cast<std::uint8_t>(i * 31 + (i >> 9));
    // Makes every pixel opaque.
    for (std::size_t i = 3; i < grande.px.size(); i += 4)
        grande.px[i] = 255;
    auto bytes = apoio::png(300, 200, 4, {grande.px.begin(), grande.px.end()});
    std::atomic<int> certos{0};
    std::vector<std::thread> ts;
    // The threads share the encoded bytes, which they only read. A wrong or failed decode is
    // simply not counted, so the total falls short of 160.
    for (int t = 0; t < 8; ++t)
        ts.emplace_back([&] {
            for (int k = 0; k < 20; ++k) {
                auto img = decodificar_png(std::span<const std::uint8_t>(bytes));
                if (img && *img == grande) ++certos;
            }
        });
    for (auto& t : ts)
        t.join();
    EXPECT_EQ(certos.load(), 8 * 20);
}

TEST(Png, FigurasEmbutidasIguaisAoArquivoEAoImageMagick) {
    const std::pair<const char*, std::span<const std::uint8_t>> figuras[] = {
        {"brasao_1.png", BRASAO_1}, {"brasao_2.png", BRASAO_2}, {"icone_tray.png", ICONE_TRAY}};
    for (auto [nome, bytes] : figuras) {
        auto da_memoria = decodificar_png(bytes);
        ASSERT_TRUE(da_memoria) << nome;
        // A Unix path as the tests get it works as it is: Wine resolves it on the current drive.
        auto do_arquivo = decodificar_png(fs::path(ZELVIK_ASSETS) / nome);
        ASSERT_TRUE(do_arquivo) << nome;
        EXPECT_EQ(*da_memoria, *do_arquivo) << nome;

        // The same samples as an independent decoder gives: no gamma or colour correction.
        std::string raw = apoio::pasta_unix() + "/" + nome + ".rgba";
        // The raw output has no header, just four bytes a pixel, so it can be compared with px
        // directly.
        auto rc = apoio::rodar_unix(std::string("convert ") + ZELVIK_ASSETS + "/" + nome +
                                    " -depth 8 RGBA:" + raw);
        ASSERT_TRUE(rc && *rc == 0) << nome;
        std::string ref = ler(apoio::em_wine(raw));
        // Must be fatal: the comparison below runs over the length of ref and would read past px
        // if that were shorter.
        ASSERT_EQ(ref.size(), da_memoria->px.size()) << nome;
        // char may be signed, in which case the byte 255 would read as -1 and never match without
        // the cast.
        EXPECT_TRUE(
            std::equal(ref.begin(), ref.end(), da_memoria->px.begin(),
                       [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
            << nome;
    }
    EXPECT_EQ(decodificar_png(ICONE_TRAY)->larg, 64);
}
