// zelvik.exe's resources as the system reads them: the version information, the icon group with
// every size, the icon itself, and the application manifest.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>

#include "apoio.h"
#include "platform/win32/recursos/recursos.h"
#include "versao.h"

#include <shellapi.h>

using namespace zelvik;

namespace {

// Checks the resources of the built executable, from their raw bytes up to what the system's own
// calls make of them. Modulo maps the file and hands out views of single resources, while
// EntradaGrupo gives the layout of one icon group entry; the version and activation context tests
// pass the path from exe straight to the system. A view from recurso points into the mapped file,
// so it is usable only while its Modulo lives. Version numbers are compared with the ZELVIK_
// macros, which ties the resources to the values the code is compiled with.
std::wstring exe() {
    return apoio::em_wine(ZELVIK_EXE).native();
}

// Widens one char to one wchar_t without any UTF-8 decoding, which is exact for ASCII.
std::wstring largo(const char* s) {
    return std::wstring(s, s + std::char_traits<char>::length(s));
}

class Modulo {
  public:
    // Loaded as data: no code of the executable runs and its imports are not resolved. On failure
    // h is null, which the destructor tolerates.
    Modulo()
        : h(LoadLibraryExW(exe().c_str(), nullptr,
                           LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE)) {}
    ~Modulo() {
        if (h) FreeLibrary(h);
    }
    // A copy would release the same module handle twice.
    Modulo(const Modulo&) = delete;
    Modulo& operator=(const Modulo&) = delete;
    // A missing resource gives an empty view. FindResourceW takes the name before the type, the
    // reverse of the order here. Nothing has to be unlocked or freed, since the memory belongs to
    // the module.
    std::string_view recurso(LPCWSTR tipo, LPCWSTR nome) const {
        HRSRC r = FindResourceW(h, nome, tipo);
        if (!r) return {};
        HGLOBAL g = LoadResource(h, r);
        const void* p = g ? LockResource(g) : nullptr;
        return p ? std::string_view(static_cast<const char*>(p), SizeofResource(h, r))
                 : std::string_view{};
    }
    HMODULE h;
};

#pragma pack(push, 2)
// The entry is 14 bytes on disk: four bytes, two words, a double word and a word. Without the
// packing the compiler would pad it to 16, and every entry after the first would be read from the
// wrong offset.
struct EntradaGrupo {
    BYTE largura, altura, cores, reservado;
    WORD planos, bits;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

} // namespace

TEST(Recursos, InformacaoDeVersao) {
    DWORD lixo = 0;
    const DWORD n = GetFileVersionInfoSizeW(exe().c_str(), &lixo);
    ASSERT_GT(n, 0u) << "no version resource";
    std::vector<char> buf(n);
    ASSERT_TRUE(GetFileVersionInfoW(exe().c_str(), 0, n, buf.data()));

    VS_FIXEDFILEINFO* fixo = nullptr;
    UINT tam = 0;
    // The root block holds the fixed, numeric part. fixo points into buf, so it is not freed and
    // must not outlive it.
    ASSERT_TRUE(VerQueryValueW(buf.data(), L"\\", reinterpret_cast<void**>(&fixo), &tam));
    ASSERT_GE(tam, sizeof *fixo);
    EXPECT_EQ(fixo->dwSignature, 0xFEEF04BDu);
    // The major number goes in the high word and the minor in the low one: 2.5 would be
    // 0x00020005.
    EXPECT_EQ(fixo->dwFileVersionMS,
              static_cast<DWORD>(ZELVIK_VERSAO_MAIOR << 16 | ZELVIK_VERSAO_MENOR));
    // The revision takes the high word; the low word, the fourth number, must be zero.
    EXPECT_EQ(fixo->dwFileVersionLS, static_cast<DWORD>(ZELVIK_VERSAO_REVISAO << 16));
    EXPECT_EQ(fixo->dwProductVersionMS, fixo->dwFileVersionMS);
    EXPECT_EQ(fixo->dwFileType, static_cast<DWORD>(VFT_APP));

    // Looks a string up in the US English, Unicode table. A missing key comes back as visible
    // text, so the comparison fails with a readable message instead of following a null pointer.
    auto texto = [&](const wchar_t* chave) {
        wchar_t* v = nullptr;
        UINT len = 0;
        std::wstring caminho = std::wstring(L"\\StringFileInfo\\040904B0\\") + chave;
        if (!VerQueryValueW(buf.data(), caminho.c_str(), reinterpret_cast<void**>(&v), &len) || !v)
            return std::wstring(L"(missing)");
        return std::wstring(v);
    };
    const struct {
        const wchar_t* chave;
        std::wstring valor;
    } casos[] = {
        {L"ProductName", L"Zelvik"},
        {L"FileDescription", L"Zelvik desktop mascot"},
        {L"FileVersion", largo(ZELVIK_VERSAO)},
        {L"ProductVersion", largo(ZELVIK_VERSAO)},
        {L"LegalCopyright", largo(ZELVIK_DIREITOS)},
        {L"OriginalFilename", L"zelvik.exe"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(texto(c.chave), c.valor) << c.chave;
    // The version everywhere is the one the About text shows.
    EXPECT_EQ(std::string(ZELVIK_VERSAO), std::to_string(ZELVIK_VERSAO_MAIOR) + "." +
                                              std::to_string(ZELVIK_VERSAO_MENOR) + "." +
                                              std::to_string(ZELVIK_VERSAO_REVISAO));
}

TEST(Recursos, GrupoDeIconesComTodosOsTamanhos) {
    Modulo m;
    ASSERT_TRUE(m.h);
    const std::string_view g = m.recurso(RT_GROUP_ICON, MAKEINTRESOURCEW(ZELVIK_ICONE));
    ASSERT_GE(g.size(), 6u);
    // The group starts with three words: reserved, type and number of entries, hence the 6 bytes
    // required above.
    const auto* cab = reinterpret_cast<const WORD*>(g.data());
    EXPECT_EQ(cab[1], 1) << "an icon group";
    const WORD n = cab[2];
    // An exact size keeps the copies in the loop within the resource. Seven entries give 6 + 7 *
    // 14 = 104 bytes.
    ASSERT_EQ(g.size(), 6u + n * sizeof(EntradaGrupo));
    std::set<int> lados;
    for (WORD i = 0; i < n; ++i) {
        EntradaGrupo e;
        std::memcpy(&e, g.data() + 6 + i * sizeof e, sizeof e);
        // A byte cannot hold 256, so the format writes that side as 0.
        const int lado = e.largura ? e.largura : 256;
        EXPECT_EQ(e.largura, e.altura);
        EXPECT_EQ(e.bits, 32);
        lados.insert(lado);
        // Each entry is there, and the 256-pixel one is PNG-compressed.
        const std::string_view img = m.recurso(RT_ICON, MAKEINTRESOURCEW(e.id));
        ASSERT_EQ(img.size(), e.bytes) << lado;
        // The smaller images are plain bitmaps whose header counts the colour rows and the mask
        // rows together, so a 32-pixel icon declares a height of 64.
        if (lado == 256)
            EXPECT_EQ(img.substr(0, 8), std::string_view("\x89PNG\r\n\x1a\n", 8));
        else
            EXPECT_EQ(reinterpret_cast<const BITMAPINFOHEADER*>(img.data())->biHeight, 2 * lado);
    }
    EXPECT_EQ(lados, (std::set<int>{16, 20, 24, 32, 48, 64, 256}));
}

TEST(Recursos, OIconeEADaTartaruga) {
    // The icon the shell extracts, drawn over the colour key: see-through corners, green face.
    HICON grande = nullptr;
    // With index -1 the call extracts nothing and returns the number of icons. A group counts
    // once, however many sizes it has.
    ASSERT_EQ(ExtractIconExW(exe().c_str(), -1, nullptr, nullptr, 0), 1u);
    ASSERT_EQ(ExtractIconExW(exe().c_str(), 0, &grande, nullptr, 1), 1u);
    ASSERT_TRUE(grande);
    for (int lado : {16, 32, 48, 256}) {
        SCOPED_TRACE(lado);
        Modulo m;
        HICON ico = static_cast<HICON>(
            LoadImageW(m.h, MAKEINTRESOURCEW(ZELVIK_ICONE), IMAGE_ICON, lado, lado, 0));
        ASSERT_TRUE(ico);
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = lado;
        // A negative height makes the rows run from the top down, so px can index them directly;
        // at 32 bits a pixel, rows have no padding.
        bi.bmiHeader.biHeight = -lado;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HDC dc = CreateCompatibleDC(nullptr);
        HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_TRUE(bmp && bits);
        HGDIOBJ antigo = SelectObject(dc, bmp);
        RECT r{0, 0, lado, lado};
        // The icon is drawn over this colour, so a pixel that still has it afterwards was left
        // transparent.
        HBRUSH chave = CreateSolidBrush(RGB(255, 0, 254));
        FillRect(dc, &r, chave);
        DeleteObject(chave);
        ASSERT_TRUE(DrawIconEx(dc, 0, 0, ico, lado, lado, 0, nullptr, DI_NORMAL));
        // GDI may batch its drawing; the flush makes sure it is finished before the bits are read
        // directly.
        GdiFlush();
        // The bitmap stores blue, green, red; the result is reordered to red, green, blue.
        auto px = [&](int x, int y) {
            const auto* p = static_cast<const std::uint8_t*>(bits) + (y * lado + x) * 4;
            return std::array<int, 3>{p[2], p[1], p[0]};
        };
        EXPECT_EQ(px(0, 0), (std::array<int, 3>{255, 0, 254})) << "corner not see-through";
        EXPECT_EQ(px(lado - 1, lado - 1), (std::array<int, 3>{255, 0, 254}));
        // Between the eyes and the mouth: the face's green.
        const auto c = px(lado / 2, lado * 40 / 64);
        EXPECT_GT(c[1], c[0] + 30);
        EXPECT_GT(c[1], c[2] + 30);
        // The bitmap has to leave the device context first, because one still selected cannot be
        // deleted.
        SelectObject(dc, antigo);
        DeleteObject(bmp);
        DeleteDC(dc);
        DestroyIcon(ico);
    }
    DestroyIcon(grande);
}

TEST(Recursos, Manifesto) {
    Modulo m;
    ASSERT_TRUE(m.h);
    // Type 24 is RT_MANIFEST, and name 1 is where the system looks for an executable's manifest.
    const std::string_view t = m.recurso(MAKEINTRESOURCEW(24), MAKEINTRESOURCEW(1));
    ASSERT_FALSE(t.empty()) << "no application manifest";
    // Compared as literal text, so even a change of spacing or attribute order in the manifest
    // fails here.
    const char* partes[] = {
        R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")",
        R"(publicKeyToken="6595b64144ccf1df")",
        R"(<requestedExecutionLevel level="asInvoker" uiAccess="false"/>)",
        R"(<dpiAwareness xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">PerMonitorV2, PerMonitor</dpiAwareness>)",
        R"(<dpiAware xmlns="http://schemas.microsoft.com/SMI/2005/WindowsSettings">true/pm</dpiAware>)",
        R"(<longPathAware xmlns="http://schemas.microsoft.com/SMI/2016/WindowsSettings">true</longPathAware>)",
        R"(<supportedOS Id="{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"/>)",
        R"(<supportedOS Id="{1f676c76-80e1-4239-95bb-83d0f6d0da78}"/>)",
        R"(<supportedOS Id="{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}"/>)",
        R"(<supportedOS Id="{35138b9a-5d96-4fbd-8e2d-a2440225f93a}"/>)",
        R"(<supportedOS Id="{e2011457-1546-43c5-a5fe-008deee3d3f0}"/>)",
    };
    for (const char* p : partes)
        EXPECT_NE(t.find(p), std::string_view::npos) << p;
    const std::string versao = std::string(R"(version=")") + ZELVIK_VERSAO + R"(.0")";
    EXPECT_NE(t.find(versao), std::string_view::npos) << "the manifest's version";
}

TEST(Recursos, ManifestoAtivaOsControlesComunsSeis) {
    // The system accepts the manifest: an activation context made from the executable's own.
    ACTCTXW ac{};
    ac.cbSize = sizeof ac;
    // Without this flag lpResourceName would be ignored.
    ac.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
    const std::wstring e = exe();
    ac.lpSource = e.c_str();
    ac.lpResourceName = MAKEINTRESOURCEW(1);
    HANDLE h = CreateActCtxW(&ac);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << "the manifest does not parse: " << GetLastError();
    ULONG_PTR cookie = 0;
    ASSERT_TRUE(ActivateActCtx(h, &cookie));
    // Inside it, comctl32.dll is redirected to the common controls 6 assembly.
    ACTCTX_SECTION_KEYED_DATA dados{};
    dados.cbSize = sizeof dados;
    EXPECT_TRUE(FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION,
                                         L"comctl32.dll", &dados))
        << "common controls 6 not in the manifest's context";
    // The cookie undoes this one activation, which must happen before the context is released.
    DeactivateActCtx(0, cookie);
    ReleaseActCtx(h);
}
