// The foreground-window rule for real, on the Wine desktop: a captionless window covering the
// screen is full screen, a maximized window with a caption is not; the WinEvent hook reports the
// change of foreground window; the mascot window leaves the screen and comes back.

#include <gtest/gtest.h>

#include <cstdio>

#include "apoio.h"
#include "desktop/tela_cheia.h"
#include "platform/platform.h"

using namespace zelvik;
using namespace plataforma;

namespace {

LRESULT CALLBACK proc_teste(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcW(h, m, wp, lp);
}

HWND criar(DWORD estilo, const RECT& r) {
    static bool registrada = false;
    if (!registrada) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = proc_teste;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TesteTelaCheia";
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
        RegisterClassW(&wc);
        registrada = true;
    }
    return CreateWindowExW(0, L"TesteTelaCheia", L"tela cheia", estilo, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// Pumps this thread's messages until `pronto` holds or 10 s have passed.
template <class F> bool bombear_ate(F pronto) {
    const DWORD fim = GetTickCount() + 10000;
    while (!pronto()) {
        if (static_cast<LONG>(GetTickCount() - fim) > 0) return false;
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(20);
    }
    return true;
}

// Brings `h` to the front, retried: the window manager under Wine takes its time.
bool a_frente(HWND h) {
    return bombear_ate([h] {
        if (GetForegroundWindow() == h) return true;
        SetForegroundWindow(h);
        return false;
    });
}

RECT monitor_primario() {
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
    return mi.rcMonitor;
}

std::vector<Retangulo> cheios(Janela& j) {
    const auto a = janela_ativa(j);
    return monitores_em_tela_cheia(a ? &*a : nullptr, monitores());
}

class TelaCheiaWin32 : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        int argc = 0;
        ASSERT_TRUE(iniciar_toolkit(argc, nullptr));
    }
};

} // namespace

TEST_F(TelaCheiaWin32, CaptionlessCoveringIsFullScreenMaximizedIsNot) {
    Janela* j = criar_janela("Zelvik");
    ASSERT_TRUE(j);
    tornar_mascote(*j);
    auto s = criar_sprite(Imagem(40, 40));
    ASSERT_TRUE(s);
    mostrar(*j, *s, 100, 100);
    int avisos = 0;
    vigiar_janela_ativa(*j, [&] { ++avisos; });

    const RECT m = monitor_primario();
    const Retangulo geo{m.left, m.top, m.right, m.bottom};
    HWND normal = criar(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{50, 50, 450, 350});
    ASSERT_TRUE(a_frente(normal));
    EXPECT_TRUE(cheios(*j).empty());

    // A captionless pop-up over the whole screen: full screen, and the hook says so.
    const int antes = avisos;
    HWND cheia = criar(WS_POPUP | WS_VISIBLE, m);
    ASSERT_TRUE(a_frente(cheia));
    // Windows sends EVENT_SYSTEM_FOREGROUND on the change; Wine 8 may not, so the event is also
    // raised by hand, which checks the hook itself (the event it takes, the callback it runs).
    if (!bombear_ate([&] { return avisos > antes; })) {
        std::printf("no EVENT_SYSTEM_FOREGROUND from the system; raised by hand\n");
        NotifyWinEvent(EVENT_SYSTEM_FOREGROUND, cheia, OBJID_WINDOW, CHILDID_SELF);
    }
    EXPECT_TRUE(bombear_ate([&] { return avisos > antes; })) << "EVENT_SYSTEM_FOREGROUND";
    // Another event does not call it.
    const int depois = avisos;
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, cheia, OBJID_WINDOW, CHILDID_SELF);
    bombear_ate([n = 0]() mutable { return ++n > 10; });
    EXPECT_EQ(avisos, depois);
    const auto a = janela_ativa(*j);
    ASSERT_TRUE(a);
    EXPECT_FALSE(a->decorada);
    EXPECT_EQ(cheios(*j), (std::vector<Retangulo>{geo}));

    // The mascot itself in front: the answer from before it.
    ASSERT_TRUE(a_frente(reinterpret_cast<HWND>(identificador(*j))));
    EXPECT_EQ(cheios(*j), (std::vector<Retangulo>{geo}));

    // One pixel short of the screen: not full screen.
    SetWindowPos(cheia, nullptr, m.left, m.top, m.right - m.left, m.bottom - m.top - 1,
                 SWP_NOZORDER);
    ASSERT_TRUE(a_frente(cheia));
    EXPECT_TRUE(cheios(*j).empty());

    // Full screen again, the mascot in front, then the full-screen window closed behind it (the
    // system may hand the foreground to the mascot then): what that window said no longer holds.
    SetWindowPos(cheia, nullptr, m.left, m.top, m.right - m.left, m.bottom - m.top, SWP_NOZORDER);
    ASSERT_TRUE(a_frente(cheia));
    EXPECT_EQ(cheios(*j), (std::vector<Retangulo>{geo}));
    ASSERT_TRUE(a_frente(reinterpret_cast<HWND>(identificador(*j))));
    EXPECT_EQ(cheios(*j), (std::vector<Retangulo>{geo}));
    DestroyWindow(cheia);
    ASSERT_TRUE(a_frente(reinterpret_cast<HWND>(identificador(*j))));
    EXPECT_TRUE(cheios(*j).empty()) << "a closed window still counts";

    // Maximized with a caption: its rectangle may reach past the screen, still not full screen.
    ShowWindow(normal, SW_MAXIMIZE);
    ASSERT_TRUE(a_frente(normal));
    EXPECT_TRUE(IsZoomed(normal));
    const auto z = janela_ativa(*j);
    ASSERT_TRUE(z);
    EXPECT_TRUE(z->decorada);
    EXPECT_TRUE(cheios(*j).empty());
    DestroyWindow(normal);

    // Out of the topmost band and under every window, then back in it, where it was.
    const HWND h = reinterpret_cast<HWND>(identificador(*j));
    auto no_topo = [h] { return (GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
    sempre_no_topo(*j, true);
    EXPECT_TRUE(no_topo());
    recolher(*j, true);
    EXPECT_FALSE(no_topo());
    EXPECT_EQ(GetWindow(h, GW_HWNDNEXT), nullptr) << "at the bottom";
    recolher(*j, false);
    EXPECT_TRUE(no_topo());
    EXPECT_TRUE(IsWindowVisible(h));
    RECT r{};
    GetWindowRect(h, &r);
    EXPECT_EQ(r.left, 100);
    EXPECT_EQ(r.top, 100);

    vigiar_janela_ativa(*j, {});
    destruir_janela(*j);
}
