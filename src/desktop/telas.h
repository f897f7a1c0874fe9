#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "desktop/retangulo.h"

namespace zelvik {

struct TelaVirtual {
    int vx = 0, vy = 0, vw = 0, vh = 0;
};

// Virtual screen (x, y, width, height); the toolkit's screen size when the system gives nothing.
TelaVirtual area_virtual();

// The one rule for "which monitor holds this point", asked for the floor, the drop, the lock,
// the sizing and the initial placement alike. (x, y) is truncated toward zero; a monitor holds
// it when it lies inside (right and bottom exclusive), and the first such one wins. A point on
// no monitor takes, among the monitors whose horizontal span holds x (else the nearest ones by
// x), the nearest by y; the first of equals. So a corner in the strip below a short monitor
// takes that monitor's floor, never the floor of a taller one beside it. nullopt for no
// monitors.
std::optional<std::size_t> monitor_do_ponto(std::span<const Monitor> ms, double x, double y);
// Work area of that monitor among the platform's; the screen less 48 pixels at the bottom when
// no monitor is known.
Retangulo area_util(double x, double y);

// Whether a monitor holds (x, y), truncated toward zero.
bool em_algum_monitor(std::span<const Monitor> ms, double x, double y);

// (x, y) pulled inside `r` for a mascot of larg x alt; one wider (taller) than `r` sits at its
// left edge (top).
std::pair<double, double> dentro_dos_limites(double x, double y, const Retangulo& r, int larg,
                                             int alt);

// The movement bounds: the lock when set; in "todos" the virtual screen across down to the floor
// of `area_ref`; otherwise `area_ref` itself.
Retangulo limites(const std::optional<Retangulo>& preso, std::string_view monitor,
                  const TelaVirtual& v, const Retangulo& area_ref);

// `monitor_id` text: four signed decimal integers separated by ",", blanks around each allowed.
std::optional<Retangulo> ler_monitor_id(std::string_view texto);
// left,top,right,bottom joined by "," without blanks.
std::string escrever_monitor_id(const Retangulo& r);

// Truncation toward zero for window positions (-1.7 -> -1, -0.5 -> 0).
int truncar(double v);

} // namespace zelvik
