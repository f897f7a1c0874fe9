#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "app/config.h"
#include "app/constantes.h"
#include "app/idiomas.h"
#include "app/mascote.h"
#include "app/programa.h"
#include "images/trabalho.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
    zelvik::ativar_dpi();
    // Without a picture decoder nothing can be shown: say so, in the system's language, before
    // any file is written.
    if (!zelvik::plataforma::tem_componente_de_imagens()) {
        zelvik::plataforma::mensagem_erro(
            zelvik::APP, zelvik::texto(zelvik::idioma_do_sistema(), "sem_imagens"));
        return 1;
    }
    zelvik::Config cfg;
    cfg.salvar(); // start-up save: header and every key, before any window

    // No command-line arguments are read, not even the toolkit's own.
    int argc_toolkit = argc > 0 ? 1 : 0;
    char* argv_toolkit[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    if (!zelvik::plataforma::iniciar_toolkit(argc_toolkit, argv_toolkit)) {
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
    zelvik::TEM_TRAY = zelvik::plataforma::tem_tray();

    zelvik::plataforma::Janela* root = zelvik::criar_janela_principal(zelvik::APP);
    if (!root) {
        std::fputs("zelvik: the program's window could not be created\n", stderr);
        return 1;
    }
    const auto icone = zelvik::pasta_base() / zelvik::ARQ_ICONE;
    std::error_code ec;
    if (std::filesystem::is_regular_file(icone, ec))
        zelvik::plataforma::definir_icone(*root, icone);

    {
        zelvik::Mascote mascote(*root, cfg);
        zelvik::plataforma::executar();
    }
    // A rebuild still running (cancelled with the mascot) does not hold the exit: when it does
    // not end at once, the process ends without it. Everything was saved when it changed.
    if (!zelvik::trabalho::esperar_fundo(100)) {
        std::fflush(nullptr);
        std::_Exit(0);
    }
    return 0;
}
