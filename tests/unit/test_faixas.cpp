// Large pictures go through background removal, cropping and sprite building in bands of rows on
// the worker pool. These pictures are made so that regions cross the band edges; what comes out
// must stay the same to the bit as the single-pass result recorded below.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "images/compacta.h"
#include "images/corridas.h"
#include "images/fundo.h"
#include "images/lista.h"
#include "images/sprites.h"
#include "pasta_teste.h"
#include "png_teste.h"

namespace {

std::uint64_t fnv(const Imagem& im) {
    std::uint64_t h = 1469598103934665603ull;
    auto mais = [&](std::uint8_t b) { h = (h ^ b) * 1099511628211ull; };
    for (int v : {im.larg, im.alt})
        for (int k = 0; k < 4; ++k)
            mais(static_cast<std::uint8_t>(v >> (8 * k)));
    for (std::uint8_t b : im.px)
        mais(b);
    return h;
}

struct Lcg {
    std::uint32_t s;
    std::uint32_t operator()() {
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
};

// png_teste::pintar clipped to the picture.
void pintar(Imagem& im, int x0, int y0, int x1, int y1, std::uint8_t r, std::uint8_t g,
            std::uint8_t b) {
    png_teste::pintar(im, std::clamp(x0, 0, im.larg), std::clamp(y0, 0, im.alt),
                      std::clamp(x1, 0, im.larg), std::clamp(y1, 0, im.alt), r, g, b);
}

// A dark figure on white. Inside it a white corridor opens on its left edge and winds down from
// top to bottom, so one background region crosses every band edge; white squares inside are
// enclosed (not background), and one white cell touches the corridor only at a corner.
Imagem corredor(int w, int h) {
    Imagem im = png_teste::cheia(w, h, 255, 255, 255);
    pintar(im, 20, 20, w - 20, h - 20, 40, 70, 120);
    const int passo = 60;
    int y = 40;
    bool para_direita = true;
    pintar(im, 0, y, 60, y + 12, 250, 250, 250);
    while (y + passo < h - 40) {
        pintar(im, 40, y, w - 40, y + 12, 250, 250, 250);
        const int x = para_direita ? w - 52 : 40;
        pintar(im, x, y, x + 12, y + passo + 12, 240, 245, 250);
        y += passo;
        para_direita = !para_direita;
    }
    for (int k = 0; k < 12; ++k) {
        const int cy = 70 + k * 137 % (h - 140), cx = 80 + k * 61 % (w - 160);
        pintar(im, cx, cy, cx + 17, cy + 9, 255, 255, 255);
    }
    // Diagonal neighbour of the corridor's first row: not joined in the 4-neighbourhood.
    pintar(im, 60, 53, 61, 54, 255, 255, 255);
    // Just under the white threshold: part of the figure.
    pintar(im, 100, 300, 300, 340, 232, 250, 250);
    return im;
}

// White border ring, and inside it random white and coloured pixels: many short runs and
// regions of every shape across the bands.
Imagem ruido(int w, int h, std::uint32_t semente, int branco_em_256) {
    Imagem im = png_teste::cheia(w, h, 255, 255, 255);
    Lcg r{semente};
    for (int y = 8; y < h - 8; ++y)
        for (int x = 8; x < w - 8; ++x) {
            std::uint8_t* p = im.pixel(x, y);
            const std::uint32_t v = r();
            if (static_cast<int>(v & 255) < branco_em_256) {
                p[0] = static_cast<std::uint8_t>(233 + (v >> 8) % 23);
                p[1] = 250, p[2] = 255;
            } else {
                p[0] = static_cast<std::uint8_t>((v >> 8) & 255);
                p[1] = static_cast<std::uint8_t>((v >> 16) & 127), p[2] = 90;
            }
        }
    return im;
}

struct Caso {
    const char* nome;
    Imagem (*fazer)();
    std::uint64_t sem_fundo_auto, sem_fundo_sim, recorte, sprite, espelho;
};

const Caso CASOS[] = {
    {"corredor", [] { return corredor(640, 1900); }, 10651162725409245106ull,
     10651162725409245106ull, 8853196442164589042ull, 13815074066105081533ull,
     2800223398582603005ull},
    {"ruido_denso", [] { return ruido(700, 1500, 7, 190); }, 9147164770892446937ull,
     9147164770892446937ull, 11894813034319115920ull, 15327990358848533340ull,
     15327990358848533340ull},
    {"ruido_ralo", [] { return ruido(520, 2100, 11, 110); }, 14166038026276432497ull,
     14166038026276432497ull, 16810913429763241380ull, 13626076818631831758ull,
     4953015301230282390ull},
    {"estreita_alta", [] { return corredor(150, 4000); }, 4062845346082843396ull,
     4062845346082843396ull, 13577851356756535399ull, 1292742812170935683ull,
     7916102988789686227ull},
    {"pequena", [] { return corredor(200, 220); }, 1708816673577787189ull, 1708816673577787189ull,
     9696896438870519029ull, 7524462378397937255ull, 12788022684823767307ull},
};

void PrintTo(const Caso& c, std::ostream* os) {
    *os << c.nome;
}

class Faixas : public ::testing::TestWithParam<Caso> {};

TEST_P(Faixas, RemocaoRecorteESpritesIguaisAoBit) {
    const Caso& c = GetParam();
    const Imagem im = c.fazer();
    const Imagem sem_fundo = garantir_transparencia(im, "auto", true);
    // The background did go: the table holds removals, not pictures left as they were.
    EXPECT_NE(sem_fundo.px, im.px) << c.nome;
    EXPECT_EQ(fnv(sem_fundo), c.sem_fundo_auto) << c.nome;
    EXPECT_EQ(fnv(garantir_transparencia(Imagem(im), "sim", true)), c.sem_fundo_sim) << c.nome;

    pasta_teste::Pasta pasta("faixas");
    const auto arquivo = pasta / "a.png";
    png_teste::gravar(arquivo, png_teste::codificar(im));
    const std::optional<Imagem> recorte = preparar_imagem(arquivo, "auto", true);
    ASSERT_TRUE(recorte.has_value()) << c.nome;
    EXPECT_EQ(fnv(*recorte), c.recorte) << c.nome;

    const std::vector<ImagemCompacta> originais{compactar(*recorte)};
    const auto s = preparar_sprites(originais, 300, true);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(fnv(s[0].chapada), c.sprite) << c.nome;
    EXPECT_EQ(fnv(s[0].espelhada), c.espelho) << c.nome;
}

// Masks whose regions cross band edges in every way: a serpentine, stripes that meet only below
// the bands, runs touching at a corner only, noise of several densities, one column, one row.
std::vector<std::uint8_t> mascara(int caso, int w, int h) {
    std::vector<std::uint8_t> m(static_cast<std::size_t>(w) * h, 0);
    Lcg r{static_cast<std::uint32_t>(caso * 7919 + 1)};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            bool v = false;
            switch (caso) {
            case 0: // serpentine: rows joined by alternating end columns
                v = y % 2 == 0 || (y % 4 == 1 ? x == w - 1 : x == 0);
                break;
            case 1: // vertical stripes joined by the last row only
                v = x % 3 == 0 || y == h - 1;
                break;
            case 2: // diagonal steps: neighbours by a corner, never joined
                v = (x + y) % 2 == 0;
                break;
            case 3: // staircase whose steps overlap by one column
                v = x >= y % w && x <= y % w + 1;
                break;
            default: // noise
                v = static_cast<int>(r() % 100) < 20 * (caso - 3);
            }
            m[static_cast<std::size_t>(y) * w + x] = v;
        }
    return m;
}

TEST(RotularEmFaixas, IgualAUmaSoPassada) {
    struct Tamanho {
        int w, h;
    };
    const Tamanho tamanhos[] = {{17, 61}, {1, 40}, {40, 1}, {64, 64}, {5, 200}};
    for (const auto t : tamanhos)
        for (int caso = 0; caso < 8; ++caso) {
            const auto m = mascara(caso, t.w, t.h);
            auto preencher = [&](int y, std::uint8_t* l) {
                std::copy_n(m.data() + static_cast<std::size_t>(y) * t.w, t.w, l);
            };
            corridas::Rotulos um;
            corridas::rotular(t.w, t.h, preencher, um);
            for (int linhas : {1, 2, 3, 7, 1000}) {
                corridas::Rotulos faixas;
                corridas::rotular_em_faixas(t.w, t.h, linhas, preencher, faixas);
                const std::string onde = std::to_string(t.w) + "x" + std::to_string(t.h) +
                                         " caso " + std::to_string(caso) + " faixas de " +
                                         std::to_string(linhas);
                ASSERT_EQ(faixas.linha, um.linha) << onde;
                ASSERT_EQ(faixas.corridas.size(), um.corridas.size()) << onde;
                for (std::size_t k = 0; k < um.corridas.size(); ++k) {
                    ASSERT_EQ(faixas.corridas[k].x0, um.corridas[k].x0) << onde;
                    ASSERT_EQ(faixas.corridas[k].x1, um.corridas[k].x1) << onde;
                    const auto i = static_cast<std::int32_t>(k);
                    ASSERT_EQ(faixas.raiz(i), um.raiz(i)) << onde << " corrida " << k;
                }
            }
        }
}

INSTANTIATE_TEST_SUITE_P(Tabela, Faixas, ::testing::ValuesIn(CASOS),
                         [](const auto& i) { return std::string(i.param.nome); });

} // namespace
