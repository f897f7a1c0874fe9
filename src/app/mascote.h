#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "app/ajustes.h"
#include "app/config.h"
#include "behaviour/andar.h"
#include "controls/menu.h"
#include "desktop/na_tela.h"
#include "desktop/retangulo.h"
#include "images/figuras.h"
#include "platform/platform.h"

namespace zelvik {

inline constexpr int MANTER_ATRAS_MS = 1200;

// The mascot: all run-time state, and the one class with behaviour. Each subsystem's .cpp
// defines the operations that belong to it. Fields belong to the UI thread; the settings live in
// `ajustes`, whose published values are all that the tray thread reads.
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
    // Every setting, changed only through its operations (app/ajustes.h).
    Ajustes ajustes;
    // Where each action of a tray menu lands; reset when the mascot goes (UI thread only).
    const std::shared_ptr<Mascote*> alvo_bandeja = std::make_shared<Mascote*>(this);
    // The pictures, their sprites and the rebuild in flight (images/figuras.h).
    Figuras figuras;
    // The headings, the drop gap, the pause and the drag (behaviour/andar.h).
    Andar andar;
    int vx = 0, vy = 0, vw = 0, vh = 0;
    std::vector<Monitor> telas_medidas; // the monitors vx..vh were measured with
    // The position, the size on show and the full-screen state (desktop/na_tela.h).
    NaTela tela;
    std::shared_ptr<const Menu> menu;
    std::mt19937_64 rng;

    // ---- operations, in order of declaration ----
    std::string t(std::string_view k) const;
    Retangulo _limites();
    // Measures vx..vh again when the platform's monitors are not those they were measured with,
    // and brings a mascot left on no monitor back inside the bounds. True when they changed.
    bool _seguir_telas();
    // The bounds for a top-left corner at (px, py).
    Retangulo _limites_em(double px, double py);
    // The same with the "monitor" setting already read.
    Retangulo _limites_em(double px, double py, ModoMonitor monitor);
    // The picture list read at start-up: the folder's, else the built-in pictures.
    void _ler_imagens();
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
    const plataforma::Sprite& _atual();
    void _mostrar();
    void _janela();
    std::uintptr_t _hwnd();
    void aplicar_camada();
    void _manter_atras();
    // What follows a change, decided here alone from what it set (controls/acoes.cpp): the
    // sprites, the window, the layer, both menus, and the once-a-run box of a failed write.
    void _seguir(const Mudou& m);
    // The first failure of a run to write config.ini said once, after the action that met it.
    void _gravar(bool gravado);
    void _avisar_gravacao();
    void mudar_movimento(ModoMovimento valor);
    void mudar_tamanho(double d);
    void tamanho_padrao();
    void _reposicionar();
    void mudar_velocidade(double d);
    void velocidade_padrao();
    void mudar_intervalo(double valor);
    void mudar_ordem(Ordem valor);
    void mudar_espelho(std::optional<bool> valor = {});
    void mudar_monitor(ModoMonitor valor);
    void mudar_camada(Camada valor);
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
    // The headings drawn at start-up: direcao, then dir_v, then ang.
    void _sortear_rumos();
    void _virar(int nova);
    void loop();
    // Asks the platform for the active window and steps aside, or comes back.
    void _conferir_tela_cheia();

    // Runs one menu command (either menu; the tray's arrive here through _no_tk), as the table
    // of actions says (controls/tabela_acoes.cpp).
    void executar(const Comando& c);
    // The reference point of the bounds and the target height.
    std::pair<double, double> _ponto_referencia() const;
};

} // namespace zelvik
