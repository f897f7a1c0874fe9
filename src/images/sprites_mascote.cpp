#include <algorithm>

#include "app/mascote.h"
#include "desktop/telas.h"
#include "images/kernels.h"
#include "images/sprites.h"
#include "images/trabalho.h"

namespace zelvik {

int Mascote::_altura_alvo() {
    const auto [px, py] = _ponto_referencia();
    int alt_max = 0;
    for (const auto& o : originais)
        alt_max = std::max(alt_max, o.alt);
    return altura_alvo(area_chao(px, py), pct, alt_max);
}

void Mascote::_montar_imagens() {
    const int h = _altura_alvo();
    const bool com_espelho = espelhar;
    // Scaling and flattening are pure work, spread over the cores. The sprites themselves
    // belong to the toolkit and are made here on the UI thread.
    std::vector<SpritePronto> prontos = preparar_sprites(originais, h, com_espelho);

    const std::size_t n = prontos.size();
    std::vector<ParSprite> novos(n);
    std::vector<ImagemCompacta> novas_bases(n);
    int l = 0, a = 0;
    for (std::size_t k = 0; k < n; ++k) {
        novos[k].direita = plataforma::criar_sprite(prontos[k].chapada);
        if (com_espelho) novos[k].esquerda = plataforma::criar_sprite(prontos[k].espelhada);
        novas_bases[k] = std::move(prontos[k].base);
        prontos[k] = {};
        l = std::max(l, plataforma::largura(*novos[k].direita));
        a = std::max(a, plataforma::altura(*novos[k].direita));
    }
    base = std::move(novas_bases);
    img = std::move(novos);
    larg = l;
    alt = a;
    trabalho::devolver_memoria();
}

void Mascote::_garantir_espelho(int i) {
    auto& par = img[static_cast<std::size_t>(i)];
    if (!par.esquerda)
        par.esquerda = plataforma::criar_sprite(achatar(zelvik::espelhar(descompactar(base[i]))));
}

const plataforma::Sprite& Mascote::_atual() {
    const int n = static_cast<int>(img.size());
    const int i = ((i_img % n) + n) % n;
    if (espelhar && direcao == -1) {
        _garantir_espelho(i);
        return *img[i].esquerda;
    }
    return *img[i].direita;
}

} // namespace zelvik
