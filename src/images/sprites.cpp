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

bool atende(const ChaveSprites& feito, const ChaveSprites& pedido) {
    return feito.h == pedido.h && feito.larg_max == pedido.larg_max &&
           feito.lista == pedido.lista && (feito.espelho || !pedido.espelho);
}

int largura_maxima(const Retangulo& area) {
    return static_cast<int>(std::clamp<long long>(0LL + area.dir - area.esq, 1, MAX_LADO_SPRITE));
}

int altura_maxima(const std::vector<ImagemCompacta>& originais) {
    int a = 0;
    for (const auto& o : originais)
        a = std::max(a, o.alt);
    return a;
}

namespace {
constexpr std::size_t ORCAMENTO_SPRITES = std::size_t{32} << 20;
} // namespace

std::vector<SpritePronto>
preparar_sprites(const std::vector<ImagemCompacta>& originais, int h, bool espelho,
                 unsigned trabalhadores, int larg_max,
                 const std::function<void(std::size_t, SpritePronto&)>& pronto,
                 const std::function<bool()>& parar) {
    std::vector<SpritePronto> r(originais.size());
    // One full-size scratch picture per thread, reused from picture to picture.
    // Each thread holds a full-size picture and the scaling's buffers, about 8 bytes per pixel of
    // the largest original: the threads share a budget, so that a rebuild holds little more than
    // the sets it replaces. Small pictures still get every core.
    std::size_t maior = 1;
    for (const auto& o : originais)
        maior = std::max(maior, static_cast<std::size_t>(o.larg) * static_cast<std::size_t>(o.alt));
    const std::size_t por_memoria = std::max<std::size_t>(1, ORCAMENTO_SPRITES / (8 * maior));
    std::vector<Imagem> rascunho(std::min({std::size_t{trabalho::vagas(trabalhadores)},
                                           std::max<std::size_t>(1, r.size()), por_memoria}));
    std::vector<RascunhoEscala> escala(rascunho.size());
    trabalho::repartir(
        r.size(), static_cast<unsigned>(rascunho.size()), [&](std::size_t k, unsigned vaga) {
            const ImagemCompacta& o = originais[k];
            Imagem& cheia = rascunho[vaga];
            SpritePronto& s = r[k];
            if (parar && parar()) return;
            if (o.vazia() || !descompactar(o, cheia)) return;
            try {
                // Never wider than the work area nor than a window can be.
                const TamanhoSprite t = tamanho_sprite(o.larg, o.alt, h, MAX_LADO_SPRITE, larg_max);
                Imagem base = redimensionar(cheia, t.larg, t.alt, &escala[vaga]);
                s.chapada = achatar(base);
                if (espelho) s.espelhada = achatar(espelhar(base));
                if (pronto) pronto(k, s);
            } catch (...) {
                s = {};
            }
        });
    rascunho = {};
    escala = {};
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
