// The mascot on X servers whose pixels are not 32-bit RGB (run with GEOMETRIA at depth 16 and
// 30): the picture reaches the server in its own pixel layout, the holes stay see-through.

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <sstream>

#include "apoio.h"
#include "platform/platform.h"

using namespace zelvik;
using namespace plataforma;
using apoio::CHAVE;

namespace {

// The root visual's layout, read independently of the program.
struct Layout {
    int profundidade = 0, bits_pixel = 0;
    std::uint32_t mascaras[3] = {};
};

Layout ler_layout(xcb_connection_t* c) {
    Layout l;
    const xcb_setup_t* s = xcb_get_setup(c);
    const xcb_screen_t* tela = xcb_setup_roots_iterator(s).data;
    l.profundidade = tela->root_depth;
    for (auto d = xcb_screen_allowed_depths_iterator(tela); d.rem; xcb_depth_next(&d))
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
            if (v.data->visual_id == tela->root_visual) {
                l.mascaras[0] = v.data->red_mask;
                l.mascaras[1] = v.data->green_mask;
                l.mascaras[2] = v.data->blue_mask;
            }
    for (auto f = xcb_setup_pixmap_formats_iterator(s); f.rem; xcb_format_next(&f))
        if (f.data->depth == l.profundidade) l.bits_pixel = f.data->bits_per_pixel;
    return l;
}

int maximo(std::uint32_t mascara) {
    return int(mascara >> std::countr_zero(mascara));
}

// 0xRRGGBB packed as the server's pixel, each channel rounded.
std::uint32_t empacotar(const Layout& l, std::uint32_t rgb) {
    std::uint32_t v = 0;
    for (int k = 0; k < 3; ++k) {
        const std::uint32_t c = (rgb >> (16 - 8 * k)) & 0xFF;
        const std::uint32_t m = std::uint32_t(maximo(l.mascaras[k]));
        v |= ((c * m + 127) / 255) << std::countr_zero(l.mascaras[k]);
    }
    return v;
}

// Channel k of a server pixel, scaled back to 0..255.
int canal(const Layout& l, std::uint32_t px, int k) {
    const int m = maximo(l.mascaras[k]);
    const int v = int((px & l.mascaras[k]) >> std::countr_zero(l.mascaras[k]));
    return (v * 255 + m / 2) / m;
}

// Raw server pixels of a root area (little-endian server, as Xvfb on this machine).
std::vector<std::uint32_t> capturar(apoio::X& x, const Layout& l, int x0, int y0, int w, int h) {
    auto* r = xcb_get_image_reply(x.c(),
                                  xcb_get_image(x.c(), XCB_IMAGE_FORMAT_Z_PIXMAP, x.raiz(),
                                                std::int16_t(x0), std::int16_t(y0),
                                                std::uint16_t(w), std::uint16_t(h), ~0u),
                                  nullptr);
    std::vector<std::uint32_t> px;
    if (!r) return px;
    const std::uint8_t* d = xcb_get_image_data(r);
    const int bpl = xcb_get_image_data_length(r) / h, bytes = l.bits_pixel / 8;
    for (int yy = 0; yy < h; ++yy)
        for (int xx = 0; xx < w; ++xx) {
            std::uint32_t v = 0;
            for (int b = 0; b < bytes; ++b)
                v |= std::uint32_t(d[yy * bpl + xx * bytes + b]) << (8 * b);
            px.push_back(v & ((l.profundidade >= 32) ? ~0u : ((1u << l.profundidade) - 1)));
        }
    free(r);
    return px;
}

constexpr int LW = 64, LH = 48;

// Every channel runs through its range, in different directions, so that a swapped channel or
// a wrong byte order shows.
std::uint32_t figura(int x, int y) {
    if (x >= 20 && x < 30 && y >= 10 && y < 40) return CHAVE;
    return (std::uint32_t(x * 4) << 16) | (std::uint32_t(255 - y * 5) << 8) |
           std::uint32_t((x + y) * 2);
}

TEST(Profundidade, PictureIsPackedInTheServersLayoutAndHolesStaySeeThrough) {
    apoio::X x;
    const Layout l = ler_layout(x.c());
    ASSERT_TRUE(l.bits_pixel == 16 || l.bits_pixel == 32) << l.bits_pixel;
    ASSERT_NE(l.profundidade, 24) << "run on a server of another depth";
    constexpr std::uint32_t FUNDO = 0x11C821;
    const xcb_window_t fundo = x.janela_cor(0, 0, x.largura(), x.altura(), empacotar(l, FUNDO));
    Janela* j = criar_janela("Zelvik");
    ASSERT_NE(j, nullptr);
    tornar_mascote(*j);
    auto s = criar_sprite(apoio::imagem(LW, LH, figura));
    mostrar(*j, *s, 100, 80);
    std::string erro;
    const bool ok = apoio::esperar_ate([&] {
        apoio::sincronizar_qt();
        const auto px = capturar(x, l, 100, 80, LW, LH);
        if (px.size() != std::size_t(LW) * LH) return erro = "no capture", false;
        for (int yy = 0; yy < LH; ++yy)
            for (int xx = 0; xx < LW; ++xx) {
                const std::uint32_t p = px[std::size_t(yy) * LW + xx];
                const std::uint32_t rgb = figura(xx, yy);
                std::ostringstream os;
                os << "pixel " << xx << "," << yy << " is " << std::hex << p;
                if (rgb == CHAVE) {
                    if (p != empacotar(l, FUNDO)) return erro = os.str() + " in a hole", false;
                    continue;
                }
                for (int k = 0; k < 3; ++k) {
                    const int esperado = int((rgb >> (16 - 8 * k)) & 0xFF);
                    // Half a step of the channel's precision, and one for rounding.
                    const int tolerancia = 255 / maximo(l.mascaras[k]) / 2 + 1;
                    if (std::abs(canal(l, p, k) - esperado) > tolerancia) {
                        os << ", channel " << k << " should be about " << std::dec << esperado;
                        return erro = os.str(), false;
                    }
                }
            }
        return true;
    });
    EXPECT_TRUE(ok) << erro;
    destruir_janela(*j);
    x.destruir(fundo);
}

} // namespace
