#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "images/fundo.h"
#include "png_teste.h"

using namespace zelvik;

using png_teste::cheia;
using png_teste::pintar;

namespace {

// 100 x 100: a 10-pixel white frame around a dark square.
Imagem moldura(std::uint8_t r = 255, std::uint8_t g = 255, std::uint8_t b = 255) {
    Imagem im = cheia(100, 100, r, g, b);
    pintar(im, 10, 10, 90, 90, 30, 40, 50);
    return im;
}

int alfa(const Imagem& im, int x, int y) {
    return im.pixel(x, y)[3];
}

bool cores_iguais(const Imagem& a, const Imagem& b) {
    if (a.larg != b.larg || a.alt != b.alt) return false;
    for (std::size_t i = 0; i < a.pixels(); ++i)
        for (int c = 0; c < 3; ++c)
            if (a.px[4 * i + c] != b.px[4 * i + c]) return false;
    return true;
}

} // namespace

TEST(Fundo, MolduraBrancaSomeEQuadradoEncolheComBordaSuave) {
    const Imagem im = moldura();
    const Imagem r = garantir_transparencia(im, "auto", true);
    ASSERT_TRUE(cores_iguais(im, r)); // colour channels stay, white under alpha 0 included
    // Along the middle row: frame, the ramp of the blurred one-pixel erosion, then the square.
    const int perfil[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 43, 212, 254, 255, 255};
    for (int x = 0; x < 15; ++x) {
        EXPECT_EQ(alfa(r, x, 50), perfil[x]) << x;
        EXPECT_EQ(alfa(r, 99 - x, 50), perfil[x]) << x;
        EXPECT_EQ(alfa(r, 50, x), perfil[x]) << x;
        EXPECT_EQ(alfa(r, 50, 99 - x), perfil[x]) << x;
    }
    EXPECT_EQ(alfa(r, 0, 0), 0);
    EXPECT_EQ(alfa(r, 10, 10), 7); // the old corner is eroded away; only the blur reaches it
    EXPECT_EQ(alfa(r, 50, 50), 255);
    EXPECT_EQ(im, moldura());                                      // the input is never changed
    EXPECT_EQ(garantir_transparencia(moldura(), "auto", true), r); // the in-place form agrees
    EXPECT_EQ(garantir_transparencia(im, "sim", true), r);
}

TEST(Fundo, CasosQueFicamComoEstao) {
    struct Caso {
        const char* nome;
        Imagem im;
        std::string modo;
    };
    Imagem pequeno_no_grande = cheia(1000, 1000, 255, 255, 255); // background share 0.91
    pintar(pequeno_no_grande, 350, 350, 650, 650, 10, 10, 10);
    Imagem sem_branco_na_borda = cheia(100, 100, 20, 20, 20); // white only inside
    pintar(sem_branco_na_borda, 40, 40, 60, 60, 255, 255, 255);
    Imagem alfa_249 = moldura();
    alfa_249.pixel(50, 50)[3] = 249;
    Imagem ceu = cheia(200, 100, 60, 120, 40); // white sky on top: ring 560 / 1200 white
    pintar(ceu, 0, 0, 200, 40, 255, 255, 255);

    const std::vector<Caso> casos = {
        {"small figure on a large canvas", pequeno_no_grande, "auto"},
        {"same in mode sim", pequeno_no_grande, "sim"},
        {"all white", cheia(50, 40, 255, 255, 255), "auto"},
        {"all white, sim", cheia(50, 40, 255, 255, 255), "sim"},
        {"1 x 1 white", cheia(1, 1, 255, 255, 255), "auto"},
        {"1 x 1 white, sim", cheia(1, 1, 255, 255, 255), "sim"},
        {"no white on the outermost ring", sem_branco_na_borda, "sim"},
        {"one pixel alpha 249, auto", alfa_249, "auto"},
        {"one pixel alpha 249, sim", alfa_249, "sim"},
        {"one pixel alpha 249, nao", alfa_249, "nao"},
        {"mode nao", moldura(), "nao"},
        {"sky photo, auto", ceu, "auto"},
        {"(232, 232, 232) is not white", moldura(232, 232, 232), "sim"},
        {"(232, 255, 255) is not white", moldura(232, 255, 255), "sim"},
        {"empty", Imagem{}, "sim"},
    };
    for (const auto& c : casos)
        EXPECT_EQ(garantir_transparencia(c.im, c.modo, true), c.im) << c.nome;
    EXPECT_EQ(garantir_transparencia(moldura(), "auto", false), moldura())
        << "no labelling facility";
    EXPECT_EQ(garantir_transparencia(moldura(), "sim", false), moldura())
        << "no labelling facility";
}

