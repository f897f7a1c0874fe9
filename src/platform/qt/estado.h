#pragma once

// The Qt platform's run-time state, in one structure that the platform owns: made on the UI
// thread when the toolkit starts (or at the first call that finds an application object made by
// the caller) and destroyed with the application object. Only the UI thread touches it.
// Left outside, each for its reason: the queue of posts (toolkit.cpp), reached from any thread,
// lives for the whole process; the windows handed to the core (janela.cpp) stay valid until the
// process ends, as platform.h promises; the user's scale factors (interno::escala_usuario) are
// read from the environment before any application object exists; the sprites' serial numbers
// are counted on any thread; the tray threads keep their own state on their threads
// (bandeja.cpp, bandeja_dbus.cpp).

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

#include <glib.h>
#include <xcb/xcb.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "desktop/retangulo.h"
#include "desktop/tela_cheia.h"

class QCoreApplication;
class QGuiApplication;

namespace zelvik::plataforma::interno {

// ---- timers (toolkit.cpp) ----------------------------------------------------------------------

// The one-shot timers of the UI thread: one object for all, its timer ids mapped to what they run.
// QTimer::singleShot would make, post the deletion of and delete an object per call, which is
// most of the cost of a frame. Used when Qt's event loop does not run on GLib (QT_NO_GLIB).
class Agenda : public QObject {
  public:
    using QObject::QObject;
    void armar(int ms, std::function<void()> f);

  protected:
    void timerEvent(QTimerEvent* e) override;

  private:
    std::vector<std::pair<int, std::function<void()>>> pendentes_;
};

// The same on GLib's main context, where Qt's loop runs by default: one source of our own that
// tells GLib its earliest deadline. GLib dispatches it straight to us, past Qt's timer list,
// timer events and event filters, and arming it allocates nothing and wakes nothing: the deadline
// is read when the loop next prepares to wait, and the UI thread only arms between waits.
class AgendaGlib {
  public:
    AgendaGlib();
    ~AgendaGlib();
    AgendaGlib(const AgendaGlib&) = delete;
    AgendaGlib& operator=(const AgendaGlib&) = delete;
    void armar(int ms, std::function<void()> f);

  private:
    struct Fonte {
        GSource base;
        AgendaGlib* dono;
    };
    struct Pendente {
        gint64 quando;
        std::function<void()> f;
    };
    static AgendaGlib* de(GSource* s) { return reinterpret_cast<Fonte*>(s)->dono; }
    static gboolean preparar(GSource* s, gint* espera);
    static gboolean verificar(GSource* s);
    static gboolean despachar(GSource* s, GSourceFunc, gpointer);
    void vencidos();

