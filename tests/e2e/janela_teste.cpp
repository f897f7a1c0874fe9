// An application window for the full-screen tests, driven through its standard input:
//   Usage: zelvik_janela_teste <x> <y> <w> <h> [sem-moldura]
// It maps a plain window there (without decorations when asked, through _MOTIF_WM_HINTS), prints
// its id in hex, then reads commands, one a line, and answers each with "ok" once sent:
//   cheia 1|0      asks the window manager for full screen (_NET_WM_STATE_FULLSCREEN) or not
//   maxima 1|0     asks for maximized (both _NET_WM_STATE_MAXIMIZED_*)
//   ativar         asks to be the active window (_NET_ACTIVE_WINDOW)
//   geometria x y w h   moves and resizes it
// End of input closes it. The window is painted a flat colour by its background.
#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

xcb_connection_t* c = nullptr;
xcb_window_t raiz = 0, janela = 0;

xcb_atom_t atomo(const char* nome) {
    auto* r = xcb_intern_atom_reply(
        c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(nome)), nome), nullptr);
    const xcb_atom_t a = r ? r->atom : 0;
    std::free(r);
    return a;
}

void mensagem(xcb_atom_t tipo, uint32_t a, uint32_t b, uint32_t d, uint32_t e) {
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = janela;
    ev.type = tipo;
    ev.data.data32[0] = a;
    ev.data.data32[1] = b;
    ev.data.data32[2] = d;
    ev.data.data32[3] = e;
    char buf[32] = {};
    std::memcpy(buf, &ev, sizeof ev);
    xcb_send_event(c, 0, raiz,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY, buf);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s X Y W H [sem-moldura]\n", argv[0]);
        return 2;
    }
    const int x = std::atoi(argv[1]), y = std::atoi(argv[2]);
    const int w = std::atoi(argv[3]), h = std::atoi(argv[4]);
    const bool sem_moldura = argc > 5 && std::strcmp(argv[5], "sem-moldura") == 0;
    c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) return 1;
    const xcb_screen_t* s = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    raiz = s->root;
    janela = xcb_generate_id(c);
    const uint32_t valores[] = {0x30C030, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(c, XCB_COPY_FROM_PARENT, janela, raiz, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), static_cast<uint16_t>(w), static_cast<uint16_t>(h),
                      0, XCB_WINDOW_CLASS_INPUT_OUTPUT, s->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, valores);
    const char titulo[] = "janela-teste";
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, janela, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof titulo - 1, titulo);
    // The position asked for is kept (USPosition, USSize).
    uint32_t dicas[18] = {};
    dicas[0] = 1 | 2;
    dicas[1] = static_cast<uint32_t>(x);
    dicas[2] = static_cast<uint32_t>(y);
    dicas[3] = static_cast<uint32_t>(w);
    dicas[4] = static_cast<uint32_t>(h);
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, janela, XCB_ATOM_WM_NORMAL_HINTS,
                        XCB_ATOM_WM_SIZE_HINTS, 32, 18, dicas);
    if (sem_moldura) {
        const uint32_t motif[5] = {2, 0, 0, 0, 0}; // MWM_HINTS_DECORATIONS, none
        const xcb_atom_t a = atomo("_MOTIF_WM_HINTS");
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, janela, a, a, 32, 5, motif);
    }
    xcb_map_window(c, janela);
    xcb_flush(c);
    std::printf("0x%x\n", janela);
    std::fflush(stdout);

    const xcb_atom_t estado = atomo("_NET_WM_STATE");
    const xcb_atom_t cheia = atomo("_NET_WM_STATE_FULLSCREEN");
    const xcb_atom_t max_v = atomo("_NET_WM_STATE_MAXIMIZED_VERT");
    const xcb_atom_t max_h = atomo("_NET_WM_STATE_MAXIMIZED_HORZ");
    const xcb_atom_t ativa = atomo("_NET_ACTIVE_WINDOW");
    std::string linha;
    pollfd p[2] = {{0, POLLIN, 0}, {xcb_get_file_descriptor(c), POLLIN, 0}};
    for (;;) {
        if (poll(p, 2, 1000) < 0) break;
        while (xcb_generic_event_t* ev = xcb_poll_for_event(c))
            std::free(ev);
        if (xcb_connection_has_error(c)) return 1;
        if (!(p[0].revents & (POLLIN | POLLHUP))) continue;
        char b[256];
        const ssize_t n = read(0, b, sizeof b);
        if (n <= 0) break;
        linha.append(b, static_cast<size_t>(n));
        for (size_t fim; (fim = linha.find('\n')) != std::string::npos; linha.erase(0, fim + 1)) {
            const std::string cmd = linha.substr(0, fim);
            int a = 0, bx = 0, by = 0, bw = 0, bh = 0;
            if (std::sscanf(cmd.c_str(), "cheia %d", &a) == 1)
                mensagem(estado, a ? 1 : 0, cheia, 0, 1);
            else if (std::sscanf(cmd.c_str(), "maxima %d", &a) == 1)
                mensagem(estado, a ? 1 : 0, max_v, max_h, 1);
            else if (cmd == "ativar")
                mensagem(ativa, 1, XCB_CURRENT_TIME, 0, 0);
            else if (std::sscanf(cmd.c_str(), "geometria %d %d %d %d", &bx, &by, &bw, &bh) == 4) {
                const uint32_t v[] = {static_cast<uint32_t>(bx), static_cast<uint32_t>(by),
                                      static_cast<uint32_t>(bw), static_cast<uint32_t>(bh)};
                xcb_configure_window(c, janela,
                                     XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                         XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                     v);
            }
            xcb_flush(c);
            std::printf("ok\n");
            std::fflush(stdout);
        }
    }
    xcb_disconnect(c);
    return 0;
}
