/*
 * Turns pointer events into dragging, dropping, the menu or leaving. A press raises `arrastando`,
 * which holds back the motion loop's steps until the release; moves and releases without a press
 * do nothing.
 */
#include "app/mascote.h"
#include "behaviour/movimento.h"
#include "desktop/telas.h"

namespace zelvik {

void Mascote::_eventos() {
    plataforma::Manipuladores m;
    m.pega = [this](const plataforma::EventoPonteiro& e) { pega(e); };
    m.puxa = [this](const plataforma::EventoPonteiro& e) { puxa(e); };
    m.solta = [this](const plataforma::EventoPonteiro& e) { solta(e); };
    m.abre_menu = [this](const plataforma::EventoPonteiro& e) { abre_menu(e); };
    m.escape = [this] { sair(); };
    plataforma::ligar_eventos(root, std::move(m));
}

void Mascote::pega(const plataforma::EventoPonteiro& e) {
    andar.arrastando = true;
    andar._dx = e.x;
    andar._dy = e.y;
}

void Mascote::puxa(const plataforma::EventoPonteiro&) {
    if (!andar.arrastando) return;
    // The screen position less the grab point keeps the same spot of the mascot under the pointer.
    const auto [px, py] = plataforma::posicao_ponteiro();
    tela.x = px - andar._dx;
    tela.y = py - andar._dy;
    plataforma::mover(root, truncar(tela.x), truncar(tela.y));
}

void Mascote::solta(const plataforma::EventoPonteiro&) {
    if (!andar.arrastando) return;
    andar.arrastando = false;
    // The floor is that of the work area under the mascot's centre; horizontal walking then keeps
    // this gap.
    const int b = area_util(tela.x + tela.larg / 2.0, tela.y + tela.alt / 2.0).baixo;
    andar.folga = folga_apos_soltar(b, tela.alt, tela.y);
}

void Mascote::abre_menu(const plataforma::EventoPonteiro& e) {
    plataforma::abrir_menu(root, menu, e.x_tela, e.y_tela);
}

} // namespace zelvik
