#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "desktop/retangulo.h"

struct TelaVirtual {
    int vx = 0, vy = 0, vw = 0, vh = 0;
};

// Virtual screen (x, y, width, height); the toolkit's screen size when the system gives nothing.
TelaVirtual area_virtual();
// Work area of the monitor nearest (x, y); the screen less 48 pixels at the bottom on failure.
Retangulo area_util(double x, double y);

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
