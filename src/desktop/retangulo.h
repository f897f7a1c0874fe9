#pragma once

namespace zelvik {

// A desktop rectangle in physical pixels: right and bottom are exclusive, any edge may be negative.
struct Retangulo {
    int esq = 0;
    int cima = 0;
    int dir = 0;
    int baixo = 0;

    int largura() const { return dir - esq; }
    int altura() const { return baixo - cima; }
    bool operator==(const Retangulo&) const = default;
};

// One monitor: its whole geometry and the part of it that panels leave free.
struct Monitor {
    Retangulo geometria;
    Retangulo area;
    bool operator==(const Monitor&) const = default;
};

} // namespace zelvik
