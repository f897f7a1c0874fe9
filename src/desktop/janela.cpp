#include <algorithm>
#include <tuple>

#include "app/mascote.h"
#include "desktop/tela_cheia.h"
#include "desktop/telas.h"

namespace zelvik {

Retangulo Mascote::_limites() {
    const auto [px, py] = _ponto_referencia();
    return _limites_em(px, py);
}

Retangulo Mascote::_limites_em(double px, double py) {
    return _limites_em(px, py, ajustes->monitor);
}

Retangulo Mascote::_limites_em(double px, double py, ModoMonitor monitor) {
    if (const auto& p = ajustes->preso) return *p;
    _seguir_telas(); // the virtual screen of the monitors there are now
    const Retangulo r =
        limites(std::nullopt, texto_de(monitor), {vx, vy, vw, vh}, area_util(px, py));
    if (tela.bloqueados.empty()) return r; // full-screen monitors beside it
    return fora_dos_bloqueados(r, tela.bloqueados, px + tela.larg / 2.0, py + tela.alt / 2.0);
}

void Mascote::_janela() {
    plataforma::tornar_mascote(root);
    _mostrar();
}

void Mascote::_mostrar() {
    const plataforma::Sprite& s = _atual();
    tela.larg = plataforma::largura(s);
    tela.alt = plataforma::altura(s);
    plataforma::mostrar(root, s, truncar(tela.x), truncar(tela.y));
}

void Mascote::_reposicionar() {
    _medir();
    std::tie(tela.x, tela.y) = dentro_dos_limites(tela.x, tela.y, _limites(), tela.larg, tela.alt);
    _mostrar();
}

bool Mascote::_seguir_telas() {
    const std::vector<Monitor>& ms = plataforma::monitores();
    if (ms == telas_medidas) return false; // the usual frame: nothing changed
    telas_medidas = ms;
    const TelaVirtual v = area_virtual();
    vx = v.vx;
    vy = v.vy;
    vw = v.vw;
    vh = v.vh;
    // A mascot left on no monitor (its own was removed) comes back inside the new bounds; one
    // being dragged, or out of the way of a full-screen window, is left where it is.
    if (!tela.tem_posicao || ms.empty() || andar.arrastando || tela.recolhido) return true;
    if (em_algum_monitor(ms, tela.x + tela.larg / 2.0, tela.y + tela.alt / 2.0)) return true;
    std::tie(tela.x, tela.y) = dentro_dos_limites(tela.x, tela.y, _limites(), tela.larg, tela.alt);
    plataforma::mover(root, truncar(tela.x), truncar(tela.y));
    return true;
}

std::uintptr_t Mascote::_hwnd() {
    return plataforma::identificador(root);
}

void Mascote::aplicar_camada() {
    const bool atras = ajustes->camada == Camada::atras;
    plataforma::sempre_no_topo(root, !atras);
    if (!plataforma::WINDOWS) return;
    const std::uintptr_t h = _hwnd();
    if (!plataforma::definir_nao_ativar(h, atras)) return;
    plataforma::empilhar(h, atras);
}

void Mascote::_manter_atras() {
    if (encerrando) return;
    _seguir_telas();        // also while standing, paused or out of the loop
    _conferir_tela_cheia(); // Win32 asks the shell here; X11 answers from its events
    if (!andar.arrastando && !tela.escondida)
        plataforma::manter_camada(root, ajustes->camada == Camada::atras);
    plataforma::agendar(MANTER_ATRAS_MS, [this] { _manter_atras(); });
}

} // namespace zelvik
