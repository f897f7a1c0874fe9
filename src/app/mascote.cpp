#include "app/mascote.h"

#include <numbers>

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
    : root(root_), cfg(cfg_), rng(semente ? *semente : semente_do_sistema()) {
    // Interface language: an exact code from the settings, else the system's.
    const std::string pedido = cfg.txt("idioma");
    idi = e_codigo_idioma(pedido) ? pedido : idioma_do_sistema();

    modo_fundo = cfg.opcao("remover_fundo", {"auto", "sim", "nao"});

    // Pictures; a folder that exists but cannot be listed leaves the built-in ones.
    ListaCompacta lista;
    try {
        lista = listar_compactas(pasta_base() / PASTA_IMAGENS, modo_fundo);
    } catch (...) {
        lista = compactas_embutidas();
    }
    originais = std::make_shared<const std::vector<ImagemCompacta>>(std::move(lista.originais));
    nomes = std::move(lista.nomes);

    i_img = 0;
    pausado = false;
    arrastando = false;
    std::uniform_int_distribution<int> moeda(0, 1);
    direcao = moeda(rng) ? +1 : -1;
    dir_v = moeda(rng) ? +1 : -1;
    ang = std::uniform_real_distribution<double>(0.0, 2 * std::numbers::pi)(rng);
    folga = 0.0;

    telas_medidas = plataforma::monitores();
    const TelaVirtual v = area_virtual();
    vx = v.vx;
    vy = v.vy;
    vw = v.vw;
    vh = v.vh;

    if (cfg.opcao("monitor", {"todos", "preso"}) == "preso")
        preso = ler_monitor_id(cfg.txt("monitor_id"));

    pct = cfg.num("tamanho_pct", TAM_MIN_PCT, TAM_MAX_PCT);
    movimento = cfg.opcao("movimento", {"horizontal", "vertical", "aleatorio", "parado"});
    espelhar = cfg.sim("espelhamento");
    intervalo = cfg.num("intervalo_min", 0.0, 1440.0);
    ordem = cfg.opcao("ordem", {"sequencial", "aleatoria"});
    vel = cfg.num("velocidade", VEL_MIN, VEL_MAX);
    camada = cfg.opcao("camada", {"frente", "atras"});
    usar_bandeja = cfg.sim("bandeja");

    _montar_imagens();

    // Initial placement: on the floor (anywhere in the bounds when bouncing).
    // x is drawn across the bounds seen from the virtual centre; the floor is then the one at x,
    // so that the mascot never starts below a shorter monitor, where nothing shows it.
    const Retangulo lim = _limites();
    auto lim_em = [this](double px) { return _limites_em(px, vy + vh / 2.0); };
    EstadoMovimento e{0, 0, direcao, dir_v, ang};
    e = posicao_inicial(e, *movimento.ler(), lim, lim_em, larg, alt, rng);
    x = e.x;
    y = e.y;
    tem_posicao = true;

    _janela();
    aplicar_camada();
    _menu();
    _eventos();
    if (usar_bandeja) _iniciar_bandeja();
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
    return texto(*idi.ler(), k);
}

std::pair<double, double> Mascote::_ponto_referencia() const {
    if (tem_posicao) return {x, y};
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

void Mascote::executar(const Comando& c) {
    if (encerrando) return; // a post that arrives during shutdown
    switch (c.acao) {
    case Acao::movimento:
        mudar_movimento(c.valor);
        break;
    case Acao::maior:
        mudar_tamanho(+PASSO_PCT);
        break;
    case Acao::menor:
        mudar_tamanho(-PASSO_PCT);
        break;
    case Acao::tamanho_padrao:
        tamanho_padrao();
        break;
    case Acao::mais_rapido:
        mudar_velocidade(+PASSO_VEL);
        break;
    case Acao::mais_devagar:
        mudar_velocidade(-PASSO_VEL);
        break;
    case Acao::velocidade_padrao:
        velocidade_padrao();
        break;
    case Acao::intervalo:
        mudar_intervalo(c.numero);
        break;
    case Acao::ordem:
        mudar_ordem(c.valor);
        break;
    case Acao::anterior:
        imagem_anterior();
        break;
    case Acao::proxima:
        proxima_imagem();
        break;
    case Acao::escolher:
        escolher_imagem(c.indice);
        break;
    case Acao::recarregar:
        recarregar();
        break;
    case Acao::espelho:
        if (c.valor.empty())
            mudar_espelho();
        else
            mudar_espelho(c.valor == "sim");
        break;
    case Acao::monitor:
        mudar_monitor(c.valor);
        break;
    case Acao::camada:
        mudar_camada(c.valor);
        break;
    case Acao::idioma:
        mudar_idioma(c.valor);
        break;
    case Acao::pausa:
        alternar_pausa();
        break;
    case Acao::sobre:
        sobre();
        break;
    case Acao::sair:
        sair();
        break;
    }
}

} // namespace zelvik
