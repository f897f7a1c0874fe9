#include "app/config.h"
#include "app/mascote.h"

namespace zelvik {

namespace {

// The pop-up's group variable of a radio command, or nullptr.
std::string* variavel(Mascote& m, Acao a) {
    switch (a) {
    case Acao::movimento:
        return &m.v_mov;
    case Acao::intervalo:
        return &m.v_int;
    case Acao::ordem:
        return &m.v_ord;
    case Acao::monitor:
        return &m.v_mon;
    case Acao::camada:
        return &m.v_cam;
    case Acao::idioma:
        return &m.v_idi;
    default:
        return nullptr;
    }
}

} // namespace

void Mascote::_menu() {
    v_mov = *movimento.ler();
    v_int = formatar_fixo(intervalo, 6);
    v_ord = *ordem.ler();
    v_esp = espelhar;
    v_mon = preso.ler()->has_value() ? "preso" : "todos";
    v_cam = *camada.ler();
    v_idi = *idi.ler();

    OpcoesMenu op;
    op.t = [this](std::string_view k) { return t(k); };
    op.nomes = &nomes;
    op.contagem = true;
    // Choosing a radio item sets its group variable first; the check item flips its variable and
    // hands the new value on. The marks follow these variables only.
    op.acao = [this](const Comando& c) -> std::function<void()> {
        if (c.acao == Acao::espelho)
            return [this] {
                v_esp = !v_esp;
                executar({Acao::espelho, v_esp ? "sim" : "nao"});
            };
        if (variavel(*this, c.acao))
            return [this, c] {
                *variavel(*this, c.acao) = c.valor;
                executar(c);
            };
        return [this, c] { executar(c); };
    };
    op.marca = [this](const Comando& c) -> std::function<bool()> {
        if (c.acao == Acao::espelho) return [this] { return v_esp; };
        return [this, c] {
            const std::string* v = variavel(*this, c.acao);
            return v && *v == c.valor;
        };
    };
    menu = std::make_shared<const Menu>(montar_menu(op));
}

void Mascote::_refazer_menu() {
    // The platform keeps its own reference while a menu is open, so dropping ours is safe even
    // from inside one of the menu's items.
    menu.reset();
    _menu();
}

} // namespace zelvik