TEST(Fundo, CasosRemovidos) {
    struct Caso {
        const char* nome;
        Imagem im;
        std::string modo;
        int x_fundo, y_fundo, x_figura, y_figura; // a background pixel and a figure pixel
    };
    Imagem ceu = cheia(200, 100, 60, 120, 40);
    pintar(ceu, 0, 0, 200, 40, 255, 255, 255);
    Imagem alfa_250 = moldura();
    for (std::size_t i = 0; i < alfa_250.pixels(); ++i)
        alfa_250.px[4 * i + 3] = 250 + i % 6;

    const std::vector<Caso> casos = {
        {"sky photo, sim", ceu, "sim", 100, 20, 100, 70},
        {"alpha 250 to 255", alfa_250, "auto", 2, 2, 50, 50},
        {"(233, 233, 233) is white", moldura(233, 233, 233), "auto", 2, 2, 50, 50},
        {"(255, 233, 240) is white", moldura(255, 233, 240), "auto", 2, 2, 50, 50},
        {"unknown mode counts as auto", moldura(), "talvez", 2, 2, 50, 50},
    };
    for (const auto& c : casos) {
        const Imagem r = garantir_transparencia(c.im, c.modo, true);
        EXPECT_EQ(alfa(r, c.x_fundo, c.y_fundo), 0) << c.nome;
        EXPECT_EQ(alfa(r, c.x_figura, c.y_figura), 255) << c.nome; // alpha replaced, 250 included
        EXPECT_TRUE(cores_iguais(r, c.im)) << c.nome;
    }
}

TEST(Fundo, SoOBrancoLigadoABordaPor4Vizinhos) {
    // Inside the dark square: an enclosed white eye, a white room whose corner meets the frame only
    // diagonally, and a white room joined to the frame through a single white pixel.
    Imagem im = moldura();
    pintar(im, 40, 40, 50, 50, 255, 255, 255); // eye
    pintar(im, 10, 10, 30, 30, 255, 255, 255); // room touching the frame's corner (9, 9) ...
    pintar(im, 9, 10, 10, 30, 30, 40, 50);     // ... only diagonally: its sides are dark
    pintar(im, 10, 9, 30, 10, 30, 40, 50);
    pintar(im, 60, 60, 80, 80, 255, 255, 255); // room joined through the pixel (80..89, 70)
    pintar(im, 80, 70, 90, 71, 255, 255, 255);
    const Imagem r = garantir_transparencia(im, "auto", true);
    EXPECT_EQ(alfa(r, 45, 45), 255) << "enclosed eye";
    EXPECT_EQ(alfa(r, 40, 40), 255) << "enclosed eye";
    EXPECT_EQ(alfa(r, 20, 20), 255) << "diagonal touch";
    EXPECT_EQ(alfa(r, 12, 12), 255) << "diagonal touch";
    EXPECT_EQ(alfa(r, 70, 65), 0) << "joined room";
    EXPECT_EQ(alfa(r, 85, 70), 1) << "joining pixel"; // 255 * 2 (w2 + w3) from the dilated seam

    Imagem junto = im; // one more white pixel beside the corner joins the diagonal room too
    pintar(junto, 10, 9, 11, 10, 255, 255, 255);
    EXPECT_EQ(alfa(garantir_transparencia(junto, "auto", true), 20, 20), 0);
}

