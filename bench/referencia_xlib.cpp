// The reference for the cost of walking: a bare Xlib program that does nothing but move a plain
// unmanaged window, one XMoveWindow and one XFlush every 33 ms, along the same path as
// mover_janela. Usage: referencia_xlib [width height [seconds]]; default 168 x 192, forever.
// ZELVIK_BENCH_LINHA=n walks on row n (bench/cpu.sh gives each program its own row, so that
// no window ever uncovers another and makes it repaint).

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
    const int w = argc > 2 ? std::atoi(argv[1]) : 168;
    const int h = argc > 2 ? std::atoi(argv[2]) : 192;
    const double segundos = argc > 3 ? std::atof(argv[3]) : 0;
    Display* d = XOpenDisplay(nullptr);
    if (!d || w <= 0 || h <= 0) {
        std::fprintf(stderr, "referencia_xlib: no display\n");
        return 1;
    }
    const int tela = DefaultScreen(d);
    const int largura_tela = DisplayWidth(d, tela);
    const char* linha = std::getenv("ZELVIK_BENCH_LINHA");
    const int y = 20 + 220 * (linha ? std::atoi(linha) % 4 : 3);
    XSetWindowAttributes a{};
    a.override_redirect = True;
    a.background_pixel = 0x904010;
    const Window janela =
        XCreateWindow(d, RootWindow(d, tela), 0, y, w, h, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &a);
    XMapWindow(d, janela);
    XFlush(d);

    const long quadros = segundos > 0 ? static_cast<long>(segundos * 1000 / 33) : -1;
    int x = 0, passo = 2;
    for (long n = 0; quadros < 0 || n < quadros; ++n) {
        const timespec espera{0, 33 * 1000 * 1000};
        nanosleep(&espera, nullptr);
        x += passo;
        if (x < 0 || x > largura_tela - w) {
            passo = -passo;
            x += 2 * passo;
        }
        XMoveWindow(d, janela, x, y);
        XFlush(d);
    }
    XCloseDisplay(d);
    return 0;
}
