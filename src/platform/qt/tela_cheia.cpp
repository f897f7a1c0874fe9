// The active window on X11, followed through events only: PropertyNotify of _NET_ACTIVE_WINDOW on
// the root; PropertyNotify (state, frame extents, Motif hints) and ConfigureNotify, UnmapNotify and
// DestroyNotify on the active window and its frame. Each event marks the answer stale; it is read
// again once, outside the event delivery, and the core is told. Nothing runs on a frame.

#include <QCoreApplication>
#include <QGuiApplication>
#include <QTimer>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "platform/qt/estado.h"
#include "platform/qt/interno.h"

namespace zelvik::plataforma {

namespace {

using interno::Vigia;

// Made before any of the calls below: they run on the UI thread with Qt's X connection.
Vigia& vigia() {
    return interno::estado_qt()->vigia;
}

void ler_atomos(Vigia& v) {
    const char* nomes[] = {"_NET_ACTIVE_WINDOW",          "_NET_WM_STATE",
                           "_NET_WM_STATE_FULLSCREEN",    "_NET_WM_STATE_HIDDEN",
                           "_NET_FRAME_EXTENTS",          "_MOTIF_WM_HINTS",
                           "_NET_WM_WINDOW_TYPE",         "_NET_WM_WINDOW_TYPE_DESKTOP",
                           "_NET_WM_WINDOW_TYPE_DOCK",    "_NET_WM_STATE_MAXIMIZED_VERT",
                           "_NET_WM_STATE_MAXIMIZED_HORZ"};
    xcb_atom_t* destino[] = {&v.at.ativa,     &v.at.estado, &v.at.cheia, &v.at.oculta,
                             &v.at.extensoes, &v.at.motif,  &v.at.tipo,  &v.at.desktop,
                             &v.at.doca,      &v.at.max_v,  &v.at.max_h};
    constexpr int N = sizeof nomes / sizeof nomes[0];
    static_assert(N == sizeof destino / sizeof destino[0]);
    xcb_intern_atom_cookie_t k[N];
    for (int i = 0; i < N; ++i)
        k[i] = xcb_intern_atom(v.c, 0, static_cast<std::uint16_t>(std::strlen(nomes[i])), nomes[i]);
    for (int i = 0; i < N; ++i) {
        auto* r = xcb_intern_atom_reply(v.c, k[i], nullptr);
        *destino[i] = r ? r->atom : 0;
        std::free(r);
    }
}

// A 32-bit property as a list of values; empty when missing or of another format.
std::vector<std::uint32_t> propriedade(xcb_connection_t* c, xcb_window_t w, xcb_atom_t a) {
    std::vector<std::uint32_t> v;
    if (!a) return v;
    auto* r = xcb_get_property_reply(
        c, xcb_get_property(c, 0, w, a, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024), nullptr);
    if (r && r->format == 32) {
        const auto* d = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
        v.assign(d, d + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return v;
}

// One of this program's own windows (the mascot, a dialog).
bool nossa(xcb_window_t w) {
    for (QWindow* q : QGuiApplication::allWindows())
        if (q->handle() && static_cast<xcb_window_t>(q->winId()) == w) return true;
    return false;
}

xcb_window_t de_topo(xcb_connection_t* c, xcb_window_t w, xcb_window_t raiz) {
    for (int i = 0; i < 16 && w && w != raiz; ++i) {
        auto* q = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
        if (!q) return 0;
        const xcb_window_t pai = q->parent;
        std::free(q);
        if (pai == raiz) return w;
        w = pai;
    }
    return 0;
}

// Our event mask on a foreign window; errors (a window gone meanwhile) are dropped.
void selecionar(xcb_connection_t* c, xcb_window_t w, std::uint32_t mascara) {
    if (!w) return;
    const auto k = xcb_change_window_attributes_checked(c, w, XCB_CW_EVENT_MASK, &mascara);
    xcb_discard_reply(c, k.sequence);
}

// What the active window is now; nullopt for none, or one that is not on the screen.
std::optional<JanelaAtiva> ler_janela(Vigia& v) {
    xcb_connection_t* c = v.c;
    const xcb_window_t w = v.cliente;
    if (!w) return std::nullopt;
    auto* atr = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, w), nullptr);
    if (!atr) return std::nullopt;
    const bool visivel = atr->map_state == XCB_MAP_STATE_VIEWABLE;
    std::free(atr);
    if (!visivel) return std::nullopt;
    JanelaAtiva a;
    const auto estado = propriedade(c, w, v.at.estado);
    if (v.at.oculta && std::find(estado.begin(), estado.end(), v.at.oculta) != estado.end())
        return std::nullopt;
    a.tela_cheia =
        v.at.cheia && std::find(estado.begin(), estado.end(), v.at.cheia) != estado.end();
    const auto tipos = propriedade(c, w, v.at.tipo);
    for (xcb_atom_t t : tipos)
        if (t && (t == v.at.desktop || t == v.at.doca)) a.fundo = true;
    auto* g = xcb_get_geometry_reply(c, xcb_get_geometry(c, w), nullptr);
    if (!g) return std::nullopt;
    const int larg = g->width, alt = g->height;
    std::free(g);
    auto* t =
        xcb_translate_coordinates_reply(c, xcb_translate_coordinates(c, w, v.raiz, 0, 0), nullptr);
    if (!t) return std::nullopt;
    a.geometria = {t->dst_x, t->dst_y, t->dst_x + larg, t->dst_y + alt};
    std::free(t);
    const auto tem = [&](xcb_atom_t x) {
        return x && std::find(estado.begin(), estado.end(), x) != estado.end();
    };
    if (a.tela_cheia) {
        a.decorada = false; // the window manager takes the frame off a full-screen window
    } else if (tem(v.at.max_v) && tem(v.at.max_h)) {
        a.decorada = true; // maximized: never full screen, even with its title hidden
    } else if (const auto e = propriedade(c, w, v.at.extensoes); e.size() >= 4) {
        a.decorada = e[0] || e[1] || e[2] || e[3];
    } else if (const auto m = propriedade(c, w, v.at.motif); m.size() >= 3 && (m[0] & 2)) {
        a.decorada = m[2] != 0; // MWM_HINTS_DECORATIONS
    } else {
        a.decorada = v.quadro && v.quadro != w; // reparented into a frame
    }
    return a;
}

// Follows the window that _NET_ACTIVE_WINDOW names now; our own windows leave the one before.
void seguir_ativa(Vigia& v) {
    const auto p = propriedade(v.c, v.raiz, v.at.ativa);
    const xcb_window_t nova = p.empty() ? 0 : p[0];
    if (nova && nossa(nova)) return;
    // The same id is selected again: ids are reused, so it may name a new window by now.
    if (nova != v.cliente) {
        if (v.cliente && !nossa(v.cliente)) selecionar(v.c, v.cliente, XCB_EVENT_MASK_NO_EVENT);
        if (v.quadro && v.quadro != v.cliente && !nossa(v.quadro))
            selecionar(v.c, v.quadro, XCB_EVENT_MASK_NO_EVENT);
    }
    v.cliente = nova;
    v.quadro = nova ? de_topo(v.c, nova, v.raiz) : 0;
    selecionar(v.c, v.cliente, XCB_EVENT_MASK_PROPERTY_CHANGE | XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    if (v.quadro != v.cliente) selecionar(v.c, v.quadro, XCB_EVENT_MASK_STRUCTURE_NOTIFY);
}

void reler(bool ativa_mudou) {
    Vigia& v = vigia();
    if (!v.c || v.c != interno::conexao()) return;
    if (ativa_mudou) seguir_ativa(v);
    std::optional<JanelaAtiva> r = ler_janela(v);
    xcb_flush(v.c);
    const bool igual =
        r.has_value() == v.resposta.has_value() &&
        (!r || (r->geometria == v.resposta->geometria && r->tela_cheia == v.resposta->tela_cheia &&
                r->decorada == v.resposta->decorada && r->fundo == v.resposta->fundo));
    v.resposta = r;
    if (!igual && v.mudou) {
        auto f = v.mudou; // may replace itself
        interno::rodar(f);
    }
}

void marcar(Vigia& v, bool ativa_mudou) {
    v.ativa_pendente = v.ativa_pendente || ativa_mudou;
    if (v.marcada) return;
    v.marcada = true;
    // Outside the event delivery: the read makes round trips.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        interno::EstadoQt* e = interno::estado_qt();
        if (!e) return;
        Vigia& v = e->vigia;
        v.marcada = false;
        const bool a = v.ativa_pendente;
        v.ativa_pendente = false;
        reler(a);
    });
}

} // namespace

