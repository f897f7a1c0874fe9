#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "app/unicode.h"

using namespace zelvik;
using namespace std::string_literals;

TEST(Unicode, MinusculasUtf8) {
    struct Caso {
        std::string entrada, esperado;
    } casos[] = {
        {"ABC_xyz", "abc_xyz"},
        {"\xc3\x89XTRA", "\xc3\xa9xtra"},                                         // ÉXTRA
        {"\xc3\x80\xc3\x9c\xc3\x87", "\xc3\xa0\xc3\xbc\xc3\xa7"},                 // ÀÜÇ
        {"\xce\x9f\xce\x94\xce\x9f\xce\xa3", "\xce\xbf\xce\xb4\xce\xbf\xcf\x82"}, // ΟΔΟΣ: final σ
        {"\xce\xa3\xce\x91", "\xcf\x83\xce\xb1"},                                 // ΣΑ: medial σ
        {"\xc4\xb0", "i\xcc\x87"},                // İ: two code points
        {"\xc8\xba", "\xe2\xb1\xa5"},             // Ⱥ grows from 2 to 3 bytes
        {"\xd0\x96\xd0\x9a", "\xd0\xb6\xd0\xba"}, // ЖК
        {"\xef\xbc\xa1", "\xef\xbd\x81"},         // fullwidth A
        {"\xf0\x90\x90\x80", "\xf0\x90\x90\xa8"}, // Deseret, 4 bytes
        {"\xc3\x9f", "\xc3\x9f"},                 // ß has no lower form
        // Bytes that are not UTF-8 stay byte for byte, the letters around them still lower.
        {"A\xffZ", "a\xffz"},
        {"\xc3\x28X", "\xc3\x28x"},
        {"\xed\xa0\x80Q", "\xed\xa0\x80q"}, // a surrogate
        {"\xc0\xafW", "\xc0\xafw"},         // overlong
        {"\xf4\x90\x80\x80", "\xf4\x90\x80\x80"},
        {"\xc3", "\xc3"},
        {"x\0Y"s, "x\0y"s},
        {"", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada);
        EXPECT_EQ(minusculas_utf8(c.entrada), c.esperado);
    }
}

// The byte-level lowering agrees with the code-point one (decode, lower, encode) on every code
// point, every lead byte alone and random bytes, with the letters around them.
TEST(Unicode, MinusculasUtf8IgualAoCaminhoPorCodigo) {
    const auto por_codigo = [](std::string_view s) {
        std::u32string r;
        minusculas_u32(decodificar_utf8(s, true), r);
        return codificar_utf8(r);
    };
    std::u32string todos;
    for (char32_t c = 0; c <= 0x10FFFF; ++c)
        if (c < 0xD800 || c > 0xDFFF) todos += c;
    std::size_t vistos = 0;
    for (std::size_t i = 0; i < todos.size(); i += 4096) {
        // Capitals and a non-letter before, so that no piece is plain ASCII.
        const std::string s = "\xc3\x89Q" + codificar_utf8(todos.substr(i, 4096));
        ASSERT_EQ(minusculas_utf8(s), por_codigo(s))
            << "from U+" << std::hex << static_cast<unsigned>(todos[i]);
        ++vistos;
    }
    EXPECT_EQ(vistos, (todos.size() + 4095) / 4096);
    for (int b = 0x80; b < 0x100; ++b) {
        const std::string s = "\xc8\xba"
                              "A" +
                              std::string(1, static_cast<char>(b)) + "Z";
        ASSERT_EQ(minusculas_utf8(s), por_codigo(s)) << b;
    }
    std::uint32_t x = 12345;
    for (int k = 0; k < 2000; ++k) {
        std::string s = "\xd0\x96";
        for (int j = 0; j < 24; ++j) {
            x = x * 1664525u + 1013904223u;
            s += static_cast<char>(x >> 24);
        }
        ASSERT_EQ(minusculas_utf8(s), por_codigo(s)) << k;
    }
}

TEST(Unicode, AparaBrancosUnicode) {
    struct Caso {
        std::string entrada, esperado;
    } casos[] = {
        {"  a b \t\r\n\v\f", "a b"},
        {"vertical\xc2\xa0", "vertical"},           // no-break space
        {"\xe3\x80\x80sim\xe3\x80\x80", "sim"},     // ideographic space
        {"\xe2\x80\x83x\xe2\x80\xaf", "x"},         // em space, narrow no-break space
        {"\xc2\x85x\xe2\x80\xa8\xe2\x80\xa9", "x"}, // NEL, line and paragraph separators
        {"\xe1\x9a\x80x\xe2\x81\x9f", "x"},         // ogham space mark, medium math space
        {"a\xc2\xa0"
         "b",
         "a\xc2\xa0"
         "b"},                                                      // inside: kept
        {"\xe2\x80\x8bx\xe2\x80\x8b", "\xe2\x80\x8bx\xe2\x80\x8b"}, // zero-width space is not
        {"\xef\xbb\xbfx", "\xef\xbb\xbfx"},                         // nor is the byte-order mark
        {"\x1cx\x1f", "\x1cx\x1f"}, // nor the information separators
        {"x\xa0", "x\xa0"},         // a lone continuation byte is not text
        {"\xa0x", "\xa0x"},
        {"x\xc2", "x\xc2"},
        {"\xc2\xa0\xc2\xa0", ""},
        {"", ""},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada);
        EXPECT_EQ(aparar_utf8(c.entrada), c.esperado);
    }
}

