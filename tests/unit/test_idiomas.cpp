/*
 * Checks the menu and about-box texts in five languages and the ways a language is chosen. The
 * table tests pin down its structure first, then sample strings, then the assembled about text and
 * the fallbacks of the lookup. The remaining tests go from a Windows language id, a locale name or
 * the process environment to one of the five codes. Two defaults coexist: text lookup with an
 * unknown code falls back to Portuguese, while detection that recognises nothing answers English.
 * The environment tests change process-wide variables, so a fixture saves and restores them around
 * the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/constantes.h"
#include "app/idiomas.h"

using namespace zelvik;

namespace {

// Splits at line feeds and keeps empty pieces, so blank lines count and a final break yields one
// extra empty entry: "a\n\nb" gives {"a", "", "b"} and "a\n" gives {"a", ""}. An empty input gives
// one empty string, not an empty vector.
std::vector<std::string> linhas(std::string_view s) {
    std::vector<std::string> r;
    std::size_t pos = 0;
    while (true) {
        const std::size_t q = s.find('\n', pos);
        // Without a further break, q is npos and the count is huge; substr cuts it to what
        // remains, so the last piece needs no separate case.
        r.emplace_back(s.substr(pos, q - pos));
        if (q == std::string_view::npos) return r;
        pos = q + 1;
    }
}

// The full set of text keys a language must define. Order is irrelevant here, because the
// comparison goes through a set; a key added to or dropped from the table must be added or dropped
// here too, along with the count of 40.
const std::vector<std::string> CHAVES = {
    "nome",
    "movimento",
    "horizontal",
    "vertical",
    "aleatorio",
    "parado",
    "tamanho",
    "maior",
    "menor",
    "tam_padrao",
    "velocidade",
    "mais_rapido",
    "mais_devagar",
    "vel_padrao",
    "imagens",
    "intervalo",
    "desligado",
    "min",
    "animacao",
    "ordem",
    "sequencial",
    "ordem_aleatoria",
    "proxima",
    "anterior",
    "escolher",
    "recarregar",
    "espelhamento",
    "monitor",
    "todos_monitores",
    "prender",
    "camada",
    "na_frente",
    "atras",
    "idioma",
    "pausar",
    "sobre",
    "sair",
    "sobre_txt",
    "sem_gravar",
    "sem_imagens",
};

TEST(Idiomas, TabelaCompleta) {
    ASSERT_EQ(CHAVES.size(), 40u);
    // Fatal on purpose: the loop below indexes the table up to 4 and must not run on a shorter
    // one.
    ASSERT_EQ(IDIOMAS.size(), 5u);
    const char* ordem[] = {"pt", "en", "es", "fr", "it"};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(IDIOMAS[i].codigo, ordem[i]);
        // The separate list of codes has to keep the same order as the table, since both are
        // checked with the same index.
        EXPECT_EQ(CODIGOS_IDIOMA[i], ordem[i]);
        std::set<std::string> vistas;
        for (const auto& t : IDIOMAS[i].textos) {
            // insert reports false for a key already present. The set comparison after the loop
            // could not show a duplicate, as the set would have swallowed it.
            EXPECT_TRUE(vistas.insert(std::string(t.chave)).second) << "duplicate " << t.chave;
            EXPECT_FALSE(t.texto.empty()) << ordem[i] << " " << t.chave;
            // Texts are plain ASCII, hence the missing accents. The unsigned type matters: where
            // char is signed, a byte such as 0xC3 would be negative and pass the test for less
            // than 0x80.
            for (unsigned char c : t.texto)
                EXPECT_LT(c, 0x80) << ordem[i] << " " << t.chave;
        }
        // Equality of the sets catches both a missing key and a surplus one.
        EXPECT_EQ(vistas, std::set<std::string>(CHAVES.begin(), CHAVES.end())) << ordem[i];
    }
}

TEST(Idiomas, TextosExatos) {
    struct {
        const char* idi;
        const char* chave;
        const char* texto;
    } casos[] = {
        {"pt", "nome", "Portugues"},
        {"en", "nome", "English"},
        {"es", "nome", "Espanol"},
        {"fr", "nome", "Francais"},
        {"it", "nome", "Italiano"},
        {"it", "horizontal", "Orizzontale"},
        {"it", "vertical", "Verticale"},
        {"en", "parado", "Still"},
        {"es", "parado", "Quieto"},
        {"fr", "parado", "Immobile"},
        {"es", "tamanho", "Tamano"},
        {"es", "maior", "Mas grande"},
        {"it", "menor", "Piu piccolo"},
        {"es", "tam_padrao", "Tamano predeterminado"},
        {"fr", "vel_padrao", "Vitesse par defaut"},
        {"it", "velocidade", "Velocita"},
        {"pt", "mais_devagar", "Mais devagar"},
        {"fr", "intervalo", "Intervalle de changement"},
        {"en", "desligado", "Do not switch"},
        {"it", "min", "min"},
        {"pt", "animacao", "Animacao (quadros)"},
        {"fr", "animacao", "Animation (images)"},
        {"it", "animacao", "Animazione (fotogrammi)"},
        {"pt", "ordem_aleatoria", "Aleatoria"},
        {"es", "ordem_aleatoria", "Aleatorio"},
        {"en", "ordem_aleatoria", "Random"},
        {"fr", "sequencial", "Sequentiel"},
        {"pt", "proxima", "Proxima imagem"},
        {"fr", "anterior", "Image precedente"},
        {"fr", "escolher", "Choisir une image"},
        {"it", "recarregar", "Ricarica cartella"},
        {"fr", "espelhamento", "Retourner au demi-tour"},
        {"en", "espelhamento", "Flip when turning"},
        {"fr", "monitor", "Ecran"},
        {"pt", "todos_monitores", "Todos os monitores"},
        {"it", "prender", "Blocca su questo monitor"},
        {"pt", "camada", "Exibicao"},
        {"es", "camada", "Visualizacion"},
        {"fr", "na_frente", "Au-dessus des fenetres"},
        {"es", "atras", "Detras de todas las ventanas"},
        {"pt", "atras", "Atras de todas as janelas"},
        {"it", "idioma", "Lingua"},
        {"fr", "pausar", "Pause / Reprendre"},
        {"pt", "pausar", "Pausar / Continuar"},
        {"es", "sobre", "Acerca de"},
        {"fr", "sobre", "A propos"},
        {"it", "sobre", "Informazioni"},
        {"pt", "sair", "Sair"},
        {"en", "sair", "Exit"},
        {"es", "sair", "Salir"},
        {"fr", "sair", "Quitter"},
        {"it", "sair", "Esci"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(texto(c.idi, c.chave), c.texto) << c.idi << " " << c.chave;
}

TEST(Idiomas, TextoSobre) {
    const std::string ender(ENDERECO_PROJETO);
    struct {
        const char* idi;
        const char* l3;
        const char* l4;
        const char* l5;
    } casos[] = {
        {"pt", "Mascote de area de trabalho do Projeto Zelvik.",
         "Coloque imagens PNG com fundo transparente na pasta \"%s\"",
         "para usar seus proprios mascotes."},
        {"en", "Desktop mascot from the Zelvik Project.",
         "Drop transparent PNG images into the \"%s\" folder", "to use your own mascots."},
        {"es", "Mascota de escritorio del Proyecto Zelvik.",
         "Coloque imagenes PNG con fondo transparente en la carpeta \"%s\"",
         "para usar sus propias mascotas."},
        {"fr", "Mascotte de bureau du Projet Zelvik.",
         "Placez des images PNG a fond transparent dans le dossier \"%s\"",
         "pour utiliser vos propres mascottes."},
        {"it", "Mascotte da scrivania del Progetto Zelvik.",
         "Inserisci immagini PNG con sfondo trasparente nella cartella \"%s\"",
         "per usare le tue mascotte."},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.idi);
        const std::string modelo = texto(c.idi, "sobre_txt");
        // The raw template has ten lines and three placeholders: two on the first line, filled
        // with name and version, and one on the fourth, filled with the folder name. The project
        // address closes it after four blank lines.
        EXPECT_EQ(linhas(modelo),
                  (std::vector<std::string>{"%s %s", "", c.l3, c.l4, c.l5, "", "", "", "", ender}));
        EXPECT_FALSE(modelo.ends_with("\n"));

        std::string l4 = c.l4;
        // Builds the expected line by swapping the two characters of the placeholder for the
        // folder name.
        l4.replace(l4.find("%s"), 2, "image");
        EXPECT_EQ(
            linhas(texto_sobre(c.idi)),
            (std::vector<std::string>{"Zelvik 2.0.1", "", c.l3, l4, c.l5, "", "", "", "", ender}));
    }
    EXPECT_TRUE(texto_sobre("en").starts_with("Zelvik 2.0.1\n\nDesktop mascot"));
    EXPECT_EQ(linhas(texto_sobre("en"))[3],
              "Drop transparent PNG images into the \"image\" folder");
    EXPECT_EQ(texto_sobre("xx"), texto_sobre("pt"));
}

// An unknown language, wrong case included, reads the Portuguese text; an unknown key comes back
// unchanged. That holds for a key that looks like a format string too: nothing is substituted in
// it.
TEST(Idiomas, Fallbacks) {
    EXPECT_EQ(texto("en", "sair"), "Exit");
    EXPECT_EQ(texto("xx", "sair"), "Sair");
    EXPECT_EQ(texto("EN", "sair"), "Sair");
    EXPECT_EQ(texto("", "maior"), "Maior");
    EXPECT_EQ(texto("en", "nao_existe"), "nao_existe");
    EXPECT_EQ(texto("fr", "%s %d"), "%s %d");
    EXPECT_EQ(texto("it", ""), "");
    EXPECT_EQ(texto("pt", "Sair"), "Sair") << "keys are exact";
}

TEST(Idiomas, Codigos) {
    for (const char* s : {"pt", "en", "es", "fr", "it"})
        EXPECT_TRUE(e_codigo_idioma(s)) << s;
    // Codes match whole and case-sensitively: no trimming, no prefixes, and "auto" is not a
    // language.
    for (const char* s : {"PT", "En", "auto", "", "de", "pt ", " pt", "ptbr", "p"})
        EXPECT_FALSE(e_codigo_idioma(s)) << s;
}

// The low ten bits of a LANGID hold the primary language and the upper six the regional variant.
// So 0x0416, 0x0816 and 0xFC16 all reduce to 0x016 and give Portuguese, whereas 0x0417 reduces to
// 0x017 and falls to English.
TEST(Idiomas, PorLangid) {
    struct {
        unsigned id;
        const char* idi;
    } casos[] = {
        {0x0416, "pt"}, {0x0816, "pt"}, {0x0409, "en"}, {0x0809, "en"}, {0x0C0A, "es"},
        {0x080A, "es"}, {0x040C, "fr"}, {0x0C0C, "fr"}, {0x0410, "it"}, {0x0810, "it"},
        {0x0407, "en"}, {0x0411, "en"}, {0x0000, "en"}, {0xFFFF, "en"}, {0x0016, "pt"},
        {0xFC16, "pt"}, {0x0417, "en"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(idioma_de_langid(c.id), c.idi) << std::hex << c.id;
}

// Region, encoding and modifier after the language do not matter, and "fr:en" counts by its first
// entry. Upper case is not folded, so "PT_BR" ends up as English, as do names too short to hold a
// code.
TEST(Idiomas, PorLocale) {
    struct {
        const char* nome;
        const char* idi;
    } casos[] = {
        {"fr_CA.UTF-8", "fr"},
        {"pt_BR.UTF-8", "pt"},
        {"pt_PT", "pt"},
        {"es_ES@euro", "es"},
        {"it", "it"},
        {"en_GB", "en"},
        {"de_DE.UTF-8", "en"},
        {"C", "en"},
        {"C.UTF-8", "en"},
        {"POSIX", "en"},
        {"", "en"},
        {"p", "en"},
        {"PT_BR", "en"},
        {"fr:en", "fr"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(idioma_de_locale(c.nome), c.idi) << c.nome;
    EXPECT_EQ(idioma_de_locale(nullptr), "en");
}

#ifndef _WIN32
// Sets the four locale variables for one test and puts them back afterwards.
class AmbienteLocale : public ::testing::Test {
  protected:
    static constexpr const char* NOMES[] = {"LC_ALL", "LC_CTYPE", "LANG", "LANGUAGE"};
    // Holds nothing for a variable that was unset, which differs from one set to an empty string;
    // restoring relies on that difference. Indexes follow NOMES.
    std::optional<std::string> antes[4];
    void SetUp() override {
        for (int i = 0; i < 4; ++i)
            if (const char* v = std::getenv(NOMES[i])) antes[i] = v;
    }
    void TearDown() override {
        for (int i = 0; i < 4; ++i) {
            if (antes[i])
                ::setenv(NOMES[i], antes[i]->c_str(), 1);
            else
                ::unsetenv(NOMES[i]);
        }
    }
    // Null unsets a variable, while "" sets it to empty. Writing the four of them on each call
    // keeps one case from inheriting values of the case before.
    void definir(const char* all, const char* ctype, const char* lang, const char* language) {
        const char* v[] = {all, ctype, lang, language};
        for (int i = 0; i < 4; ++i) {
            if (v[i])
                ::setenv(NOMES[i], v[i], 1);
            else
                ::unsetenv(NOMES[i]);
        }
    }
};

// The first non-empty variable decides, in the order LC_ALL, LC_CTYPE, LANG, LANGUAGE. An empty
// one is skipped, so "" followed by "it_IT.UTF-8" gives Italian. An unsupported one still ends the
// search: "de_DE.UTF-8" in LANG gives English even with "pt" in LANGUAGE.
TEST_F(AmbienteLocale, IdiomaDoSistema) {
    struct {
        const char *all, *ctype, *lang, *language, *idi;
    } casos[] = {
        {"fr_CA.UTF-8", nullptr, nullptr, nullptr, "fr"},
        {nullptr, nullptr, nullptr, nullptr, "en"},
        {"pt_BR.UTF-8", "it_IT", "es_ES", "fr", "pt"},
        {"", "it_IT.UTF-8", "es_ES", nullptr, "it"},
        {nullptr, nullptr, "es_MX.UTF-8", nullptr, "es"},
        {nullptr, nullptr, nullptr, "it:en", "it"},
        {nullptr, nullptr, "de_DE.UTF-8", "pt", "en"},
        {"C", nullptr, "pt_BR", nullptr, "en"},
        {"", "", "", "", "en"},
    };
    for (const auto& c : casos) {
        definir(c.all, c.ctype, c.lang, c.language);
        EXPECT_EQ(idioma_do_sistema(), c.idi)
            << (c.all ? c.all : "-") << " " << (c.ctype ? c.ctype : "-") << " "
            << (c.lang ? c.lang : "-") << " " << (c.language ? c.language : "-");
    }
}
#else
// The result depends on the machine running the test, so only its being one of the supported codes
// can be checked.
TEST(Idiomas, IdiomaDoSistemaWindows) {
    EXPECT_TRUE(e_codigo_idioma(idioma_do_sistema()));
}
#endif

} // namespace
