#include "app/mascote.h"
#include "desktop/tela_cheia.h"

namespace zelvik {

void Mascote::_conferir_tela_cheia() {
    if (encerrando) return;
    const std::vector<Monitor>& ms = plataforma::monitores();
    const std::optional<JanelaAtiva> ativa = plataforma::janela_ativa(root);
    const std::vector<Retangulo> cheios = monitores_em_tela_cheia(ativa ? &*ativa : nullptr, ms);
    Afastamento a = afastamento(cheios, ms, x + larg / 2.0, y + alt / 2.0);
    bloqueados = std::move(a.bloqueados);
    // A drag goes on where it is; the first check after the drop decides.
    const bool recolher = andar.arrastando ? recolhido : a.recolher;
    // Behind all windows the full-screen window covers it already; in front it leaves the screen.
    const bool esconder = recolher && ajustes->camada != Camada::atras;
    if (esconder != escondida) {
        escondida = esconder;
        plataforma::recolher(root, esconder);
        if (!esconder) aplicar_camada();
    } else if (esconder) {
        plataforma::recolher(root, true); // undoes a restack meanwhile (a change of layer)
    }
    if (recolher == recolhido) return;
    recolhido = recolher;
    if (recolhido) return; // the loop and the switch timer end their chains at their next run
    if (loop_parado) {
        loop_parado = false;
        loop();
    }
    if (troca_parada) {
        troca_parada = false;
        _agendar_troca();
    }
}

} // namespace zelvik
