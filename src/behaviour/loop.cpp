#include "app/mascote.h"
#include "behaviour/movimento.h"
#include "desktop/telas.h"

namespace zelvik {

void Mascote::_virar(int nova) {
    if (nova == direcao) return;
    direcao = nova;
    if (ajustes->espelhar) _mostrar();
}

void Mascote::loop() {
    if (encerrando) return;
    if (recolhido) { // out of the way of a full-screen window: no frames until it goes
        loop_parado = true;
        return;
    }
    // Nothing below changes the settings, so the reference lasts the frame.
    const Valores& a = *ajustes;
    if (!pausado && !arrastando && a.movimento != ModoMovimento::parado) {
        const auto [px, py] = _ponto_referencia();
        const Retangulo lim = _limites_em(px, py, a.monitor);
        EstadoMovimento e{x, y, direcao, dir_v, ang};
        e = passo(e, a.movimento, a.vel, folga, lim, larg, alt, rng);
        // The floor where the corner has arrived, should the step have crossed onto a monitor
        // of another height.
        if (e.x != x && !a.preso) {
            const Retangulo depois = _limites_em(e.x, e.y, a.monitor);
            if (depois != lim) e = assentar(e, a.movimento, folga, depois, alt);
        }
        x = e.x;
        y = e.y;
        dir_v = e.dir_v;
        ang = e.ang;
        const bool mostrou = e.direcao != direcao && a.espelhar;
        _virar(e.direcao);
        if (!mostrou) plataforma::mover(root, truncar(x), truncar(y));
    }
    plataforma::agendar(FRAME_MS, [this] { loop(); });
}

} // namespace zelvik
