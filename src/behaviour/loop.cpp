#include <numbers>

#include "app/mascote.h"
#include "behaviour/movimento.h"
#include "desktop/telas.h"

namespace zelvik {

void Mascote::_sortear_rumos() {
    std::uniform_int_distribution<int> moeda(0, 1);
    andar.direcao = moeda(rng) ? +1 : -1;
    andar.dir_v = moeda(rng) ? +1 : -1;
    andar.ang = std::uniform_real_distribution<double>(0.0, 2 * std::numbers::pi)(rng);
    andar.folga = 0.0;
}

void Mascote::alternar_pausa() {
    // Only the motion loop reads it: switching pictures goes on.
    andar.pausado = !andar.pausado;
}

void Mascote::_virar(int nova) {
    if (nova == andar.direcao) return;
    andar.direcao = nova;
    if (ajustes->espelhar) _mostrar();
}

void Mascote::loop() {
    if (encerrando) return;
    if (tela.recolhido) { // out of the way of a full-screen window: no frames until it goes
        tela.loop_parado = true;
        return;
    }
    // Nothing below changes the settings, so the reference lasts the frame.
    const Valores& a = *ajustes;
    if (!andar.pausado && !andar.arrastando && a.movimento != ModoMovimento::parado) {
        const auto [px, py] = _ponto_referencia();
        const Retangulo lim = _limites_em(px, py, a.monitor);
        EstadoMovimento e{tela.x, tela.y, andar.direcao, andar.dir_v, andar.ang};
        e = passo(e, a.movimento, a.vel, andar.folga, lim, tela.larg, tela.alt, rng);
        // The floor where the corner has arrived, should the step have crossed onto a monitor
        // of another height.
        if (e.x != tela.x && !a.preso) {
            const Retangulo depois = _limites_em(e.x, e.y, a.monitor);
            if (depois != lim) e = assentar(e, a.movimento, andar.folga, depois, tela.alt);
        }
        tela.x = e.x;
        tela.y = e.y;
        andar.dir_v = e.dir_v;
        andar.ang = e.ang;
        const bool mostrou = e.direcao != andar.direcao && a.espelhar;
        _virar(e.direcao);
        if (!mostrou) plataforma::mover(root, truncar(tela.x), truncar(tela.y));
    }
    plataforma::agendar(FRAME_MS, [this] { loop(); });
}

} // namespace zelvik
