/*
 * Checks how a file name becomes a key of alternating texts and digit strings, and how such keys
 * compare. One table fixes the exact pieces of a key and another the order of pairs, while
 * shuffled lists show that sorting by key gives one result from any starting order. Random bytes
 * then check the property that holds for whatever input: one more text than numbers.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "images/ordem_natural.h"

using namespace zelvik;

namespace {

// Takes the list by value, so the caller's shuffled copy stays as it was. Names with equal keys
// would keep their input order.
std::vector<std::string> ordenados(std::vector<std::string> v) {
    std::stable_sort(v.begin(), v.end(), [](const std::string& a, const std::string& b) {
        return ordem_natural(a) < ordem_natural(b);
    });
    return v;
}

// In C++20 a u8 literal is made of char8_t and does not convert to std::string, hence the cast.
// The copy ends at the first zero byte.
std::string u8(const char8_t* s) {
    return std::string(reinterpret_cast<const char*>(s));
}

} // namespace

// A name that starts with digits has an empty first text, which sorts before ".png", so "10.png"
// comes ahead of it. "a1.png" has first text "a", a prefix of "a-" and "a.png", and '-' (0x2D)
// precedes '.' (0x2E).
TEST(OrdemNatural, OrdemDoExemplo) {
    const std::vector<std::string> esperado = {"1.png",    "9.png",    "10.png", ".png",
                                               "a1.png",   "a-1.png",  "a.png",  "b.png",
                                               "img2.png", "img10.png"};
    std::vector<std::string> v = esperado;
    // A fixed seed repeats the same shuffles on every run.
    std::mt19937 rng(7);
    for (int i = 0; i < 20; ++i) {
        std::shuffle(v.begin(), v.end(), rng);
        EXPECT_EQ(ordenados(v), esperado);
    }
}

TEST(OrdemNatural, FormaDaChave) {
    struct Caso {
        std::string nome;
        std::vector<std::u32string> textos;
        std::vector<std::string> numeros;
    };
    // Texts and numbers alternate, beginning and ending with a text, so "007" has an empty one on
    // each side. Leading zeros are dropped, which leaves zero itself as an empty string. What
    // precedes the last slash or backslash is not part of the key.
    const std::vector<Caso> casos = {
        {"img10.png", {U"img", U".png"}, {"10"}},
        {"007", {U"", U""}, {"7"}},
        {"0.png", {U"", U".png"}, {""}},
        {"000", {U"", U""}, {""}},
        {"abc", {U"abc"}, {}},
        {"", {U""}, {}},
        {"A1b22C", {U"a", U"b", U"c"}, {"1", "22"}},
        {"pasta/sub\\Frame_010.PNG", {U"frame_", U".png"}, {"10"}},
        {"c:\\x\\y/", {U""}, {}},
        {"t000123456789012345678901234567890", {U"t", U""}, {"123456789012345678901234567890"}},
        // Nd digits of other scripts count with their decimal value; superscripts and circled
        // digits are text.
        {u8(u8"a\u0663\u0660b"), {U"a", U"b"}, {"30"}},
        {u8(u8"\uFF11\uFF10x"), {U"", U"x"}, {"10"}},
        {u8(u8"x\u00B2\u2460"), {U"x\u00B2\u2460"}, {}},
        {u8(u8"1\u0967"), {U"", U""}, {"11"}}, // ASCII and Devanagari digits form one run
        // Full lower-case mapping, multi-code-point results included, and the final sigma.
        {u8(u8"\u00C4\u00D6\u00DC\u1E9E"), {U"\u00E4\u00F6\u00FC\u00DF"}, {}},
        {u8(u8"\u0130stanbul"), {U"i\u0307stanbul"}, {}},
        {u8(u8"\u039F\u0394\u039F\u03A3"), {U"\u03BF\u03B4\u03BF\u03C2"}, {}},
        {u8(u8"\u039F\u0394\u039F\u03A3.png"), {U"\u03BF\u03B4\u03BF\u03C3.png"}, {}},
        {u8(u8"\u039F\u03A31"), {U"\u03BF\u03C2", U""}, {"1"}},
        {u8(u8"\u03A3"), {U"\u03C3"}, {}},
        {u8(u8"A\u03A3\u0301"), {U"a\u03C2\u0301"}, {}},
        {u8(u8"\u212A"), {U"k"}, {}}, // Kelvin sign
        // Invalid UTF-8: every offending byte becomes one U+FFFD.
        {"a\xFF"
         "b",
         {U"a\uFFFDb"},
         {}},
        {"\xC0\xAF", {U"\uFFFD\uFFFD"}, {}},
        {"\xE2\x82", {U"\uFFFD\uFFFD"}, {}},
        {"\xED\xA0\x80", {U"\uFFFD\uFFFD\uFFFD"}, {}}, // a surrogate
        {"\xF4\x90\x80\x80", {U"\uFFFD\uFFFD\uFFFD\uFFFD"}, {}},
        {u8(u8"\U0001F600"), {U"\U0001F600"}, {}},
    };
    for (const auto& c : casos) {
        const ChaveNatural k = ordem_natural(c.nome);
        EXPECT_EQ(k.textos, c.textos) << c.nome;
        EXPECT_EQ(k.numeros, c.numeros) << c.nome;
    }
}

TEST(OrdemNatural, Comparacao) {
    struct Par {
        std::string menor, maior;
    };
    // In "x2y" and "x10" the texts "x" tie and 2 < 10 decides before "y" is looked at. The long
    // runs exceed 64 bits, so a conversion to a built-in integer would lose their order.
    const std::vector<Par> pares = {
        {"frame_9.png", "frame_10.png"},
        {"frame_10.png", "frame_100.png"},
        {"a.png", "B.png"}, // case does not count
        {"a", "a1"},        // a key that runs out first
        {"a1", "a1b"},
        {"x2y", "x10"}, // numbers by value, before the following text
        {"t99999999999999999999999999999", "t100000000000000000000000000000"},
        {"t123456789012345678901234567890", "t123456789012345678901234567891"},
        {"0", "1"},
        {"_", "Z"}, // compared lower-cased: '_' (0x5F) < 'z' (0x7A), though 'Z' is 0x5A
    };
    for (const auto& p : pares) {
        EXPECT_LT(ordem_natural(p.menor), ordem_natural(p.maior)) << p.menor << " < " << p.maior;
        // The reverse direction catches a comparison that answers "less" both ways.
        EXPECT_GT(ordem_natural(p.maior), ordem_natural(p.menor));
    }
    // Different names may share a key, so equal keys do not mean the same file.
    EXPECT_EQ(ordem_natural("frame_010.png"), ordem_natural("frame_10.png"));
    EXPECT_EQ(ordem_natural("FOTO1.PNG"), ordem_natural("foto01.png"));
    EXPECT_EQ(ordem_natural("a/b/c.png") <=> ordem_natural("c.png"), std::strong_ordering::equal);
}

TEST(OrdemNatural, BytesQuaisquerNuncaFalham) {
    std::mt19937 rng(1);
    for (int i = 0; i < 2000; ++i) {
        // Lengths run from 0 to 23, so empty names occur too.
        std::string s(rng() % 24, '\0');
        for (auto& c : s)
            c = static_cast<char>(rng());
        const ChaveNatural k = ordem_natural(s);
        EXPECT_EQ(k.textos.size(), k.numeros.size() + 1);
        EXPECT_EQ(k <=> k, std::strong_ordering::equal);
    }
}
