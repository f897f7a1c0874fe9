// Keeps the Wine desktop open while the Windows tests run, one after another. Wine closes the
// desktop, and ends its explorer process, as soon as the last program on it ends; a window made
// by the next test while that happens fails to be created. Usage: guardiao_desktop <ready file>
// The file is written once the desktop is up; the program then waits until it is killed.

#include <windows.h>

#include <shellapi.h>

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    if (!GetDesktopWindow()) return 1;
    // A message-only window: never on the screen, never in the desktop's stacking order.
    if (!CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr))
        return 1;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv && argc > 1) {
        HANDLE f = CreateFileW(argv[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
    }
    MSG m;
    while (GetMessageW(&m, nullptr, 0, 0) > 0)
        DispatchMessageW(&m);
    return 0;
}
