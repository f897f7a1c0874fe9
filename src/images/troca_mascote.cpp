/*
 * Picture switching runs on a chain of one-shot timers, each tick arming the next, while direct
 * choices change the picture without touching the timer.
 */
#include "app/mascote.h"
#include "images/troca.h"

namespace zelvik {

void Mascote::_agendar_troca() {
    if (encerrando) return;
    plataforma::agendar(atraso_troca(ajustes->intervalo), [this] { tick(); });
}

void Mascote::tick() {
    if (encerrando) return; // the window may be gone already
    if (tela.recolhido) {   // out of the way of a full-screen window: resumed when it goes
        // The chain ends here, as nothing is armed; the flag records that it needs restarting.
        tela.troca_parada = true;
        return;
    }
    if (ajustes->intervalo > 0 && !andar.arrastando) proxima_imagem();
    // Armed even when switching is off, at the idle delay of 30000 ms, so a later interval is
    // noticed.
    _agendar_troca();
}

void Mascote::proxima_imagem() {
    const int n = static_cast<int>(figuras.img.size());
    if (n < 2) return;
    figuras.i_img = indice_seguinte(figuras.i_img, n, +1, ajustes->ordem == Ordem::aleatoria, rng);
    _mostrar();
}

void Mascote::imagem_anterior() {
    const int n = static_cast<int>(figuras.img.size());
    if (n < 2) return;
    figuras.i_img = indice_seguinte(figuras.i_img, n, -1, ajustes->ordem == Ordem::aleatoria, rng);
    _mostrar();
}

void Mascote::escolher_imagem(int i) {
    if (i < 0 || i >= static_cast<int>(figuras.img.size())) return;
    figuras.i_img = i;
    _mostrar();
}

} // namespace zelvik
