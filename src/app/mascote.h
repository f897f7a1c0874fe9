#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/config.h"
#include "app/publicado.h"
#include "controls/menu.h"
#include "desktop/retangulo.h"
#include "images/compacta.h"
#include "images/imagem.h"
#include "images/sprites.h"
#include "platform/platform.h"

namespace zelvik {

inline constexpr double TAM_MIN_PCT = 4.0;
inline constexpr double TAM_MAX_PCT = 60.0;
inline constexpr double PASSO_PCT = 2.0;
inline constexpr double VEL_MIN = 0.3;
inline constexpr double VEL_MAX = 12.0;
inline constexpr double PASSO_VEL = 0.5;
inline constexpr int MANTER_ATRAS_MS = 1200;

// A sprite pair: the sprite as drawn (facing +1) and, once made, its mirror (facing -1).
struct ParSprite {
    std::shared_ptr<const plataforma::Sprite> direita;
    std::shared_ptr<const plataforma::Sprite> esquerda;
};

// The fields that the tray's mark queries read, published whole (Publicado, atomics). They live
// in a block of their own that the tray's menus share, so that a tray thread still running
// after the mascot is gone reads live memory.
struct ObraSprites; // a sprite set being built off the UI thread (images/sprites_mascote.cpp)

struct Publicados {
    Publicado<std::string> idi;
    Publicado<std::optional<Retangulo>> preso;
    Publicado<std::string> movimento;
    std::atomic<bool> espelhar{false};
    std::atomic<double> intervalo{0.0};
    Publicado<std::string> ordem;
    Publicado<std::string> camada;
};

// The mascot: all run-time state, and the one class with behaviour. Each subsystem's .cpp
// defines the operations that belong to it. Fields belong to the UI thread, except the seven
// that the tray's mark queries read, which live in `pub`.
class Mascote {
  public:
    // `semente` fixes the random engine (tests); otherwise it is seeded from random_device.
    Mascote(plataforma::Janela& root, Config& cfg, std::optional<std::uint64_t> semente = {});
    Mascote(const Mascote&) = delete;
    Mascote& operator=(const Mascote&) = delete;
    ~Mascote();

    // ---- state, in construction order ----
    plataforma::Janela& root;
    Config& cfg;
    std::shared_ptr<plataforma::Bandeja> tray;
    bool encerrando = false;
    // The box that says changes cannot be kept has been shown (once a run).
    bool aviso_gravacao = false;
    const std::shared_ptr<Publicados> pub = std::make_shared<Publicados>();
    // Where each action of a tray menu lands; reset when the mascot goes (UI thread only).
    const std::shared_ptr<Mascote*> alvo_bandeja = std::make_shared<Mascote*>(this);
    Publicado<std::string>& idi = pub->idi;
    std::string modo_fundo;
    // Full size, kept compact; shared with a rebuild in flight, replaced whole.
    std::shared_ptr<const std::vector<ImagemCompacta>> originais;
    std::vector<std::string> nomes;
    int i_img = 0;
    bool pausado = false;
    bool arrastando = false;
    int direcao = 1;
    int dir_v = 1;
    double ang = 0;
    double folga = 0;
    int vx = 0, vy = 0, vw = 0, vh = 0;
    std::vector<Monitor> telas_medidas; // the monitors vx..vh were measured with
    Publicado<std::optional<Retangulo>>& preso = pub->preso;
    double pct = 0;
    Publicado<std::string>& movimento = pub->movimento;
    std::atomic<bool>& espelhar = pub->espelhar;
    std::atomic<double>& intervalo = pub->intervalo;
    Publicado<std::string>& ordem = pub->ordem;
    double vel = 0;
    Publicado<std::string>& camada = pub->camada;
    bool usar_bandeja = true;
    std::vector<ImagemCompacta> base; // scaled, for mirrors made later
    std::vector<ParSprite> img;
    int larg = 0, alt = 0;           // the sprite on show
    ChaveSprites chave_sprites;      // what `img` was built for
    std::uint64_t geracao_lista = 0; // counts the picture lists read
    // The rebuild in flight (null when none) and what arrived meanwhile, merged into one.
    std::shared_ptr<ObraSprites> obra;
    bool pedido_pendente = false;
    bool recarga_pendente = false;
    double x = 0, y = 0;
    bool tem_posicao = false; // x, y unset until the initial placement
    std::shared_ptr<const Menu> menu;
    std::string v_mov, v_int, v_ord, v_mon, v_cam, v_idi;
    bool v_esp = false;
    int _dx = 0, _dy = 0;
    std::mt19937_64 rng;
    // Out of the way of a full-screen window (tela_cheia_mascote.cpp): on its monitor, paused
    // (hidden in front); the other monitors that show one, kept off in the bounds.
    bool recolhido = false;
    bool escondida = false;    // the window is off the screen
    bool loop_parado = false;  // the motion loop's chain ended while recolhido
    bool troca_parada = false; // the switch timer's chain ended while recolhido
    std::vector<Retangulo> bloqueados;