TEST(Fundo, BordaBrancaContaAnelComRepeticoes) {
    // 368 x 420: e = 3, 2 * 3 * (368 + 420) = 4728 ring entries; a corner pixel lies in two strips.
    Imagem im = cheia(368, 420, 0, 0, 0);
    im.pixel(0, 0)[0] = im.pixel(0, 0)[1] = im.pixel(0, 0)[2] = 255;
    EXPECT_DOUBLE_EQ(_borda_branca(im), 2.0 / 4728);
    pintar(im, 100, 2, 101, 3, 240, 240, 240); // third row: inside the top strip
    pintar(im, 100, 3, 101, 4, 240, 240, 240); // fourth row: outside the ring
    EXPECT_DOUBLE_EQ(_borda_branca(im), 3.0 / 4728);
    EXPECT_DOUBLE_EQ(_borda_branca(cheia(368, 420, 250, 250, 250)), 1.0);

    // e by size: 2 below 300, 3 from 300, 10 from 1000.
    for (auto [lado, e] : {std::pair{299, 2}, {300, 3}, {399, 3}, {1000, 10}, {1099, 10}}) {
        Imagem q = cheia(lado, lado + 5, 0, 0, 0);
        pintar(q, lado / 2, e - 1, lado / 2 + 1, e, 255, 255, 255);     // last row of the top strip
        pintar(q, lado / 2, e + 1, lado / 2 + 1, e + 2, 255, 255, 255); // beyond it
        EXPECT_DOUBLE_EQ(_borda_branca(q), 1.0 / (2.0 * e * (2 * lado + 5))) << lado;
    }

    // Sides shorter than e: strips cover the whole picture and overlap. 1 x 5: e = 2, entries
    // 2 * 2 * 1 + 2 * 5 * 1 = 14; a white pixel in the first row is in the top, left and right
    // strips.
    Imagem fino = cheia(1, 5, 0, 0, 0);
    pintar(fino, 0, 0, 1, 1, 255, 255, 255);
    EXPECT_DOUBLE_EQ(_borda_branca(fino), 3.0 / 14);
    EXPECT_DOUBLE_EQ(_borda_branca(cheia(1, 1, 255, 255, 255)), 1.0);

    // The white test: every channel at least 233.
    for (auto [r, g, b, branco] : {std::tuple{233, 233, 233, true},
                                   {232, 232, 232, false},
                                   {255, 233, 240, true},
                                   {232, 255, 255, false},
                                   {255, 255, 232, false},
                                   {255, 255, 255, true}}) {
        const Imagem q = cheia(4, 4, r, g, b);
        EXPECT_DOUBLE_EQ(_borda_branca(q), branco ? 1.0 : 0.0) << r << "," << g << "," << b;
    }
}

TEST(Fundo, LimitesExatosDeixamSeguir) {
    // 100 x 100 (e = 2, 800 ring entries, 10000 pixels).
    // Border whiteness exactly 0.7: dark bottom band of 10 rows takes 200 + 40 = 240 ring entries;
    // a dark block in the middle keeps the background share at 0.74.
    Imagem borda = cheia(100, 100, 255, 255, 255);
    pintar(borda, 0, 90, 100, 100, 20, 20, 20);
    pintar(borda, 30, 30, 70, 70, 20, 20, 20);
    ASSERT_DOUBLE_EQ(_borda_branca(borda), 0.7);
    EXPECT_EQ(alfa(garantir_transparencia(borda, "auto", true), 50, 5), 0);
    Imagem borda_menos = borda;
    pintar(borda_menos, 50, 0, 51, 1, 20, 20, 20);
    EXPECT_EQ(garantir_transparencia(borda_menos, "auto", true), borda_menos);

    // White share and background share exactly 0.02: the two top rows are the only white.
    Imagem faixa = cheia(100, 100, 20, 20, 20);
    pintar(faixa, 0, 0, 100, 2, 255, 255, 255);
    EXPECT_EQ(alfa(garantir_transparencia(faixa, "sim", true), 50, 0), 0);
    Imagem faixa_menos = faixa;
    pintar(faixa_menos, 50, 0, 51, 1, 20, 20, 20);
    EXPECT_EQ(garantir_transparencia(faixa_menos, "sim", true), faixa_menos);

    // Background share exactly 0.02 with enclosed white besides (white share 0.0225).
    Imagem olho = faixa;
    pintar(olho, 40, 40, 45, 45, 255, 255, 255);
    EXPECT_EQ(alfa(garantir_transparencia(olho, "sim", true), 50, 0), 0);
    Imagem olho_menos = faixa_menos;
    pintar(olho_menos, 40, 40, 45, 45, 255, 255, 255);
    EXPECT_EQ(garantir_transparencia(olho_menos, "sim", true), olho_menos);

    // Background share exactly 0.85: a 30 x 50 dark block on white.
    Imagem grande = cheia(100, 100, 255, 255, 255);
    pintar(grande, 35, 25, 65, 75, 20, 20, 20);
    EXPECT_EQ(alfa(garantir_transparencia(grande, "auto", true), 0, 0), 0);
    Imagem grande_mais = grande;
    pintar(grande_mais, 35, 25, 36, 26, 255, 255, 255); // one more background pixel: 0.8501
    EXPECT_EQ(garantir_transparencia(grande_mais, "auto", true), grande_mais);
}

TEST(Fundo, ImagemMalFormadaFicaComoEsta) {
    Imagem im = moldura();
    im.px.resize(im.px.size() - 4); // fewer bytes than its size says
    EXPECT_EQ(garantir_transparencia(im, "sim", true), im);
}

