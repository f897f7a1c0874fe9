#pragma once

#include <vector>

#include "desktop/retangulo.h"

namespace zelvik {

// The mascot's window on the desktop: where it is, the size on show and whether it stands out of
// the way of a full-screen window. UI thread only. The position is written by the motion loop
// (src/behaviour/loop.cpp), the pointer (ponteiro.cpp), the initial placement and the members of
// src/desktop/janela.cpp; the size by _mostrar and _medir; the full-screen state by
// _conferir_tela_cheia (src/desktop/tela_cheia_mascote.cpp), except that the motion loop and the
// switch timer (src/images/troca_mascote.cpp) each mark their own chain as ended.
struct NaTela {
    double x = 0, y = 0;      // top-left corner
    int larg = 0, alt = 0;    // the sprite on show
    bool tem_posicao = false; // x, y unset until the initial placement
    // Out of the way of a full-screen window: on its monitor, paused (hidden in front); the other
    // monitors that show one, kept off in the bounds.
    bool recolhido = false;
    bool escondida = false;    // the window is off the screen
    bool loop_parado = false;  // the motion loop's chain ended while recolhido
    bool troca_parada = false; // the switch timer's chain ended while recolhido
    std::vector<Retangulo> bloqueados;
};

} // namespace zelvik