TEST(Unicode, BrancosIniciaisContaCaracteres) {
    std::size_t cps = 99;
    EXPECT_EQ(brancos_iniciais("  x", cps), 2u);
    EXPECT_EQ(cps, 2u);
    EXPECT_EQ(brancos_iniciais("\xc2\xa0\xe3\x80\x80x", cps), 5u);
    EXPECT_EQ(cps, 2u);
    EXPECT_EQ(brancos_iniciais("x ", cps), 0u);
    EXPECT_EQ(cps, 0u);
    EXPECT_EQ(brancos_iniciais("\xa0 ", cps), 0u);
    EXPECT_EQ(brancos_iniciais("\t\xc2\x85", cps), 3u);
    EXPECT_EQ(cps, 2u);
}

TEST(Unicode, DecodificarECodificarIdaEVolta) {
    const std::string bytes = "a\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80\xff\xc3\x28\xed\xa0\x80z"s;
    const std::u32string cps = decodificar_utf8(bytes, true);
    EXPECT_EQ(codificar_utf8(cps), bytes);
    const std::u32string subst = decodificar_utf8("\xff"
                                                  "a");
    EXPECT_EQ(subst, U"\uFFFDa");
    EXPECT_EQ(valor_digito(U'7'), 7);
    EXPECT_EQ(valor_digito(U'\u0663'), 3); // Arabic-Indic three
    EXPECT_EQ(valor_digito(U'a'), -1);
    EXPECT_TRUE(e_branco(U'\u00a0'));
    EXPECT_FALSE(e_branco(U'\u200b'));
}

TEST(Unicode, LimitesDasSequencias) {
    // The first and last code point of each length, and the forms just beyond them: overlong,
    // surrogate, above U+10FFFF. A valid one encodes back to the same bytes.
    const std::u32string F2 = U"\uFFFD\uFFFD", F3 = F2 + U'\uFFFD', F4 = F3 + U'\uFFFD';
    struct Caso {
        std::string bytes;
        std::u32string cps;
    } casos[] = {
        {"\x7f", U"\x7f"},
        {"\xc1\xbf", F2},
        {"\xc2\x80", U"\u0080"},
        {"\xdf\xbf", U"\u07ff"},
        {"\xe0\x9f\xbf", F3},
        {"\xe0\xa0\x80", U"\u0800"},
        {"\xed\x9f\xbf", U"\ud7ff"},
        {"\xed\xa0\x80", F3},
        {"\xed\xbf\xbf", F3},
        {"\xee\x80\x80", U"\ue000"},
        {"\xef\xbf\xbf", U"\uffff"},
        {"\xf0\x8f\xbf\xbf", F4},
        {"\xf0\x90\x80\x80", U"\U00010000"},
        {"\xf4\x8f\xbf\xbf", U"\U0010ffff"},
        {"\xf4\x90\x80\x80", F4},
        {"\xf5\x80\x80\x80", F4},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(decodificar_utf8(c.bytes), c.cps);
        if (c.cps[0] != U'\uFFFD') {
            EXPECT_EQ(codificar_utf8(c.cps), c.bytes);
        }
        EXPECT_EQ(codificar_utf8(decodificar_utf8(c.bytes, true)), c.bytes); // raw bytes kept
    }
}

TEST(Unicode, SigmaEntreLetras) {
    // After a cased letter, a capital sigma is final unless a cased letter follows, skipping
    // case-ignorable characters (the apostrophe) on the way.
    struct Caso {
        std::string entrada, esperado;
    } casos[] = {
        {"\xce\x91\xce\xa3\xce\x91", "\xce\xb1\xcf\x83\xce\xb1"},   // ΑΣΑ: medial
        {"\xce\x91\xce\xa3'\xce\x91", "\xce\xb1\xcf\x83'\xce\xb1"}, // ΑΣ'Α: medial
        {"\xce\x91\xce\xa3 \xce\x91", "\xce\xb1\xcf\x82 \xce\xb1"}, // ΑΣ Α: final
        {"\xce\x91\xce\xa3"
         "1",
         "\xce\xb1\xcf\x82"
         "1"},                                      // ΑΣ1: final
        {"\xce\x91\xce\xa3'", "\xce\xb1\xcf\x82'"}, // ΑΣ': final
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.entrada);
        EXPECT_EQ(minusculas_utf8(c.entrada), c.esperado);
        std::u32string r;
        minusculas_u32(decodificar_utf8(c.entrada), r);
        EXPECT_EQ(codificar_utf8(r), c.esperado);
    }
}