    // ---- operations, in order of declaration ----
    std::string t(std::string_view k) const;
    Retangulo _limites();
    // Measures vx..vh again when the platform's monitors are not those they were measured with,
    // and brings a mascot left on no monitor back inside the bounds. True when they changed.
    bool _seguir_telas();
    // The bounds for a top-left corner at (px, py).
    Retangulo _limites_em(double px, double py);
    // The same with the "monitor" setting already read.
    Retangulo _limites_em(double px, double py, std::string_view monitor);
    int _altura_alvo();
    void _montar_imagens();
    // Asks for the sprite set to be rebuilt (and the folder read again when `recarregar`) off
    // the UI thread; the current set stays on show until the new one is swapped in.
    void _pedir_imagens(bool recarregar = false);
    void _iniciar_obra();
    void _receber_obra(const std::shared_ptr<ObraSprites>& o);
    // Stops the rebuild in flight (its pictures not yet begun are skipped); drops what waits.
    void _cancelar_obra();
    // larg and alt from the sprite to show now.
    void _medir();
    void _garantir_espelho(int i);
    const plataforma::Sprite& _atual();
    void _mostrar();
    void _janela();
    std::uintptr_t _hwnd();
    void aplicar_camada();
    void _manter_atras();
    // cfg.set, and the first failure of a run said once, after the action that met it.
    void _gravar(std::string_view chave, std::string valor);
    void _avisar_gravacao();
    void mudar_movimento(const std::string& valor);
    void mudar_tamanho(double d);
    void tamanho_padrao();
    void _reposicionar();
    void mudar_velocidade(double d);
    void velocidade_padrao();
    void mudar_intervalo(double valor);
    void mudar_ordem(const std::string& valor);
    void mudar_espelho(std::optional<bool> valor = {});
    void mudar_monitor(const std::string& valor);
    void mudar_camada(const std::string& valor);
    void mudar_idioma(const std::string& valor);
    void escolher_imagem(int i);
    void proxima_imagem();
    void imagem_anterior();
    void recarregar();
    void _agendar_troca();
    void tick();
    void alternar_pausa();
    void sobre();
    void sair();
    void _menu();
    void _refazer_menu();
    void _no_tk(Comando c);
    std::shared_ptr<const Menu> _menu_bandeja();
    void _iniciar_bandeja();
    void _atualizar_bandeja();
    void _eventos();
    void pega(const plataforma::EventoPonteiro& e);
    void puxa(const plataforma::EventoPonteiro& e);
    void solta(const plataforma::EventoPonteiro& e);
    void abre_menu(const plataforma::EventoPonteiro& e);
    void _virar(int nova);
    void loop();
    // Asks the platform for the active window and steps aside, or comes back.
    void _conferir_tela_cheia();

    // Runs one menu command (either menu; the tray's arrive here through _no_tk).
    void executar(const Comando& c);
    // The reference point of the bounds and the target height.
    std::pair<double, double> _ponto_referencia() const;
};

} // namespace zelvik
