// A stand-in for a borderless full-screen game: a captionless pop-up over the whole primary
// monitor, brought to the front, for the given number of seconds; then it closes.
// Usage: janela_cheia.exe <seconds> [menos-um]   (menos-um: one pixel short of the bottom)

#include <windows.h>

#include <cstdlib>
#include <cstring>

namespace {

LRESULT CALLBACK proc(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_TIMER) {
        DestroyWindow(h);
        return 0;
    }
    if (m == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(h, m, wp, lp);
}

} // namespace

int main(int argc, char** argv) {
    const int segundos = argc > 1 ? std::atoi(argv[1]) : 5;
    const bool menos_um = argc > 2 && std::strcmp(argv[2], "menos-um") == 0;
    SetProcessDPIAware();
    WNDCLASSW wc{};
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ZelvikJanelaCheia";
    wc.hbrBackground = CreateSolidBrush(RGB(48, 192, 48));
    RegisterClassW(&wc);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    GetMonitorInfoW(MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY), &mi);
    const RECT r = mi.rcMonitor;
    HWND h = CreateWindowExW(0, wc.lpszClassName, L"janela cheia", WS_POPUP | WS_VISIBLE, r.left,
                             r.top, r.right - r.left, r.bottom - r.top - (menos_um ? 1 : 0),
                             nullptr, nullptr, wc.hInstance, nullptr);
    if (!h) return 1;
    SetForegroundWindow(h);
    SetTimer(h, 1, static_cast<UINT>(segundos * 1000), nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}
