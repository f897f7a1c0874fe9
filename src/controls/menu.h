#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zelvik {

// A menu as plain data; the platform renders it as a pop-up menu or as a tray menu.
struct ItemMenu {
    enum class Tipo { comando, submenu, separador };

    Tipo tipo = Tipo::comando;
    std::string texto;
    bool habilitado = true;
    std::function<void()> acao;    // command: run when chosen (copy it before calling)
    std::vector<ItemMenu> filhos;  // submenu
    std::function<bool()> marcado; // mark query; empty: the item carries no mark
    bool radio = false;            // radio-style mark, else check-style
};
using Menu = std::vector<ItemMenu>;

// What a menu item asks the mascot to do.
enum class Acao {
    movimento,
    maior,
    menor,
    tamanho_padrao,
    mais_rapido,
    mais_devagar,
    velocidade_padrao,
    intervalo,
    ordem,
    anterior,
    proxima,
    escolher,
    recarregar,
    espelho,
    monitor,
    camada,
    idioma,
    pausa,
    sobre,
    sair,
};
struct Comando {
    Acao acao = Acao::sair;
    std::string valor; // radio value text ("horizontal", "0.000694", "preso", "fr", ...)
    double numero = 0; // minutes for the interval items
    int indice = 0;    // picture index for the choose-image items

    Comando(Acao a = Acao::sair, std::string v = {}, double n = 0, int i = 0)
        : acao(a), valor(std::move(v)), numero(n), indice(i) {}
};

inline constexpr std::size_t MAX_ITENS_LISTA = 40;

// How one menu flavour differs from the other.
struct OpcoesMenu {
    std::function<std::string(std::string_view)> t;  // label lookup in the current language
    const std::vector<std::string>* nomes = nullptr; // picture display names
    bool contagem = false;                           // "(N)" entry beyond 40 names
    std::function<std::function<void()>(const Comando&)> acao; // an item's action
    std::function<std::function<bool()>(const Comando&)>
        marca; // a radio or check item's mark query
};

// The whole tree, in order, with the texts and values of each item.
Menu montar_menu(const OpcoesMenu& op);

} // namespace zelvik
