// The stacking layer on X11. On an X server of its own the mascot is override-redirect, so no
// window manager keeps it in a layer: in front, it is raised again whenever a managed window has
// come over it; behind, it is kept just above the topmost desktop window (the file manager's
// desktop), never under it, where it would vanish or lose its clicks to the desktop.
//
// Under a Wayland compositor (XWayland) the compositor is also the X window manager, and it draws
// an override-redirect window above every other window whatever its X stacking: restacking cannot
// put it behind, and it never gets the compositor's keyboard focus. Where that window manager
// offers the layers of _NET_WM_STATE (mutter, KWin), the mascot is one of its managed windows
// instead (see camadas_do_gerenciador): undecorated, off the taskbar and pager, not focused on map,
// in the ABOVE or BELOW layer, which the window manager keeps by itself. It is still moved with
// bare configure requests, which the window manager carries out without a reply to wait for.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/qt/estado.h"
#include "platform/qt/interno.h"

namespace zelvik::plataforma::interno {

namespace {

using Atomos = AtomosPilha;
using Estado = Pilha;

// Called with Qt's X connection, so on the UI thread with the platform's state made.
Estado& estado(xcb_connection_t* c) {
    Estado& e = estado_qt()->pilha;
    if (e.dono != c) {
        const bool filtro = e.filtro;
        e = Estado{};
        e.dono = c;
        e.filtro = filtro;
    }
    return e;
}

void ler_atomos(xcb_connection_t* c, Atomos& a) {
    if (a.lidos) return;
    a.lidos = true;
    const char* nomes[] = {"_NET_CLIENT_LIST_STACKING",
                           "_NET_WM_WINDOW_TYPE",
                           "_NET_WM_WINDOW_TYPE_DESKTOP",
                           "_NET_SUPPORTED",
                           "_NET_WM_STATE",
                           "_NET_WM_STATE_ABOVE",
                           "_NET_WM_STATE_BELOW",
                           "_NET_WM_STATE_SKIP_TASKBAR",
                           "_NET_WM_STATE_SKIP_PAGER"};
    constexpr int N = sizeof nomes / sizeof nomes[0];
    xcb_intern_atom_cookie_t k[N];
    for (int i = 0; i < N; ++i)
        k[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(nomes[i])), nomes[i]);
    xcb_atom_t* destino[N] = {&a.pilha, &a.tipo,   &a.desktop,    &a.suportados, &a.estado,
                              &a.acima, &a.abaixo, &a.sem_tarefa, &a.sem_pager};
    for (int i = 0; i < N; ++i) {
        auto* r = xcb_intern_atom_reply(c, k[i], nullptr);
        *destino[i] = r ? r->atom : 0;
        std::free(r);
    }
}

xcb_window_t raiz(xcb_connection_t* c) {
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    return s ? s->root : 0;
}

// Children of `w`, bottom to top, and its parent.
std::vector<xcb_window_t> filhos(xcb_connection_t* c, xcb_window_t w, xcb_window_t* pai = nullptr) {
    std::vector<xcb_window_t> v;
    auto* r = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!r) return v;
    const xcb_window_t* f = xcb_query_tree_children(r);
    v.assign(f, f + xcb_query_tree_children_length(r));
    if (pai) *pai = r->parent;
    std::free(r);
    return v;
}

// The client windows bottom to top: the window manager's list, else the root's children.
std::vector<xcb_window_t> clientes(xcb_connection_t* c, const Estado& e, xcb_window_t r) {
    std::vector<xcb_window_t> v;
    if (e.at.pilha) {
        auto* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, r, e.at.pilha, XCB_ATOM_WINDOW, 0, 65536), nullptr);
        if (p && p->format == 32 && p->type == XCB_ATOM_WINDOW) {
            const auto* d = static_cast<const xcb_window_t*>(xcb_get_property_value(p));
            v.assign(d, d + xcb_get_property_value_length(p) / 4);
        }
        std::free(p);
    }
    if (v.empty()) v = filhos(c, r);
    return v;
}

