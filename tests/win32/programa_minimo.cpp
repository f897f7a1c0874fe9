// The program's outline on the Win32 toolkit: DPI awareness, a colour-keyed mascot window with a
// sprite, a second of the event loop driven by timers, then a clean exit with status 0.
// It also references every function of the platform API, so a missing definition fails the link.

#include <cstdio>

#include "platform/platform.h"

using namespace zelvik;

namespace {

// Every function of platform.h, odr-used.
const void* const todas[] = {
    reinterpret_cast<const void*>(&plataforma::caminho_executavel),
    reinterpret_cast<const void*>(&plataforma::ativar_dpi),
    reinterpret_cast<const void*>(&plataforma::idioma_interface),
    reinterpret_cast<const void*>(&plataforma::gravar_atomico),
    reinterpret_cast<const void*>(&plataforma::tem_componente_de_imagens),
    reinterpret_cast<const void*>(&plataforma::mensagem_erro),
    reinterpret_cast<const void*>(
        static_cast<std::optional<Imagem> (*)(const std::filesystem::path&)>(
            &plataforma::decodificar_png)),
    reinterpret_cast<const void*>(
        static_cast<std::optional<Imagem> (*)(std::span<const std::uint8_t>)>(
            &plataforma::decodificar_png)),
    reinterpret_cast<const void*>(&plataforma::iniciar_toolkit),
    reinterpret_cast<const void*>(&plataforma::executar),
    reinterpret_cast<const void*>(&plataforma::criar_janela),
    reinterpret_cast<const void*>(&plataforma::definir_icone),
    reinterpret_cast<const void*>(&plataforma::tornar_mascote),
    reinterpret_cast<const void*>(&plataforma::criar_sprite),
    reinterpret_cast<const void*>(&plataforma::largura),
    reinterpret_cast<const void*>(&plataforma::altura),
    reinterpret_cast<const void*>(&plataforma::mostrar),
    reinterpret_cast<const void*>(&plataforma::mover),
    reinterpret_cast<const void*>(&plataforma::sempre_no_topo),
    reinterpret_cast<const void*>(&plataforma::identificador),
    reinterpret_cast<const void*>(&plataforma::destruir_janela),
    reinterpret_cast<const void*>(&plataforma::ligar_eventos),
    reinterpret_cast<const void*>(&plataforma::posicao_ponteiro),
    reinterpret_cast<const void*>(&plataforma::abrir_menu),
    reinterpret_cast<const void*>(&plataforma::mensagem_info),
    reinterpret_cast<const void*>(&plataforma::agendar),
    reinterpret_cast<const void*>(&plataforma::postar),
    reinterpret_cast<const void*>(&plataforma::tela_virtual),
    reinterpret_cast<const void*>(&plataforma::monitores),
    reinterpret_cast<const void*>(&plataforma::tamanho_tela),
    reinterpret_cast<const void*>(&plataforma::definir_nao_ativar),
    reinterpret_cast<const void*>(&plataforma::empilhar),
    reinterpret_cast<const void*>(&plataforma::tem_tray),
    reinterpret_cast<const void*>(&plataforma::criar_bandeja),
    reinterpret_cast<const void*>(&plataforma::executar_bandeja),
    reinterpret_cast<const void*>(&plataforma::parar_bandeja),
    reinterpret_cast<const void*>(&plataforma::trocar_menu_bandeja),
    reinterpret_cast<const void*>(&plataforma::vigiar_janela_ativa),
    reinterpret_cast<const void*>(&plataforma::janela_ativa),
    reinterpret_cast<const void*>(&plataforma::recolher),
};

// Returns the status as well as printing, so main can report and leave in one statement. Status 2
// marks a failed check here, apart from whatever the event loop returns.
int falha(const char* o_que) {
    std::fprintf(stderr, "programa_minimo: %s\n", o_que);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Walking the table also gives it a use at run time, beyond the references that the linker
    // must resolve.
    for (const void* f : todas)
        if (!f) return falha("missing function");

    // Comes before the toolkit and the window, because Windows expects DPI awareness to be settled
    // before a process creates windows.
    plataforma::ativar_dpi();
    // Before the toolkit exists there is nowhere to post to.
    if (plataforma::postar([] {})) return falha("postar before the toolkit");
    if (!plataforma::iniciar_toolkit(argc, argv)) return falha("iniciar_toolkit");

    plataforma::Janela* j = plataforma::criar_janela("Zelvik");
    if (!j) return falha("criar_janela");
    plataforma::tornar_mascote(*j);

    // The picture is a disc of radius 28 centred on (40, 30), inside an 80 by 60 image.
    Imagem img(80, 60);
    for (int y = 0; y < img.alt; ++y)
        for (int x = 0; x < img.larg; ++x) {
            std::uint8_t* p = img.pixel(x, y);
            // Comparing squares avoids a root. At (40, 2) the sum is 784, equal to 28 * 28, so the
            // pixel belongs to the disc; at (40, 1) it is 841 and the pixel takes the key colour.
            bool chave = (x - 40) * (x - 40) + (y - 30) * (y - 30) > 28 * 28;
            p[0] = chave ? 255 : 30;
            p[1] = chave ? 0 : 140;
            p[2] = chave ? 254 : 60;
            // Alpha stays at 255 outside the disc too, so the cut-out has to come from the colour
            // and not from transparency.
            p[3] = 255;
        }
    auto sprite = plataforma::criar_sprite(img);
    if (!sprite) return falha("criar_sprite");
    plataforma::mostrar(*j, *sprite, 100, 100);

    // A 33 ms frame timer that walks the window, and the end after a second.
    int quadros = 0;
    // Re-arms itself at the end of each run, which keeps the frames coming. It has to be a named
    // std::function to refer to itself, and it captures locals by reference, which works because
    // main stays inside executar while the timers fire. Frame 10 puts the window at x = 130.
    std::function<void()> quadro = [&] {
        ++quadros;
        plataforma::mover(*j, 100 + quadros * 3, 100);
        plataforma::agendar(33, quadro);
    };
    plataforma::agendar(33, quadro);
    // Destroying the window is what ends the loop, so executar returns after about a second.
    plataforma::agendar(1000, [&] { plataforma::destruir_janela(*j); });
    int status = plataforma::executar();
    plataforma::destruir_janela(*j); // harmless a second time
    std::fprintf(stderr, "programa_minimo: %d frames in 1 s, status %d\n", quadros, status);
    // At 33 ms a second holds about 30 frames; asking for just 10 leaves room for a slow machine
    // while still catching a timer that fires once and stops.
    if (quadros < 10) return falha("the frame timer hardly ran");
    return status;
}
