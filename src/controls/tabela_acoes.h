#pragma once

#include "app/ajustes.h"
#include "controls/menu.h"

namespace zelvik {

class Mascote;

// Which menu asks for a mark: the pop-up compares six-decimal texts for the interval items, the
// tray compares numbers.
enum class QualMenu { popup, bandeja };

// What one action of the menus does: the one table that the pop-up, the tray and
// Mascote::executar all read.
struct DefinicaoAcao {
    Acao acao;
    // Runs the command on the UI thread.
    void (*executar)(Mascote& m, const Comando& c);
    // The item's mark over the values `v`; null: the item carries no mark. It reads nothing but
    // its arguments, so the tray thread may call it on a published set.
    bool (*marca)(const Valores& v, const Comando& c, QualMenu q);
    // The setting the mark shows (the pop-up's marks of that group follow its own choice there).
    Mudanca grupo;
    // A check item: the pop-up hands on the opposite of its mark, the tray toggles.
    bool caixa;
};

const DefinicaoAcao& definicao(Acao a);

} // namespace zelvik
