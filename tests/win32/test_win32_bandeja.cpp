// The notification-area icon on Wine's own notification area: its life on a thread of its own,
// its menu tracked on that thread, menu hand-over, re-adding after "TaskbarCreated", and stop.

#include <gtest/gtest.h>

#include "apoio.h"
#include "platform/platform.h"
#include "platform/win32/interno.h"

#include <shellapi.h>

using namespace zelvik;
using namespace plataforma;

namespace {

using Relogio = std::chrono::steady_clock;

Imagem icone64() {
    Imagem img(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = img.pixel(x, y);
            p[0] = static_cast<std::uint8_t>(x * 4);
            p[1] = static_cast<std::uint8_t>(y * 4);
            p[2] = 128;
            p[3] = 255;
        }
    return img;
}

// Is the icon known to the notification area? NIM_MODIFY fails for an icon that is not there.
bool icone_existe(HWND h) {
    NOTIFYICONDATAW d{};
    d.cbSize = sizeof d;
    d.hWnd = h;
    d.uID = 1;
    d.uFlags = NIF_TIP;
    wcscpy(d.szTip, L"Zelvik");
    return Shell_NotifyIconW(NIM_MODIFY, &d) != FALSE;
}

template <class F> bool esperar(F cond, int ms = 5000) {
    auto fim = Relogio::now() + std::chrono::milliseconds(ms);
    while (!cond()) {
        if (Relogio::now() > fim) return false;
        Sleep(10);
    }
    return true;
}

HWND popup_da_thread(DWORD tid) {
    HWND p = FindWindowW(L"#32768", nullptr);
    return p && GetWindowThreadProcessId(p, nullptr) == tid && IsWindowVisible(p) ? p : nullptr;
}

// Opens the tray menu as a right (or another) click on the icon would, and waits for it to show.
bool abrir_menu_da_bandeja(HWND bandeja, DWORD tid, UINT evento = WM_RBUTTONUP) {
    PostMessageW(bandeja, win32::MSG_BANDEJA, 1, evento);
    return esperar([&] { return popup_da_thread(tid) != nullptr; });
}

void teclas(DWORD tid, std::initializer_list<WPARAM> ks) {
    for (WPARAM k : ks) {
        PostThreadMessageW(tid, WM_KEYDOWN, k, 1);
        PostThreadMessageW(tid, WM_KEYUP, k, 0xC0000001);
        Sleep(60);
    }
}

ItemMenu item(std::string t, std::function<void()> a) {
    ItemMenu i;
    i.texto = std::move(t);
    i.acao = std::move(a);
    return i;
}

struct Rodando {
    std::shared_ptr<Bandeja> b;
    std::thread t;
    HWND h = nullptr;
    DWORD tid = 0;
    explicit Rodando(std::shared_ptr<const Menu> menu) {
        b = criar_bandeja("Zelvik", icone64(), "Zelvik", std::move(menu));
        if (!b) return;
        t = std::thread([b = b] { executar_bandeja(*b); });
        esperar([&] { return (h = win32::janela_da_bandeja(*b)) != nullptr; });
        if (h) tid = GetWindowThreadProcessId(h, nullptr);
    }
    ~Rodando() {
        if (b) parar_bandeja(*b);
        if (t.joinable()) t.join();
    }
};

} // namespace

TEST(Bandeja, TemTrayECriarRecusaIconeVazio) {
    EXPECT_TRUE(tem_tray());
    EXPECT_EQ(criar_bandeja("Zelvik", Imagem(), "Zelvik", std::make_shared<Menu>()), nullptr);
}

