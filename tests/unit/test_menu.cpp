/*
 * Checks the tray of options that montar_menu builds as a tree, without any window. Each test
 * fills an OpcoesMenu whose callbacks write into a local Registro, builds the menu from it, then
 * either flattens the tree to text, follows labels down to an item and runs its action, or reads
 * items by position. The Registro and the name list must outlive the menu, since the options hold
 * a reference to one and a pointer to the other.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/idiomas.h"
#include "controls/menu.h"

using namespace zelvik;

namespace {

// A rendering of the tree as lines: indentation, kind, label and value.
struct Registro {
    std::vector<std::string> linhas;
    // Filled in the order the actions run, so a test can match each entry to the item it triggered
    // by index.
    std::vector<Comando> comandos;
};

// Keeps the address of nomes rather than a copy, so pass a named vector, not a temporary.
OpcoesMenu opcoes(Registro& r, const std::vector<std::string>& nomes, bool contagem) {
    OpcoesMenu op;
    op.t = [](std::string_view k) { return texto("en", k); };
    op.nomes = &nomes;
    op.contagem = contagem;
    // Works in two stages: building the menu asks for an action per command, and only running that
    // action records it. The inner lambda copies c because the reference may be gone by then,
    // while r stays a reference so the test sees the result.
    op.acao = [&r](const Comando& c) -> std::function<void()> {
        return [&r, c] { r.comandos.push_back(c); };
    };
    op.marca = [](const Comando& c) -> std::function<bool()> {
        return [c] { return c.valor == "horizontal" || c.acao == Acao::espelho; };
    };
    return op;
}

// Walks depth first, two spaces per level: "24 FPS" sits at level 3 and so gets six.
void desenhar(const Menu& m, int nivel, std::vector<std::string>& out) {
    for (const auto& i : m) {
        std::string s(nivel * 2, ' ');
        switch (i.tipo) {
        case ItemMenu::Tipo::separador:
            s += "---";
            break;
        case ItemMenu::Tipo::submenu:
            s += i.texto + " >";
            break;
        case ItemMenu::Tipo::comando:
            // The mark shows that an item can be checked, not that it is: the expected tree has
            // "(o)" on Vertical too, though marca answers false for it.
            s += i.marcado ? (i.radio ? "(o) " : "[x] ") : "";
            s += i.texto;
            if (!i.habilitado) s += " (disabled)";
            break;
        }
        out.push_back(s);
        if (i.tipo == ItemMenu::Tipo::submenu) desenhar(i.filhos, nivel + 1, out);
    }
}

// Follows exact labels one level at a time and returns a pointer into m, valid only while m lives.
// A missing label or an empty path gives null.
const ItemMenu* achar(const Menu& m, std::initializer_list<std::string_view> caminho) {
    const Menu* atual = &m;
    const ItemMenu* item = nullptr;
    for (auto nome : caminho) {
        item = nullptr;
        // Has no early exit, so among equal labels the last one wins.
        for (const auto& i : *atual)
            if (i.texto == nome) item = &i;
        if (!item) return nullptr;
        atual = &item->filhos;
    }
    return item;
}

} // namespace

TEST(Arvore, WholeTreeInOrder) {
    Registro r;
    const std::vector<std::string> nomes{"Zelvik 1", "Zelvik 2"};
    const Menu m = montar_menu(opcoes(r, nomes, true));
    std::vector<std::string> linhas;
    desenhar(m, 0, linhas);
    const std::vector<std::string> esperado{
        "Movement >",
        "  (o) Horizontal",
        "  (o) Vertical",
        "  (o) Random",
        "  (o) Still",
        "Size >",
        "  Larger",
        "  Smaller",
        "  ---",
        "  Default size",
        "Speed >",
        "  Faster",
        "  Slower",
        "  ---",
        "  Default speed",
        "Images >",
        "  Switch interval >",
        "    (o) Do not switch",
        "    (o) 0.5 min",
        "    (o) 1 min",
        "    (o) 3 min",
        "    (o) 5 min",
        "    (o) 10 min",
        "    (o) 30 min",
        "    ---",
        "    Animation (frames) >",
        "      (o) 24 FPS",
        "      (o) 15 FPS",
        "      (o) 12 FPS",
        "      (o) 8 FPS",
        "      (o) 5 FPS",
        "      (o) 2 FPS",
        "  Order >",
        "    (o) Sequential",
        "    (o) Random",
        "  ---",
        "  Previous image",
        "  Next image",
        "  Choose image >",
        "    Zelvik 1",
        "    Zelvik 2",
        "  ---",
        "  Reload folder",
        "[x] Flip when turning",
        "Monitor >",
        "  (o) All monitors",
        "  (o) Lock to this monitor",
        "Display >",
        "  (o) Above all windows",
        "  (o) Behind all windows",
        "Language >",
        "  (o) Portugues",
        "  (o) English",
        "  (o) Espanol",
        "  (o) Francais",
        "  (o) Italiano",
        "---",
        "Pause / Resume",
        "About",
        "---",
        "Exit",
    };
    EXPECT_EQ(linhas, esperado);
}

TEST(Arvore, ValuesPassedToTheActions) {
    Registro r;
    const std::vector<std::string> nomes{"a", "b", "c"};
    const Menu m = montar_menu(opcoes(r, nomes, true));
    achar(m, {"Images", "Switch interval", "Animation (frames)", "24 FPS"})->acao();
    achar(m, {"Images", "Switch interval", "Do not switch"})->acao();
    achar(m, {"Images", "Switch interval", "0.5 min"})->acao();
    achar(m, {"Images", "Order", "Random"})->acao();
    achar(m, {"Images", "Choose image", "c"})->acao();
    achar(m, {"Language", "Francais"})->acao();
    achar(m, {"Monitor", "Lock to this monitor"})->acao();
    achar(m, {"Display", "Behind all windows"})->acao();
    achar(m, {"Exit"})->acao();
    // Stops the test here on a wrong count, because the checks below index up to 8.
    ASSERT_EQ(r.comandos.size(), 9u);
    EXPECT_EQ(r.comandos[0].acao, Acao::intervalo);
    // The interval is in minutes: one frame at 24 FPS lasts 1/24 s, or 1/1440 min, 0.000694 at six
    // decimals. The number keeps the full precision.
    EXPECT_EQ(r.comandos[0].valor, "0.000694");
    EXPECT_DOUBLE_EQ(r.comandos[0].numero, (1.0 / 60) / 24);
    EXPECT_EQ(r.comandos[1].valor, "0.000000");
    EXPECT_EQ(r.comandos[1].numero, 0.0);
    EXPECT_EQ(r.comandos[2].valor, "0.500000");
    EXPECT_EQ(r.comandos[3].valor, "aleatoria");
    EXPECT_EQ(r.comandos[4].acao, Acao::escolher);
    // Zero-based position in nomes, so "c" is 2.
    EXPECT_EQ(r.comandos[4].indice, 2);
    EXPECT_EQ(r.comandos[5].valor, "fr");
    EXPECT_EQ(r.comandos[6].valor, "preso");
    EXPECT_EQ(r.comandos[7].valor, "atras");
    EXPECT_EQ(r.comandos[8].acao, Acao::sair);
}

TEST(Arvore, ChooseImageListsFortyThenTheCount) {
    // Exactly at the limit, one past it, and far past it.
    for (std::size_t n : {40u, 41u, 100u}) {
        std::vector<std::string> nomes;
        for (std::size_t k = 0; k < n; ++k)
            nomes.push_back("f" + std::to_string(k));
        for (bool contagem : {true, false}) {
            Registro r;
            const Menu m = montar_menu(opcoes(r, nomes, contagem));
            const ItemMenu* escolher = achar(m, {"Images", "Choose image"});
            ASSERT_NE(escolher, nullptr);
            const auto& f = escolher->filhos;
            if (n == 40 || !contagem) {
                ASSERT_EQ(f.size(), 40u);
                EXPECT_EQ(f.back().texto, "f39");
            } else {
                // Forty names, a separator and a disabled row holding the total, not the
                // remainder: 41 names give "(41)".
                ASSERT_EQ(f.size(), 42u);
                EXPECT_EQ(f[40].tipo, ItemMenu::Tipo::separador);
                EXPECT_EQ(f[41].texto, "(" + std::to_string(n) + ")");
                EXPECT_FALSE(f[41].habilitado);
            }
        }
    }
}

TEST(Arvore, LanguageNamesReadTheSameInEveryLanguage) {
    for (const auto& l : IDIOMAS) {
        Registro r;
        const std::vector<std::string> nomes{"x"};
        OpcoesMenu op = opcoes(r, nomes, true);
        const std::string codigo(l.codigo);
        op.t = [codigo](std::string_view k) { return texto(codigo, k); };
        const Menu m = montar_menu(op);
        // Found by position because the top-level labels change with the language: Language is
        // entry 7 and Exit entry 12, separators included.
        const auto& idiomas = m[7].filhos;
        ASSERT_EQ(idiomas.size(), 5u);
        EXPECT_EQ(idiomas[0].texto, "Portugues");
        EXPECT_EQ(idiomas[2].texto, "Espanol");
        EXPECT_EQ(idiomas[4].texto, "Italiano");
        EXPECT_EQ(m[12].texto, texto(codigo, "sair"));
    }
}
