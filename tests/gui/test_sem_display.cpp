// Without any X display: the toolkit refuses to start instead of aborting, and every query
// falls back. Run with DISPLAY naming a display that does not exist.

#include <gtest/gtest.h>

#include "images/imagem.h"
#include "platform/platform.h"

using namespace zelvik;
using namespace plataforma;

TEST(SemDisplay, StartFailsAndEverythingFallsBack) {
    int argc = 1;
    char nome[] = "zelvik";
    char* argv[] = {nome, nullptr};
    EXPECT_FALSE(iniciar_toolkit(argc, argv));
    EXPECT_FALSE(postar([] {}));
    agendar(10, [] {}); // nothing to run it, and no crash
    EXPECT_EQ(criar_janela("Zelvik"), nullptr);
    EXPECT_EQ(tela_virtual(), std::nullopt);
    EXPECT_TRUE(monitores().empty());
    EXPECT_EQ(tamanho_tela(), std::make_pair(1024, 768));
    EXPECT_EQ(posicao_ponteiro(), std::make_pair(0, 0));
    // Sprites need no display either: they keep their size and show nowhere.
    Imagem im(12, 7);
    for (std::size_t i = 0; i < im.px.size(); i += 4)
        im.px[i] = im.px[i + 3] = 255;
    auto s = criar_sprite(im);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(largura(*s), 12);
    EXPECT_EQ(altura(*s), 7);
    s.reset(); // freed without any X connection
    // Asking again does not abort either.
    EXPECT_FALSE(iniciar_toolkit(argc, argv));
}
