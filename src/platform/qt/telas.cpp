// Screen queries: Qt's screens stand in for the monitor queries of Win32. With two or more
// screens Qt gives each its whole geometry as the available one, so on X11 the work areas come
// from the root window's properties, read once and read again only after the window manager
// changes them. A window manager that publishes no work area (i3) leaves the docks' own
// _NET_WM_STRUT_PARTIAL (i3bar, polybar, tint2) to go by.

#include <QGuiApplication>
#include <QScreen>

#include <xcb/randr.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/qt/estado.h"
#include "platform/qt/interno.h"

namespace zelvik::plataforma {

namespace {

// Connects Qt's screen signals once per application: any of them says the monitor list must be
// compared with Qt's screens again. Every other call returns the list as it is, without a call
// into Qt.
interno::EstadoQt* estado_gui() {
    interno::EstadoQt* e = interno::estado_qt();
    if (!e || !e->gui) return nullptr;
    interno::Telas& t = e->telas;
    if (t.sinais) return e;
    t.sinais = true;
    t.mudaram = true;
    QGuiApplication* g = e->gui;
    const auto mudou = [e] { e->telas.mudaram = true; };
    const auto vigiar = [g, mudou](QScreen* s) {
        QObject::connect(s, &QScreen::geometryChanged, g, mudou);
    };
    QObject::connect(g, &QGuiApplication::screenAdded, g, [vigiar, mudou](QScreen* s) {
        vigiar(s);
        mudou();
    });
    QObject::connect(g, &QGuiApplication::screenRemoved, g, mudou);
    QObject::connect(g, &QGuiApplication::primaryScreenChanged, g, mudou);
    for (QScreen* s : QGuiApplication::screens())
        vigiar(s);
    return e;
}

bool ha_app() {
    return estado_gui() != nullptr;
}

// QRect's right() and bottom() are the last pixel; ours are one past it.
Retangulo retangulo(const QRect& r) {
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

Retangulo intersecao(const Retangulo& a, const Retangulo& b) {
    return {std::max(a.esq, b.esq), std::max(a.cima, b.cima), std::min(a.dir, b.dir),
            std::min(a.baixo, b.baixo)};
}
bool vazio(const Retangulo& r) {
    return r.dir <= r.esq || r.baixo <= r.cima;
}

// ---- the root window's work-area properties ---------------------------------------------------

using interno::Areas;
using interno::AtomosAreas;
using interno::Strut;

xcb_atom_t atomo(xcb_connection_t* c, const std::string& nome) {
    auto* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<std::uint16_t>(nome.size()), nome.data()), nullptr);
    if (!r) return 0;
    const xcb_atom_t a = r->atom;
    std::free(r);
    return a;
}

// A CARDINAL[] property of the root window; empty when it is missing or of another kind.
std::vector<std::uint32_t> cardinais(xcb_connection_t* c, xcb_window_t raiz, xcb_atom_t a) {
    std::vector<std::uint32_t> v;
    if (!a) return v;
    auto* r = xcb_get_property_reply(c, xcb_get_property(c, 0, raiz, a, XCB_ATOM_CARDINAL, 0, 4096),
                                     nullptr);
    if (!r) return v;
    if (r->format == 32 && r->type == XCB_ATOM_CARDINAL) {
        const auto* d = static_cast<const std::uint32_t*>(xcb_get_property_value(r));
        v.assign(d, d + xcb_get_property_value_length(r) / 4);
    }
    std::free(r);
    return v;
}

// x, y, width, height quadruples; values are signed 32-bit, widths must be positive.
std::vector<Retangulo> quadras(const std::vector<std::uint32_t>& v) {
    std::vector<Retangulo> r;
    for (std::size_t i = 0; i + 3 < v.size(); i += 4) {
        const auto x = static_cast<std::int32_t>(v[i]), y = static_cast<std::int32_t>(v[i + 1]);
        const std::int64_t w = v[i + 2], h = v[i + 3];
        if (w <= 0 || h <= 0 || w > 1000000 || h > 1000000) {
            r.push_back({}); // unusable: that monitor falls back
            continue;
        }
        r.push_back({x, y, static_cast<int>(x + w), static_cast<int>(y + h)});
    }
    return r;
}

std::vector<Retangulo> monitores_randr(xcb_connection_t* c, xcb_window_t raiz) {
    std::vector<Retangulo> v;
    const xcb_query_extension_reply_t* e = xcb_get_extension_data(c, &xcb_randr_id);
    if (!e || !e->present) return v;
    auto* ver = xcb_randr_query_version_reply(c, xcb_randr_query_version(c, 1, 5), nullptr);
    const bool tem15 = ver && (ver->major_version > 1 || ver->minor_version >= 5);
    std::free(ver);
    if (!tem15) return v;
    auto* r = xcb_randr_get_monitors_reply(c, xcb_randr_get_monitors(c, raiz, 1), nullptr);
    if (!r) return v;
    for (auto it = xcb_randr_get_monitors_monitors_iterator(r); it.rem;
         xcb_randr_monitor_info_next(&it))
        v.push_back(
            {it.data->x, it.data->y, it.data->x + it.data->width, it.data->y + it.data->height});
    std::free(r);
    return v;
}

// The struts of the viewable windows at the top of the tree (and one level down, inside a
// window manager's frames). All requests of a level at once.
std::vector<Strut> ler_struts(xcb_connection_t* c, const AtomosAreas& at, xcb_window_t raiz) {
    std::vector<Strut> v;
    if (!at.strut) return v;
    std::vector<xcb_window_t> ws;
    if (auto* r = xcb_query_tree_reply(c, xcb_query_tree(c, raiz), nullptr)) {
        const xcb_window_t* f = xcb_query_tree_children(r);
        ws.assign(f, f + xcb_query_tree_children_length(r));
        std::free(r);
    }
    std::vector<xcb_window_t> filhos;
    for (int nivel = 0; nivel < 2 && !ws.empty(); ++nivel) {
        std::vector<xcb_get_window_attributes_cookie_t> ka;
        std::vector<xcb_get_property_cookie_t> kp, kv;
        std::vector<xcb_query_tree_cookie_t> kt;
        for (xcb_window_t w : ws) {
            ka.push_back(xcb_get_window_attributes(c, w));
            kp.push_back(xcb_get_property(c, 0, w, at.strut, XCB_ATOM_CARDINAL, 0, 12));
            kv.push_back(xcb_get_property(c, 0, w, at.strut_velho, XCB_ATOM_CARDINAL, 0, 4));
            if (nivel == 0) kt.push_back(xcb_query_tree(c, w));
        }
        filhos.clear();
        for (std::size_t i = 0; i < ws.size(); ++i) {
            auto* a = xcb_get_window_attributes_reply(c, ka[i], nullptr);
            const bool visivel = a && a->map_state == XCB_MAP_STATE_VIEWABLE;
            std::free(a);
            auto* p = xcb_get_property_reply(c, kp[i], nullptr);
            auto* q = xcb_get_property_reply(c, kv[i], nullptr);
            std::uint32_t d[12] = {};
            bool tem = false;
            if (p && p->format == 32 && xcb_get_property_value_length(p) >= 48) {
                std::memcpy(d, xcb_get_property_value(p), sizeof d);
                tem = true;
            } else if (q && q->format == 32 && xcb_get_property_value_length(q) >= 16) {
                // The older form: whole edges.
                std::memcpy(d, xcb_get_property_value(q), 16);
                for (int e = 0; e < 4; ++e) {
                    d[4 + 2 * e] = 0;
                    d[5 + 2 * e] = 0x7fffffff;
                }
                tem = true;
            }
            std::free(p);
            std::free(q);
            if (visivel && tem)
                for (int e = 0; e < 4; ++e)
                    if (d[e] > 0 && d[e] < 100000 && d[4 + 2 * e] <= d[5 + 2 * e])
                        v.push_back(
                            {static_cast<Strut::Borda>(e), static_cast<int>(d[e]),
                             static_cast<int>(std::min<std::uint32_t>(d[4 + 2 * e], 0x7fffffff)),
                             static_cast<int>(std::min<std::uint32_t>(d[5 + 2 * e], 0x7fffffff))});
            if (nivel == 0) {
                if (auto* t = xcb_query_tree_reply(c, kt[i], nullptr)) {
                    if (visivel) {
                        const xcb_window_t* f = xcb_query_tree_children(t);
                        filhos.insert(filhos.end(), f, f + xcb_query_tree_children_length(t));
                    }
                    std::free(t);
                }
            }
        }
        ws.swap(filhos);
    }
    return v;
}

// The work area of monitor g less the docks' reservations that reach into it.
Retangulo sem_struts(const Areas& k, const Retangulo& g) {
    Retangulo a = g;
    for (const Strut& s : k.struts) {
        switch (s.borda) {
        case Strut::esq:
            if (s.inicio < g.baixo && s.fim >= g.cima && s.largura > g.esq)
                a.esq = std::max(a.esq, s.largura);
            break;
        case Strut::dir:
            if (s.inicio < g.baixo && s.fim >= g.cima && k.raiz_larg - s.largura < g.dir)
                a.dir = std::min(a.dir, k.raiz_larg - s.largura);
            break;
        case Strut::cima:
            if (s.inicio < g.dir && s.fim >= g.esq && s.largura > g.cima)
                a.cima = std::max(a.cima, s.largura);
            break;
        case Strut::baixo:
            if (s.inicio < g.dir && s.fim >= g.esq && k.raiz_alt - s.largura < g.baixo)
                a.baixo = std::min(a.baixo, k.raiz_alt - s.largura);
            break;
        }
    }
    return vazio(a) ? g : a;
}

// Reads every property the work areas come from: a few round trips, only after a change.
void ler_propriedades(Areas& k, xcb_connection_t* c) {
    k.gtk.clear();
    k.area.reset();
    k.randr.clear();
    k.struts.clear();
    k.raiz = 0;
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    if (!s) return;
    k.raiz = s->root;
    k.raiz_larg = s->width_in_pixels;
    k.raiz_alt = s->height_in_pixels;
    if (!k.at.strut) k.at.strut = atomo(c, "_NET_WM_STRUT_PARTIAL");
    if (!k.at.strut_velho) k.at.strut_velho = atomo(c, "_NET_WM_STRUT");
    if (!k.at.lista) k.at.lista = atomo(c, "_NET_CLIENT_LIST");
    if (!k.at.area) k.at.area = atomo(c, "_NET_WORKAREA");
    if (!k.at.desktop) k.at.desktop = atomo(c, "_NET_CURRENT_DESKTOP");
    const auto d = cardinais(c, k.raiz, k.at.desktop);
    const std::uint32_t desktop = d.empty() ? 0 : d[0];
    k.at.gtk = atomo(c, "_GTK_WORKAREAS_D" + std::to_string(desktop));
    k.gtk = quadras(cardinais(c, k.raiz, k.at.gtk));
    if (!k.gtk.empty()) k.randr = monitores_randr(c, k.raiz);
    const auto areas = quadras(cardinais(c, k.raiz, k.at.area));
    if (!areas.empty()) {
        const std::size_t i = desktop < areas.size() ? desktop : 0;
        if (!vazio(areas[i])) k.area = areas[i];
    }
    if (k.gtk.empty() && !k.area) k.struts = ler_struts(c, k.at, k.raiz);
}

// Root property changes reach us: Qt selects them on the root already; make sure of it.
void vigiar_raiz(interno::Telas& t, xcb_connection_t* c) {
    t.filtro = true;
    const Areas& k = t.areas;
    if (!k.raiz) return;
    auto* a = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, k.raiz), nullptr);
    if (!a) return;
    const std::uint32_t mascara = a->your_event_mask;
    std::free(a);
    if (mascara & XCB_EVENT_MASK_PROPERTY_CHANGE) return;
    const std::uint32_t nova = mascara | XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_change_window_attributes(c, k.raiz, XCB_CW_EVENT_MASK, &nova);
    xcb_flush(c);
}

