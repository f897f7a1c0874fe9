#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "images/compacta.h"
#include "images/sprites.h"
#include "platform/platform.h"

namespace zelvik {

// A sprite pair: the sprite as drawn (facing +1) and, once made, its mirror (facing -1).
struct ParSprite {
    std::shared_ptr<const plataforma::Sprite> direita;
    std::shared_ptr<const plataforma::Sprite> esquerda;
};

struct ObraSprites; // a sprite set being built off the UI thread (images/sprites_mascote.cpp)

// The mascot's picture set: the list, the sprites made from it, the one on show and the rebuild
// in flight. Changed only by the operations of Mascote defined in src/images/ (sprites_mascote,
// troca_mascote); UI thread only.
struct Figuras {
    // Full size, kept compact; shared with a rebuild in flight, replaced whole.
    std::shared_ptr<const std::vector<ImagemCompacta>> originais;
    std::vector<std::string> nomes;
    int i_img = 0;
    std::vector<ParSprite> img;
    ChaveSprites chave_sprites;      // what `img` was built for
    std::uint64_t geracao_lista = 0; // counts the picture lists read
    // The rebuild in flight (null when none) and what arrived meanwhile, merged into one.
    std::shared_ptr<ObraSprites> obra;
    bool pedido_pendente = false;
    bool recarga_pendente = false;
};

} // namespace zelvik
