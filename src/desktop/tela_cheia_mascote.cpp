#include "app/mascote.h"
#include "desktop/tela_cheia.h"

namespace zelvik {

void Mascote::_conferir_tela_cheia() {
    if (encerrando) return;
    const std::vector<Monitor>& ms = plataforma::monitores();
    const std::optional<JanelaAtiva> ativa = plataforma::janela_ativa(root);
    const std::vector<Retangulo> cheios = monitores_em_tela_cheia(ativa ? &*ativa : nullptr, ms);
    Afastamento a = afastamento(cheios, ms, tela.x + tela.larg / 2.0, tela.y + tela.alt / 2.0);
    tela.bloqueados = std::move(a.bloqueados);
    // A drag goes on where it is; the first check after the drop decides.
    const bool recolher = andar.arrastando ? tela.recolhido : a.recolher;
    // Behind all windows the full-screen window covers it already; in front it leaves the screen.
    const bool esconder = recolher && ajustes->camada != Camada::atras;
    if (esconder != tela.escondida) {
        tela.escondida = esconder;
        plataforma::recolher(root, esconder);
        if (!esconder) aplicar_camada();
    } else if (esconder) {
        plataforma::recolher(root, true); // undoes a restack meanwhile (a change of layer)
    }
    if (recolher == tela.recolhido) return;
    tela.recolhido = recolher;
    if (tela.recolhido) return; // the loop and the switch timer end their chains at their next run
    if (tela.loop_parado) {
        tela.loop_parado = false;
        loop();
    }
    if (tela.troca_parada) {
        tela.troca_parada = false;
        _agendar_troca();
    }
}

} // namespace zelvik