    Fonte* fonte_ = nullptr;
    std::vector<Pendente> pendentes_;
    gint64 prazo_ = INT64_MAX; // the earliest deadline; INT64_MAX for none
};

// ---- monitors and work areas (telas.cpp) -------------------------------------------------------

struct AtomosAreas {
    xcb_atom_t area = 0;        // _NET_WORKAREA
    xcb_atom_t desktop = 0;     // _NET_CURRENT_DESKTOP
    xcb_atom_t gtk = 0;         // _GTK_WORKAREAS_D<desktop> of the desktop last read
    xcb_atom_t strut = 0;       // _NET_WM_STRUT_PARTIAL
    xcb_atom_t strut_velho = 0; // _NET_WM_STRUT
    xcb_atom_t lista = 0;       // _NET_CLIENT_LIST: a dock may have come or gone
};

// A dock's reservation along one edge of the X screen, in the root's coordinates: `largura`
// pixels from the edge, over [inicio, fim] along it (inclusive).
struct Strut {
    enum Borda { esq, dir, cima, baixo } borda;
    int largura;
    int inicio, fim;
};

// The root window's properties as last read, and the monitor list made from them.
struct Areas {
    bool valido = false;
    xcb_connection_t* dono = nullptr;
    xcb_window_t raiz = 0;
    AtomosAreas at;
    std::vector<Retangulo> gtk;    // per RandR monitor, in RandR's order
    std::vector<Retangulo> randr;  // the RandR monitors' geometries, in their order
    std::optional<Retangulo> area; // _NET_WORKAREA of the current desktop
    std::vector<Strut> struts;     // read only when neither of the above is published
    int raiz_larg = 0, raiz_alt = 0;
    std::vector<Retangulo> telas; // Qt's screens when the result was made
    std::vector<zelvik::Monitor> resultado;
};

struct Telas {
    // Whether Qt's screens may have changed since the monitor list was last made (a screen
    // signal came): the list is then compared with them again.
    bool mudaram = true;
    bool sinais = false; // the screen signals are connected
    bool filtro = false; // root property changes reach `filtrar_areas`
    Areas areas;
    std::vector<zelvik::Monitor> sem_x; // the list made off X11 (from what Qt knows)
    std::vector<Retangulo> qt;          // Qt's screens, reused between calls
};

// ---- stacking (empilhamento.cpp) ----------------------------------------------------------------

struct AtomosPilha {
    bool lidos = false;
    xcb_atom_t pilha = 0;      // _NET_CLIENT_LIST_STACKING
    xcb_atom_t tipo = 0;       // _NET_WM_WINDOW_TYPE
    xcb_atom_t desktop = 0;    // _NET_WM_WINDOW_TYPE_DESKTOP
    xcb_atom_t suportados = 0; // _NET_SUPPORTED
    xcb_atom_t estado = 0;     // _NET_WM_STATE
    xcb_atom_t acima = 0;      // _NET_WM_STATE_ABOVE
    xcb_atom_t abaixo = 0;     // _NET_WM_STATE_BELOW
    xcb_atom_t sem_tarefa = 0; // _NET_WM_STATE_SKIP_TASKBAR
    xcb_atom_t sem_pager = 0;  // _NET_WM_STATE_SKIP_PAGER
};

struct Pilha {
    xcb_connection_t* dono = nullptr;
    AtomosPilha at;
    // The mascot windows and their layer: true in front.
    std::unordered_map<xcb_window_t, bool> camadas;
    bool conferencia_marcada = false;
    bool filtro = false; // VisibilityNotify reaches `filtrar_visibilidade`
};

// ---- the active window (tela_cheia.cpp) ---------------------------------------------------------

struct AtomosAtiva {
    xcb_atom_t ativa = 0;     // _NET_ACTIVE_WINDOW
    xcb_atom_t estado = 0;    // _NET_WM_STATE
    xcb_atom_t cheia = 0;     // _NET_WM_STATE_FULLSCREEN
    xcb_atom_t oculta = 0;    // _NET_WM_STATE_HIDDEN
    xcb_atom_t max_v = 0;     // _NET_WM_STATE_MAXIMIZED_VERT
    xcb_atom_t max_h = 0;     // _NET_WM_STATE_MAXIMIZED_HORZ
    xcb_atom_t extensoes = 0; // _NET_FRAME_EXTENTS
    xcb_atom_t motif = 0;     // _MOTIF_WM_HINTS
    xcb_atom_t tipo = 0;      // _NET_WM_WINDOW_TYPE
    xcb_atom_t desktop = 0;   // _NET_WM_WINDOW_TYPE_DESKTOP
    xcb_atom_t doca = 0;      // _NET_WM_WINDOW_TYPE_DOCK
};

struct Vigia {
    xcb_connection_t* c = nullptr;
    xcb_window_t raiz = 0;
    AtomosAtiva at;
    std::function<void()> mudou;
    xcb_window_t cliente = 0; // the active window we follow (0: none)
    xcb_window_t quadro = 0;  // its frame, the root's child that holds it
    std::optional<JanelaAtiva> resposta;
    bool marcada = false;        // a read is queued
    bool ativa_pendente = false; // ... and it must follow _NET_ACTIVE_WINDOW again
    bool filtro = false;         // events reach `filtrar_ativa`
    // Windows shown by us that recolher took off the screen.
    std::unordered_set<xcb_window_t> escondidas;
};

// ---- the mascot windows (janela.cpp) ------------------------------------------------------------

// A shown mascot window (unmanaged, a direct child of the root) with the size of the last
// ConfigureNotify seen for it.
struct Mostrada {
    xcb_window_t id = 0;
    int larg = 0, alt = 0;
};

// ---- the whole ----------------------------------------------------------------------------------

// The one native event filter: each X event goes to the parts that asked for it.
class FiltroX : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& tipo, void* mensagem, qintptr*) override;
};

struct EstadoQt {
    explicit EstadoQt(QCoreApplication* a);
    ~EstadoQt();
    EstadoQt(const EstadoQt&) = delete;
    EstadoQt& operator=(const EstadoQt&) = delete;

    QCoreApplication* app;     // the application object it lives and dies with
    QGuiApplication* gui;      // the same, when it is a GUI one
    xcb_connection_t* conexao; // Qt's X connection; nullptr off X11
    bool em_execucao = false;  // executar is inside exec()
    bool encerrar = false;     // the window was destroyed before the loop ran
    std::unique_ptr<AgendaGlib> agenda_glib;
    QPointer<Agenda> agenda;  // a child of the application
    bool menu_aberto = false; // one of our pop-up menus is open (menus.cpp)
    Telas telas;
    Pilha pilha;
    Vigia vigia;
    std::vector<Mostrada> mostradas; // mascot windows whose plain moves Qt is not told
    bool filtro_configure = false;   // ConfigureNotify reaches `filtrar_configure`
    FiltroX filtro;
};

// The state of the application object there is now; made on the UI thread at its first use.
// nullptr while there is none (and off the UI thread before it was made).
EstadoQt* estado_qt();

// The parts' event handlers, called by FiltroX for events of their kind once their flag is set;
// true drops the event.
void filtrar_ativa(EstadoQt& e, xcb_generic_event_t* ev);
void filtrar_visibilidade(EstadoQt& e, xcb_generic_event_t* ev);
void filtrar_areas(EstadoQt& e, xcb_generic_event_t* ev);
bool filtrar_configure(EstadoQt& e, xcb_generic_event_t* ev);

} // namespace zelvik::plataforma::interno
