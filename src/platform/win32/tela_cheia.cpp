// The foreground window on Win32: asked when it changes (an out-of-context WinEvent hook on
// EVENT_SYSTEM_FOREGROUND, delivered to the UI thread's message loop) and by the core's 1200 ms
// timer; never on a frame.

#include "platform/win32/interno.h"

#include <shellapi.h>

namespace zelvik::plataforma {

namespace {

struct Vigia {
    HWINEVENTHOOK gancho = nullptr;
    std::function<void()> mudou;
    std::optional<JanelaAtiva> ultima; // the answer before the mascot itself came to the front
    HWND de_quem = nullptr;            // the window that answer was about
};

Vigia& vigia() {
    static Vigia v;
    return v;
}

void CALLBACK ao_mudar(HWINEVENTHOOK, DWORD evento, HWND, LONG, LONG, DWORD, DWORD) {
    if (evento != EVENT_SYSTEM_FOREGROUND) return;
    auto f = vigia().mudou; // may replace itself
    win32::chamar(f);
}

// The shell's own notification state: a full-screen program or presentation mode.
bool shell_em_tela_cheia() {
    using Funcao = HRESULT(WINAPI*)(int*);
    static const Funcao consultar = [] {
        HMODULE m = GetModuleHandleW(L"shell32.dll");
        return m ? reinterpret_cast<Funcao>(
                       reinterpret_cast<void*>(GetProcAddress(m, "SHQueryUserNotificationState")))
                 : nullptr;
    }();
    int estado = 0;
    if (!consultar || consultar(&estado) != S_OK) return false;
    // QUNS_BUSY, QUNS_RUNNING_D3D_FULL_SCREEN, QUNS_PRESENTATION_MODE
    return estado == 2 || estado == 3 || estado == 4;
}

// The desktop, the taskbar and the shell's other backgrounds.
bool do_fundo(HWND h) {
    if (h == GetShellWindow() || h == GetDesktopWindow()) return true;
    wchar_t classe[64] = {};
    if (!GetClassNameW(h, classe, 64)) return false;
    for (const wchar_t* c : {L"Progman", L"WorkerW", L"Shell_TrayWnd", L"Shell_SecondaryTrayWnd"})
        if (lstrcmpiW(classe, c) == 0) return true;
    return false;
}

std::optional<JanelaAtiva> ler(HWND h) {
    if (!h || !IsWindowVisible(h) || IsIconic(h)) return std::nullopt;
    RECT r{};
    if (!GetWindowRect(h, &r)) return std::nullopt;
    JanelaAtiva a;
    a.geometria = {r.left, r.top, r.right, r.bottom};
    const LONG estilo = GetWindowLongW(h, GWL_STYLE);
    a.decorada = (estilo & WS_CAPTION) == WS_CAPTION;
    a.fundo = do_fundo(h);
    a.tela_cheia = !a.fundo && shell_em_tela_cheia();
    return a;
}

} // namespace

void vigiar_janela_ativa(Janela&, std::function<void()> mudou) {
    Vigia& v = vigia();
    v.mudou = std::move(mudou);
    if (v.mudou && !v.gancho)
        v.gancho = SetWinEventHook(EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND, nullptr,
                                   ao_mudar, 0, 0, WINEVENT_OUTOFCONTEXT);
    else if (!v.mudou && v.gancho) {
        UnhookWinEvent(v.gancho);
        v.gancho = nullptr;
    }
}

std::optional<JanelaAtiva> janela_ativa(Janela& j) {
    Vigia& v = vigia();
    const HWND f = GetForegroundWindow();
    if (f && f == j.hwnd) {
        // That window may have closed since (the system then hands the foreground to the
        // mascot): what it said no longer holds.
        if (v.ultima &&
            (!IsWindow(v.de_quem) || !IsWindowVisible(v.de_quem) || IsIconic(v.de_quem)))
            v.ultima.reset();
        return v.ultima;
    }
    v.ultima = ler(f);
    v.de_quem = f;
    return v.ultima;
}

void recolher(Janela& j, bool escondida) {
    if (!j.hwnd || !IsWindow(j.hwnd)) return;
    // Under every window rather than hidden: Wine does not always map a window shown again while
    // the foreground window's process is ending. The core restacks it (aplicar_camada) on return.
    constexpr UINT SO_PILHA = SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE;
    if (escondida) {
        SetWindowPos(j.hwnd, HWND_NOTOPMOST, 0, 0, 0, 0, SO_PILHA);
        SetWindowPos(j.hwnd, HWND_BOTTOM, 0, 0, 0, 0, SO_PILHA);
    } else {
        SetWindowPos(j.hwnd, HWND_TOPMOST, 0, 0, 0, 0, SO_PILHA);
    }
}

} // namespace zelvik::plataforma
