#pragma once

#include <string_view>

#include "images/imagem.h"

namespace zelvik {

inline constexpr double BORDA_BRANCA_MIN = 0.7;
inline constexpr double MAX_FUNDO_REMOVIDO = 0.85;

// Border whiteness of an RGBA picture (alpha ignored): white share of the border ring,
// counted with repeats.
double _borda_branca(const Imagem& im);

// White-background removal. `modo`: "auto", "sim" or "nao". Returns the picture unchanged, or a
// copy whose alpha has been replaced. Never throws: any failure returns the input unchanged.
Imagem garantir_transparencia(const Imagem& im, std::string_view modo, bool tem_rotulos);
// The same for a picture the caller gives up: its alpha is replaced in place, so no second
// full-size copy is made.
Imagem garantir_transparencia(Imagem&& im, std::string_view modo, bool tem_rotulos);

} // namespace zelvik
