// Monitors plugged in and out while the mascot runs: the "all monitors" bounds widen and narrow
// with them, and a mascot left on a monitor that went away comes back onto one that is there.

#include <algorithm>

#include "apoio_mascote.h"
#include "desktop/telas.h"

using namespace zelvik;

namespace {

// Two monitors side by side whose work areas end at different heights, and one left of them.
const teste::Monitor M1{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
const teste::Monitor M2{{1920, 0, 3200, 720}, {1920, 0, 3200, 690}};
const teste::Monitor M0{{-1280, 0, 0, 1024}, {-1280, 0, 0, 984}};

class Telas : public MascoteTeste {
  protected:
    void comecar_com(const std::string& linhas) {
        imagens();
        ini("idioma = en\r\nremover_fundo = nao\r\n" + linhas);
        comecar();
    }
    void levar_para(int x, int y) {
        teste::pressionar(10, 10);
        teste::arrastar_para(x + 10, y + 10);
        teste::soltar();
    }
    // The window's x range over `quadros` frames; false as soon as a frame leaves [esq, dir).
    bool andar(int quadros, int esq, int dir, int& xmin, int& xmax) {
        xmin = 1 << 30;
        xmax = -(1 << 30);
        for (int f = 0; f < quadros; ++f) {
            teste::avancar(33);
            const auto* j = teste::janela();
            xmin = std::min(xmin, j->x);
            xmax = std::max(xmax, j->x);
            if (j->x < esq || j->x + m->tela.larg > dir) return false;
        }
        return true;
    }
};

} // namespace

TEST_F(Telas, TodosOsMonitoresAlargaEEstreitaComOsMonitores) {
    teste::definir_monitores({M1});
    comecar_com("movimento = horizontal\r\nvelocidade = 12.0\r\n");
    const auto gravadas = teste::gravacoes().size();
    int xmin = 0, xmax = 0;
    ASSERT_TRUE(andar(400, 0, 1920, xmin, xmax)) << "one monitor: within it";
    EXPECT_EQ(xmax, 1920 - m->tela.larg);

    // A monitor plugged in on the right: the walk reaches it and stands on its floor.
    teste::definir_monitores({M1, M2});
    bool no_m2 = false;
    for (int f = 0; f < 800 && !no_m2; ++f) {
        teste::avancar(33);
        const auto* j = teste::janela();
        ASSERT_LE(j->x + m->tela.larg, 3200);
        if (j->x >= 1920) {
            no_m2 = true;
            EXPECT_EQ(j->y, 690 - m->tela.alt);
        }
    }
    ASSERT_TRUE(no_m2) << "never walked onto the new monitor";
    EXPECT_EQ(std::tie(m->vx, m->vy, m->vw, m->vh), std::make_tuple(0, 0, 3200, 1080));

    // Unplugged while the mascot stands on it: back on the one left at the next frame, and the
    // walk stays there.
    teste::definir_monitores({M1});
    teste::avancar(33);
    EXPECT_LE(teste::janela()->x + m->tela.larg, 1920);
    EXPECT_EQ(teste::janela()->y, 1040 - m->tela.alt);
    ASSERT_TRUE(andar(400, 0, 1920, xmin, xmax)) << "narrowed again";
    EXPECT_EQ(xmax, 1920 - m->tela.larg);
    EXPECT_EQ(std::tie(m->vx, m->vy, m->vw, m->vh), std::make_tuple(0, 0, 1920, 1080));

    // One plugged in left of the primary: the bounds start at its negative left edge.
    teste::definir_monitores({M1, M0});
    ASSERT_TRUE(andar(800, -1280, 1920, xmin, xmax));
    EXPECT_EQ(xmin, -1280);
    EXPECT_EQ(m->vx, -1280);
    // Nothing of it is saved.
    EXPECT_EQ(teste::gravacoes().size(), gravadas);
}

TEST_F(Telas, ParadoNumMonitorQueSaiVoltaParaUmQueFica) {
    for (const char* linhas : {"movimento = parado\r\n", "movimento = horizontal\r\n"}) {
        SCOPED_TRACE(linhas);
        TearDown();
        SetUp();
        teste::definir_monitores({M1, M2});
        comecar_com(linhas);
        if (std::string(linhas).find("horizontal") != std::string::npos) {
            ASSERT_TRUE(escolher_popup({9})); // paused
        }
        levar_para(2500, 300);
        ASSERT_EQ(teste::janela()->x, 2500);
        teste::avancar(3000);
        EXPECT_EQ(teste::janela()->x, 2500) << "stays while its monitor is there";

        teste::definir_monitores({M1});
        // Within one run of the 1200 ms timer, without a frame that moves it.
        teste::avancar(1300);
        const auto* j = teste::janela();
        EXPECT_EQ(j->x, 1920 - m->tela.larg);
        EXPECT_EQ(j->y, 300);
        EXPECT_TRUE(em_algum_monitor(plataforma::monitores(), j->x + m->tela.larg / 2.0,
                                     j->y + m->tela.alt / 2.0));
        // Plugged in again: a mascot on a monitor that is there is not moved.
        teste::definir_monitores({M1, M2});
        teste::avancar(3000);
        EXPECT_EQ(teste::janela()->x, 1920 - m->tela.larg);
        EXPECT_EQ(teste::janela()->y, 300);
    }
}

TEST_F(Telas, ArrastadoOuTravadoNaoEMexido) {
    teste::definir_monitores({M1, M2});
    comecar_com("movimento = parado\r\n");
    // Held by the pointer over the monitor that goes: it stays under the pointer.
    teste::pressionar(10, 10);
    teste::arrastar_para(2510, 310);
    teste::definir_monitores({M1});
    teste::avancar(2500);
    EXPECT_EQ(teste::janela()->x, 2500);
    teste::soltar();

    // A lock is a rectangle, kept as stored: the bounds stay the lock's.
    TearDown();
    SetUp();
    teste::definir_monitores({M1, M2});
    comecar_com("movimento = aleatorio\r\nvelocidade = 12.0\r\nmonitor = preso\r\n"
                "monitor_id = 1920,0,3200,690\r\n");
    const auto gravadas = teste::gravacoes().size();
    teste::definir_monitores({M1});
    for (int f = 0; f < 300; ++f) {
        teste::avancar(33);
        ASSERT_GE(teste::janela()->x, 1920);
        ASSERT_LE(teste::janela()->x + m->tela.larg, 3200);
    }
    EXPECT_EQ(no_arquivo("monitor_id"), "1920,0,3200,690");
    EXPECT_EQ(teste::gravacoes().size(), gravadas);
}
