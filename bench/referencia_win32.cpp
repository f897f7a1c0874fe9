// The bare Win32 reference for the walking cost under Wine (bench/cpu_wine.sh): a colour-keyed
// layered topmost tool window of the mascot's size (168 x 192, an opaque disc on the colour key)
// moved 2 px every 1/30 s with SetWindowPos, on a plain SetTimer and GetMessage loop; nothing
// else is asked of the system. Usage: referencia_win32 [seconds] [row] [active]
// With "active" it activates itself when shown, as a program started by the user does (under Wine
// an activated window becomes one that the X window manager handles, which costs more per move).

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

constexpr int LARG = 168, ALT = 192, PASSO = 2;
constexpr COLORREF CHAVE = RGB(255, 0, 254);
int x = 0, y = 0, direcao = 1, limite_x = 0;

LRESULT CALLBACK proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HBRUSH chave = CreateSolidBrush(CHAVE), disco = CreateSolidBrush(RGB(40, 140, 60));
        RECT r{0, 0, LARG, ALT};
        FillRect(dc, &r, chave);
        HGDIOBJ antigo = SelectObject(dc, disco);
        Ellipse(dc, 4, 16, LARG - 4, ALT - 16);
        SelectObject(dc, antigo);
        DeleteObject(chave);
        DeleteObject(disco);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_TIMER:
        if (x + PASSO * direcao < 0 || x + LARG + PASSO * direcao > limite_x) direcao = -direcao;
        x += PASSO * direcao;
        SetWindowPos(h, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    case WM_DESTROY:
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

} // namespace

int WINAPI WinMain(HINSTANCE inst, HINSTANCE, LPSTR linha, int) {
    double segundos = 0;
    int fila = 0;
    bool ativa = false;
    if (linha && *linha) {
        char* resto = nullptr;
        segundos = std::strtod(linha, &resto);
        if (resto && *resto) fila = static_cast<int>(std::strtol(resto, &resto, 10));
        ativa = resto && std::strstr(resto, "active");
    }
    SetProcessDPIAware();
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = inst;
    wc.lpszClassName = L"ReferenciaWin32";
    RegisterClassW(&wc);
    RECT area{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    limite_x = area.right;
    y = area.bottom - ALT * (fila + 1);
    HWND h = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, wc.lpszClassName,
                             ativa ? L"referencia_win32_ativa" : L"referencia_win32", WS_POPUP, x,
                             y, LARG, ALT, nullptr, nullptr, inst, nullptr);
    SetLayeredWindowAttributes(h, CHAVE, 0, LWA_COLORKEY);
    ShowWindow(h, ativa ? SW_SHOW : SW_SHOWNOACTIVATE);
    SetTimer(h, 1, 33, nullptr);
    if (segundos > 0)
        SetTimer(nullptr, 0, static_cast<UINT>(segundos * 1000),
                 [](HWND, UINT, UINT_PTR, DWORD) { PostQuitMessage(0); });
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    return 0;
}
