#pragma once

// Pieces shared by the Win32 implementation files (and its own tests). Not part of the core's API.

#include <objbase.h>
#include <windows.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

namespace zelvik::plataforma {

struct Sprite : std::enable_shared_from_this<Sprite> {
    HBITMAP bmp = nullptr; // 32-bit top-down DIB section, BGRA
    int larg = 0;
    int alt = 0;
    Sprite() = default;
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;
    ~Sprite();
};

struct Janela {
    HWND hwnd = nullptr;
    std::shared_ptr<const Sprite> sprite; // the one on show, kept alive for WM_PAINT
    Manipuladores m;
    bool arrastando = false;  // left button captured by us
    bool menu_aberto = false; // the pop-up menu runs inside our right-press handler
    bool mostrada = false;    // shown at least once
    HICON icone_grande = nullptr;
    HICON icone_pequeno = nullptr;
};

namespace win32 {

std::wstring largo(std::string_view utf8);
std::string estreito(std::wstring_view utf16);

// Runs `f`, swallowing anything it throws: callbacks run inside window procedures, where an
// exception must never cross back into the system.
void chamar(const std::function<void()>& f) noexcept;

// `p` as the system's file functions take it at any length: unchanged while short, else absolute
// in the \\?\ form (\\?\UNC\ for a network share).
std::wstring caminho_longo(const std::filesystem::path& p);

// The UI thread's state (toolkit.cpp).
bool registrar_classes();
// Modal loops (menus, message boxes) run their own message pump; while one runs, a coarse
// system timer keeps our timers firing.
struct Modal {
    Modal();
    ~Modal();
    Modal(const Modal&) = delete;
    Modal& operator=(const Modal&) = delete;

  private:
    bool ativo; // only the UI thread's own loop has our timers to keep
};
// Called from the mascot window procedure when a Janela is created or destroyed.
void janela_criada();
void janela_destruida();

// Menus (menu.cpp). Builds a pop-up HMENU from the tree, asking every mark now. `comandos[i]`
// is the item behind command id i + 1. The caller destroys the HMENU.
HMENU montar_hmenu(const Menu& menu, std::vector<const ItemMenu*>& comandos);
// Shows `menu` at (x, y) owned by `dono` and returns the chosen item (nullptr for none).
const ItemMenu* escolher_no_menu(HWND dono, const Menu& menu, int x, int y);

// Tray (bandeja.cpp): the tray thread's hidden window, for tests; null while not running.
HWND janela_da_bandeja(Bandeja& b);
inline constexpr UINT MSG_BANDEJA = WM_APP + 20; // the icon's callback message

// Icon from an RGBA picture, scaled down to w x h (box filter); nullptr on failure.
HICON criar_hicon(const Imagem& rgba, int w, int h);

} // namespace win32
} // namespace zelvik::plataforma
