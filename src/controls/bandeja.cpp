#include <thread>

#include "app/constantes.h"
#include "app/mascote.h"
#include "controls/tabela_acoes.h"
#include "images/embutidas.h"

namespace zelvik {

namespace {

// Posts one tray action to the UI thread. It holds only the shared landing point, never the
// mascot: the post may run after the mascot is gone, and then does nothing.
void postar_acao(const std::shared_ptr<Mascote*>& alvo, Comando c) {
    // A post that cannot be made loses that one action.
    plataforma::postar([alvo, c = std::move(c)] {
        if (Mascote* m = *alvo) m->executar(c);
    });
}

} // namespace

void Mascote::_no_tk(Comando c) {
    postar_acao(alvo_bandeja, std::move(c));
}

std::shared_ptr<const Menu> Mascote::_menu_bandeja() {
    OpcoesMenu op;
    op.t = [this](std::string_view k) { return t(k); };
    op.nomes = &figuras.nomes;
    op.contagem = false;
    // Runs on the tray thread: post only. The mirroring item toggles. The closures that the
    // tray keeps hold shared blocks only, never `this`: the tray thread may outlive the mascot.
    op.acao = [alvo = alvo_bandeja](const Comando& c) -> std::function<void()> {
        return [alvo, c] { postar_acao(alvo, c); };
    };
    // Mark queries may run on the tray thread: they read the published values only, through
    // the table's mark rule (plain data, no mascot).
    op.marca = [p = ajustes.publicados()](const Comando& c) -> std::function<bool()> {
        const auto marca = definicao(c.acao).marca;
        if (!marca) return {};
        return [p, c, marca] { return marca(*p->ler(), c, QualMenu::bandeja); };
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

} // namespace zelvik
