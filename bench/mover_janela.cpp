// The walking loop through the toolkit API, to set beside referencia_xlib: the mascot window
// with a 168 x 192 sprite (an opaque disc on the colour key), then one mover every 33 ms, the
// timer re-armed after each frame the way the motion loop does it.
// Usage: mover_janela [--limites] [seconds]; --limites also asks for the work area every frame,
// as the movement bounds do. ZELVIK_BENCH_LINHA=n walks on row n, as in referencia_xlib.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "desktop/telas.h"
#include "platform/platform.h"

using namespace zelvik;
using namespace plataforma;

int main(int argc, char** argv) {
    bool limites = false;
    double segundos = 0;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--limites") == 0)
            limites = true;
        else
            segundos = std::atof(argv[i]);
    }
    int qt_argc = 1;
    char* qt_argv[] = {argv[0], nullptr};
    if (!iniciar_toolkit(qt_argc, qt_argv)) {
        std::fprintf(stderr, "mover_janela: no display\n");
        return 1;
    }
    constexpr int W = 168, H = 192;
    Imagem im(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            std::uint8_t* p = im.pixel(x, y);
            const int dx = x - W / 2, dy = y - H / 2;
            const bool dentro = dx * dx * H * H + dy * dy * W * W < (W / 2) * (W / 2) * H * H;
            p[0] = dentro ? 0x90 : 255;
            p[1] = dentro ? std::uint8_t(x + y) : 0;
            p[2] = dentro ? 0x10 : 254;
            p[3] = 255;
        }
    Janela* j = criar_janela("Zelvik");
    tornar_mascote(*j);
    const auto sprite = criar_sprite(im);
    const char* linha = std::getenv("ZELVIK_BENCH_LINHA");
    const int y = 20 + 220 * (linha ? std::atoi(linha) % 4 : 3);
    mostrar(*j, *sprite, 0, y);

    const int largura_tela = tamanho_tela().first;
    const long quadros = segundos > 0 ? static_cast<long>(segundos * 1000 / 33) : -1;
    long n = 0;
    int x = 0, passo = 2;
    long soma = 0;
    std::function<void()> quadro = [&] {
        if (quadros >= 0 && n++ >= quadros) {
            destruir_janela(*j);
            return;
        }
        if (limites) {
            soma += area_util(x, y).baixo;
        }
        x += passo;
        if (x < 0 || x > largura_tela - W) {
            passo = -passo;
            x += 2 * passo;
        }
        mover(*j, x, y);
        agendar(33, quadro);
    };
    agendar(33, quadro);
    const int r = executar();
    return r + (soma < 0);
}
