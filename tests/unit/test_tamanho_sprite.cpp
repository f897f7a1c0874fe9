#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "images/png_blocos.h"
#include "images/tamanho_sprite.h"
#include "png_teste.h"

using namespace zelvik;

namespace {

struct CasoTamanho {
    int larg, alt, h;
    TamanhoSprite esperado;
};

TEST(TamanhoSprite, Tabela) {
    const CasoTamanho casos[] = {
        {368, 420, 192, {168, 192}},           // the built-in pictures, normal scaling
        {9000, 9000, 192, {192, 192}},         // a large photograph
        {101, 200, 100, {50, 100}},            // 50.5: halves to even
        {103, 200, 100, {52, 100}},            // 51.5
        {1, 1000, 80, {1, 80}},                // width 0.08, raised to 1
        {10000, 1, 192, {32766, 3}},           // 1 920 000 x 192 shrinks to the widest window
        {8193, 1, 80, {32766, 4}},             // 655 440 x 80
        {1, 40000, 40000, {1, 32766}},         // too tall: the height shrinks, width stays 1
        {40000, 40000, 40000, {32766, 32766}}, // both sides alike
        {268435456, 1, 80, {32766, 1}},        // the other side never falls below 1
        {32766, 100, 100, {32766, 100}},       // exactly the limit is kept
    };
    for (const auto& c : casos) {
        EXPECT_EQ(tamanho_sprite(c.larg, c.alt, c.h), c.esperado)
            << c.larg << "x" << c.alt << " h " << c.h;
    }
}

TEST(TamanhoSprite, LimiteDadoMantemAProporcao) {
    EXPECT_EQ(tamanho_sprite(100, 10, 10, 50), (TamanhoSprite{50, 5}));
    EXPECT_EQ(tamanho_sprite(10, 100, 100, 50), (TamanhoSprite{5, 50}));
    // Within the limit nothing changes: the common height holds.
    EXPECT_EQ(tamanho_sprite(60, 30, 20, 50), (TamanhoSprite{40, 20}));
    for (int larg : {8193, 12000, 20000}) {
        const TamanhoSprite t = tamanho_sprite(larg, 1, 200);
        EXPECT_EQ(t.larg, MAX_LADO_SPRITE);
        EXPECT_NEAR(static_cast<double>(t.larg) / t.alt, larg, larg * 0.5) << larg;
        EXPECT_GE(t.alt, 1);
    }
}

struct CasoMemoria {
    std::uint64_t larg, alt, memoria;
    bool cabe;
};

TEST(CabeDecodificar, Tabela) {
    constexpr std::uint64_t GiB = 1ull << 30, MiB = 1ull << 20;
    const CasoMemoria casos[] = {
        {9000, 9000, 8 * GiB, true},    // beyond the old 8192 side, memory to spare
        {9000, 9000, 512 * MiB, false}, // the same picture where memory is short
        {9000, 9000, 0, true},          // memory unknown: only the ceiling counts
        {10000, 1, 1 * GiB, true},
        {8193, 1, 64 * MiB, true},
        {16384, 16384, 64 * GiB, true}, // exactly the ceiling
        {16385, 16384, 64 * GiB, false},
        {100000, 100000, 1ull << 62, false},
        {1ull << 40, 1, 0, false}, // a side alone beyond the ceiling; no overflow
        {1, 1ull << 40, 0, false},
        {0, 5, 8 * GiB, false},
        {5, 0, 8 * GiB, false},
        {1, 1, 1, false}, // nothing left at all
        {1, 1, BYTES_POR_PIXEL_PREPARO, true},
    };
    for (const auto& c : casos)
        EXPECT_EQ(cabe_decodificar(c.larg, c.alt, c.memoria), c.cabe)
            << c.larg << "x" << c.alt << " with " << c.memoria;
}

// ---- the chunk walk ---------------------------------------------------------------------------

LerEm leitor(const std::vector<std::uint8_t>& b) {
    return [&b](std::uint64_t pos, std::uint8_t* d, std::size_t n) {
        if (pos > b.size() || n > b.size() - pos) return false;
        std::memcpy(d, b.data() + pos, n);
        return true;
    };
}

void bloco(std::vector<std::uint8_t>& b, const char* tipo, std::uint32_t comp,
           std::size_t dados_reais) {
    for (int k = 0; k < 4; ++k)
        b.push_back(static_cast<std::uint8_t>(comp >> (24 - 8 * k)));
    b.insert(b.end(), tipo, tipo + 4);
    b.insert(b.end(), dados_reais + 4, 0); // data and CRC; contents do not matter to the walk
}

std::vector<std::uint8_t> pequeno() {
    return png_teste::codificar(png_teste::cheia(3, 2, 1, 2, 3));
}

TEST(MapearPng, TerminaNoIend) {
    const auto b = pequeno();
    auto com_lixo = b;
    com_lixo.insert(com_lixo.end(), 5000, 0xAB);
    auto com_bloco = b; // a well-formed chunk after IEND is not the picture's either
    bloco(com_bloco, "tEXt", 4, 4);
    for (const auto* v :
         std::initializer_list<const std::vector<std::uint8_t>*>{&b, &com_lixo, &com_bloco}) {
        const auto m = mapear_png(v->size(), leitor(*v));
        ASSERT_TRUE(m);
        EXPECT_EQ(m->fim, b.size());
        EXPECT_EQ(m->cabecalho.larg, 3u);
        EXPECT_EQ(m->cabecalho.alt, 2u);
        EXPECT_EQ(m->cabecalho.profundidade, 8);
        EXPECT_EQ(m->cabecalho.tipo_cor, 6);
    }
}

TEST(MapearPng, ParaNoBlocoImpossivel) {
    const auto b = pequeno();
    const std::size_t ate_ihdr = 33;
    auto base = std::vector<std::uint8_t>(b.begin(), b.begin() + ate_ihdr);

    auto alem = base; // a chunk whose length runs past the end of the file
    bloco(alem, "IDAT", 0x7FFFFFF0u, 10);
    auto nome = base; // an invalid chunk name
    bloco(nome, "ID\0T", 4, 4);
    auto demais = base; // a 3 x 2 picture never needs 4 MB of compressed data
    bloco(demais, "IDAT", 16, 16);
    bloco(demais, "IDAT", 4u << 20, 4u << 20);
    auto zeros = base; // zero bytes: length 0, name of zeros
    zeros.resize(base.size() + 100000, 0);

    EXPECT_EQ(mapear_png(alem.size(), leitor(alem))->fim, ate_ihdr);
    EXPECT_EQ(mapear_png(nome.size(), leitor(nome))->fim, ate_ihdr);
    EXPECT_EQ(mapear_png(demais.size(), leitor(demais))->fim, ate_ihdr + 12 + 16);
    EXPECT_EQ(mapear_png(zeros.size(), leitor(zeros))->fim, ate_ihdr);

    // A length beyond the format's bound in a file large enough to hold it (a sparse file that
    // reads as zeros past what was written).
    auto enorme = base;
    bloco(enorme, "tEXt", 0x80000000u, 0);
    const auto esparso = [&enorme](std::uint64_t pos, std::uint8_t* d, std::size_t n) {
        for (std::size_t k = 0; k < n; ++k)
            d[k] = pos + k < enorme.size() ? enorme[pos + k] : 0;
        return true;
    };
    EXPECT_EQ(mapear_png(std::uint64_t{1} << 40, esparso)->fim, ate_ihdr);
}

TEST(MapearPng, RecusaSemAssinaturaOuIhdr) {
    const auto b = pequeno();
    auto sem = b;
    sem[1] = 'Q';
    auto ihdr_curto = b;
    ihdr_curto[11] = 12;
    auto vazio = b;
    vazio[16] = vazio[17] = vazio[18] = vazio[19] = 0; // width 0
    for (const auto* v :
         std::initializer_list<const std::vector<std::uint8_t>*>{&sem, &ihdr_curto, &vazio})
        EXPECT_FALSE(mapear_png(v->size(), leitor(*v)));
    const std::vector<std::uint8_t> curto(b.begin(), b.begin() + 20);
    EXPECT_FALSE(mapear_png(curto.size(), leitor(curto)));
    EXPECT_TRUE(assinatura_png(b));
    EXPECT_FALSE(assinatura_png(sem));
    EXPECT_FALSE(assinatura_png(std::span<const std::uint8_t>(b.data(), 7)));
}

} // namespace
