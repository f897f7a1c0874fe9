#pragma once

// The one toolkit API the core uses. Each build links exactly one implementation:
// platform/qt (Linux, X11) or platform/win32 (Windows). No virtual calls: opaque types and
// free functions, declared here and defined once per build.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "controls/menu.h"
#include "desktop/retangulo.h"
#include "desktop/tela_cheia.h"
#include "images/imagem.h"

namespace zelvik::plataforma {

#ifdef _WIN32
inline constexpr bool WINDOWS = true;
#else
inline constexpr bool WINDOWS = false;
#endif

// ---- process and files: usable before the toolkit exists, from any thread --------------------

// Absolute path of the running executable; empty when it cannot be found.
std::filesystem::path caminho_executavel();
// Per-monitor DPI awareness (Win32); physical pixels in Qt (no high-DPI scaling). Before any
// window.
void ativar_dpi();
// The Windows interface language id (GetUserDefaultUILanguage); nullopt on other systems.
std::optional<unsigned> idioma_interface();
// Replaces `destino` with `dados` atomically: a temporary file beside it, flushed, renamed over.
// False on any failure; a failure never leaves `destino` damaged.
bool gravar_atomico(const std::filesystem::path& destino, std::string_view dados);

// Whether the picture decoder can be used at all (WIC on Windows; always on Linux). Asked first
// thing in main, before any file is written.
bool tem_componente_de_imagens();
// A fatal message before the toolkit exists: one line on standard error (on Windows also on the
// console the program was started from, if any) and, on Windows, a box of the system's own,
// since a program started from Explorer has no console. Returns when the box is dismissed.
void mensagem_erro(std::string_view titulo, std::string_view texto);

// ---- PNG decoding: thread-safe, bounded ---------------------------------------------------------

// Bytes this process could still allocate: the smaller of the memory the system has available
// and what the address-space limit leaves; 0 when unknown.
std::uint64_t memoria_disponivel();
// Decodes a picture file (any format the decoder knows) to RGBA8; nullopt on any failure. The file
// is opened without ever blocking and must be a regular file; its bytes are read only up to the
// end of the picture's data. A picture that would not fit in memory (or beyond TETO_PIXELS) is
// refused from its header, before any pixel memory is allocated. Nothing is ever printed.
std::optional<Imagem> decodificar_png(const std::filesystem::path& arquivo);
std::optional<Imagem> decodificar_png(std::span<const std::uint8_t> dados);
// Reads up to destino.size() bytes from the start of a regular file, opened without blocking;
// the count read, 0 when it is no regular file or cannot be read.
std::size_t ler_inicio(const std::filesystem::path& arquivo, std::span<std::uint8_t> destino);

// ---- toolkit lifetime
// ----------------------------------------------------------------------------

// Creates the toolkit's application object. False when no display can be opened.
bool iniciar_toolkit(int& argc, char** argv);
// Runs the event loop until the mascot window is destroyed; returns the exit status.
int executar();

// ---- the mascot window
// ---------------------------------------------------------------------------

struct Janela; // the top-level window, with the label that shows the sprite
struct Sprite; // a displayable sprite with its see-through shape, made from a flattened picture

Janela* criar_janela(std::string_view titulo);
// Window icon from an .ico file; false (and no change) when it is not a usable icon.
bool definir_icone(Janela& j, const std::filesystem::path& ico);
// Borderless, unmanaged (managed, in a layer of the window manager, under XWayland where that
// window manager keeps layers), always on top, see-through in the colour key, no taskbar entry.
void tornar_mascote(Janela& j);
// `chapada`: every pixel is either opaque picture colour or exactly the colour key (255, 0, 254).
std::shared_ptr<const Sprite> criar_sprite(const Imagem& chapada);
int largura(const Sprite& s);
int altura(const Sprite& s);
// Shows the sprite: picture, window size, window shape and position, all at once.
void mostrar(Janela& j, const Sprite& s, int x, int y);
// Moves the window only (the per-frame path): one configure request, nothing else.
void mover(Janela& j, int x, int y);
void sempre_no_topo(Janela& j, bool ligado);
// One run of the keep-behind timer (not during a drag). Behind: back under the other windows
// (Win32: to the bottom; X11: just above the topmost desktop window, which may have appeared
// since). In front: on X11, raised again when a managed window has come over it; nothing on
// Win32, whose topmost band holds by itself.
void manter_camada(Janela& j, bool atras);
// Native handle (HWND, X11 window id).
std::uintptr_t identificador(Janela& j);
// Destroys the window; the event loop then returns. Safe to call twice.
void destruir_janela(Janela& j);

// ---- pointer, keys, menus, message box
// -----------------------------------------------------------

struct EventoPonteiro {
    int x = 0, y = 0;           // relative to the window
    int x_tela = 0, y_tela = 0; // on the desktop
};
struct Manipuladores {
    std::function<void(const EventoPonteiro&)> pega;      // left press
    std::function<void(const EventoPonteiro&)> puxa;      // motion with the left button held
    std::function<void(const EventoPonteiro&)> solta;     // left release
    std::function<void(const EventoPonteiro&)> abre_menu; // right press
    std::function<void()> escape;                         // Escape key
};
void ligar_eventos(Janela& j, Manipuladores m);
// The pointer's live position on the desktop.
std::pair<int, int> posicao_ponteiro();
// Pops the menu up at (x, y); marks are asked of the items while it shows. An item's action may
// replace or destroy the menu it came from.
void abrir_menu(Janela& j, std::shared_ptr<const Menu> menu, int x, int y);
// The toolkit's information box; returns when it is dismissed.
void mensagem_info(Janela& j, std::string_view titulo, std::string_view texto);

// ---- timers
// ----------------------------------------------------------------------------------------

// One-shot timer on the UI thread (call on the UI thread).
void agendar(int ms, std::function<void()> f);
// Runs `f` on the UI thread as soon as it can; safe from any thread, never runs `f` on the caller.
// False when the post could not be made.
bool postar(std::function<void()> f);

// ---- screens
// --------------------------------------------------------------------------------------

// The virtual screen as the system reports it: (left, top, right, bottom); nullopt when unknown.
std::optional<Retangulo> tela_virtual();
// Every monitor with its work area (never empty; a monitor's own geometry when nothing better
// is known), primary first where the system says; empty when there is no screen at all.
// Cheap: the motion loop asks every frame. The list is valid until the next call (UI thread).
// Which of them holds a point is the core's rule (monitor_do_ponto, desktop/telas.h).
const std::vector<zelvik::Monitor>& monitores();
// The toolkit's screen size (width, height) for the fallbacks.
std::pair<int, int> tamanho_tela();

// ---- stacking (Win32; no-ops returning false elsewhere) -----------------------------------------

// Sets or clears WS_EX_NOACTIVATE in GWL_EXSTYLE, other bits kept.
bool definir_nao_ativar(std::uintptr_t h, bool ligado);
// SetWindowPos(h, atras ? HWND_BOTTOM : HWND_TOPMOST, 0, 0, 0, 0, NOSIZE|NOMOVE|NOACTIVATE).
bool empilhar(std::uintptr_t h, bool atras);

// ---- full-screen windows (tela_cheia.cpp) ------------------------------------------------------

// Follows the active window (X11: _NET_ACTIVE_WINDOW, its state, frame and geometry, through
// events; Win32: the foreground window, through a WinEvent hook) and runs `mudou` on the UI thread
// each time it may have changed. Nothing is polled. UI thread; an empty `mudou` stops.
void vigiar_janela_ativa(Janela& j, std::function<void()> mudou);
// The active window (nullopt for none): on X11 as last seen by the events (no round trip), on
// Win32 asked now. While the mascot window itself is active, the window active before it.
std::optional<JanelaAtiva> janela_ativa(Janela& j);
// Takes the mascot window out of sight (X11: unmapped; Win32: out of the topmost band, under every
// window), or puts it back where and as it was.
void recolher(Janela& j, bool escondida);

// ---- tray ---------------------------------------------------------------------------------------

// True when a tray icon can work on this system.
bool tem_tray();
struct Bandeja;
std::shared_ptr<Bandeja> criar_bandeja(std::string_view nome, const Imagem& icone,
                                       std::string_view titulo, std::shared_ptr<const Menu> menu);
// Blocks for as long as the icon lives; runs on the tray thread.
void executar_bandeja(Bandeja& b);
// Ends executar_bandeja and removes the icon; from the UI thread.
void parar_bandeja(Bandeja& b);
// Hands the icon a new menu and updates the menu shown; from the UI thread.
void trocar_menu_bandeja(Bandeja& b, std::shared_ptr<const Menu> menu);

} // namespace zelvik::plataforma
