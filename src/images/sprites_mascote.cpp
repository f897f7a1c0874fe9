#include <algorithm>
#include <atomic>
#include <filesystem>

#include "app/constantes.h"
#include "app/mascote.h"
#include "app/programa.h"
#include "desktop/telas.h"
#include "images/kernels.h"
#include "images/lista.h"
#include "images/sprites.h"
#include "images/trabalho.h"

namespace zelvik {

// A sprite set built off the UI thread: what it was asked for, and what came of it. The job owns
// it alone until it posts it back to the UI thread.
struct ObraSprites {
    bool recarregar = false;
    std::filesystem::path pasta; // read again when `recarregar`
    std::string modo_fundo;
    Retangulo area; // the work area at the reference point when asked
    double pct = 0;
    bool espelho = false;
    std::uint64_t lista = 0; // generation of `originais`
    ChaveSprites atual;      // what the set on show was built for
    std::shared_ptr<const std::vector<ImagemCompacta>> originais;
    std::atomic<bool> cancelada{false};

    bool recarregada = false; // `originais` and `nomes` are a new list
    std::vector<std::string> nomes;
    bool montada = false; // `img` and `chave` are a new set
    std::vector<ParSprite> img;
    ChaveSprites chave;
};

namespace {

// Every picture of `originais` as a sprite pair for `k`. The sprites are made on the workers, each
// right after its picture, so no flattened picture waits for the others. False when stopped or
// when a sprite could not be made (out of memory).
bool montar(const std::vector<ImagemCompacta>& originais, const ChaveSprites& k,
            const std::atomic<bool>* parar, std::vector<ParSprite>& img) {
    const std::size_t n = originais.size();
    std::vector<ParSprite> novos(n);
    const std::function<void(std::size_t, SpritePronto&)> pronto = [&](std::size_t i,
                                                                       SpritePronto& s) {
        novos[i].direita = plataforma::criar_sprite(s.chapada);
        s.chapada = {};
        if (k.espelho) novos[i].esquerda = plataforma::criar_sprite(s.espelhada);
        s.espelhada = {};
    };
    std::function<bool()> parou;
    if (parar) parou = [parar] { return parar->load(); };
    preparar_sprites(originais, k.h, k.espelho, 0, k.larg_max, pronto, parou);
    if (parar && parar->load()) return false;
    for (const ParSprite& p : novos)
        if (!p.direita) return false;
    img = std::move(novos);
    trabalho::devolver_memoria();
    return true;
}

// A set that shows nothing, when not even one sprite could be made.
std::vector<ParSprite> conjunto_vazio(std::size_t n) {
    Imagem chave(1, 1);
    chave.px = {COR_CHAVE_RGB[0], COR_CHAVE_RGB[1], COR_CHAVE_RGB[2], 255};
    std::vector<ParSprite> r(std::max<std::size_t>(1, n));
    for (auto& p : r)
        p.direita = plataforma::criar_sprite(chave);
    return r;
}

// The job, on the background thread.
void construir(ObraSprites& o) {
    if (o.recarregar) {
        try {
            ListaCompacta l = listar_compactas(o.pasta, o.modo_fundo);
            if (o.cancelada) return;
            o.originais =
                std::make_shared<const std::vector<ImagemCompacta>>(std::move(l.originais));
            o.nomes = std::move(l.nomes);
            o.recarregada = true;
        } catch (...) {
            o.lista = o.atual.lista; // the folder could not be listed: the list stays
        }
    }
    if (o.cancelada) return;
    const ChaveSprites k{altura_alvo(o.area, o.pct, altura_maxima(*o.originais)),
                         largura_maxima(o.area), o.lista, o.espelho};
    if (!o.recarregada && atende(o.atual, k)) return;
    o.montada = montar(*o.originais, k, &o.cancelada, o.img);
    o.chave = k;
}

} // namespace

void Mascote::_ler_imagens() {
    // A folder that exists but cannot be listed leaves the built-in pictures.
    ListaCompacta lista;
    try {
        lista = listar_compactas(pasta_base() / PASTA_IMAGENS, texto_de(ajustes->modo_fundo));
    } catch (...) {
        lista = compactas_embutidas();
    }
    figuras.originais =
        std::make_shared<const std::vector<ImagemCompacta>>(std::move(lista.originais));
    figuras.nomes = std::move(lista.nomes);
    figuras.i_img = 0;
}

int Mascote::_altura_alvo() {
    const auto [px, py] = _ponto_referencia();
    return altura_alvo(area_util(px, py), ajustes->pct, altura_maxima(*figuras.originais));
}

void Mascote::_montar_imagens() {
    const auto [px, py] = _ponto_referencia();
    const Retangulo area = area_util(px, py);
    const ChaveSprites k{_altura_alvo(), largura_maxima(area), figuras.geracao_lista,
                         ajustes->espelhar};
    // Scaling, flattening and the sprites are pure work, spread over the cores, each sprite made
    // right after its picture.
    if (montar(*figuras.originais, k, nullptr, figuras.img)) {
        figuras.chave_sprites = k;
    } else if (figuras.img.empty()) {
        figuras.img = conjunto_vazio(figuras.originais->size());
        figuras.chave_sprites = {};
    }
    _medir();
}

void Mascote::_pedir_imagens(bool recarregar) {
    figuras.pedido_pendente = true;
    figuras.recarga_pendente = figuras.recarga_pendente || recarregar;
    _iniciar_obra();
}

void Mascote::_iniciar_obra() {
    if (figuras.obra || !figuras.pedido_pendente || encerrando) return;
    auto o = std::make_shared<ObraSprites>();
    const auto [px, py] = _ponto_referencia();
    o->recarregar = figuras.recarga_pendente;
    o->area = area_util(px, py);
    o->pct = ajustes->pct;
    o->espelho = ajustes->espelhar;
    o->lista = figuras.recarga_pendente ? figuras.geracao_lista + 1 : figuras.geracao_lista;
    o->atual = figuras.chave_sprites;
    o->originais = figuras.originais;
    figuras.pedido_pendente = figuras.recarga_pendente = false;
    if (!o->recarregar) {
        // What changes nothing (a size already at its limit) builds nothing.
        const ChaveSprites k{altura_alvo(o->area, o->pct, altura_maxima(*figuras.originais)),
                             largura_maxima(o->area), figuras.geracao_lista, o->espelho};
        if (atende(figuras.chave_sprites, k)) return;
    } else {
        o->pasta = pasta_base() / PASTA_IMAGENS;
        o->modo_fundo = texto_de(ajustes->modo_fundo);
    }
    figuras.obra = o;
    const bool entregue = trabalho::em_fundo([o, alvo = alvo_bandeja] {
        construir(*o);
        plataforma::postar([o, alvo] {
            if (Mascote* m = *alvo) m->_receber_obra(o);
        });
    });
    if (!entregue) { // no thread to spare: built here, as before
        construir(*o);
        _receber_obra(o);
    }
}

void Mascote::_receber_obra(const std::shared_ptr<ObraSprites>& o) {
    if (o != figuras.obra || encerrando) return;
    figuras.obra.reset();
    if (o->recarregada) {
        figuras.originais = o->originais;
        figuras.nomes = std::move(o->nomes);
        figuras.geracao_lista = o->lista;
        figuras.i_img = 0;
    }
    if (o->montada) {
        figuras.img = std::move(o->img);
        figuras.chave_sprites = o->chave;
    } else if (o->recarregada) {
        // A new list whose sprites could not be made: nothing of the old set fits it.
        figuras.img = conjunto_vazio(figuras.originais->size());
        figuras.chave_sprites = {};
    }
    o->originais.reset();
    Mudou m;
    if (o->montada || o->recarregada) m.o_que = Mudanca::sprites;
    if (o->recarregada) m.o_que = m.o_que | Mudanca::lista;
    _seguir(m);
    _iniciar_obra(); // what arrived meanwhile, merged
}

void Mascote::_cancelar_obra() {
    if (figuras.obra) figuras.obra->cancelada = true;
    figuras.obra.reset();
    figuras.pedido_pendente = figuras.recarga_pendente = false;
}

void Mascote::_medir() {
    const plataforma::Sprite& s = _atual();
    tela.larg = plataforma::largura(s);
    tela.alt = plataforma::altura(s);
}

const plataforma::Sprite& Mascote::_atual() {
    const int n = static_cast<int>(figuras.img.size());
    const int i = ((figuras.i_img % n) + n) % n;
    // A set built without mirrors shows unmirrored until the one asked for with them is swapped
    // in: the mirror is never made on this thread.
    if (ajustes->espelhar && andar.direcao == -1 && figuras.img[i].esquerda)
        return *figuras.img[i].esquerda;
    return *figuras.img[i].direita;
}

} // namespace zelvik
