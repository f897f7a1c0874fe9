#include <algorithm>
#include <thread>

#include "app/mascote.h"
#include "desktop/telas.h"
#include "images/kernels.h"
#include "images/sprites.h"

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
    const std::size_t n = originais.size();

    // Scaling and flattening are pure work: spread them over the cores. The sprites themselves
    // belong to the toolkit and are made here on the UI thread.
    std::vector<Imagem> novas_bases(n), chapadas(n), espelhadas(com_espelho ? n : 0);
    auto preparar = [&](std::size_t k) {
        const Imagem& o = originais[k];
        novas_bases[k] = redimensionar(o, largura_escalada(o.larg, o.alt, h), h);
        chapadas[k] = achatar(novas_bases[k]);
        if (com_espelho) espelhadas[k] = achatar(::espelhar(novas_bases[k]));
    };
    const std::size_t trabalhadores =
        std::min<std::size_t>(n, std::max(1u, std::thread::hardware_concurrency()));
    if (trabalhadores <= 1) {
        for (std::size_t k = 0; k < n; ++k)
            preparar(k);
    } else {
        std::atomic<std::size_t> proximo{0};
        std::vector<std::thread> fios;
        for (std::size_t w = 0; w < trabalhadores; ++w)
            fios.emplace_back([&] {
                for (std::size_t k; (k = proximo.fetch_add(1)) < n;)
                    preparar(k);
            });
        for (auto& f : fios)
            f.join();
    }

    std::vector<ParSprite> novos(n);
    int l = 0, a = 0;
    for (std::size_t k = 0; k < n; ++k) {
        novos[k].direita = plataforma::criar_sprite(chapadas[k]);
        if (com_espelho) novos[k].esquerda = plataforma::criar_sprite(espelhadas[k]);
        l = std::max(l, plataforma::largura(*novos[k].direita));
        a = std::max(a, plataforma::altura(*novos[k].direita));
    }
    base = std::move(novas_bases);
    img = std::move(novos);
    larg = l;
    alt = a;
}

void Mascote::_garantir_espelho(int i) {
    auto& par = img[static_cast<std::size_t>(i)];
    if (!par.esquerda) par.esquerda = plataforma::criar_sprite(achatar(::espelhar(base[i])));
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
