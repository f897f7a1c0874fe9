#include "images/sprites.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "images/kernels.h"
#include "images/tamanho_sprite.h"
#include "images/trabalho.h"

namespace zelvik {

int altura_alvo(const Retangulo& area, double pct, int alt_max) {
    const int util = std::max(ALTURA_UTIL_MIN, area.baixo - area.cima);
    int h = static_cast<int>(std::trunc(util * pct / 100.0));
    h = std::min(h, alt_max);
    return std::max(TAM_MIN_PX, h);
}

int largura_escalada(int larg, int alt, int h) {
    return tamanho_sprite(larg, alt, h, std::numeric_limits<int>::max()).larg;
}

std::vector<SpritePronto> preparar_sprites(const std::vector<ImagemCompacta>& originais, int h,
                                           bool espelho, unsigned trabalhadores) {
    std::vector<SpritePronto> r(originais.size());
    // One full-size scratch picture per thread, reused from picture to picture.
    std::vector<Imagem> rascunho(
        std::min<std::size_t>(trabalho::vagas(trabalhadores), std::max<std::size_t>(1, r.size())));
    trabalho::repartir(r.size(), static_cast<unsigned>(rascunho.size()),
                       [&](std::size_t k, unsigned vaga) {
                           const ImagemCompacta& o = originais[k];
                           Imagem& cheia = rascunho[vaga];
                           SpritePronto& s = r[k];
                           if (o.vazia() || !descompactar(o, cheia)) return;
                           try {
                               const TamanhoSprite t =
                                   tamanho_sprite(o.larg, o.alt, h); // never wider than a window
                               Imagem base = redimensionar(cheia, t.larg, t.alt);
                               s.chapada = achatar(base);
                               if (espelho) s.espelhada = achatar(espelhar(base));
                               s.base = compactar(base);
                           } catch (...) {
                               s = {};
                           }
                       });
    rascunho = {};
    trabalho::devolver_memoria();
    return r;
}

std::vector<ImagemCompacta> compactar_todas(std::vector<Imagem>&& imagens, unsigned trabalhadores) {
    std::vector<ImagemCompacta> r(imagens.size());
    trabalho::repartir(r.size(), trabalhadores, [&](std::size_t k, unsigned) {
        Imagem im = std::move(imagens[k]);
        r[k] = compactar(im);
    });
    imagens = {};
    trabalho::devolver_memoria();
    return r;
}

} // namespace zelvik
