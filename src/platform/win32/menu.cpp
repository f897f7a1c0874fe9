// The menu tree rendered as a Win32 pop-up menu, shared by the mascot window and the tray.

#include "platform/win32/interno.h"

#include <climits>

namespace zelvik::plataforma {
namespace win32 {
namespace {

// '&' marks the mnemonic in a menu text; the tree's texts are literal.
std::wstring texto_menu(const std::string& s) {
    std::wstring w = largo(s), r;
    r.reserve(w.size());
    for (wchar_t c : w) {
        if (c == L'&') r += L'&';
        r += c;
    }
    return r;
}

bool perguntar(const std::function<bool()>& marcado) {
    if (!marcado) return false;
    try {
        return marcado();
    } catch (...) {
        return false;
    }
}

bool acrescentar(HMENU h, const Menu& menu, std::vector<const ItemMenu*>& comandos) {
    UINT pos = 0;
    for (const ItemMenu& item : menu) {
        MENUITEMINFOW mi{};
        mi.cbSize = sizeof mi;
        std::wstring texto;
        if (item.tipo == ItemMenu::Tipo::separador) {
            mi.fMask = MIIM_FTYPE;
            mi.fType = MFT_SEPARATOR;
        } else {
            texto = texto_menu(item.texto);
            mi.fMask = MIIM_FTYPE | MIIM_STRING | MIIM_STATE;
            mi.fType = MFT_STRING;
            mi.dwTypeData = texto.data();
            mi.cch = static_cast<UINT>(texto.size());
            if (!item.habilitado) mi.fState |= MFS_GRAYED;
            if (item.marcado) {
                if (item.radio) mi.fType |= MFT_RADIOCHECK;
                if (perguntar(item.marcado)) mi.fState |= MFS_CHECKED;
            }
            if (item.tipo == ItemMenu::Tipo::submenu) {
                HMENU sub = CreatePopupMenu();
                if (!sub) return false;
                if (!acrescentar(sub, item.filhos, comandos)) {
                    DestroyMenu(sub);
                    return false;
                }
                mi.fMask |= MIIM_SUBMENU;
                mi.hSubMenu = sub;
            } else {
                comandos.push_back(&item);
                mi.fMask |= MIIM_ID;
                mi.wID =
                    static_cast<UINT>(comandos.size()); // ids start at 1: 0 means "nothing chosen"
            }
        }
        if (!InsertMenuItemW(h, pos, TRUE, &mi)) {
            if (mi.hSubMenu) DestroyMenu(mi.hSubMenu);
            return false;
        }
        ++pos;
    }
    return true;
}

// While a menu is tracked on this thread: the pointer position its last mouse move came from.
struct Rastreio {
    HHOOK gancho = nullptr;
    POINT ultimo{};
};
thread_local Rastreio g_rastreio;

// A mouse move that does not move the pointer never reaches the menu. Wine 10 queues one on
// every frame of the walking mascot, wherever the pointer is, and its menus take each as the
// pointer leaving the items: the highlight the keys set would not survive a frame.
LRESULT CALLBACK filtrar_menu(int codigo, WPARAM wp, LPARAM lp) {
    if (codigo == MSGF_MENU && lp) {
        const MSG& m = *reinterpret_cast<const MSG*>(lp);
        if (m.message == WM_MOUSEMOVE) {
            if (m.pt.x == g_rastreio.ultimo.x && m.pt.y == g_rastreio.ultimo.y) return TRUE;
            g_rastreio.ultimo = m.pt;
        }
    }
    return CallNextHookEx(g_rastreio.gancho, codigo, wp, lp);
}

// Holds the filter for one TrackPopupMenu; a menu that cannot have it works as before.
class Filtro {
  public:
    Filtro() {
        if (g_rastreio.gancho) return; // not ours to take down
        if (!GetCursorPos(&g_rastreio.ultimo)) g_rastreio.ultimo = POINT{LONG_MIN, LONG_MIN};
        g_rastreio.gancho =
            SetWindowsHookExW(WH_MSGFILTER, filtrar_menu, nullptr, GetCurrentThreadId());
        proprio = g_rastreio.gancho != nullptr;
    }
    ~Filtro() {
        if (!proprio) return;
        UnhookWindowsHookEx(g_rastreio.gancho);
        g_rastreio.gancho = nullptr;
    }
    Filtro(const Filtro&) = delete;
    Filtro& operator=(const Filtro&) = delete;

  private:
    bool proprio = false;
};

} // namespace

HMENU montar_hmenu(const Menu& menu, std::vector<const ItemMenu*>& comandos) {
    comandos.clear();
    HMENU h = CreatePopupMenu();
    if (!h) return nullptr;
    if (!acrescentar(h, menu, comandos)) {
        DestroyMenu(h); // takes the submenus already attached with it
        comandos.clear();
        return nullptr;
    }
    return h;
}

const ItemMenu* escolher_no_menu(HWND dono, const Menu& menu, int x, int y) {
    std::vector<const ItemMenu*> comandos;
    HMENU h = montar_hmenu(menu, comandos);
    if (!h) return nullptr;
    int id;
    {
        Modal modal;
        Filtro filtro;
        // Foreground first, or the menu would not close when the user clicks elsewhere.
        SetForegroundWindow(dono);
        id = static_cast<int>(
            TrackPopupMenu(h, TPM_RETURNCMD | TPM_RIGHTBUTTON, x, y, 0, dono, nullptr));
        PostMessageW(dono, WM_NULL, 0, 0);
    }
    DestroyMenu(h);
    if (id <= 0 || static_cast<std::size_t>(id) > comandos.size()) return nullptr;
    return comandos[static_cast<std::size_t>(id) - 1];
}

} // namespace win32
} // namespace zelvik::plataforma
