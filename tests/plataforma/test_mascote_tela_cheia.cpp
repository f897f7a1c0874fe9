// Out of the way of a full-screen window: hidden and paused on its monitor, kept off another.

#include <algorithm>
#include <cmath>

#include "apoio_mascote.h"

using namespace zelvik;

namespace {

const Retangulo ESQ{0, 0, 1920, 1080}, DIR{1920, 0, 3200, 720};

JanelaAtiva cheia(const Retangulo& g) {
    return {g, true, false, false};
}

} // namespace

class TelaCheia : public MascoteTeste {
  protected:
    void dois_monitores() {
        teste::definir_monitores({{ESQ, {0, 0, 1920, 1040}}, {DIR, {1920, 0, 3200, 680}}});
    }
    // Frames shown in `ms` (moves, or sprite shows at a turn with mirroring).
    int frames_em(int ms) {
        const auto* j = teste::janela();
        const int antes = j->mover_chamadas;
        teste::avancar(ms);
        return j->mover_chamadas - antes;
    }
};

TEST_F(TelaCheia, HidesPausesAndComesBackWhereItWas) {
    imagens();
    ini("idioma = en\r\nintervalo_min = 0.000694\r\nbandeja = nao\r\n");
    comecar();
    ASSERT_TRUE(teste::vigiando_janela_ativa());
    teste::avancar(500);
    auto* j = teste::janela();
    // A maximized window with a frame changes nothing.
    teste::definir_janela_ativa(JanelaAtiva{{0, 20, 1920, 1040}, false, true, false});
    EXPECT_FALSE(j->escondida);
    EXPECT_FALSE(m->tela.recolhido);
    teste::definir_janela_ativa(cheia(ESQ));
    EXPECT_TRUE(j->escondida);
    EXPECT_TRUE(m->tela.recolhido);
    // Both chains end at their next run: only the 1200 ms timer is left, and nothing is drawn.
    teste::avancar(100);
    EXPECT_EQ(teste::atrasos_pendentes().size(), 1u);
    const double x = m->tela.x, y = m->tela.y;
    const int i = m->figuras.i_img;
    const int movidas = j->mover_chamadas, mostradas = j->mostrar_chamadas;
    teste::avancar(10000);
    EXPECT_EQ(j->mover_chamadas, movidas);
    EXPECT_EQ(j->mostrar_chamadas, mostradas);
    EXPECT_EQ(m->figuras.i_img, i);
    EXPECT_EQ(teste::atrasos_pendentes(), (std::vector<long long>{1200 - teste::agora() % 1200}));
    // The window leaves full screen: back, in its layer, walking on from where it was.
    teste::definir_janela_ativa(JanelaAtiva{{100, 100, 900, 700}, false, true, false});
    EXPECT_FALSE(j->escondida);
    EXPECT_FALSE(m->tela.recolhido);
    EXPECT_EQ(j->no_topo, true);
    EXPECT_EQ(m->tela.y, y);
    EXPECT_LE(std::abs(m->tela.x - x), m->ajustes->vel + 1e-9); // the one frame run on the way back
    teste::avancar(1000);
    EXPECT_GT(j->mover_chamadas, movidas + 20);
    EXPECT_GT(j->mostrar_chamadas, mostradas + 10); // 24 pictures a second again
    // One chain each: a frame every 33 ms, not two; frame, switch and keep-layer timers.
    EXPECT_LE(frames_em(990), 30);
    EXPECT_EQ(teste::atrasos_pendentes().size(), 3u);
    // Closed (no active window): back as well.
    teste::definir_janela_ativa(cheia(ESQ));
    EXPECT_TRUE(j->escondida);
    teste::definir_janela_ativa(std::nullopt);
    EXPECT_FALSE(j->escondida);
    // Asked again while it lasts (a restack meanwhile is undone), shown once each time.
    auto r = j->recolhimentos;
    EXPECT_GT(r.size(), 4u);
    r.erase(std::unique(r.begin(), r.end()), r.end());
    EXPECT_EQ(r, (std::vector<bool>{true, false, true, false}));
}

