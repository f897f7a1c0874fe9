/*
 * Turns the texts held by Config into one typed set of values, then replaces that set whole at
 * each change. Every changing operation copies the current set, alters the copy, publishes it and
 * only then writes the text, so a failed write leaves the new value in force and is reported only
 * through the returned Mudou. The pop-up's values are a separate copy, brought up to date group by
 * group, so popup_escolheu has to run after the operation whose result it copies.
 */
#include "app/ajustes.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/idiomas.h"
#include "desktop/telas.h"

namespace zelvik {

namespace {

// The index pack spreads the texts of E into the list of accepted options. A text that matches
// none of them gives E{}, the enumerator of value zero, which need not be the default written in
// Valores.
template <class E, std::size_t... I>
E ler_opcao(const Config& cfg, std::string_view chave, std::index_sequence<I...>) {
    const auto& ts = textos_de(E{});
    return valor_de<E>(cfg.opcao(chave, {ts[I]...})).value_or(E{});
}

// `opcao` of the key among the texts of E, as its value.
template <class E> E ler_opcao(const Config& cfg, std::string_view chave) {
    return ler_opcao<E>(cfg, chave, std::make_index_sequence<textos_de(E{}).size()>{});
}

// The background mode and the tray flag have no changing operation, so what is read here holds for
// the model's whole life.
Valores ler(const Config& cfg) {
    Valores v;
    // Interface language: an exact code from the settings, else the system's.
    const std::string pedido = cfg.txt("idioma");
    v.idi = e_codigo_idioma(pedido) ? pedido : idioma_do_sistema();
    v.modo_fundo = ler_opcao<ModoFundo>(cfg, "remover_fundo");
    v.monitor = ler_opcao<ModoMonitor>(cfg, "monitor");
    // The stored area is read only in the locked mode; in any other mode a leftover monitor_id is
    // ignored.
    if (v.monitor == ModoMonitor::preso) v.preso = ler_monitor_id(cfg.txt("monitor_id"));
    v.pct = cfg.num("tamanho_pct", TAM_MIN_PCT, TAM_MAX_PCT);
    v.movimento = ler_opcao<ModoMovimento>(cfg, "movimento");
    v.espelhar = cfg.sim("espelhamento");
    v.intervalo = cfg.num("intervalo_min", 0.0, 1440.0);
    v.ordem = ler_opcao<Ordem>(cfg, "ordem");
    v.vel = cfg.num("velocidade", VEL_MIN, VEL_MAX);
    v.camada = ler_opcao<Camada>(cfg, "camada");
    v.usar_bandeja = cfg.sim("bandeja");
    return v;
}

} // namespace

// atual_ must stay declared before pub_ and popup_, since both are initialised from it.
Ajustes::Ajustes(Config& cfg)
    : cfg_(cfg), atual_(std::make_shared<const Valores>(ler(cfg))),
      pub_(std::make_shared<Publicado<Valores>>(atual_)), popup_(*atual_) {}

// A fresh block is made each time, so whoever still holds the previous set goes on reading it
// unchanged.
void Ajustes::publicar(Valores novo) {
    atual_ = std::make_shared<const Valores>(std::move(novo));
    pub_->publicar(atual_);
}

bool Ajustes::gravar(std::string_view chave, std::string texto) {
    return cfg_.set(chave, std::move(texto));
}

Mudou Ajustes::mudar_movimento(ModoMovimento v) {
    Valores n = *atual_;
    n.movimento = v;
    publicar(std::move(n));
    return {Mudanca::movimento, gravar("movimento", std::string(texto_de(v)))};
}

Mudou Ajustes::mudar_tamanho(double d) {
    Valores n = *atual_;
    // A step past a limit stops on it: 59 plus 2 gives 60, not 61.
    n.pct = std::min(std::max(n.pct + d, TAM_MIN_PCT), TAM_MAX_PCT);
    const double pct = n.pct;
    publicar(std::move(n));
    return {Mudanca::tamanho, gravar("tamanho_pct", formatar_fixo(pct, 1))};
}

Mudou Ajustes::tamanho_padrao() {
    // The default's own text is written, not its number formatted again.
    const std::string texto(texto_padrao("tamanho_pct"));
    Valores n = *atual_;
    // The default text must read as a number, since the result is dereferenced directly.
    n.pct = *ler_numero(texto);
    publicar(std::move(n));
    return {Mudanca::tamanho, gravar("tamanho_pct", texto)};
}

Mudou Ajustes::mudar_velocidade(double d) {
    Valores n = *atual_;
    // Rounded to two decimals first, limited after.
    const double arredondada = std::round((n.vel + d) * 100.0) / 100.0;
    // Limiting last keeps the result in range whatever the rounding gave: 0.5 less 0.5 is 0,
    // raised to 0.3.
    n.vel = std::min(std::max(arredondada, VEL_MIN), VEL_MAX);
    const double vel = n.vel;
    publicar(std::move(n));
    return {Mudanca::velocidade, gravar("velocidade", formatar_fixo(vel, 1))};
}

Mudou Ajustes::velocidade_padrao() {
    const std::string texto(texto_padrao("velocidade"));
    Valores n = *atual_;
    n.vel = *ler_numero(texto);
    publicar(std::move(n));
    return {Mudanca::velocidade, gravar("velocidade", texto)};
}

Mudou Ajustes::mudar_intervalo(double minutos) {
    Valores n = *atual_;
    n.intervalo = minutos; // not limited: the menus offer only valid ones
    publicar(std::move(n));
    return {Mudanca::intervalo, gravar("intervalo_min", formatar_fixo(minutos, 6))};
}

Mudou Ajustes::mudar_ordem(Ordem v) {
    Valores n = *atual_;
    n.ordem = v;
    publicar(std::move(n));
    return {Mudanca::ordem, gravar("ordem", std::string(texto_de(v)))};
}

Mudou Ajustes::mudar_espelho(std::optional<bool> v) {
    Valores n = *atual_;
    n.espelhar = v ? *v : !n.espelhar;
    const bool e = n.espelhar;
    publicar(std::move(n));
    return {Mudanca::espelho, gravar("espelhamento", e ? "sim" : "nao")};
}

Mudou Ajustes::mudar_monitor(std::optional<Retangulo> area) {
    Valores n = *atual_;
    n.preso = area;
    // Mode and area change in the same set, so no reader sees a lock without its area after this
    // operation.
    n.monitor = area ? ModoMonitor::preso : ModoMonitor::todos;
    publicar(std::move(n));
    // Two keys, two writes, in this order; the second is tried whatever the first gave.
    const bool a =
        gravar("monitor", std::string(texto_de(area ? ModoMonitor::preso : ModoMonitor::todos)));
    const bool b = gravar("monitor_id", area ? escrever_monitor_id(*area) : std::string());
    return {Mudanca::monitor, a && b};
}

Mudou Ajustes::mudar_camada(Camada v) {
    Valores n = *atual_;
    n.camada = v;
    publicar(std::move(n));
    return {Mudanca::camada, gravar("camada", std::string(texto_de(v)))};
}

// The code is taken as given, without the check made in ler, so the caller must pass a valid one.
Mudou Ajustes::mudar_idioma(const std::string& codigo) {
    Valores n = *atual_;
    n.idi = codigo;
    publicar(std::move(n));
    return {Mudanca::idioma, gravar("idioma", codigo)};
}

// Only the named groups are copied: if the tray changed the order and the pop-up then picks a
// layer, the layer's mark moves and the order's stays. Size and speed have no branch because no
// mark shows them.
void Ajustes::popup_escolheu(Mudanca grupo) {
    const Valores& a = *atual_;
    if (tem(grupo, Mudanca::idioma)) popup_.idi = a.idi;
    if (tem(grupo, Mudanca::movimento)) popup_.movimento = a.movimento;
    if (tem(grupo, Mudanca::espelho)) popup_.espelhar = a.espelhar;
    if (tem(grupo, Mudanca::intervalo)) popup_.intervalo = a.intervalo;
    if (tem(grupo, Mudanca::ordem)) popup_.ordem = a.ordem;
    if (tem(grupo, Mudanca::monitor)) {
        popup_.monitor = a.monitor;
        popup_.preso = a.preso;
    }
    if (tem(grupo, Mudanca::camada)) popup_.camada = a.camada;
}

} // namespace zelvik