// The topmost desktop window of `ws` (bottom to top) other than `fora`, 0 for none. Every type is
// asked each time, all requests at once: window ids are reused, so an answer cannot be kept.
xcb_window_t desktop_do_topo(xcb_connection_t* c, const Estado& e,
                             const std::vector<xcb_window_t>& ws, xcb_window_t fora) {
    std::vector<xcb_get_property_cookie_t> ks;
    ks.reserve(ws.size());
    for (xcb_window_t w : ws)
        ks.push_back(xcb_get_property(c, 0, w, e.at.tipo, XCB_ATOM_ATOM, 0, 32));
    xcb_window_t achado = 0;
    for (std::size_t i = 0; i < ws.size(); ++i) {
        auto* p = xcb_get_property_reply(c, ks[i], nullptr);
        if (!p) continue;
        if (ws[i] != fora && p->format == 32 && p->type == XCB_ATOM_ATOM) {
            const auto* a = static_cast<const xcb_atom_t*>(xcb_get_property_value(p));
            const int n = xcb_get_property_value_length(p) / 4;
            if (std::find(a, a + n, e.at.desktop) != a + n) achado = ws[i];
        }
        std::free(p);
    }
    return achado;
}

// The child of the root that holds `w` (its window manager's frame, or `w` itself).
xcb_window_t de_topo(xcb_connection_t* c, xcb_window_t w, xcb_window_t r) {
    for (int i = 0; i < 16 && w && w != r; ++i) {
        xcb_window_t pai = 0;
        auto* q = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!q) return 0;
        pai = q->parent;
        std::free(q);
        if (pai == r) return w;
        w = pai;
    }
    return 0;
}

// The topmost child of the root (bottom to top in `pilha`) other than `fora`, below every managed
// window, that would take the clicks of a window stacked under it: viewable, as large as the
// screen, and input-only or unmanaged (mutter's guard window, a screen-sized input catcher). 0
// for none. Managed windows, full-screen or not, are applications', which "behind" goes under;
// an unmanaged one above them (a screen locker) is no floor to stand on.
xcb_window_t tampa_do_topo(xcb_connection_t* c, const std::vector<xcb_window_t>& pilha,
                           xcb_window_t fora) {
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!s || pilha.empty()) return 0;
    std::vector<xcb_get_window_attributes_cookie_t> ka;
    std::vector<xcb_get_geometry_cookie_t> kg;
    ka.reserve(pilha.size());
    kg.reserve(pilha.size());
    for (xcb_window_t w : pilha) {
        ka.push_back(xcb_get_window_attributes(c, w));
        kg.push_back(xcb_get_geometry(c, w));
    }
    xcb_window_t achado = 0;
    std::size_t i = 0;
    for (; i < pilha.size(); ++i) {
        auto* a = xcb_get_window_attributes_reply(c, ka[i], nullptr);
        auto* g = xcb_get_geometry_reply(c, kg[i], nullptr);
        const bool visivel = a && pilha[i] != fora && a->map_state == XCB_MAP_STATE_VIEWABLE;
        const bool entrada = visivel && a->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
        const bool gerida = visivel && !entrada && !a->override_redirect;
        if (visivel && !gerida && g && g->x <= 0 && g->y <= 0 &&
            g->x + g->width >= s->width_in_pixels && g->y + g->height >= s->height_in_pixels)
            achado = pilha[i];
        std::free(a);
        std::free(g);
        if (gerida) break;
    }
    // Above the first managed window: the rest of the replies are not read.
    for (++i; i < pilha.size(); ++i) {
        xcb_discard_reply(c, ka[i].sequence);
        xcb_discard_reply(c, kg[i].sequence);
    }
    return achado;
}

void conferir_frente(xcb_connection_t* c, xcb_window_t id);

void vigiar_visibilidade(xcb_connection_t* c, xcb_window_t id) {
    estado(c).filtro = true;
    auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
    if (!a) return;
    const std::uint32_t mascara = a->your_event_mask;
    std::free(a);
    if (mascara & XCB_EVENT_MASK_VISIBILITY_CHANGE) return;
    const std::uint32_t nova = mascara | XCB_EVENT_MASK_VISIBILITY_CHANGE;
    xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &nova);
}

// In front: raised again when a managed window lies above it. Menus, tooltips and other
// override-redirect windows above it stay there, and so does a dialog of our own.
void conferir_frente(xcb_connection_t* c, xcb_window_t id) {
    if (QGuiApplication::modalWindow()) return;
    const xcb_window_t r = raiz(c);
    if (!r) return;
    const std::vector<xcb_window_t> pilha = filhos(c, r);
    const auto nos = std::find(pilha.begin(), pilha.end(), id);
    if (nos == pilha.end()) return;
    std::vector<xcb_get_window_attributes_cookie_t> ks;
    for (auto it = nos + 1; it != pilha.end(); ++it)
        ks.push_back(xcb_get_window_attributes(c, *it));
    bool coberto = false;
    for (auto& k : ks) {
        if (auto* a = xcb_get_window_attributes_reply(c, k, nullptr)) {
            if (a->map_state == XCB_MAP_STATE_VIEWABLE && !a->override_redirect) coberto = true;
            std::free(a);
        }
    }
    if (!coberto) return;
    const std::uint32_t modo = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, id, XCB_CONFIG_WINDOW_STACK_MODE, &modo);
    xcb_flush(c);
}

