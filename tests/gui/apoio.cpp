/*
 * Helpers that let the GUI tests pump Qt's event loop, inject input and check what the X server
 * really holds. Class X owns a separate xcb connection, so its answers come from the server and
 * not from Qt's cached state. Requests on one connection are carried out in order, and a round
 * trip is how each side makes its earlier requests take effect before another client looks.
 * Methods that change windows end with such a round trip, while the queries wait for their own
 * reply. Replies and events are malloc'ed by xcb and must be freed here.
 */
#include "apoio.h"

#include <cstring>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <utility>

using namespace zelvik;

namespace apoio {

void esperar(int ms) {
    QEventLoop laco;
    // With laco as the receiver, the timer is dropped if the loop object goes away first.
    QTimer::singleShot(ms, Qt::PreciseTimer, &laco, &QEventLoop::quit);
    laco.exec();
}

// Polls about every 10 ms, and pronto runs outside the nested loop. It is tested at least once
// whatever the limit, and once more after time runs out, so a state reached during the last wait
// still counts.
bool esperar_ate(const std::function<bool()>& pronto, int limite_ms) {
    QElapsedTimer t;
    t.start();
    while (!pronto()) {
        if (t.elapsed() > limite_ms) return pronto();
        esperar(10);
    }
    return true;
}

void sincronizar_qt() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    // Null when Qt runs on a platform other than X11; there is then nothing to synchronise.
    if (!x11) return;
    xcb_connection_t* c = x11->connection();
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

// Blocks without running the event loop, so Qt handles the injected input only once the test waits
// again. The string passes through a shell, which interprets its special characters.
bool xdotool(const std::string& args) {
    const std::string cmd = "xdotool " + args;
    return std::system(cmd.c_str()) == 0;
}

Imagem imagem(int w, int h, const std::function<std::uint32_t(int, int)>& cor) {
    Imagem im(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t c = cor(x, y);
            std::uint8_t* p = im.pixel(x, y);
            p[0] = std::uint8_t(c >> 16);
            p[1] = std::uint8_t(c >> 8);
            p[2] = std::uint8_t(c);
            // Only the exact key colour becomes transparent: 0xFF00FE is stored as FF 00 FE 00,
            // and 0xFF00FF as FF 00 FF FF.
            p[3] = c == CHAVE ? 0 : 255;
        }
    return im;
}

X::X() {
    int n = 0;
    c_ = xcb_connect(nullptr, &n);
    // xcb_connect does not return null on failure, so the error state has to be asked for.
    if (xcb_connection_has_error(c_)) {
        std::fprintf(stderr, "cannot open the display\n");
        std::abort();
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(c_));
    // n is the default screen number taken from DISPLAY; the iterator starts at screen 0.
    for (int i = 0; i < n; ++i)
        xcb_screen_next(&it);
    tela_ = it.data;
}

X::~X() {
    xcb_disconnect(c_);
}

void X::sincronizar() {
    free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr));
}

Captura X::capturar(int x, int y, int w, int h) {
    // GetImage fails for a rectangle reaching outside the screen, hence the clipping: x = -3 with
    // w = 46 gives x0 = 0 and 43 columns. The result keeps the clipped origin, so at() still takes
    // screen coordinates.
    const int x0 = std::max(0, x), y0 = std::max(0, y);
    const int x1 = std::min(largura(), x + w), y1 = std::min(altura(), y + h);
    Captura cap;
    cap.x = x0;
    cap.y = y0;
    cap.w = std::max(0, x1 - x0);
    cap.h = std::max(0, y1 - y0);
    if (cap.w == 0 || cap.h == 0) return cap;
    // The server promises no order between connections, so Qt's pending drawing must be finished
    // before this one reads.
    sincronizar_qt();
    cap.px.resize(std::size_t(cap.w) * cap.h);
    // Strips, to stay well inside the request size limit.
    const int faixa = std::max(1, (1 << 20) / cap.w);
    for (int sy = 0; sy < cap.h; sy += faixa) {
        const int hh = std::min(faixa, cap.h - sy);
        auto* r = xcb_get_image_reply(
            c_, xcb_get_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, raiz(), x0, y0 + sy, cap.w, hh, ~0u),
            nullptr);
        if (!r) {
            ADD_FAILURE() << "GetImage failed";
            // The test is marked failed but goes on; rows not yet read stay 0.
            return cap;
        }
        const std::uint8_t* d = xcb_get_image_data(r);
        // The stride comes from the reply itself, so any row padding is included.
        const int bpl = xcb_get_image_data_length(r) / hh;
        for (int yy = 0; yy < hh; ++yy)
            for (int xx = 0; xx < cap.w; ++xx) {
                const std::uint8_t* p =
                    d + yy * bpl + xx * 4; // 24-bit depth, 32 bits a pixel, LSB first
                cap.px[std::size_t(sy + yy) * cap.w + xx] =
                    (std::uint32_t(p[2]) << 16) | (std::uint32_t(p[1]) << 8) | p[0];
            }
        free(r);
    }
    return cap;
}

