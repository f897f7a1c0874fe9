#pragma once

// Support for the GUI tests: the event loop, a second X connection that looks at the screen the
// way another program would, and xdotool.

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "images/imagem.h"
#include "platform/platform.h"

using namespace zelvik;

namespace apoio {

// Runs the event loop for `ms` milliseconds.
void esperar(int ms);
// Runs the event loop until `pronto` holds or `limite_ms` has passed; returns `pronto()`. The
// default bound is long: a busy machine may take seconds, and a state that comes ends it early.
bool esperar_ate(const std::function<bool()>& pronto, int limite_ms = 20000);
// Round trip on Qt's own connection: every request it has sent has been carried out.
void sincronizar_qt();
// Runs xdotool with the given arguments; true on exit status 0.
bool xdotool(const std::string& args);

inline constexpr std::uint32_t CHAVE = 0xFF00FE;

// A picture of w x h pixels whose colour at (x, y) is cor(x, y) as 0xRRGGBB.
Imagem imagem(int w, int h, const std::function<std::uint32_t(int, int)>& cor);
inline std::uint32_t cor_de(const Imagem& im, int x, int y) {
    const std::uint8_t* p = im.pixel(x, y);
    return (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
}

struct Captura {
    int x = 0, y = 0, w = 0, h = 0;
    std::vector<std::uint32_t> px; // 0xRRGGBB, rows top to bottom
    std::uint32_t at(int sx, int sy) const { return px[std::size_t(sy - y) * w + (sx - x)]; }
};

// Another client on the same display.
class X {
  public:
    X();
    ~X();
    X(const X&) = delete;
    X& operator=(const X&) = delete;

    xcb_connection_t* c() const { return c_; }
    xcb_window_t raiz() const { return tela_->root; }
    int largura() const { return tela_->width_in_pixels; }
    int altura() const { return tela_->height_in_pixels; }

    // Screen contents in root coordinates (clipped to the screen).
    Captura capturar(int x, int y, int w, int h);
    // A plain unmanaged window of one colour, mapped on top; it listens for button presses.
    xcb_window_t janela_cor(int x, int y, int w, int h, std::uint32_t rgb);
    // The same as an ordinary (not override-redirect) window, as a window manager would manage
    // it; `desktop`: typed _NET_WM_WINDOW_TYPE_DESKTOP, as a file manager's desktop is.
    xcb_window_t janela_comum(int x, int y, int w, int h, std::uint32_t rgb, bool desktop = false);
    void destruir(xcb_window_t w);
    void levantar(xcb_window_t w);
    // Window position on the root, or false when the window is gone.
    bool posicao(xcb_window_t w, int& x, int& y);
    bool tamanho(xcb_window_t w, int& lw, int& lh);
    bool override_redirect(xcb_window_t w);
    // Children of the root, bottom to top.
    std::vector<xcb_window_t> pilha();
    // Button presses received on our windows since the last call.
    std::vector<xcb_window_t> cliques();
    void foco(xcb_window_t w);
    xcb_window_t foco_atual();
    // Whether a grab of the pointer by this client succeeds (nobody else holds one).
    bool ponteiro_livre();
    void sincronizar();

  private:
    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* tela_ = nullptr;
    std::vector<xcb_window_t> cliques_;
};

} // namespace apoio