// _NET_WM_STATE client message: remove (0) or add (1) up to two states.
void mudar_estado(xcb_connection_t* c, const Atomos& a, xcb_window_t r, xcb_window_t id,
                  std::uint32_t acao, xcb_atom_t s1, xcb_atom_t s2) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = id;
    ev.type = a.estado;
    ev.data.data32[0] = acao;
    ev.data.data32[1] = s1;
    ev.data.data32[2] = s2;
    ev.data.data32[3] = 1; // source: an application
    char buf[32] = {};
    std::memcpy(buf, &ev, sizeof ev);
    xcb_send_event(c, 0, r,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, buf);
}

} // namespace

// VisibilityNotify on a mascot window: something came over it, or it walked under something.
void filtrar_visibilidade(EstadoQt& qt, xcb_generic_event_t* ev) {
    if ((ev->response_type & 0x7f) != XCB_VISIBILITY_NOTIFY) return;
    auto* v = reinterpret_cast<xcb_visibility_notify_event_t*>(ev);
    xcb_connection_t* c = qt.conexao;
    if (!c) return;
    Estado& e = estado(c);
    const auto it = e.camadas.find(v->window);
    if (it == e.camadas.end()) return;
    const bool frente = it->second;
    if (frente ? v->state == XCB_VISIBILITY_UNOBSCURED : v->state != XCB_VISIBILITY_FULLY_OBSCURED)
        return;
    if (e.conferencia_marcada) return;
    e.conferencia_marcada = true;
    // Outside the event delivery: the check makes round trips.
    const xcb_window_t id = v->window;
    QTimer::singleShot(0, QCoreApplication::instance(), [c, id] {
        if (conexao() != c) return;
        Estado& e = estado(c);
        e.conferencia_marcada = false;
        const auto it = e.camadas.find(id);
        if (it == e.camadas.end()) return;
        if (it->second)
            conferir_frente(c, id);
        else
            por_atras(c, id);
    });
}

bool camadas_do_gerenciador(xcb_connection_t* c) {
    Estado& e = estado(c);
    ler_atomos(c, e.at);
    const xcb_window_t r = raiz(c);
    if (!r || !e.at.suportados || !e.at.estado || !e.at.abaixo || !e.at.acima) return false;
    // A compositor that starts XWayland on demand sets up its window manager once the first
    // client has connected: give it a moment (bounded) to publish what it supports.
    xcb_get_property_reply_t* p = nullptr;
    for (int tentativa = 0; tentativa < 20; ++tentativa) {
        p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, r, e.at.suportados, XCB_ATOM_ATOM, 0, 4096), nullptr);
        if (!p || p->type != XCB_NONE) break;
        std::free(p);
        p = nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    bool abaixo = false, acima = false;
    if (p && p->format == 32 && p->type == XCB_ATOM_ATOM) {
        const auto* v = static_cast<const xcb_atom_t*>(xcb_get_property_value(p));
        const int n = xcb_get_property_value_length(p) / 4;
        abaixo = std::find(v, v + n, e.at.abaixo) != v + n;
        acima = std::find(v, v + n, e.at.acima) != v + n;
    }
    std::free(p);
    return abaixo && acima;
}

void preparar_gerida(xcb_connection_t* c, xcb_window_t id, bool frente) {
    Estado& e = estado(c);
    ler_atomos(c, e.at);
    if (!id || !e.at.estado) return;
    // Read by the window manager when the window is first mapped.
    const xcb_atom_t v[] = {frente ? e.at.acima : e.at.abaixo, e.at.sem_tarefa, e.at.sem_pager};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, e.at.estado, XCB_ATOM_ATOM, 32, 3, v);
}

void pedir_camada(xcb_connection_t* c, xcb_window_t id, bool frente) {
    Estado& e = estado(c);
    ler_atomos(c, e.at);
    const xcb_window_t r = raiz(c);
    if (!r || !id || !e.at.estado) return;
    // Out of the other layer first: a window in both would stay where the manager put it.
    mudar_estado(c, e.at, r, id, 0, frente ? e.at.abaixo : e.at.acima, 0);
    mudar_estado(c, e.at, r, id, 1, frente ? e.at.acima : e.at.abaixo, 0);
    xcb_flush(c);
}

