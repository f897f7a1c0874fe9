#pragma once

// A third implementation of platform.h for in-process tests of the core: no toolkit, no display.
// It records what the core asks of the toolkit and lets a test fire what the toolkit would
// deliver (timers, pointer events, keys, menu choices, tray posts) on a fake clock in
// milliseconds, over a fake desktop of monitors and work areas set by the test.
//
// The test's own thread plays the UI thread. Everything here is for that thread, except where
// said otherwise.

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "controls/menu.h"
#include "desktop/retangulo.h"
#include "images/imagem.h"
#include "platform/platform.h"

using namespace zelvik;

namespace zelvik::plataforma {

struct Sprite {
    Imagem chapada; // the flattened picture the core handed over
};

struct Janela {
    std::string titulo;
    bool mascote = false;   // tornar_mascote was called
    bool destruida = false; // destruir_janela was called
    std::optional<bool> no_topo;
    bool mostrada = false;
    int x = 0, y = 0;               // position of the last mostrar or mover
    const Sprite* sprite = nullptr; // identity of the sprite shown last; never read through
    Imagem imagem;                  // its pixels, copied as a toolkit would
    int mostrar_chamadas = 0;
    int mover_chamadas = 0;
    std::optional<bool> nao_ativar;  // the last definir_nao_ativar (Windows builds)
    std::vector<bool> empilhamentos; // each empilhar: true to the bottom, false to the top
    std::vector<bool> manutencoes;   // each run of the keep-layer timer: true when behind
    bool escondida = false;          // recolher(true) was the last call
    std::vector<bool> recolhimentos; // each recolher call
    Manipuladores eventos;
};

struct Bandeja {
    std::mutex m;
    std::condition_variable cv;
    std::string nome, titulo;
    int icone_larg = 0, icone_alt = 0;
    std::shared_ptr<const Menu> menu;
    int trocas = 0;
    bool executando = false; // executar_bandeja has been entered
    bool parada = false;     // parar_bandeja was called
    bool terminou = false;   // executar_bandeja has returned
    std::thread::id fio;     // the thread that runs executar_bandeja

    std::shared_ptr<const Menu> menu_atual() {
        std::lock_guard t(m);
        return menu;
    }
};

} // namespace zelvik::plataforma

namespace teste {

struct Monitor {
    Retangulo geometria;
    Retangulo area; // work area
};

struct MenuAberto {
    std::shared_ptr<const Menu> menu;
    int x = 0, y = 0;
};

struct Mensagem {
    std::string titulo, texto;
};

struct Gravacao {
    std::filesystem::path destino;
    std::string dados;
};

// A fresh world: clock at 0, no timers or posts (pending ones are dropped unrun), no windows,
// one 1920 x 1080 monitor with a 1920 x 1040 work area, tray available, pointer at (0, 0).
// Waits (bounded) for tray threads still running to return.
void reiniciar();

// ---- process ----
void definir_executavel(const std::filesystem::path& p);
void definir_tem_tray(bool sim);
// The UI thread's calls into the platform, in order: the function's name ("agendar 33" with its
// delay). Posts, pointer and screen queries are not recorded.
const std::vector<std::string>& chamadas();
void limpar_chamadas();
// Sprites made so far on any thread (never reset).
long long sprites_criados();
// Every gravar_atomico call, in order (successful or not).
const std::vector<Gravacao>& gravacoes();
// While set, gravar_atomico fails without touching the file.
void definir_falha_gravacao(bool falhar);
// The next `n` calls of criar_janela return null (-1: every call).
void definir_falhas_criar_janela(int n);

// ---- desktop ----
// Monitors in order; the virtual screen is their union unless `virtual_` is given. An empty list
// makes every screen query fail (the core's fallbacks apply).
void definir_monitores(std::vector<Monitor> monitores, std::optional<Retangulo> virtual_ = {});
void definir_tamanho_tela(int w, int h);
void definir_ponteiro(int x, int y);

// The active window the platform reports (nullopt: none), and, when `avisar`, the watcher's
// callback run at once, as the toolkit runs it after an event.
void definir_janela_ativa(std::optional<JanelaAtiva> a, bool avisar = true);
// Whether a watcher is registered (vigiar_janela_ativa with a callback).
bool vigiando_janela_ativa();
// How many times janela_ativa was asked.
int consultas_janela_ativa();

// ---- time ----
long long agora();
// Runs the posts, then every timer that falls due up to now + ms, in order of due time (posts
// made meanwhile run before the next timer); the clock ends at now + ms.
void avancar(int ms);
// Runs the pending posts only (and those they make), with the clock standing.
void rodar_postados();
std::size_t timers_pendentes();
std::size_t postados_pendentes();
// Delays of the pending timers, from now, in order of due time.
std::vector<long long> atrasos_pendentes();

// ---- the window and its events ----
plataforma::Janela* janela(); // the last one created, or nullptr
// Left press at (x, y) inside the window; the pointer moves there on the desktop.
void pressionar(int x, int y);
// Pointer motion to (x_tela, y_tela) with the left button held.
void arrastar_para(int x_tela, int y_tela);
void soltar();
// Right press at (x, y) inside the window.
void clique_direito(int x, int y);
void tecla_escape();

// ---- menus and message boxes ----
const std::vector<MenuAberto>& menus_abertos();
const std::vector<Mensagem>& mensagens();
// The item at `caminho` (indices, one per level); nullptr when there is none.
const ItemMenu* item(const Menu& m, std::initializer_list<int> caminho);
const ItemMenu* item(const Menu& m, const std::vector<int>& caminho);
// Runs the item's action as the toolkit does: the menu kept alive, the action copied first.
// False when there is no such command.
bool escolher(std::shared_ptr<const Menu> m, const std::vector<int>& caminho);

// ---- tray ----
const std::vector<std::shared_ptr<plataforma::Bandeja>>& bandejas();
// Chooses an item of the tray's current menu on a thread of its own, as the tray thread would,
// and waits for the action to return. False when there is no tray or no such command.
bool escolher_na_bandeja(const std::vector<int>& caminho);
// Asks the tray's current menu for the mark of an item on a thread of its own.
std::optional<bool> marca_na_bandeja(const std::vector<int>& caminho);

} // namespace teste
