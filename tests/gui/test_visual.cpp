// The mascot window's visual: 32 bits with alpha where the server offers one (key pixels
// transparent, picture pixels opaque, a colormap of its own), the root visual where it does not
// (key pixels keep the key colour); and always the X platform, whatever the environment asks for.

#include <gtest/gtest.h>

#include <QGuiApplication>

#include <optional>
#include <sstream>

#include "apoio.h"
#include "platform/platform.h"
#include "platform/qt/interno.h"

using namespace zelvik;
using namespace plataforma;
using apoio::CHAVE;

namespace {

// A 32-bit true-colour visual of the screen, if it has one.
std::optional<xcb_visualid_t> visual_32(apoio::X& x) {
    auto t = xcb_setup_roots_iterator(xcb_get_setup(x.c()));
    for (; t.rem; xcb_screen_next(&t)) {
        if (t.data->root != x.raiz()) continue;
        for (auto d = xcb_screen_allowed_depths_iterator(t.data); d.rem; xcb_depth_next(&d)) {
            if (d.data->depth != 32) continue;
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
                if (v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR) return v.data->visual_id;
        }
    }
    return std::nullopt;
}

xcb_screen_t* tela(apoio::X& x) {
    auto t = xcb_setup_roots_iterator(xcb_get_setup(x.c()));
    for (; t.rem; xcb_screen_next(&t))
        if (t.data->root == x.raiz()) return t.data;
    return nullptr;
}

// Pixels of a drawable of 32 bits a pixel, LSB first (what Xvfb has at depths 24 and 32).
std::vector<std::uint32_t> ler(xcb_connection_t* c, xcb_drawable_t d, int w, int h) {
    std::vector<std::uint32_t> px;
    auto* r = xcb_get_image_reply(c,
                                  xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, d, 0, 0,
                                                std::uint16_t(w), std::uint16_t(h), ~0u),
                                  nullptr);
    if (!r) return px;
    const std::uint8_t* p = xcb_get_image_data(r);
    if (xcb_get_image_data_length(r) >= w * h * 4) {
        px.resize(std::size_t(w) * h);
        for (std::size_t k = 0; k < px.size(); ++k, p += 4)
            px[k] = std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 |
                    std::uint32_t(p[3]) << 24;
    }
    free(r);
    return px;
}

// Holes as a block (a few rectangles) and scattered (a shape bitmap).
std::uint32_t bloco(int x, int y) {
    return x >= 8 && x < 20 && y >= 5 && y < 12 ? CHAVE : 0x103050u + std::uint32_t(x * 5 + y);
}
std::uint32_t espalhado(int x, int y) {
    return (x * 7 + y * 13) % 5 == 0 ? CHAVE : 0xC08020u + (std::uint32_t(y * 3) << 8);
}

class Visual : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(QGuiApplication::platformName(), "xcb");
        j = criar_janela("Zelvik");
        ASSERT_NE(j, nullptr);
        tornar_mascote(*j);
    }
    void TearDown() override {
        if (j) destruir_janela(*j);
        apoio::esperar(20);
    }
    xcb_window_t id() { return static_cast<xcb_window_t>(identificador(*j)); }

    apoio::X x;
    Janela* j = nullptr;
};

TEST_F(Visual, AlwaysTheXPlatformWhateverTheEnvironmentSays) {
    // Registered once more with QT_QPA_PLATFORM=wayland and a platform theme that is not there.
    EXPECT_EQ(QGuiApplication::platformName(), "xcb");
    EXPECT_NE(interno::conexao(), nullptr);
}

TEST_F(Visual, ThirtyTwoBitsWithTransparentKeyWhereTheServerHasThem) {
    const std::optional<xcb_visualid_t> v32 = visual_32(x);
    std::printf("server has %s 32-bit visual\n", v32 ? "a" : "no");
    xcb_screen_t* t = tela(x);
    ASSERT_NE(t, nullptr);
    for (auto* cor : {&bloco, &espalhado}) {
        constexpr int W = 36, H = 18;
        auto s = criar_sprite(apoio::imagem(W, H, cor));
        mostrar(*j, *s, 50, 40);
        ASSERT_TRUE(apoio::esperar_ate([&] {
            int lw = 0, lh = 0;
            return x.tamanho(id(), lw, lh) && lw == W && lh == H;
        }));
        auto* g = xcb_get_geometry_reply(x.c(), xcb_get_geometry(x.c(), id()), nullptr);
        ASSERT_NE(g, nullptr);
        const int prof = g->depth;
        free(g);
        auto* a =
            xcb_get_window_attributes_reply(x.c(), xcb_get_window_attributes(x.c(), id()), nullptr);
        ASSERT_NE(a, nullptr);
        const xcb_visualid_t visual = a->visual;
        const xcb_colormap_t mapa = a->colormap;
        free(a);
        if (v32) {
            EXPECT_EQ(prof, 32);
            EXPECT_EQ(visual, *v32);
            EXPECT_NE(mapa, t->default_colormap) << "a 32-bit window needs a colormap of its own";
        } else {
            EXPECT_EQ(prof, t->root_depth);
            EXPECT_EQ(visual, t->root_visual);
        }
        // The picture as the server holds it (the window's background), and the window's own
        // pixels where the picture shows (a 32-bit window has a buffer of its own; outside the
        // shape its contents are undefined).
        ASSERT_NE(s->pixmap, 0u);
        int chaves = 0;
        auto erro = [&]() -> std::string {
            apoio::sincronizar_qt();
            const std::vector<std::uint32_t> fundo = ler(x.c(), s->pixmap, W, H);
            const std::vector<std::uint32_t> janela = ler(x.c(), id(), W, H);
            if (fundo.size() != std::size_t(W) * H) return "pixmap not read";
            if (janela.size() != std::size_t(W) * H) return "window not read";
            chaves = 0;
            for (int yy = 0; yy < H; ++yy)
                for (int xx = 0; xx < W; ++xx) {
                    const std::size_t k = std::size_t(yy) * W + xx;
                    const std::uint32_t esperado = cor(xx, yy);
                    std::ostringstream os;
                    os << std::hex << "pixel " << std::dec << xx << "," << yy << std::hex
                       << ": background 0x" << fundo[k] << ", window 0x" << janela[k]
                       << ", picture 0x" << esperado;
                    if (esperado == CHAVE) {
                        ++chaves;
                        // Transparent black with alpha; the key colour without.
                        if (v32 ? fundo[k] != 0 : (fundo[k] & 0xFFFFFF) != CHAVE) return os.str();
                    } else {
                        const std::uint32_t mascara = v32 ? 0xFFFFFFFFu : 0xFFFFFFu;
                        const std::uint32_t opaco = (v32 ? 0xFF000000u : 0u) | esperado;
                        if ((fundo[k] & mascara) != opaco || (janela[k] & mascara) != opaco)
                            return os.str();
                    }
                }
            return "";
        };
        apoio::esperar_ate([&] { return erro().empty(); });
        EXPECT_EQ(erro(), "");
        EXPECT_GT(chaves, 20);
    }
}

} // namespace
