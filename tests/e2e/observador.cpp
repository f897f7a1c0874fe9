// Watches one window from outside and prints what happens to it, one line per event:
//   c <ms> <x> <y> <w> <h>   ConfigureNotify (a move or a resize)
//   s <ms>                   ShapeNotify (a new see-through shape)
// Usage: zelvik_observador <window id> <seconds>
// The tests and the benchmarks count moves, switches and frame intervals from it.
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <poll.h>

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s WINDOW SECONDS\n", argv[0]);
        return 2;
    }
    const xcb_window_t janela = static_cast<xcb_window_t>(std::strtoul(argv[1], nullptr, 0));
    const double segundos = std::atof(argv[2]);
    xcb_connection_t* c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    const uint32_t mascara = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, janela, XCB_CW_EVENT_MASK, &mascara);
    const auto* forma = xcb_get_extension_data(c, &xcb_shape_id);
    if (forma && forma->present) xcb_shape_select_input(c, janela, 1);
    xcb_flush(c);
    std::printf("ready\n");
    std::fflush(stdout);

    using relogio = std::chrono::steady_clock;
    const auto inicio = relogio::now();
    const auto fim = inicio + std::chrono::duration<double>(segundos);
    auto ms = [&] {
        return std::chrono::duration<double, std::milli>(relogio::now() - inicio).count();
    };
    pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
    while (relogio::now() < fim) {
        const int espera = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(fim - relogio::now()).count());
        if (poll(&p, 1, espera > 0 ? espera : 0) <= 0) continue;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c)) {
            const uint8_t tipo = e->response_type & 0x7f;
            if (tipo == XCB_CONFIGURE_NOTIFY) {
                auto* ce = reinterpret_cast<xcb_configure_notify_event_t*>(e);
                if (ce->window == janela)
                    std::printf("c %.3f %d %d %d %d\n", ms(), ce->x, ce->y, ce->width, ce->height);
            } else if (forma && forma->present && tipo == forma->first_event + XCB_SHAPE_NOTIFY) {
                std::printf("s %.3f\n", ms());
            } else if (tipo == XCB_DESTROY_NOTIFY) {
                std::printf("destroyed %.3f\n", ms());
                std::free(e);
                return 0;
            }
            std::free(e);
        }
        std::fflush(stdout); // a reader may follow the events as they come
        if (xcb_connection_has_error(c)) break;
    }
    xcb_disconnect(c);
    return 0;
}
