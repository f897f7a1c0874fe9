// Without any X display: the toolkit refuses to start instead of aborting, and every query
// falls back. Run with DISPLAY naming a display that does not exist.

#include <gtest/gtest.h>

#include "platform/platform.h"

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
    EXPECT_EQ(area_trabalho(0, 0), std::nullopt);
    EXPECT_EQ(tamanho_tela(), std::make_pair(1024, 768));
    EXPECT_EQ(posicao_ponteiro(), std::make_pair(0, 0));
    // Asking again does not abort either.
    EXPECT_FALSE(iniciar_toolkit(argc, argv));
}