TEST(Bandeja, IconeReduzidoPelaMediaPesadaPeloAlfa) {
    // 64 x 64 in 4 x 4 blocks; one block half opaque red, half clear blue.
    Imagem img(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = img.pixel(x, y);
            bool bloco0 = x < 4 && y < 4;
            bool opaco = !bloco0 || y < 2;
            p[0] = bloco0 ? (opaco ? 255 : 0) : static_cast<std::uint8_t>(x / 4 * 16);
            p[1] = bloco0 ? 0 : static_cast<std::uint8_t>(y / 4 * 16);
            p[2] = bloco0 ? (opaco ? 0 : 255) : 7;
            p[3] = opaco ? 255 : 0;
        }
    HICON ico = win32::criar_hicon(img, 16, 16);
    ASSERT_NE(ico, nullptr);
    ICONINFO ii{};
    ASSERT_TRUE(GetIconInfo(ico, &ii));
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 16;
    bi.bmiHeader.biHeight = -16;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    std::vector<std::uint8_t> px(16 * 16 * 4);
    HDC dc = GetDC(nullptr);
    ASSERT_EQ(GetDIBits(dc, ii.hbmColor, 0, 16, px.data(), &bi, DIB_RGB_COLORS), 16);
    ReleaseDC(nullptr, dc);
    DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);
    DestroyIcon(ico);
    auto bgra = [&](int x, int y) {
        const std::uint8_t* p = &px[(y * 16 + x) * 4];
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(bgra(0, 0), (std::array<int, 4>{0, 0, 255, 127})) << "clear pixels add no colour";
    EXPECT_EQ(bgra(5, 9), (std::array<int, 4>{7, 9 * 16, 5 * 16, 255}));
    EXPECT_EQ(bgra(15, 15), (std::array<int, 4>{7, 15 * 16, 15 * 16, 255}));
}

TEST(Bandeja, VidaNaThreadPropriaEPararLimitado) {
    auto menu = std::make_shared<Menu>(Menu{item("Sair", [] {})});
    auto b = criar_bandeja("Zelvik", icone64(), "Zelvik", menu);
    ASSERT_TRUE(b);
    DWORD thread_bandeja = 0;
    std::thread t([&] {
        thread_bandeja = GetCurrentThreadId();
        executar_bandeja(*b);
    });
    HWND h = nullptr;
    ASSERT_TRUE(esperar([&] { return (h = win32::janela_da_bandeja(*b)) != nullptr; }));
    EXPECT_EQ(GetWindowThreadProcessId(h, nullptr), thread_bandeja)
        << "the window belongs to the tray thread";
    EXPECT_TRUE(esperar([&] { return icone_existe(h); }))
        << "the icon never reached the notification area";

    // Bounded at 2 s. Wine's notification area takes about 2 s for every NIM_DELETE, so
    // there the bound is what returns; on Windows the removal takes milliseconds.
    auto t0 = Relogio::now();
    parar_bandeja(*b);
    auto dt = Relogio::now() - t0;
    EXPECT_LT(dt, std::chrono::milliseconds(2500));
    t.join(); // executar_bandeja has returned
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(icone_existe(h)) << "the icon stayed behind";
    EXPECT_EQ(win32::janela_da_bandeja(*b), nullptr);
    parar_bandeja(*b);    // twice: harmless, immediate
    executar_bandeja(*b); // and running again after the end returns at once
}

TEST(Bandeja, PararAntesDeRodar) {
    auto b = criar_bandeja("Zelvik", icone64(), "Zelvik", std::make_shared<Menu>());
    ASSERT_TRUE(b);
    auto t0 = Relogio::now();
    parar_bandeja(*b);
    executar_bandeja(*b); // returns at once: stopped before it started
    EXPECT_LT(Relogio::now() - t0, std::chrono::seconds(1));
    EXPECT_EQ(win32::janela_da_bandeja(*b), nullptr);
}

