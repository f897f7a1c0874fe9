#include "app/mascote.h"

#include "app/constantes.h"
#include "app/idiomas.h"
#include "app/programa.h"
#include "behaviour/movimento.h"
#include "desktop/telas.h"
#include "images/lista.h"
#include "images/sprites.h"

namespace zelvik {

namespace {

std::uint64_t semente_do_sistema() {
    std::random_device rd;
    return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
}

} // namespace

Mascote::Mascote(plataforma::Janela& root_, Config& cfg_, std::optional<std::uint64_t> semente)
    : root(root_), cfg(cfg_), ajustes(cfg_), rng(semente ? *semente : semente_do_sistema()) {
    // Every setting was read into `ajustes` above: the language, the background mode, the lock.
    _ler_imagens();

    _sortear_rumos();

    telas_medidas = plataforma::monitores();
    const TelaVirtual v = area_virtual();
    vx = v.vx;
    vy = v.vy;
    vw = v.vw;
    vh = v.vh;

    _montar_imagens();

    // Initial placement: on the floor (anywhere in the bounds when bouncing).
    // x is drawn across the bounds seen from the virtual centre; the floor is then the one at x,
    // so that the mascot never starts below a shorter monitor, where nothing shows it.
    const Retangulo lim = _limites();
    auto lim_em = [this](double px) { return _limites_em(px, vy + vh / 2.0); };
    EstadoMovimento e{0, 0, andar.direcao, andar.dir_v, andar.ang};
    e = posicao_inicial(e, ajustes->movimento, lim, lim_em, tela.larg, tela.alt, rng);
    tela.x = e.x;
    tela.y = e.y;
    tela.tem_posicao = true;

    _janela();
    aplicar_camada();
    _menu();
    _eventos();
    if (ajustes->usar_bandeja) _iniciar_bandeja();
    _agendar_troca();
    plataforma::vigiar_janela_ativa(root, [this] { _conferir_tela_cheia(); });
    _manter_atras();
    loop();
}

Mascote::~Mascote() {
    *alvo_bandeja = nullptr; // tray posts and rebuilds still queued find no mascot
    _cancelar_obra();
    try {
        plataforma::vigiar_janela_ativa(root, {});
    } catch (...) {
    }
}

std::string Mascote::t(std::string_view k) const {
    return texto(ajustes->idi, k);
}

std::pair<double, double> Mascote::_ponto_referencia() const {
    if (tela.tem_posicao) return {tela.x, tela.y};
    return {vx + vw / 2.0, vy + vh / 2.0};
}

void Mascote::sair() {
    if (encerrando) return;
    encerrando = true;
    _cancelar_obra(); // exit never waits behind a rebuild
    if (tray) {
        try {
            plataforma::parar_bandeja(*tray);
        } catch (...) {
        }
    }
    try {
        plataforma::destruir_janela(root);
    } catch (...) {
    }
}

} // namespace zelvik
