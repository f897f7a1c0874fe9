#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zelvik {

// Unicode text helpers over UTF-8, from the generated tables in unicode_tabelas.inc.

// A byte that starts no well-formed UTF-8 sequence, carried through decoding as BYTE_CRU + byte,
// so that codificar_utf8 gives the same byte back.
inline constexpr char32_t BYTE_CRU = 0x110000;

// UTF-8 to code points. Overlong forms, surrogates and values above U+10FFFF are ill-formed:
// each of their bytes becomes U+FFFD, or BYTE_CRU + byte when `bytes_crus`.
std::u32string decodificar_utf8(std::string_view s, bool bytes_crus = false);
// Code points to UTF-8; BYTE_CRU + byte becomes that byte.
std::string codificar_utf8(std::u32string_view s);

// Full lower-case mapping (multi-code-point results and the final sigma included), appended.
void minusculas_u32(std::u32string_view t, std::u32string& r);
// The value of a decimal digit (general category Nd), -1 for any other code point.
int valor_digito(char32_t c);
// The White_Space property.
bool e_branco(char32_t c);

// Lower case of UTF-8 text; bytes that are not UTF-8 are kept as they are.
std::string minusculas_utf8(std::string_view s);
// UTF-8 text without the White_Space at either end.
std::string_view aparar_utf8(std::string_view s);
// Length in bytes of the White_Space at the start of `s`; its count of code points in `cps`.
std::size_t brancos_iniciais(std::string_view s, std::size_t& cps);

} // namespace zelvik
