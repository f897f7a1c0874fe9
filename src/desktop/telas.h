#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "desktop/retangulo.h"

namespace zelvik {

struct TelaVirtual {
    int vx = 0, vy = 0, vw = 0, vh = 0;
};

// Virtual screen (x, y, width, height); the toolkit's screen size when the system gives nothing.
TelaVirtual area_virtual();
// Work area of the monitor nearest (x, y); the screen less 48 pixels at the bottom on failure.
Retangulo area_util(double x, double y);

// The monitor whose floor serves a mascot with its top-left corner at (x, y): among the monitors
// whose horizontal span holds x (else the nearest ones by x), the nearest by y; the first of
// equals. So a corner over a short monitor never takes the floor of a taller one beside it.
// nullopt for no monitors.
std::optional<std::size_t> monitor_do_chao(std::span<const Monitor> ms, double x, double y);
// Work area of that monitor; the screen less 48 pixels at the bottom when none is known.
Retangulo area_chao(double x, double y);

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
