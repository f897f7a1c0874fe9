#pragma once

namespace zelvik {

// The walking state besides the position: the headings, the drop gap, the pause and the drag.
// Changed only by the operations of Mascote defined in src/behaviour/ (loop, ponteiro); UI
// thread only.
struct Andar {
    bool pausado = false;    // by the user; never stored
    bool arrastando = false; // a drag with the left button is under way
    int direcao = 1;         // facing: +1 right, -1 left (the mirrored sprite)
    int dir_v = 1;           // vertical heading: +1 down, -1 up
    double ang = 0;          // random-mode heading, radians
    double folga = 0;        // gap between the mascot's bottom and the floor, kept walking
    int _dx = 0, _dy = 0;    // pointer position inside the window when the drag started
};

} // namespace zelvik
