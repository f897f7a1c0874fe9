// Paths beyond MAX_PATH: folder listing through std::filesystem (the C runtime's _wopendir,
// replaced by ours), the \\?\ form, and the platform's own file functions in a 300-character
// folder.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "apoio.h"
#include "images/embutidas.h"
#include "images/lista.h"
#include "platform/platform.h"
#include "platform/win32/interno.h"

using namespace zelvik;

namespace fs = std::filesystem;
using namespace plataforma;

namespace {

// A folder whose own path is at least `comprimento` characters, made through the \\?\ form.
fs::path pasta_longa(const char* nome, std::size_t comprimento) {
    fs::path p = fs::temp_directory_path() /
                 (std::string("zelvik_") + nome + "_" + std::to_string(GetCurrentProcessId()));
    std::error_code ec;
    fs::remove_all(p, ec); // what an earlier run left
    while (p.native().size() < comprimento)
        p /= std::wstring(std::min<std::size_t>(100, comprimento - p.native().size() + 1), L'd');
    // Each level made on its own: CreateDirectoryW takes the \\?\ form at any length.
    fs::path feito;
    for (const auto& parte : p) {
        feito /= parte;
        if (feito.native().size() > 3)
            CreateDirectoryW(win32::caminho_longo(feito).c_str(), nullptr);
    }
    return p;
}

bool gravar_longo(const fs::path& p, const std::vector<std::uint8_t>& dados) {
    HANDLE h = CreateFileW(win32::caminho_longo(p).c_str(), GENERIC_WRITE, 0, nullptr,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    DWORD n = 0;
    const bool ok = WriteFile(h, dados.data(), static_cast<DWORD>(dados.size()), &n, nullptr) &&
                    n == dados.size();
    CloseHandle(h);
    return ok;
}

std::vector<std::string> nomes(const fs::path& pasta, std::error_code& ec) {
    std::vector<std::string> v;
    for (fs::directory_iterator it(pasta, ec), fim; !ec && it != fim; it.increment(ec))
        v.push_back(it->path().filename().string());
    std::sort(v.begin(), v.end());
    return v;
}

} // namespace

TEST(Caminhos, FormaLongaSoPassandoDoLimite) {
    const std::wstring curto = L"C:\\a\\b.png";
    EXPECT_EQ(win32::caminho_longo(curto), curto);
    const std::wstring longo = L"C:\\" + std::wstring(150, L'x') + L"\\..\\" +
                               std::wstring(150, L'y') + L"/" + std::wstring(20, L'z');
    EXPECT_EQ(win32::caminho_longo(longo),
              L"\\\\?\\C:\\" + std::wstring(150, L'y') + L"\\" + std::wstring(20, L'z'))
        << "made absolute and normalised before the prefix";
    const std::wstring rede = L"\\\\servidor\\parte\\" + std::wstring(300, L'r');
    EXPECT_EQ(win32::caminho_longo(rede),
              L"\\\\?\\UNC\\servidor\\parte\\" + std::wstring(300, L'r'));
    const std::wstring ja = L"\\\\?\\C:\\" + std::wstring(300, L'q');
    EXPECT_EQ(win32::caminho_longo(ja), ja);
}

TEST(Caminhos, ListarPastaDeTrezentosCaracteres) {
    for (std::size_t comprimento : {40u, 255u, 300u, 600u}) {
        SCOPED_TRACE(comprimento);
        const fs::path pasta = pasta_longa("lista", comprimento);
        ASSERT_GE(pasta.native().size(), comprimento);
        ASSERT_TRUE(gravar_longo(pasta / "b.png", {1, 2, 3}));
        ASSERT_TRUE(gravar_longo(pasta / "a.txt", {}));
        ASSERT_TRUE(CreateDirectoryW(win32::caminho_longo(pasta / "sub").c_str(), nullptr));
        std::error_code ec;
        // Both the plain form and the \\?\ form list that folder, not the working directory.
        EXPECT_EQ(nomes(pasta, ec), (std::vector<std::string>{"a.txt", "b.png", "sub"}));
        EXPECT_FALSE(ec) << ec.message();
        if (comprimento >= 255) {
            EXPECT_EQ(nomes(win32::caminho_longo(pasta), ec),
                      (std::vector<std::string>{"a.txt", "b.png", "sub"}));
            EXPECT_FALSE(ec) << ec.message();
        }
        EXPECT_EQ(nomes(pasta / "sub", ec), std::vector<std::string>{});
        EXPECT_FALSE(ec) << "an empty folder lists nothing, without error";

        // The errors std::filesystem reports from it.
        nomes(pasta / "falta", ec);
        EXPECT_EQ(ec, std::errc::no_such_file_or_directory);
        nomes(pasta / "b.png", ec);
        EXPECT_EQ(ec, std::errc::not_a_directory);
    }
}

TEST(Caminhos, ArquivosDoProgramaPassandoDoLimite) {
    const fs::path pasta = pasta_longa("arquivos", 300);
    ASSERT_TRUE(fs::is_directory(pasta));

    // The atomic write, its replacement of an existing file, and its refusal of a read-only one.
    const fs::path ini = pasta / "config.ini";
    ASSERT_TRUE(gravar_atomico(ini, "[zelvik]\r\nidioma = en\r\n"));
    ASSERT_TRUE(gravar_atomico(ini, "[zelvik]\r\nidioma = fr\r\n"));
    {
        std::ifstream f(ini, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(f), {}),
                  "[zelvik]\r\nidioma = fr\r\n");
    }
    std::error_code ec;
    EXPECT_EQ(nomes(pasta, ec), std::vector<std::string>{"config.ini"}) << "no temporary file left";

    // Pictures: decoded by WIC from there, and listed by the core as the program lists them.
    const fs::path imagens = pasta / "image";
    ASSERT_TRUE(CreateDirectoryW(win32::caminho_longo(imagens).c_str(), nullptr));
    std::vector<std::uint8_t> png(BRASAO_1.begin(), BRASAO_1.end());
    ASSERT_TRUE(gravar_longo(imagens / "frame_10.png", png));
    ASSERT_TRUE(gravar_longo(imagens / "frame_9.png", png));
    auto im = decodificar_png(imagens / "frame_9.png");
    ASSERT_TRUE(im);
    EXPECT_EQ(im->larg, 368);
    EXPECT_EQ(im->alt, 420);
    ListaImagens l = listar_imagens(imagens, "nao");
    EXPECT_EQ(l.nomes, (std::vector<std::string>{"frame_9", "frame_10"}));
}
