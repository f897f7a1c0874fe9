/*
 * Ties each Acao to the Mascote call it makes, the test for its mark and the setting group that
 * mark belongs to. A chosen pop-up item reaches Mascote::executar, which finds the row through
 * definicao and calls its function; the mark queries read the same row. The row decides which
 * field of Comando counts: valor, numero, indice or none. Rows are found by position, so their
 * order is checked at compile time.
 */
#include "controls/tabela_acoes.h"

#include <array>
#include <cmath>
#include <cstddef>

#include "app/mascote.h"

namespace zelvik {

namespace {

// A text that valor_de cannot read equals no value, so such an item is simply unmarked.
template <class E> bool e_o_valor(E v, const Comando& c) {
    return valor_de<E>(c.valor) == v;
}

// E is deduced from the setter's parameter, which thus decides how the text is read. An unreadable
// text leaves the setting alone.
template <class E> void com_valor(const Comando& c, void (Mascote::*f)(E), Mascote& m) {
    if (const auto v = valor_de<E>(c.valor)) (m.*f)(*v);
}

// The two menus can differ: for an item of 1/1440 minute, whose text is "0.000694", a setting of
// 0.000694 is marked in the pop-up, but not in the tray, where the gap of about 4.4e-7 exceeds
// 1e-9.
bool marca_intervalo(const Valores& v, const Comando& c, QualMenu q) {
    if (q == QualMenu::popup) return formatar_fixo(v.intervalo, 6) == c.valor;
    // Zero is compared exactly, so a tiny nonzero interval within the tolerance does not show as
    // off.
    if (c.numero == 0) return v.intervalo == 0;
    return std::abs(v.intervalo - c.numero) < 1e-9;
}

using M = Mascote;
using V = const Valores;
using C = const Comando;
constexpr Mudanca nada = Mudanca::nada;

// In the order of Acao.
constexpr std::array<DefinicaoAcao, 20> TABELA{{
    {Acao::movimento, [](M& m, C& c) { com_valor(c, &M::mudar_movimento, m); },
     [](V& v, C& c, QualMenu) { return e_o_valor(v.movimento, c); }, Mudanca::movimento, false},
    {Acao::maior, [](M& m, C&) { m.mudar_tamanho(+PASSO_PCT); }, nullptr, nada, false},
    {Acao::menor, [](M& m, C&) { m.mudar_tamanho(-PASSO_PCT); }, nullptr, nada, false},
    {Acao::tamanho_padrao, [](M& m, C&) { m.tamanho_padrao(); }, nullptr, nada, false},
    {Acao::mais_rapido, [](M& m, C&) { m.mudar_velocidade(+PASSO_VEL); }, nullptr, nada, false},
    {Acao::mais_devagar, [](M& m, C&) { m.mudar_velocidade(-PASSO_VEL); }, nullptr, nada, false},
    {Acao::velocidade_padrao, [](M& m, C&) { m.velocidade_padrao(); }, nullptr, nada, false},
    {Acao::intervalo, [](M& m, C& c) { m.mudar_intervalo(c.numero); }, marca_intervalo,
     Mudanca::intervalo, false},
    {Acao::ordem, [](M& m, C& c) { com_valor(c, &M::mudar_ordem, m); },
     [](V& v, C& c, QualMenu) { return e_o_valor(v.ordem, c); }, Mudanca::ordem, false},
    {Acao::anterior, [](M& m, C&) { m.imagem_anterior(); }, nullptr, nada, false},
    {Acao::proxima, [](M& m, C&) { m.proxima_imagem(); }, nullptr, nada, false},
    {Acao::escolher, [](M& m, C& c) { m.escolher_imagem(c.indice); }, nullptr, nada, false},
    {Acao::recarregar, [](M& m, C&) { m.recarregar(); }, nullptr, nada, false},
    {Acao::espelho,
     [](M& m, C& c) {
         // The tray's command comes with no text and toggles; the pop-up sends "sim" or "nao"
         // worked out from its own mark, so a mark that lags behind the setting still gives what
         // the user saw.
         if (c.valor.empty())
             m.mudar_espelho();
         else
             m.mudar_espelho(c.valor == "sim");
     },
     [](V& v, C&, QualMenu) { return v.espelhar; }, Mudanca::espelho, true},
    // Any value but "preso" releases the lock.
    {Acao::monitor,
     [](M& m, C& c) {
         m.mudar_monitor(c.valor == texto_de(ModoMonitor::preso) ? ModoMonitor::preso
                                                                 : ModoMonitor::todos);
     },
     [](V& v, C& c, QualMenu) {
         // Reads whether a lock rectangle is held, not the monitor mode, so exactly one of the two
         // monitor items is marked.
         return v.preso.has_value() == (c.valor == texto_de(ModoMonitor::preso));
     },
     Mudanca::monitor, false},
    {Acao::camada, [](M& m, C& c) { com_valor(c, &M::mudar_camada, m); },
     [](V& v, C& c, QualMenu) { return e_o_valor(v.camada, c); }, Mudanca::camada, false},
    {Acao::idioma, [](M& m, C& c) { m.mudar_idioma(c.valor); },
     [](V& v, C& c, QualMenu) { return v.idi == c.valor; }, Mudanca::idioma, false},
    {Acao::pausa, [](M& m, C&) { m.alternar_pausa(); }, nullptr, nada, false},
    {Acao::sobre, [](M& m, C&) { m.sobre(); }, nullptr, nada, false},
    {Acao::sair, [](M& m, C&) { m.sair(); }, nullptr, nada, false},
}};

// Swapping the rows of maior (1) and menor (2), for example, fails at k = 1. A row left out at the
// end is zero-filled, reads as movimento and fails too.
constexpr bool em_ordem() {
    for (std::size_t k = 0; k < TABELA.size(); ++k)
        if (static_cast<std::size_t>(TABELA[k].acao) != k) return false;
    return true;
}
// sair must stay the last Acao, since the expected size is its value plus one: 19 + 1 = 20.
static_assert(em_ordem() && TABELA.size() == static_cast<std::size_t>(Acao::sair) + 1,
              "one row per Acao, in its order");

} // namespace

// No range check: `a` must be one of the named actions. The reference stays valid, as the table is
// static.
const DefinicaoAcao& definicao(Acao a) {
    return TABELA[static_cast<std::size_t>(a)];
}

void Mascote::executar(const Comando& c) {
    if (encerrando) return; // a post that arrives during shutdown
    definicao(c.acao).executar(*this, c);
}

} // namespace zelvik
