#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/config.h"
#include "app/constantes.h"
#include "app/mascote.h"
#include "app/programa.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    ativar_dpi();
    Config cfg;
    cfg.salvar(); // start-up save: header and every key, before any window

    // No command-line arguments are read, not even the toolkit's own.
    int argc_toolkit = argc > 0 ? 1 : 0;
    char* argv_toolkit[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    if (!plataforma::iniciar_toolkit(argc_toolkit, argv_toolkit)) {
#ifdef _WIN32
        std::fputs("zelvik: no display could be opened\n", stderr);
#else
        // Always X: on a Wayland session that is XWayland.
        const char* d = std::getenv("DISPLAY");
        if (d && *d)
            std::fprintf(stderr, "zelvik: cannot open the X display %s\n", d);
        else
            std::fputs(
                "zelvik: no X display (DISPLAY is not set; a Wayland session needs XWayland)\n",
                stderr);
#endif
        return 1;
    }
    TEM_TRAY = plataforma::tem_tray();

    plataforma::Janela* root = plataforma::criar_janela(APP);
    const auto icone = pasta_base() / ARQ_ICONE;
    std::error_code ec;
    if (std::filesystem::is_regular_file(icone, ec)) plataforma::definir_icone(*root, icone);

    Mascote mascote(*root, cfg);
    plataforma::executar();
    return 0;
}
