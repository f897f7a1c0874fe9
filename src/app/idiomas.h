#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zelvik {

// Language codes in table (and menu) order.
inline constexpr std::array<std::string_view, 5> CODIGOS_IDIOMA{"pt", "en", "es", "fr", "it"};

struct TextoIdioma {
    std::string_view chave;
    std::string_view texto;
};
struct Idioma {
    std::string_view codigo;
    std::array<TextoIdioma, 40> textos; // the 37 short texts, sobre_txt and the two warnings
};
extern const std::array<Idioma, 5> IDIOMAS;

bool e_codigo_idioma(std::string_view s);

// Text of key `k` in language `idi`, falling back to Portuguese, then to the key itself.
std::string texto(std::string_view idi, std::string_view k);
// The About text of `idi` with its three placeholders filled (APP, VERSAO, PASTA_IMAGENS).
std::string texto_sobre(std::string_view idi);
// Text of key `k` with its one "%s" filled with `valor` (sem_gravar: the program folder).
std::string texto_com(std::string_view idi, std::string_view k, std::string_view valor);

// Primary language of a Windows LANGID (low ten bits); "en" for any other.
std::string idioma_de_langid(unsigned langid);
// First two characters of a locale name when they are a language code, else "en" (null/empty:
// "en").
std::string idioma_de_locale(const char* nome);
// The system's interface language: Windows UI language, else LC_ALL, LC_CTYPE, LANG, LANGUAGE.
// Any failure gives "pt".
std::string idioma_do_sistema();

} // namespace zelvik