TEST(Bandeja, MenuNaThreadDaBandejaComMarcasNaHoraETroca) {
    std::atomic<DWORD> thread_acao{0}, thread_marca{0};
    std::atomic<int> qual{0};
    std::atomic<int> perguntas{0};
    std::atomic<bool> ligado{false};
    auto primeiro = std::make_shared<Menu>();
    ItemMenu check = item("Espelhar", [&] {
        thread_acao = GetCurrentThreadId();
        qual = 1;
    });
    check.marcado = [&] {
        thread_marca = GetCurrentThreadId();
        ++perguntas;
        return ligado.load();
    };
    primeiro->push_back(check);
    std::weak_ptr<const Menu> primeiro_fraco = primeiro;

    Rodando r(primeiro);
    ASSERT_TRUE(r.h);
    primeiro.reset(); // the tray holds its own reference

    ASSERT_TRUE(abrir_menu_da_bandeja(r.h, r.tid));
    EXPECT_EQ(perguntas.load(), 1) << "marks are asked when the menu opens";
    EXPECT_EQ(thread_marca.load(), r.tid);
    // Hand over a new menu while the old one shows: the old tree lives until it closes.
    auto segundo = std::make_shared<Menu>(
        Menu{item("Outro", [&] { qual = 2; }), item("Terceiro", [&] { qual = 3; })});
    trocar_menu_bandeja(*r.b, segundo);
    EXPECT_FALSE(primeiro_fraco.expired());
    teclas(r.tid, {VK_DOWN, VK_RETURN});
    ASSERT_TRUE(esperar([&] { return qual.load() != 0; }));
    EXPECT_EQ(qual.load(), 1) << "the item chosen in the menu on show";
    EXPECT_EQ(thread_acao.load(), r.tid) << "actions run on the tray thread";
    EXPECT_TRUE(esperar([&] { return primeiro_fraco.expired(); }))
        << "the old tree was never let go";

    // The next opening shows the new menu.
    qual = 0;
    ASSERT_TRUE(esperar([&] { return popup_da_thread(r.tid) == nullptr; }));
    ASSERT_TRUE(abrir_menu_da_bandeja(r.h, r.tid));
    HWND p = popup_da_thread(r.tid);
    HMENU hm = p ? reinterpret_cast<HMENU>(SendMessageW(p, MN_GETHMENU, 0, 0)) : nullptr;
    if (hm) {
        EXPECT_EQ(GetMenuItemCount(hm), 2);
    }
    teclas(r.tid, {VK_DOWN, VK_DOWN, VK_RETURN});
    ASSERT_TRUE(esperar([&] { return qual.load() != 0; }));
    EXPECT_EQ(qual.load(), 3);
}

TEST(Bandeja, CliquePrimarioAbreOMesmoMenu) {
    std::atomic<int> escolhido{0};
    Rodando r(std::make_shared<Menu>(
        Menu{item("Um", [&] { escolhido = 1; }), item("Dois", [&] { escolhido = 2; })}));
    ASSERT_TRUE(r.h);
    // Left button up opens the menu, and its item acts, as from the right button.
    ASSERT_TRUE(abrir_menu_da_bandeja(r.h, r.tid, WM_LBUTTONUP));
    teclas(r.tid, {VK_DOWN, VK_DOWN, VK_RETURN});
    ASSERT_TRUE(esperar([&] { return escolhido.load() != 0; }));
    EXPECT_EQ(escolhido.load(), 2);
    ASSERT_TRUE(esperar([&] { return popup_da_thread(r.tid) == nullptr; }));
    // Pointer moves and the button going down open nothing.
    for (UINT ev : {UINT(WM_MOUSEMOVE), UINT(WM_LBUTTONDOWN), UINT(WM_RBUTTONDOWN)}) {
        PostMessageW(r.h, win32::MSG_BANDEJA, 1, ev);
        Sleep(300);
        EXPECT_EQ(popup_da_thread(r.tid), nullptr) << ev;
    }
}

TEST(Bandeja, VoltaDepoisDeTaskbarCreated) {
    Rodando r(std::make_shared<Menu>());
    ASSERT_TRUE(r.h);
    ASSERT_TRUE(esperar([&] { return icone_existe(r.h); }));
    // Explorer restarted: the notification area lost the icon and broadcasts "TaskbarCreated".
    NOTIFYICONDATAW d{};
    d.cbSize = sizeof d;
    d.hWnd = r.h;
    d.uID = 1;
    ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &d));
    EXPECT_FALSE(icone_existe(r.h));
    SendMessageW(r.h, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0);
    EXPECT_TRUE(icone_existe(r.h));
}

TEST(Bandeja, PararComOMenuAbertoFechaTudoSemRodarAcao) {
    std::atomic<bool> rodou{false};
    Rodando r(std::make_shared<Menu>(Menu{item("Sair", [&] { rodou = true; })}));
    ASSERT_TRUE(r.h);
    ASSERT_TRUE(abrir_menu_da_bandeja(r.h, r.tid));
    auto t0 = Relogio::now();
    parar_bandeja(*r.b);
    EXPECT_LT(Relogio::now() - t0, std::chrono::milliseconds(2500));
    r.t.join();
    EXPECT_FALSE(IsWindow(r.h));
    EXPECT_EQ(popup_da_thread(r.tid), nullptr);
    EXPECT_FALSE(rodou.load());
}
