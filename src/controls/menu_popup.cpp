#include "app/mascote.h"
#include "controls/tabela_acoes.h"

namespace zelvik {

void Mascote::_menu() {
    ajustes.popup_refeito();

    OpcoesMenu op;
    op.t = [this](std::string_view k) { return t(k); };
    op.nomes = &figuras.nomes;
    op.contagem = true;
    // A check item hands on the opposite of its own mark. After the action, the group's marks
    // take the value now in force: the pop-up's marks follow its own choices and its rebuilds.
    op.acao = [this](const Comando& c) -> std::function<void()> {
        return [this, c] {
            const DefinicaoAcao& d = definicao(c.acao);
            Comando k = c;
            if (d.caixa) k.valor = d.marca(ajustes.no_popup(), c, QualMenu::popup) ? "nao" : "sim";
            executar(k);
            ajustes.popup_escolheu(d.grupo);
        };
    };
    op.marca = [this](const Comando& c) -> std::function<bool()> {
        const auto marca = definicao(c.acao).marca;
        if (!marca) return {};
        return [this, c, marca] { return marca(ajustes.no_popup(), c, QualMenu::popup); };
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
