/*
 * Builds the menu tree as plain data from the callbacks in OpcoesMenu. montar_menu fills a local
 * list per submenu through the small builders above it, then moves the lists into the root list.
 * Labels are looked up while the tree is built, so a change of language or picture names needs a
 * new tree, whereas marks are queries the tree carries along. op.t, op.acao and op.marca must be
 * set before the call; op.nomes may be null.
 */
#include "controls/menu.h"

#include <charconv>
#include <string>

#include "app/config.h"
#include "app/idiomas.h"
#include "app/modos.h"
#include "images/troca.h"

namespace zelvik {

namespace {

ItemMenu separador() {
    ItemMenu i;
    i.tipo = ItemMenu::Tipo::separador;
    return i;
}

ItemMenu submenu(std::string texto, Menu filhos) {
    ItemMenu i;
    i.tipo = ItemMenu::Tipo::submenu;
    i.texto = std::move(texto);
    i.filhos = std::move(filhos);
    return i;
}

ItemMenu comando(const OpcoesMenu& op, std::string texto, Comando c) {
    ItemMenu i;
    i.texto = std::move(texto);
    i.acao = op.acao(c);
    return i;
}

// op.marca may hand back an empty function, as the pop-up's does for an action without a mark; the
// item then carries none although radio is true.
ItemMenu radio(const OpcoesMenu& op, std::string texto, Comando c) {
    ItemMenu i;
    i.texto = std::move(texto);
    i.acao = op.acao(c);
    i.marcado = op.marca(c);
    i.radio = true;
    return i;
}

// "%g" for the interval numbers, locale-free: shortest form, as %g gives for these values.
std::string numero_curto(double v) {
    // Six significant digits with sign and exponent fit in 32 characters, so r.ec is not looked
    // at. to_chars writes no terminator, hence the cut at r.ptr.
    char b[32];
    auto r = std::to_chars(b, b + sizeof b, v, std::chars_format::general, 6);
    return std::string(b, r.ptr);
}

// Carries the interval as text and as number: marca_intervalo compares the text for the pop-up and
// the number for the tray, and the action uses the number. The text needs the same six decimals as
// there, or the pop-up's marks stop matching.
Comando intervalo(double minutos) {
    return {Acao::intervalo, formatar_fixo(minutos, 6), minutos, 0};
}

} // namespace

Menu montar_menu(const OpcoesMenu& op) {
    const auto& t = op.t;

    Menu movimento;
    for (std::string_view v : TEXTOS_MOVIMENTO) // each mode's text is its label key too
        movimento.push_back(radio(op, t(v), {Acao::movimento, std::string(v)}));

    Menu tamanho{comando(op, t("maior"), {Acao::maior}), comando(op, t("menor"), {Acao::menor}),
                 separador(), comando(op, t("tam_padrao"), {Acao::tamanho_padrao})};

    Menu velocidade{comando(op, t("mais_rapido"), {Acao::mais_rapido}),
                    comando(op, t("mais_devagar"), {Acao::mais_devagar}), separador(),
                    comando(op, t("vel_padrao"), {Acao::velocidade_padrao})};

    // These entries share Acao::intervalo with the minute entries below, so both lists act as one
    // radio group.
    Menu animacao;
    for (const auto& a : ANIMACAO)
        animacao.push_back(radio(op, std::to_string(a.fps) + " FPS", intervalo(a.minutos)));

    // The first interval gets the "off" label whatever its value, so the off value must stay first
    // in INTERVALOS.
    Menu intervalos{radio(op, t("desligado"), intervalo(INTERVALOS[0]))};
    for (std::size_t k = 1; k < INTERVALOS.size(); ++k)
        intervalos.push_back(
            radio(op, numero_curto(INTERVALOS[k]) + " " + t("min"), intervalo(INTERVALOS[k])));
    intervalos.push_back(separador());
    intervalos.push_back(submenu(t("animacao"), std::move(animacao)));

    Menu ordem{radio(op, t("sequencial"), {Acao::ordem, "sequencial"}),
               radio(op, t("ordem_aleatoria"), {Acao::ordem, "aleatoria"})};

    Menu escolher;
    const std::vector<std::string> vazio;
    const auto& nomes = op.nomes ? *op.nomes : vazio;
    // The command holds only the position in the list, so a tree kept after the list is reordered
    // would choose another picture.
    for (std::size_t k = 0; k < nomes.size() && k < MAX_ITENS_LISTA; ++k)
        escolher.push_back(comando(op, nomes[k], {Acao::escolher, "", 0, static_cast<int>(k)}));
    // With 41 names the submenu shows 40, a separator and a disabled "(41)" whose acao is empty;
    // with exactly 40 there is no count.
    if (op.contagem && nomes.size() > MAX_ITENS_LISTA) {
        escolher.push_back(separador());
        ItemMenu total;
        total.texto = "(" + std::to_string(nomes.size()) + ")";
        total.habilitado = false;
        escolher.push_back(std::move(total));
    }

    Menu imagens{submenu(t("intervalo"), std::move(intervalos)),
                 submenu(t("ordem"), std::move(ordem)),
                 separador(),
                 comando(op, t("anterior"), {Acao::anterior}),
                 comando(op, t("proxima"), {Acao::proxima}),
                 submenu(t("escolher"), std::move(escolher)),
                 separador(),
                 comando(op, t("recarregar"), {Acao::recarregar})};

    // Built by hand because radio must stay false for a check-style mark. Its valor is empty,
    // which the table reads as a toggle unless the pop-up fills it in.
    ItemMenu espelho;
    espelho.texto = t("espelhamento");
    espelho.acao = op.acao({Acao::espelho});
    espelho.marcado = op.marca({Acao::espelho});

    Menu monitor{radio(op, t("todos_monitores"), {Acao::monitor, "todos"}),
                 radio(op, t("prender"), {Acao::monitor, "preso"})};

    Menu camada{radio(op, t("na_frente"), {Acao::camada, "frente"}),
                radio(op, t("atras"), {Acao::camada, "atras"})};

    Menu idioma;
    for (const auto& l : IDIOMAS)
        idioma.push_back(radio(op, texto(l.codigo, "nome"), {Acao::idioma, std::string(l.codigo)}));

    return Menu{submenu(t("movimento"), std::move(movimento)),
                submenu(t("tamanho"), std::move(tamanho)),
                submenu(t("velocidade"), std::move(velocidade)),
                submenu(t("imagens"), std::move(imagens)),
                std::move(espelho),
                submenu(t("monitor"), std::move(monitor)),
                submenu(t("camada"), std::move(camada)),
                submenu(t("idioma"), std::move(idioma)),
                separador(),
                comando(op, t("pausar"), {Acao::pausa}),
                comando(op, t("sobre"), {Acao::sobre}),
                separador(),
                comando(op, t("sair"), {Acao::sair})};
}

} // namespace zelvik