xcb_window_t X::janela_cor(int x, int y, int w, int h, std::uint32_t rgb) {
    const xcb_window_t win = xcb_generate_id(c_);
    // Values must follow the order of the mask bits: background pixel, override-redirect, event
    // mask.
    const std::uint32_t valores[] = {rgb, 1, XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, win, raiz(), std::int16_t(x), std::int16_t(y),
                      std::uint16_t(w), std::uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      tela_->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, valores);
    xcb_map_window(c_, win);
    sincronizar();
    return win;
}

xcb_window_t X::janela_comum(int x, int y, int w, int h, std::uint32_t rgb, bool desktop) {
    const xcb_window_t win = xcb_generate_id(c_);
    const std::uint32_t valores[] = {rgb, XCB_EVENT_MASK_BUTTON_PRESS};
    xcb_create_window(c_, XCB_COPY_FROM_PARENT, win, raiz(), std::int16_t(x), std::int16_t(y),
                      std::uint16_t(w), std::uint16_t(h), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                      tela_->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, valores);
    if (desktop) {
        auto atomo = [this](const char* n) {
            auto* r = xcb_intern_atom_reply(
                c_, xcb_intern_atom(c_, 0, std::uint16_t(std::strlen(n)), n), nullptr);
            const xcb_atom_t a = r ? r->atom : 0;
            free(r);
            return a;
        };
        const xcb_atom_t tipo = atomo("_NET_WM_WINDOW_TYPE");
        const xcb_atom_t valor = atomo("_NET_WM_WINDOW_TYPE_DESKTOP");
        // The type is set before mapping, because a window manager reads it when the window is
        // mapped.
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, win, tipo, XCB_ATOM_ATOM, 32, 1, &valor);
    }
    xcb_map_window(c_, win);
    sincronizar();
    return win;
}

void X::destruir(xcb_window_t w) {
    xcb_destroy_window(c_, w);
    sincronizar();
}

void X::levantar(xcb_window_t w) {
    const std::uint32_t v = XCB_STACK_MODE_ABOVE;
    xcb_configure_window(c_, w, XCB_CONFIG_WINDOW_STACK_MODE, &v);
    sincronizar();
}

bool X::posicao(xcb_window_t w, int& x, int& y) {
    // Translating the window's own origin gives root coordinates even if a window manager has
    // reparented it.
    auto* r = xcb_translate_coordinates_reply(c_, xcb_translate_coordinates(c_, w, raiz(), 0, 0),
                                              nullptr);
    if (!r) return false;
    x = r->dst_x;
    y = r->dst_y;
    free(r);
    return true;
}

bool X::tamanho(xcb_window_t w, int& lw, int& lh) {
    auto* r = xcb_get_geometry_reply(c_, xcb_get_geometry(c_, w), nullptr);
    if (!r) return false;
    lw = r->width;
    lh = r->height;
    free(r);
    return true;
}

bool X::override_redirect(xcb_window_t w) {
    auto* r = xcb_get_window_attributes_reply(c_, xcb_get_window_attributes(c_, w), nullptr);
    // A window that is gone also reads as false.
    if (!r) return false;
    const bool o = r->override_redirect;
    free(r);
    return o;
}

std::vector<xcb_window_t> X::pilha() {
    std::vector<xcb_window_t> v;
    auto* r = xcb_query_tree_reply(c_, xcb_query_tree(c_, raiz()), nullptr);
    if (!r) return v;
    const xcb_window_t* f = xcb_query_tree_children(r);
    v.assign(f, f + xcb_query_tree_children_length(r));
    free(r);
    return v;
}

std::vector<xcb_window_t> X::cliques() {
    // The reply arrives after the events the server sent before it, so presses already reported
    // are in the queue when polling starts.
    sincronizar();
    while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
        // The mask removes the bit that marks events sent by another client. Errors from unchecked
        // requests also come through this queue, with type 0, and are just freed.
        if ((e->response_type & 0x7f) == XCB_BUTTON_PRESS)
            cliques_.push_back(reinterpret_cast<xcb_button_press_event_t*>(e)->event);
        free(e);
    }
    return std::exchange(cliques_, {});
}

void X::foco(xcb_window_t w) {
    xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, w, XCB_CURRENT_TIME);
    sincronizar();
}

xcb_window_t X::foco_atual() {
    auto* r = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
    if (!r) return 0;
    const xcb_window_t w = r->focus;
    free(r);
    return w;
}

bool X::ponteiro_livre() {
    auto* r = xcb_grab_pointer_reply(c_,
                                     xcb_grab_pointer(c_, 0, raiz(), 0, XCB_GRAB_MODE_ASYNC,
                                                      XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                                                      XCB_CURRENT_TIME),
                                     nullptr);
    const bool livre = r && r->status == XCB_GRAB_STATUS_SUCCESS;
    free(r);
    // Does nothing if the grab failed. The round trip after it ensures that a successful grab is
    // released before the caller injects more input.
    xcb_ungrab_pointer(c_, XCB_CURRENT_TIME);
    sincronizar();
    return livre;
}

} // namespace apoio
