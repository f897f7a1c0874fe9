#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/config.h"
#include "app/modos.h"
#include "app/publicado.h"
#include "desktop/retangulo.h"

namespace zelvik {

inline constexpr double TAM_MIN_PCT = 4.0;
inline constexpr double TAM_MAX_PCT = 60.0;
inline constexpr double PASSO_PCT = 2.0;
inline constexpr double VEL_MIN = 0.3;
inline constexpr double VEL_MAX = 12.0;
inline constexpr double PASSO_VEL = 0.5;

// Every setting's typed value. A published set is never changed: a change makes a new one.
struct Valores {
    std::string idi = "pt"; // always one of the five language codes
    ModoFundo modo_fundo = ModoFundo::automatico;
    // The lock: a work area (left, top, right, bottom), or unset. `monitor` is the setting as
    // read, so it may say "preso" while a `monitor_id` that did not read leaves the lock unset.
    std::optional<Retangulo> preso;
    ModoMonitor monitor = ModoMonitor::todos;
    double pct = 18.5;
    ModoMovimento movimento = ModoMovimento::horizontal;
    bool espelhar = false;
    double intervalo = 3.0; // minutes; 0: no switching
    Ordem ordem = Ordem::sequencial;
    double vel = 2.0;
    Camada camada = Camada::frente;
    bool usar_bandeja = true; // read at start-up only

    bool operator==(const Valores&) const = default;
};

// What an operation set, as bits. A setting set to the value it held counts all the same: the
// file is written and what follows runs as for any change.
enum class Mudanca : std::uint16_t {
    nada = 0,
    idioma = 1u << 0,
    tamanho = 1u << 1,
    movimento = 1u << 2,
    espelho = 1u << 3,
    intervalo = 1u << 4,
    ordem = 1u << 5,
    monitor = 1u << 6,
    velocidade = 1u << 7,
    camada = 1u << 8,
    // Not settings: what a finished picture rebuild swapped in.
    sprites = 1u << 9, // a new sprite set
    lista = 1u << 10,  // a new picture list (a reload)
};
constexpr Mudanca operator|(Mudanca a, Mudanca b) {
    return static_cast<Mudanca>(static_cast<std::uint16_t>(a) | static_cast<std::uint16_t>(b));
}
// Whether `m` holds any of the bits of `de`.
constexpr bool tem(Mudanca m, Mudanca de) {
    return (static_cast<std::uint16_t>(m) & static_cast<std::uint16_t>(de)) != 0;
}
// The settings that some menu item's mark shows.
inline constexpr Mudanca MARCADAS = Mudanca::idioma | Mudanca::movimento | Mudanca::espelho |
                                    Mudanca::intervalo | Mudanca::ordem | Mudanca::monitor |
                                    Mudanca::camada;

// The answer of every operation of the model.
struct Mudou {
    Mudanca o_que = Mudanca::nada;
    bool gravado = true; // false: config.ini did not take every key written
    bool operator==(const Mudou&) const = default;
};

// The settings model: read from Config once, changed only through its operations, each of which
// stores its keys' texts in Config (one write of config.ini per key) and says what it set. The
// values on the UI thread are read without a lock; the tray thread reads the published set.
class Ajustes {
  public:
    explicit Ajustes(Config& cfg);
    Ajustes(const Ajustes&) = delete;
    Ajustes& operator=(const Ajustes&) = delete;

    // The values now (UI thread). A reference lasts until the next operation.
    const Valores& operator*() const { return *atual_; }
    const Valores* operator->() const { return atual_.get(); }
    // The same values, published whole for other threads; the block outlives the model.
    std::shared_ptr<const Publicado<Valores>> publicados() const { return pub_; }

    Mudou mudar_movimento(ModoMovimento v);
    Mudou mudar_tamanho(double d);
    Mudou tamanho_padrao();
    Mudou mudar_velocidade(double d);
    Mudou velocidade_padrao();
    Mudou mudar_intervalo(double minutos);
    Mudou mudar_ordem(Ordem v);
    Mudou mudar_espelho(std::optional<bool> v = {}); // no value: toggles
    // Locked to `area`, or released (nullopt).
    Mudou mudar_monitor(std::optional<Retangulo> area);
    Mudou mudar_camada(Camada v);
    Mudou mudar_idioma(const std::string& codigo);

    // What the pop-up's marks show: the values when it was built, and then each group as the
    // pop-up's own last choice in it left it (a change made in the tray shows there only once
    // the pop-up is rebuilt).
    const Valores& no_popup() const { return popup_; }
    void popup_refeito() { popup_ = *atual_; }
    // After the pop-up's own choice in the group of `grupo`.
    void popup_escolheu(Mudanca grupo);

  private:
    Config& cfg_;
    std::shared_ptr<const Valores> atual_;
    std::shared_ptr<Publicado<Valores>> pub_;
    Valores popup_;

    // Makes `novo` the values now and publishes it.
    void publicar(Valores novo);
    bool gravar(std::string_view chave, std::string texto);
};

} // namespace zelvik
