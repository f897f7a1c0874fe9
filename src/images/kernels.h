#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "desktop/retangulo.h"
#include "images/imagem.h"

namespace zelvik {

inline constexpr std::uint8_t COR_CHAVE_RGB[3] = {255, 0, 254};
inline constexpr int LIMIAR_ALPHA = 128;

// Rounded half up and clamped to 0..255. The float is clamped first: a colour divided by an alpha
// sum near zero can lie far outside the int range. Both clamps are branch-free so that loops over
// it vectorise; a NaN gives 0.
inline std::uint8_t byte_arredondado(float v) {
    v = v > -1.0f ? v : -1.0f;
    v = v < 256.0f ? v : 256.0f;
    const std::int32_t i = static_cast<std::int32_t>(v + 0.5f);
    return static_cast<std::uint8_t>(i < 0 ? 0 : (i > 255 ? 255 : i));
}

// Room for the intermediate rows of a resampling, kept by a caller that resizes one picture after
// another: then no call allocates them or faults in fresh pages.
struct RascunhoEscala {
    std::vector<float> meio;
};

// Lanczos (a = 3) resampling to larg x alt; the support widens by the reduction factor when
// shrinking, colours are weighted by alpha.
Imagem redimensionar(const Imagem& im, int larg, int alt, RascunhoEscala* rascunho = nullptr);
// The widest registers the resampling may use where the CPU has them: 0 four floats, 1 eight
// (AVX), 2 sixteen (AVX-512, the default). The result is the same to the bit at every level.
// Returns the level now in use.
int simd_largo(int maximo);
// Left-right mirror.
Imagem espelhar(const Imagem& im);
// Bounding box of the pixels whose alpha is not 0; nullopt when every pixel is transparent.
std::optional<Retangulo> caixa_visivel(const Imagem& im);
Imagem recortar(const Imagem& im, const Retangulo& r);
// Flattened onto the colour key: alpha >= 128 keeps its colour, the rest becomes (255, 0, 254);
// alpha 255 everywhere in the result.
Imagem achatar(const Imagem& im);

// Single-channel kernels on w x h byte grids.
std::vector<std::uint8_t> minimo_3x3(const std::vector<std::uint8_t>& g, int w, int h);
std::vector<std::uint8_t> desfoque_gaussiano(const std::vector<std::uint8_t>& g, int w, int h,
                                             double sigma);
// The same into `out`, w * h bytes whose contents are never read: every byte is written, in bands
// on the worker pool, so the pages of a fresh buffer are first touched there.
void minimo_3x3(const std::uint8_t* g, std::uint8_t* out, int w, int h);
void desfoque_gaussiano(const std::uint8_t* g, std::uint8_t* out, int w, int h, double sigma);
// 4-connected labelling of the non-zero cells: 0 on zero cells, 1..n on the regions.
std::vector<std::int32_t> rotular(const std::vector<std::uint8_t>& mascara, int w, int h, int& n);

} // namespace zelvik