void por_atras(xcb_connection_t* c, xcb_window_t id) {
    Estado& e = estado(c);
    ler_atomos(c, e.at);
    const xcb_window_t r = raiz(c);
    if (!r || !id) return;
    const std::vector<xcb_window_t> ws = clientes(c, e, r);
    xcb_window_t alvo = 0;
    if (e.at.tipo && e.at.desktop)
        if (const xcb_window_t d = desktop_do_topo(c, e, ws, id)) alvo = de_topo(c, d, r);
    if (alvo == id) alvo = 0;
    // Never under a screen-sized window that takes the input: above it if it is higher than the
    // desktop window.
    const std::vector<xcb_window_t> pilha = filhos(c, r);
    if (const xcb_window_t t = tampa_do_topo(c, pilha, id)) {
        const auto pt = std::find(pilha.begin(), pilha.end(), t);
        const auto pa = std::find(pilha.begin(), pilha.end(), alvo);
        if (!alvo || pa == pilha.end() || pt > pa) alvo = t;
    }
    if (alvo) {
        const std::uint32_t v[] = {alvo, XCB_STACK_MODE_ABOVE};
        xcb_configure_window(c, id, XCB_CONFIG_WINDOW_SIBLING | XCB_CONFIG_WINDOW_STACK_MODE, v);
    } else {
        const std::uint32_t modo = XCB_STACK_MODE_BELOW;
        xcb_configure_window(c, id, XCB_CONFIG_WINDOW_STACK_MODE, &modo);
    }
    xcb_flush(c);
}

void por_na_frente(xcb_connection_t* c, xcb_window_t id) {
    if (!id) return;
    const std::uint32_t modo = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c, id, XCB_CONFIG_WINDOW_STACK_MODE, &modo);
    xcb_flush(c);
}

void acompanhar_camada(xcb_connection_t* c, xcb_window_t id, bool frente) {
    if (!id) return;
    Estado& e = estado(c);
    const bool novo = !e.camadas.count(id);
    e.camadas[id] = frente;
    if (novo) vigiar_visibilidade(c, id);
}

void esquecer_camada(xcb_connection_t* c, xcb_window_t id) {
    estado(c).camadas.erase(id);
}

void manter_camada(xcb_connection_t* c, xcb_window_t id, bool frente) {
    if (!id) return;
    if (frente)
        conferir_frente(c, id);
    else
        por_atras(c, id);
}

namespace {
xcb_atom_t atomo(xcb_connection_t* c, const char* nome) {
    auto* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(nome)), nome), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}
} // namespace

bool gerenciador_wlroots(xcb_connection_t* c) {
    const xcb_window_t r = raiz(c);
    const xcb_atom_t verificacao = atomo(c, "_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t nome = atomo(c, "_NET_WM_NAME");
    if (!r || !verificacao || !nome) return false;
    xcb_window_t w = 0;
    if (auto* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, r, verificacao, XCB_ATOM_WINDOW, 0, 1), nullptr)) {
        if (p->format == 32 && xcb_get_property_value_length(p) == 4)
            w = *static_cast<const xcb_window_t*>(xcb_get_property_value(p));
        std::free(p);
    }
    if (!w) return false;
    static const char esperado[] = "wlroots wm";
    bool igual = false;
    // Any type: UTF8_STRING as published, STRING from an older manager.
    if (auto* p = xcb_get_property_reply(
            c, xcb_get_property(c, 0, w, nome, XCB_GET_PROPERTY_TYPE_ANY, 0, 16), nullptr)) {
        igual = p->format == 8 && xcb_get_property_value_length(p) == int(sizeof esperado - 1) &&
                std::memcmp(xcb_get_property_value(p), esperado, sizeof esperado - 1) == 0;
        std::free(p);
    }
    return igual;
}

void tornar_normal(xcb_connection_t* c, xcb_window_t id) {
    Estado& e = estado(c);
    ler_atomos(c, e.at);
    const xcb_atom_t normal = atomo(c, "_NET_WM_WINDOW_TYPE_NORMAL");
    if (!id || !e.at.tipo || !normal) return;
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, id, e.at.tipo, XCB_ATOM_ATOM, 32, 1, &normal);
    xcb_flush(c);
}

} // namespace zelvik::plataforma::interno