// The work area of a screen of geometry g, `ordem` its place among Qt's screens.
Retangulo area_de(const Areas& k, const Retangulo& g, std::size_t ordem) {
    if (!k.gtk.empty()) {
        // _GTK_WORKAREAS lists the RandR monitors in RandR's order; match ours by geometry.
        std::size_t i = ordem;
        if (!k.randr.empty()) {
            const auto it = std::find(k.randr.begin(), k.randr.end(), g);
            i = it == k.randr.end() ? k.gtk.size() : static_cast<std::size_t>(it - k.randr.begin());
        }
        if (i < k.gtk.size()) {
            const Retangulo a = intersecao(k.gtk[i], g);
            if (!vazio(a)) return a;
        }
    }
    if (k.area) {
        const Retangulo a = intersecao(*k.area, g);
        if (!vazio(a)) return a;
    }
    return sem_struts(k, g);
}

} // namespace

// Forgets the properties when the window manager changes one of them on the root window.
void interno::filtrar_areas(EstadoQt& e, xcb_generic_event_t* ev) {
    if ((ev->response_type & 0x7f) != XCB_PROPERTY_NOTIFY) return;
    auto* p = reinterpret_cast<xcb_property_notify_event_t*>(ev);
    Areas& k = e.telas.areas;
    if (p->window == k.raiz &&
        (p->atom == k.at.area || p->atom == k.at.desktop || p->atom == k.at.gtk ||
         (p->atom == k.at.lista && k.gtk.empty() && !k.area)))
        k.valido = false;
}