TEST_F(TelaCheia, ComesAndGoesBeforeAFrameKeepsOneChain) {
    imagens();
    ini("idioma = en\r\nbandeja = nao\r\n");
    comecar();
    teste::avancar(100);
    teste::definir_janela_ativa(cheia(ESQ));
    teste::avancar(10);
    teste::definir_janela_ativa(std::nullopt);
    EXPECT_LE(frames_em(990), 30);
    EXPECT_GE(frames_em(990), 29);
    EXPECT_EQ(teste::atrasos_pendentes().size(), 3u); // frame, switch, keep-layer
}

TEST_F(TelaCheia, FullScreenOnTheOtherMonitorKeepsItOff) {
    dois_monitores();
    imagens();
    ini("idioma = en\r\nbandeja = nao\r\nvelocidade = 12.0\r\n");
    comecar();
    teste::avancar(100);
    m->tela.x = 1000;
    m->andar.direcao = +1;
    teste::definir_janela_ativa(cheia(DIR));
    EXPECT_FALSE(teste::janela()->escondida);
    EXPECT_FALSE(m->tela.recolhido);
    // It turns at the edge of the left monitor instead of walking onto the right one.
    double mais_a_direita = 0;
    for (int k = 0; k < 300; ++k) {
        teste::avancar(33);
        mais_a_direita = std::max(mais_a_direita, m->tela.x + m->tela.larg);
    }
    EXPECT_LE(mais_a_direita, 1920);
    EXPECT_GE(mais_a_direita, 1920 - 12);
    // Gone from there: the whole desktop again.
    teste::definir_janela_ativa(std::nullopt);
    for (int k = 0; k < 400; ++k) {
        teste::avancar(33);
        mais_a_direita = std::max(mais_a_direita, m->tela.x + m->tela.larg);
    }
    EXPECT_GT(mais_a_direita, 1920 + 100);
}

TEST_F(TelaCheia, BehindStaysBehindAndPauses) {
    imagens();
    ini("idioma = en\r\ncamada = atras\r\nbandeja = nao\r\n");
    comecar();
    teste::avancar(100);
    teste::definir_janela_ativa(cheia(ESQ));
    EXPECT_TRUE(m->tela.recolhido);
    EXPECT_TRUE(teste::janela()->recolhimentos.empty()); // the window covers it already
    const int movidas = teste::janela()->mover_chamadas;
    teste::avancar(2000);
    EXPECT_EQ(teste::janela()->mover_chamadas, movidas);
    // Brought to the front meanwhile: hidden at the next check.
    m->mudar_camada(Camada::frente);
    teste::avancar(1200);
    EXPECT_TRUE(teste::janela()->escondida);
    teste::definir_janela_ativa(std::nullopt);
    EXPECT_FALSE(teste::janela()->escondida);
    teste::avancar(100);
    EXPECT_GT(teste::janela()->mover_chamadas, movidas);
}

TEST_F(TelaCheia, TimerAsksWithoutAnEvent) {
    // Win32 learns of a window going full screen in place on its 1200 ms timer.
    imagens();
    ini("idioma = en\r\nbandeja = nao\r\n");
    comecar();
    const int antes = teste::consultas_janela_ativa();
    teste::definir_janela_ativa(cheia(ESQ), false);
    teste::avancar(1199);
    EXPECT_EQ(teste::consultas_janela_ativa(), antes);
    EXPECT_FALSE(teste::janela()->escondida);
    teste::avancar(1);
    EXPECT_TRUE(teste::janela()->escondida);
    // Nothing asked on a frame: one question a period.
    const int agora = teste::consultas_janela_ativa();
    teste::avancar(12000);
    EXPECT_EQ(teste::consultas_janela_ativa(), agora + 10);
}

TEST_F(TelaCheia, DragGoesOnAndTheDropDecides) {
    imagens();
    ini("idioma = en\r\nbandeja = nao\r\n");
    comecar();
    teste::pressionar(5, 5);
    teste::definir_janela_ativa(cheia(ESQ));
    EXPECT_FALSE(teste::janela()->escondida);
    teste::soltar();
    teste::avancar(1200);
    EXPECT_TRUE(teste::janela()->escondida);
}

TEST_F(TelaCheia, GoneMascotIsNotCalled) {
    imagens();
    ini("idioma = en\r\nbandeja = nao\r\n");
    comecar();
    EXPECT_TRUE(teste::vigiando_janela_ativa());
    m->sair();
    m.reset();
    EXPECT_FALSE(teste::vigiando_janela_ativa());
    teste::definir_janela_ativa(cheia(ESQ)); // nobody to call
}
