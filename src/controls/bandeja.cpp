#include <cmath>
#include <thread>

#include "app/constantes.h"
#include "app/mascote.h"
#include "images/embutidas.h"

void Mascote::_no_tk(Comando c) {
    // A post that cannot be made loses that one action.
    plataforma::postar([this, c = std::move(c)] { executar(c); });
}

std::shared_ptr<const Menu> Mascote::_menu_bandeja() {
    OpcoesMenu op;
    op.t = [this](std::string_view k) { return t(k); };
    op.nomes = &nomes;
    op.contagem = false;
    // Runs on the tray thread: post only. The mirroring item toggles.
    op.acao = [this](const Comando& c) -> std::function<void()> {
        return [this, c] { _no_tk(c); };
    };
    // Mark queries may run on the tray thread: they read published fields only.
    op.marca = [this](const Comando& c) -> std::function<bool()> {
        switch (c.acao) {
        case Acao::movimento:
            return [this, v = c.valor] { return *movimento.ler() == v; };
        case Acao::intervalo:
            if (c.numero == 0) return [this] { return intervalo.load() == 0; };
            return [this, m = c.numero] { return std::abs(intervalo.load() - m) < 1e-9; };
        case Acao::ordem:
            return [this, v = c.valor] { return *ordem.ler() == v; };
        case Acao::monitor:
            return [this, p = c.valor == "preso"] { return preso.ler()->has_value() == p; };
        case Acao::camada:
            return [this, v = c.valor] { return *camada.ler() == v; };
        case Acao::idioma:
            return [this, v = c.valor] { return *idi.ler() == v; };
        case Acao::espelho:
            return [this] { return espelhar.load(); };
        default:
            return {};
        }
    };
    return std::make_shared<const Menu>(montar_menu(op));
}

void Mascote::_iniciar_bandeja() {
    if (!TEM_TRAY) return;
    try {
        auto icone = plataforma::decodificar_png(ICONE_TRAY);
        if (!icone) return;
        auto b = plataforma::criar_bandeja(APP, *icone, APP, _menu_bandeja());
        if (!b) return;
        // The tray thread holds its own reference; detached, it never keeps the process alive.
        std::thread([b] { plataforma::executar_bandeja(*b); }).detach();
        tray = std::move(b);
    } catch (...) {
        tray.reset();
    }
}

void Mascote::_atualizar_bandeja() {
    if (!tray) return;
    try {
        plataforma::trocar_menu_bandeja(*tray, _menu_bandeja());
    } catch (...) {
    }
}