const std::vector<zelvik::Monitor>& monitores() {
    static const std::vector<zelvik::Monitor> nenhum; // no application: no screen at all
    interno::EstadoQt* e = estado_gui();
    if (!e) return nenhum;
    interno::Telas& t = e->telas;
    xcb_connection_t* c = e->conexao;
    // The usual case: nothing changed since the last list.
    if (c && !t.mudaram) {
        const Areas& k = t.areas;
        if (k.dono == c && k.valido) return k.resultado;
    }
    // Reused between calls: no allocation once the screens are known.
    std::vector<zelvik::Monitor>& v = t.sem_x;
    std::vector<Retangulo>& telas = t.qt;
    v.clear();
    const QList<QScreen*> qs = QGuiApplication::screens();
    telas.clear();
    for (const QScreen* s : qs)
        if (const QRect g = s->geometry(); g.width() > 0 && g.height() > 0)
            telas.push_back(retangulo(g));
    if (!c) {
        // Not X11: what Qt knows.
        for (const QScreen* s : qs) {
            const QRect g = s->geometry();
            if (g.width() <= 0 || g.height() <= 0) continue;
            const QRect a = s->availableGeometry();
            v.push_back(
                {retangulo(g), a.width() > 0 && a.height() > 0 ? retangulo(a) : retangulo(g)});
        }
        return v;
    }
    Areas& k = t.areas;
    if (k.dono != c) {
        k = Areas{};
        k.dono = c;
        ler_propriedades(k, c);
        vigiar_raiz(t, c);
        k.valido = true;
    } else if (!k.valido) {
        k.valido = true;
        ler_propriedades(k, c);
    } else if (telas == k.telas) {
        t.mudaram = false; // a signal that changed nothing
        return k.resultado;
    } else if (!k.gtk.empty()) {
        k.randr = monitores_randr(c, k.raiz); // the screens changed: so did RandR's list
    }
    k.telas = telas;
    k.resultado.clear();
    for (std::size_t i = 0; i < telas.size(); ++i)
        k.resultado.push_back({telas[i], area_de(k, telas[i], i)});
    t.mudaram = false;
    return k.resultado;
}

std::optional<Retangulo> tela_virtual() {
    if (!ha_app()) return std::nullopt;
    const QScreen* p = QGuiApplication::primaryScreen();
    if (!p) return std::nullopt;
    const QRect r = p->virtualGeometry();
    if (r.width() <= 0 || r.height() <= 0) return std::nullopt;
    return retangulo(r);
}

std::pair<int, int> tamanho_tela() {
    if (ha_app()) {
        if (const QScreen* p = QGuiApplication::primaryScreen()) {
            const QSize s = p->size();
            if (s.width() > 0 && s.height() > 0) return {s.width(), s.height()};
        }
    }
    return {1024, 768};
}

} // namespace zelvik::plataforma