void interno::filtrar_ativa(EstadoQt& e, xcb_generic_event_t* ev) {
    Vigia& v = e.vigia;
    if (!v.mudou) return;
    switch (ev->response_type & 0x7f) {
    case XCB_PROPERTY_NOTIFY: {
        auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
        if (p->window == v.raiz && p->atom == v.at.ativa)
            marcar(v, true);
        else if (p->window == v.cliente && p->window &&
                 (p->atom == v.at.estado || p->atom == v.at.extensoes || p->atom == v.at.motif ||
                  p->atom == v.at.tipo))
            marcar(v, false);
        break;
    }
    case XCB_CONFIGURE_NOTIFY: {
        auto* n = reinterpret_cast<xcb_configure_notify_event_t*>(ev);
        if (n->window && (n->window == v.cliente || n->window == v.quadro)) marcar(v, false);
        break;
    }
    case XCB_UNMAP_NOTIFY: {
        auto* n = reinterpret_cast<xcb_unmap_notify_event_t*>(ev);
        if (n->window && (n->window == v.cliente || n->window == v.quadro)) marcar(v, false);
        break;
    }
    case XCB_MAP_NOTIFY: {
        auto* n = reinterpret_cast<xcb_map_notify_event_t*>(ev);
        if (n->window && (n->window == v.cliente || n->window == v.quadro)) marcar(v, false);
        break;
    }
    case XCB_DESTROY_NOTIFY: {
        auto* n = reinterpret_cast<xcb_destroy_notify_event_t*>(ev);
        if (n->window && n->window == v.cliente) {
            v.cliente = 0;
            v.quadro = 0;
            marcar(v, true);
        }
        break;
    }
    default:
        break;
    }
}

