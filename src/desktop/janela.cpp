#include <algorithm>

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
    const Retangulo r =
        limites(std::nullopt, texto_de(monitor), {vx, vy, vw, vh}, area_chao(px, py));
    if (bloqueados.empty()) return r; // full-screen monitors beside it
    return fora_dos_bloqueados(r, bloqueados, px + larg / 2.0, py + alt / 2.0);
}

void Mascote::_janela() {
    plataforma::tornar_mascote(root);
    _mostrar();
}

void Mascote::_mostrar() {
    const plataforma::Sprite& s = _atual();
    larg = plataforma::largura(s);
    alt = plataforma::altura(s);
    plataforma::mostrar(root, s, truncar(x), truncar(y));
}

void Mascote::_reposicionar() {
    _medir();
    const Retangulo r = _limites();
    // In 64 bits: a lock read from the file may hold edges near the int limits.
    x = std::min(std::max(x, static_cast<double>(r.esq)),
                 static_cast<double>(std::max<long long>(r.esq, 0LL + r.dir - larg)));
    y = std::min(std::max(y, static_cast<double>(r.cima)),
                 static_cast<double>(std::max<long long>(r.cima, 0LL + r.baixo - alt)));
    _mostrar();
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
    _conferir_tela_cheia(); // Win32 asks the shell here; X11 answers from its events
    if (!andar.arrastando && !escondida)
        plataforma::manter_camada(root, ajustes->camada == Camada::atras);
    plataforma::agendar(MANTER_ATRAS_MS, [this] { _manter_atras(); });
}

} // namespace zelvik
