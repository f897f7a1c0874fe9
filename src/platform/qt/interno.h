#pragma once

// Shared by the Qt toolkit's sources; nothing outside src/platform/qt includes this.

#include <QImage>
#include <QPointer>

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <vector>

#include "images/compacta.h"
#include "platform/platform.h"

namespace zelvik::plataforma {

class JanelaQt;

// How a window's pixels are laid out on the X server.
struct FormatoX {
    xcb_visualid_t visual = 0; // 0: not known (yet), or not a format we can fill
    std::uint8_t profundidade = 0;
    std::uint8_t bits_pixel = 0;    // 8, 16, 24 or 32
    std::uint8_t alinhamento = 0;   // scanline pad, bits
    bool msb = false;               // image byte order
    std::uint32_t mascaras[3] = {}; // red, green, blue
    bool alfa = false;              // bits beyond the colour masks: an alpha channel
};

struct Sprite {
    Sprite() = default;
    Sprite(const Sprite&) = delete;
    Sprite& operator=(const Sprite&) = delete;
    ~Sprite(); // frees the server copies

    // The flattened picture, RGB32, decoded from `compacta` again if it was dropped: null when
    // the sprite shows nothing.
    const QImage& imagem() const;
    // Whether the sprite holds its picture decoded (not only compact).
    bool decodificada() const { return !decodificada_.isNull(); }
    // Keeps only the compact form, once the server holds the picture; nothing when there is
    // none to decode from.
    void soltar_imagem() const;

    // Its non-key pixels as y-x banded rectangles: the window shape. Empty: nothing opaque.
    std::vector<xcb_rectangle_t> forma;
    int larg = 0, alt = 0;
    std::uint64_t serie = 0; // identity, so that showing the same sprite again skips the picture

    // Server copies, made on the first show in a window of that pixel format: the picture as a
    // pixmap (the window's background, so the server repaints it by itself) and, when it is
    // smaller to send than the rectangles, the shape as a bitmap.
    mutable xcb_connection_t* dono = nullptr;
    mutable xcb_visualid_t visual = 0;
    mutable xcb_pixmap_t pixmap = 0;
    mutable xcb_pixmap_t bitmap = 0;

    // The flattened RGBA picture kept small; empty when it could not be made.
    ImagemCompacta compacta;
    mutable QImage decodificada_;
};

struct Janela {
    QPointer<JanelaQt> w;
    Manipuladores m;
    std::uint64_t serie = 0; // sprite on show (0: none yet)
    bool mascote = false;    // tornar_mascote ran: unmanaged, bypassed
    bool no_topo = true;
    bool calada = false; // the server no longer reports its structure changes to Qt
    // The picture is the X window's background (set by us, repainted by the server); false:
    // no X connection or a pixel format we cannot fill, and Qt paints it.
    bool nativa = false;
    bool formato_lido = false;
    // The window is drawn by a Wayland compositor (through XWayland), which shows its whole
    // buffer with its alpha and ignores the bounding shape: only the input shape is set.
    bool so_entrada = false;
    // Managed by the compositor's window manager, in its ABOVE or BELOW layer, rather than
    // override-redirect (XWayland under mutter or KWin; empilhamento.cpp says why).
    bool gerida = false;
    // Unmanaged under wlroots' XWayland window manager (sway and its kin): the compositor gives
    // the keyboard to a window it is told wants it when clicked, and takes back any focus an X
    // client sets by itself. Until the pointer first enters it, the window still says it is a
    // utility window, which the compositor would not focus when it maps.
    bool foco_do_compositor = false;
    bool tipo_pendente = false;
    xcb_window_t vestida = 0; // the X window that has the sprite `serie` as its background
    FormatoX formato;
    int profundidade = 0; // > 0 while one of our handlers runs inside the window's own code
};

namespace interno {

// The scale the user asked Qt for (QT_SCALE_FACTOR times the QT_SCREEN_SCALE_FACTORS entry of
// the primary screen, `tela`, or of the first one), read from the environment the first time,
// before the program overrides it: menus and the message box are drawn at that scale, the
// mascot in device pixels. 1 when none or unreadable.
double escala_usuario(const QString& tela = QString());

// Qt's own X connection; nullptr when not running on X11.
xcb_connection_t* conexao();
// Runs f, absorbing anything it throws: nothing may unwind through Qt's event loop.
void rodar(const std::function<void()>& f) noexcept;
// Ends the event loop now, or makes the next executar return at once when it is not running.
void encerrar_laco();
// A tray thread is still inside its bus connection (stuck on a frozen bus, say).
bool bandeja_presa();
// Whether the D-Bus bus at `endereco` answers the start of a handshake within `ms`.
// `runtime`: XDG_RUNTIME_DIR, for "unix:runtime=yes". Safe on any thread; reads no environment.
bool barramento_responde(const std::string& endereco, const std::string& runtime, int ms);

// Pops the menu up at (x, y) on the UI thread and runs the chosen item's action once it has
// closed; nothing while another of our menus is open.
void abrir_menu_em(std::shared_ptr<const Menu> menu, int x, int y);

// Stacking of an override-redirect window (empilhamento.cpp).
// Behind: just above the topmost desktop window, else at the bottom; never under a screen-sized
// unmanaged or input-only window (mutter's guard window), which would take its clicks.
void por_atras(xcb_connection_t* c, xcb_window_t id);
// In front: at the top.
void por_na_frente(xcb_connection_t* c, xcb_window_t id);
// Records the layer of a mascot window and watches its visibility, so that a window that comes
// over it in front (or a desktop window over it behind) is answered at once.
void acompanhar_camada(xcb_connection_t* c, xcb_window_t id, bool frente);
void esquecer_camada(xcb_connection_t* c, xcb_window_t id);
// The periodic check: in front, raised again if a managed window lies above; behind, por_atras.
void manter_camada(xcb_connection_t* c, xcb_window_t id, bool frente);

// A managed mascot window, where the window manager keeps the layers itself (XWayland's window
// manager in mutter and KWin): whether it offers _NET_WM_STATE_ABOVE and _BELOW.
bool camadas_do_gerenciador(xcb_connection_t* c);
// Whether the X window manager is wlroots' (its check window's _NET_WM_NAME).
bool gerenciador_wlroots(xcb_connection_t* c);
// A normal window from now on (_NET_WM_WINDOW_TYPE), rather than the utility window Qt made.
void tornar_normal(xcb_connection_t* c, xcb_window_t id);
// Before the first map: the layer, off the taskbar and pager.
void preparar_gerida(xcb_connection_t* c, xcb_window_t id, bool frente);
// Once mapped: asks the window manager for the layer.
void pedir_camada(xcb_connection_t* c, xcb_window_t id, bool frente);

} // namespace interno
} // namespace zelvik::plataforma