void vigiar_janela_ativa(Janela&, std::function<void()> mudou) {
    interno::EstadoQt* e = interno::estado_qt();
    if (!e) return;
    Vigia& v = e->vigia;
    xcb_connection_t* c = e->conexao;
    if (!mudou || !c) {
        v.mudou = nullptr;
        return;
    }
    if (v.c != c) {
        v = Vigia{};
        v.c = c;
        const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        v.raiz = s ? s->root : 0;
        ler_atomos(v);
    }
    v.mudou = std::move(mudou);
    v.filtro = true;
    if (!v.raiz) return;
    // Root property changes: Qt selects them already; make sure of it.
    if (auto* a =
            xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, v.raiz), nullptr)) {
        const std::uint32_t mascara = a->your_event_mask;
        std::free(a);
        if (!(mascara & XCB_EVENT_MASK_PROPERTY_CHANGE)) {
            const std::uint32_t nova = mascara | XCB_EVENT_MASK_PROPERTY_CHANGE;
            xcb_change_window_attributes(c, v.raiz, XCB_CW_EVENT_MASK, &nova);
        }
    }
    seguir_ativa(v);
    v.resposta = ler_janela(v);
    xcb_flush(c);
}

std::optional<JanelaAtiva> janela_ativa(Janela&) {
    xcb_connection_t* c = interno::conexao();
    if (!c) return std::nullopt;
    const Vigia& v = vigia();
    if (!v.c || v.c != c) return std::nullopt;
    return v.resposta;
}

void recolher(Janela& j, bool escondida) {
    xcb_connection_t* c = interno::conexao();
    const std::uintptr_t id = identificador(j);
    if (!c || !id) return;
    const auto w = static_cast<xcb_window_t>(id);
    auto& es = vigia().escondidas;
    if (escondida == (es.count(w) > 0)) return;
    // Straight to the server: Qt keeps the window as shown, with its background and shape, so
    // that mapping it again brings back exactly what was there.
    if (escondida) {
        es.insert(w);
        xcb_unmap_window(c, w);
    } else {
        es.erase(w);
        xcb_map_window(c, w);
    }
    xcb_flush(c);
}

} // namespace zelvik::plataforma