TEST(Fundo, ImagemAltaEmFaixasComoPequena) {
    // Tall enough to be handled in bands of rows: edges, an enclosed eye and a joined room that
    // sit on band boundaries give the small picture's profile and labels.
    Imagem im = cheia(100, 8000, 255, 255, 255);
    pintar(im, 10, 2666, 90, 7990, 30, 40, 50);
    pintar(im, 40, 3300, 60, 3360, 255, 255, 255); // eye
    pintar(im, 40, 5320, 60, 5400, 255, 255, 255); // room ...
    pintar(im, 0, 5340, 40, 5341, 255, 255, 255);  // ... joined to the frame by one row
    const Imagem r = garantir_transparencia(im, "auto", true);
    const int perfil[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 43, 212, 254, 255, 255};
    for (int k = 0; k < 15; ++k) {
        EXPECT_EQ(alfa(r, 50, 2656 + k), perfil[k]) << k;
        EXPECT_EQ(alfa(r, 50, 7999 - k), perfil[k]) << k;
        EXPECT_EQ(alfa(r, k, 4000), perfil[k]) << k;
        EXPECT_EQ(alfa(r, 99 - k, 6000), perfil[k]) << k;
    }
    for (int y : {3300, 3333, 3359})
        EXPECT_EQ(alfa(r, 50, y), 255) << "eye " << y;
    for (int y : {5325, 5333, 5395})
        EXPECT_EQ(alfa(r, 50, y), 0) << "room " << y;
    EXPECT_EQ(alfa(r, 50, 1000), 0);
    EXPECT_EQ(alfa(r, 50, 5000), 255);
}

TEST(Fundo, CadaBordaSozinhaLigaOFundo) {
    // 60 x 60 dark, a white room in the middle that reaches the edge only through a one-pixel
    // corridor to one side; the corridor meets no other side, so each side's scan is tried alone.
    struct Caso {
        const char* nome;
        int x0, y0, x1, y1; // the corridor
        bool some;
    } casos[] = {
        {"last column only", 40, 30, 60, 31, true},
        {"first column only", 0, 30, 20, 31, true},
        {"first row only", 30, 0, 31, 20, true},
        {"last row only", 30, 40, 31, 60, true},
        {"short of the last column", 40, 30, 59, 31, false},
        {"short of the last row", 30, 40, 31, 59, false},
        {"no corridor", 30, 30, 30, 30, false},
    };
    for (const auto& c : casos) {
        Imagem im = cheia(60, 60, 20, 20, 20);
        pintar(im, 20, 20, 40, 40, 255, 255, 255);
        pintar(im, c.x0, c.y0, c.x1, c.y1, 255, 255, 255);
        const Imagem r = garantir_transparencia(im, "sim", true);
        EXPECT_EQ(alfa(r, 30, 25), c.some ? 0 : 255) << c.nome;
        EXPECT_EQ(alfa(r, 5, 5), 255) << c.nome; // the dark figure stays
        if (!c.some) {
            EXPECT_EQ(r, im) << c.nome;
        }
    }
}

TEST(Fundo, ImagensDeUmPixelDeLarguraOuAltura) {
    // One column or one row: every pixel lies on the edge, so every white run is background.
    struct Caso {
        const char* nome;
        int w, h;
        int de, ate;      // white from `de` to `ate` (exclusive) along the long side
        int fundo, resto; // a background pixel and a figure pixel along it
    } casos[] = {
        {"column, white on top", 1, 100, 0, 30, 5, 90},
        {"column, white at the bottom", 1, 100, 70, 100, 95, 10},
        {"column, white in the middle", 1, 100, 40, 70, 55, 5},
        {"row, white on the left", 100, 1, 0, 30, 5, 90},
        {"row, white on the right", 100, 1, 70, 100, 95, 10},
        {"row, white in the middle", 100, 1, 40, 70, 55, 5},
    };
    for (const auto& c : casos) {
        Imagem im = cheia(c.w, c.h, 20, 20, 20);
        if (c.w == 1)
            pintar(im, 0, c.de, 1, c.ate, 255, 255, 255);
        else
            pintar(im, c.de, 0, c.ate, 1, 255, 255, 255);
        const Imagem r = garantir_transparencia(im, "sim", true);
        const auto em = [&](int k) { return c.w == 1 ? alfa(r, 0, k) : alfa(r, k, 0); };
        EXPECT_EQ(em(c.fundo), 0) << c.nome;
        EXPECT_EQ(em(c.resto), 255) << c.nome;
        EXPECT_TRUE(cores_iguais(r, im)) << c.nome;
    }
}
