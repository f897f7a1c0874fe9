#pragma once

// Full-screen windows: which monitors show one, and what the mascot does about it. Pure code; the
// platforms only report the active (X11) or foreground (Win32) window.

#include <span>
#include <vector>

#include "desktop/retangulo.h"

namespace zelvik {

// The active window as the platform sees it.
struct JanelaAtiva {
    Retangulo geometria;     // on the desktop: the client area (X11), the window rectangle (Win32)
    bool tela_cheia = false; // says so itself (X11: _NET_WM_STATE_FULLSCREEN; Win32: the shell's
                             // notification state)
    bool decorada = true;    // has a frame or a caption
    bool fundo = false;      // a desktop, dock or panel window: never counts
};

// The geometries of the monitors on which `a` is full screen: those it covers whole, without a
// frame or caption (a maximized window never counts, nor a work area grown by a hidden panel);
// when it says it is full screen but covers none yet, the one it overlaps most. Empty for none.
std::vector<Retangulo> monitores_em_tela_cheia(const JanelaAtiva* a, std::span<const Monitor> ms);

// What the mascot does with its centre at (cx, cy).
struct Afastamento {
    bool recolher = false;             // its own monitor shows one: out of the way, paused
    std::vector<Retangulo> bloqueados; // the other monitors that show one: kept off them
};
Afastamento afastamento(std::span<const Retangulo> cheios, std::span<const Monitor> ms, double cx,
                        double cy);

// The bounds `lim` narrowed so that a mascot centred at (cx, cy) turns at the edge of each
// blocked monitor beside it (left, right, above or below) instead of walking onto it.
Retangulo fora_dos_bloqueados(Retangulo lim, std::span<const Retangulo> bloqueados, double cx,
                              double cy);

} // namespace zelvik
