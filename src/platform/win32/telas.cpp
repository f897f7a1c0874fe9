// Screen measurements (the monitors and their work areas) and the stacking layer.

#include "platform/win32/interno.h"

namespace zelvik::plataforma {

std::optional<Retangulo> tela_virtual() {
    int x = GetSystemMetrics(SM_XVIRTUALSCREEN);
    int y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    int w = GetSystemMetrics(SM_CXVIRTUALSCREEN);
    int h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (w <= 0 || h <= 0) return std::nullopt; // the core falls back to the screen size
    return Retangulo{x, y, x + w, y + h};
}

namespace {

BOOL CALLBACK juntar_monitor(HMONITOR mon, HDC, LPRECT, LPARAM dados) {
    auto& v = *reinterpret_cast<std::vector<zelvik::Monitor>*>(dados);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    if (!GetMonitorInfoW(mon, &mi)) return TRUE;
    const RECT& g = mi.rcMonitor;
    const RECT& a = mi.rcWork;
    if (g.right <= g.left || g.bottom <= g.top) return TRUE;
    zelvik::Monitor m{{g.left, g.top, g.right, g.bottom}, {a.left, a.top, a.right, a.bottom}};
    if (a.right <= a.left || a.bottom <= a.top) m.area = m.geometria;
    if (mi.dwFlags & MONITORINFOF_PRIMARY)
        v.insert(v.begin(), m);
    else
        v.push_back(m);
    return TRUE;
}

// The monitors as last enumerated (UI thread). Enumerating costs the system several calls a
// monitor, and the motion loop asks every frame, so the list is kept until the mascot window
// hears that the displays or a work area changed (WM_DISPLAYCHANGE, WM_SETTINGCHANGE with
// SPI_SETWORKAREA), or until no window is there to hear it.
std::vector<zelvik::Monitor> g_monitores;
bool g_monitores_validos = false;

} // namespace

namespace win32 {

void invalidar_monitores() {
    g_monitores_validos = false;
}

} // namespace win32

const std::vector<zelvik::Monitor>& monitores() {
    if (!g_monitores_validos || !win32::ha_janela_ouvindo()) {
        g_monitores.clear();
        EnumDisplayMonitors(nullptr, nullptr, juntar_monitor,
                            reinterpret_cast<LPARAM>(&g_monitores));
        g_monitores_validos = !g_monitores.empty();
    }
    return g_monitores;
}

std::pair<int, int> tamanho_tela() {
    return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

bool definir_nao_ativar(std::uintptr_t h, bool ligado) {
    HWND w = reinterpret_cast<HWND>(h);
    if (!w || !IsWindow(w)) return false;
    // 0 is a valid style, so failure is told by the last error.
    SetLastError(0);
    LONG estilo = GetWindowLongW(w, GWL_EXSTYLE);
    if (estilo == 0 && GetLastError() != 0) return false;
    if (ligado)
        estilo |= WS_EX_NOACTIVATE;
    else
        estilo &= ~static_cast<LONG>(WS_EX_NOACTIVATE);
    SetLastError(0);
    if (SetWindowLongW(w, GWL_EXSTYLE, estilo) == 0 && GetLastError() != 0) return false;
    return true;
}

void manter_camada(Janela& j, bool atras) {
    // In front the topmost band holds by itself.
    if (atras) empilhar(identificador(j), true);
}

bool empilhar(std::uintptr_t h, bool atras) {
    HWND w = reinterpret_cast<HWND>(h);
    if (!w) return false;
    return SetWindowPos(w, atras ? HWND_BOTTOM : HWND_TOPMOST, 0, 0, 0, 0,
                        SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE) != 0;
}

} // namespace zelvik::plataforma
