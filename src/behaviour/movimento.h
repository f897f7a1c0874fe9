#pragma once

#include "app/modos.h"
#include "desktop/retangulo.h"
#include <functional>
#include <random>

namespace zelvik {

inline constexpr int FPS = 30;
inline constexpr int FRAME_MS = 1000 / FPS;
inline constexpr double DESVIO_MAX = 0.1;
inline constexpr double ZONA_MORTA = 0.25;

struct EstadoMovimento {
    double x = 0, y = 0;
    int direcao = 1; // facing: +1 right, -1 left
    int dir_v = 1;   // vertical heading: +1 down, -1 up
    double ang = 0;  // random-mode heading, radians
};

// One frame of a moving mode (horizontal, vertical, anything else is random) within the
// bounds `lim` for a mascot of larg x alt. The random draw comes from `rng`.
EstadoMovimento passo(EstadoMovimento e, ModoMovimento modo, double vel, double folga,
                      const Retangulo& lim, int larg, int alt, std::mt19937_64& rng);

// After a step has carried the corner to where the bounds `lim` hold (another monitor's floor):
// y settles there at once, on the floor rule when walking, pulled up onto the floor otherwise,
// so that not even one frame stands below a shorter monitor.
EstadoMovimento assentar(EstadoMovimento e, ModoMovimento modo, double folga, const Retangulo& lim,
                         int alt);

// Initial position in the bounds: random x on the floor (anywhere in the bounds in vertical mode).
EstadoMovimento posicao_inicial(EstadoMovimento e, ModoMovimento modo, const Retangulo& lim,
                                int larg, int alt, std::mt19937_64& rng);
// The same with x drawn across `lim` and y within `lim_em(x)`: the bounds where the mascot
// stands once it is at x, whose floor may differ from the one `lim` has.
EstadoMovimento posicao_inicial(EstadoMovimento e, ModoMovimento modo, const Retangulo& lim,
                                const std::function<Retangulo(double)>& lim_em, int larg, int alt,
                                std::mt19937_64& rng);

// Gap between the bottom of the mascot and the floor `b` after a drop at `y`.
double folga_apos_soltar(int b, int alt, double y);

} // namespace zelvik
