// Picture switching on the fake clock; the motion loop, dragging, dropping and the monitor lock
// through fired events over a fake desktop of several monitors.

#include <algorithm>
#include <set>

#include "apoio_mascote.h"
#include "desktop/telas.h"

using namespace zelvik;

namespace {

// Two monitors side by side whose work areas end at different heights.
const teste::Monitor M1{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}};
// Starts at x = 1920, exactly where M1 ends, so a walk can cross between them. Its work area ends
// 350 higher, at 690 against 1040, which lets a test tell from the window's y which floor was
// used.
const teste::Monitor M2{{1920, 0, 3200, 720}, {1920, 0, 3200, 690}};
// One left of the primary, at negative coordinates.
const teste::Monitor M0{{-1280, 0, 0, 1024}, {-1280, 0, 0, 984}};

} // namespace

// Fixture for the picture switching. The base settings hold the mascot still, so a test that reads
// the picture index or counts redraws sees no effect of walking.
class Troca : public MascoteTeste {
  protected:
    // The caller's lines go after the defaults, and PausadoTrocaArrastandoNao counts on a later
    // `movimento` overriding the first. The settings must be written before comecar(), or the
    // mascot would start without them.
    void comecar_com(const std::string& linhas, int n = 3) {
        imagens(n);
        ini("idioma = en\r\nremover_fundo = nao\r\nmovimento = parado\r\n" + linhas);
        comecar();
    }
    // Indices shown at each switch over `ms` milliseconds, stepped by 1 ms.
    std::vector<int> indices_em(int ms) {
        // Only changes of index are recorded. A switch that landed on the same picture would leave
        // no entry, so the size of the result counts real changes.
        std::vector<int> r;
        int ultimo = m->figuras.i_img;
        // The 1 ms step matters: with a larger one, two switches could fall inside a single step
        // and be seen as one.
        for (int k = 0; k < ms; ++k) {
            teste::avancar(1);
            if (m->figuras.i_img != ultimo) r.push_back(ultimo = m->figuras.i_img);
        }
        return r;
    }
};

// Half a minute is 30000 ms. Stopping at 29999 and then adding 1 pins the switch to the exact
// millisecond, neither early nor late.
TEST_F(Troca, TimerSequencialComAtrasoDoIntervalo) {
    comecar_com("intervalo_min = 0.5\r\n");
    EXPECT_EQ(m->figuras.i_img, 0);
    teste::avancar(29999);
    EXPECT_EQ(m->figuras.i_img, 0);
    teste::avancar(1);
    EXPECT_EQ(m->figuras.i_img, 1);
    EXPECT_EQ(visto().quadro, 1);
    teste::avancar(30000);
    EXPECT_EQ(visto().quadro, 2);
    teste::avancar(30000);
    EXPECT_EQ(m->figuras.i_img, 0); // after the last, the first
    EXPECT_EQ(visto().quadro, 0);
}

// The delay is the interval times 60000, cut down and not rounded: 0.000694 gives 41.64, so 41,
// and 0.002083 gives 124.98, so 124. Below 15 ms it is raised to 15, as for 0.0001, which would
// give 6. Zero means no switching, yet the timer still runs every 30 seconds.
TEST_F(Troca, AtrasosDoTimerPorIntervalo) {
    struct {
        const char* texto;
        long long atraso;
    } casos[] = {{"0", 30000},   {"3.0", 180000},    {"0.000694", 41}, {"0.002083", 124},
                 {"0.0001", 15}, {"1440", 86400000}, {"0.0000001", 15}};
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        // Each row needs a fresh mascot, so the fixture is torn down and rebuilt by hand. The pair
        // keeps this order because the framework has already run SetUp() once and will run a last
        // TearDown() itself.
        TearDown();
        SetUp();
        comecar_com(std::string("intervalo_min = ") + c.texto + "\r\n");
        // Pending: the first frame's re-arm (33), keep-behind (1200) and the switch timer.
        const auto a = teste::atrasos_pendentes();
        EXPECT_EQ(std::count(a.begin(), a.end(), c.atraso), c.atraso == 33 ? 2 : 1);
        EXPECT_EQ(a.size(), 3u);
        const bool troca = std::string(c.texto) != "0";
        // The longest row, one day, is 86400000 ms and still fits in an int.
        teste::avancar(static_cast<int>(c.atraso));
        EXPECT_EQ(m->figuras.i_img, troca ? 1 : 0);
        // Re-armed with the same delay.
        const auto b = teste::atrasos_pendentes();
        EXPECT_NE(std::find(b.begin(), b.end(), c.atraso), b.end());
    }
}

// A new interval does not cancel the delay already armed. The old 30 minutes (1800000 ms) run out
// first, and only the next delay uses the new value.
TEST_F(Troca, NovoIntervaloSoDepoisDoAtrasoPendente) {
    comecar_com("intervalo_min = 30\r\n");
    ASSERT_TRUE(escolher_popup({3, 0, 8, 0})); // 24 FPS
    EXPECT_TRUE(indices_em(1800000 - 1).empty());
    // Then 24 switches a second (41 ms apart).
    teste::avancar(1);
    EXPECT_EQ(m->figuras.i_img, 1);
    // 24 delays of 41 ms are 984 ms. The count starts from picture 1, so the sequence goes on with
    // 2 and then wraps to 0.
    const auto v = indices_em(41 * 24);
    EXPECT_EQ(v.size(), 24u);
    EXPECT_EQ(v.front(), 2);
    EXPECT_EQ(v[1], 0);
}

TEST_F(Troca, DesligadoNaoTroca) {
    comecar_com("intervalo_min = 0.5\r\n");
    // Turns switching off from the tray. The timer stays alive so that a later choice of interval
    // can take effect, and so the test must wait past several of its 30-second rounds.
    ASSERT_TRUE(escolher_bandeja({3, 0, 0}));
    teste::avancar(30000); // the pending 30-second delay runs out without a switch
    EXPECT_EQ(m->figuras.i_img, 0);
    teste::avancar(300000);
    EXPECT_EQ(m->figuras.i_img, 0);
}

// A random draw leaves out the current picture. With two pictures that forces strict alternation,
// which can be checked exactly; with three, only the properties of the sequence can be.
TEST_F(Troca, AleatoriaComDuasAlternaEComTresNuncaRepete) {
    comecar_com("ordem = aleatoria\r\nintervalo_min = 0.000694\r\n", 2);
    auto v = indices_em(41 * 20);
    ASSERT_EQ(v.size(), 20u);
    for (std::size_t k = 0; k < v.size(); ++k)
        EXPECT_EQ(v[k], k % 2 == 0 ? 1 : 0);
    for (int k = 0; k < 6; ++k) {
        const int antes = m->figuras.i_img;
        ASSERT_TRUE(escolher_popup({3, 3})); // previous also draws another one at random
        // With the indices 0 and 1, `1 - antes` is the other picture.
        EXPECT_EQ(m->figuras.i_img, 1 - antes);
        EXPECT_EQ(visto().quadro, m->figuras.i_img);
    }

    TearDown();
    SetUp();
    comecar_com("ordem = aleatoria\r\nintervalo_min = 0.000694\r\n", 3);
    v = indices_em(41 * 200);
    ASSERT_EQ(v.size(), 200u);
    std::set<int> vistos(v.begin(), v.end());
    EXPECT_EQ(vistos.size(), 3u);
    // The mascot starts on picture 0, so the first draw must already differ from it.
    int anterior = 0;
    bool sempre_sucessor = true;
    for (int i : v) {
        EXPECT_NE(i, anterior);
        // Stays true only if every switch went to the next index. Over 200 draws between two
        // candidates, a random order has practically no chance of doing that.
        sempre_sucessor &= i == (anterior + 1) % 3;
        anterior = i;
    }
    EXPECT_FALSE(sempre_sucessor) << "random order switched sequentially";
}

TEST_F(Troca, ProximaAnteriorEscolherDaBandeja) {
    comecar_com("");
    // Each row is a menu path and the index expected after it; {3, 3} goes back, {3, 4} forward
    // and {3, 5, i} picks picture i. The rows build on each other from 0: 2, 1, 2, 0, 1, 1, 2.
    // Reordering them changes the expected values, and the checks after the loop rely on ending at
    // 2.
    const std::vector<std::pair<std::vector<int>, int>> passos = {
        {{3, 3}, 2},    {{3, 3}, 1},    {{3, 4}, 2}, {{3, 4}, 0},
        {{3, 5, 1}, 1}, {{3, 5, 1}, 1}, {{3, 4}, 2}};
    for (const auto& [item, indice] : passos) {
        const int mostrar = teste::janela()->mostrar_chamadas;
        ASSERT_TRUE(escolher_bandeja(item));
        EXPECT_EQ(m->figuras.i_img, indice);
        EXPECT_EQ(visto().quadro, indice);
        EXPECT_EQ(teste::janela()->mostrar_chamadas, mostrar + 1); // shown once, also unchanged
    }
    // Out of range: nothing at all.
    const int mostrar = teste::janela()->mostrar_chamadas;
    // Just below the range, just past the last of three pictures, and far beyond it.
    for (int i : {-1, 3, 40}) {
        m->executar({Acao::escolher, "", 0, i});
        EXPECT_EQ(m->figuras.i_img, 2);
    }
    EXPECT_EQ(teste::janela()->mostrar_chamadas, mostrar);
}

TEST_F(Troca, UmaImagemNadaMudaNemRedesenha) {
    comecar_com("intervalo_min = 0.000694\r\n", 1);
    const int mostrar = teste::janela()->mostrar_chamadas;
    ASSERT_TRUE(escolher_popup({3, 4}));
    ASSERT_TRUE(escolher_popup({3, 3}));
    // Some 24 switch delays of 41 ms run out here, and none may cause a redraw.
    teste::avancar(1000);
    EXPECT_EQ(m->figuras.i_img, 0);
    EXPECT_EQ(teste::janela()->mostrar_chamadas, mostrar);
}

// Pausing stops the walk but not the pictures, while dragging stops both. Item {9} is a toggle:
// the first choice pauses, the second resumes.
TEST_F(Troca, PausadoTrocaArrastandoNao) {
    comecar_com("intervalo_min = 0.5\r\nmovimento = horizontal\r\n");
    ASSERT_TRUE(escolher_popup({9}));
    const int x = teste::janela()->x;
    teste::avancar(30000);
    EXPECT_EQ(m->figuras.i_img, 1);
    EXPECT_EQ(teste::janela()->x, x);
    // A switch that falls due during a drag is skipped, and not made up at the drop.
    teste::pressionar(5, 5);
    // The timer comes due at the end of this step, is skipped and is armed again for a full 30
    // seconds. That is why the next switch comes 30000 ms after the drop.
    teste::avancar(30000);
    EXPECT_EQ(m->figuras.i_img, 1);
    teste::soltar();
    teste::avancar(29999);
    EXPECT_EQ(m->figuras.i_img, 1);
    teste::avancar(1);
    EXPECT_EQ(m->figuras.i_img, 2);
    // Resumed: it walks again.
    ASSERT_TRUE(escolher_popup({9}));
    teste::avancar(330);
    EXPECT_NE(teste::janela()->x, x);
}

// Fixture for the motion. It sets no `movimento`, so a test that leaves it out runs on the
// default, a horizontal walk.
class Movimento : public MascoteTeste {
  protected:
    void comecar_com(const std::string& linhas) {
        imagens();
        ini("idioma = en\r\nremover_fundo = nao\r\n" + linhas);
        comecar();
    }
    // Drags the mascot by the point (dx, dy) of its window so that its corner lands at (x, y).
    void levar_para(int x, int y, int dx = 10, int dy = 10) {
        // The press is in window coordinates and the drag in screen coordinates. Pressing at 10
        // and dragging to 910 puts the corner at 900. The release must come last, since it ends
        // the drag and fixes the height at which the walk goes on.
        teste::pressionar(dx, dy);
        teste::arrastar_para(x + dx, y + dy);
        teste::soltar();
    }
};

TEST_F(Movimento, HorizontalAndaViraNasBordasEEspelha) {
    comecar_com("velocidade = 12.0\r\nespelhamento = sim\r\n");
    const int larg = m->tela.larg, alt = m->tela.alt;
    const int chao = 1040 - alt;
    EXPECT_EQ(teste::janela()->y, chao); // placed on the floor
    levar_para(900, chao);
    int xmin = 1 << 30, xmax = -(1 << 30), viradas = 0, dir = m->andar.direcao;
    // 400 frames at 12 pixels cover up to 4800. From x = 900, reaching one edge and then the other
    // takes less than 2940, so both edges are met whichever way it starts.
    for (int f = 0; f < 400; ++f) {
        const int x0 = teste::janela()->x;
        teste::avancar(33);
        const int x1 = teste::janela()->x;
        xmin = std::min(xmin, x1);
        xmax = std::max(xmax, x1);
        EXPECT_EQ(teste::janela()->y, chao);
        if (m->andar.direcao != dir) ++viradas, dir = m->andar.direcao;
        // Moves by the speed, except where it snaps at an edge.
        if (x1 != 0 && x1 != 1920 - larg) {
            EXPECT_EQ(std::abs(x1 - x0), 12) << f;
        }
        // The picture faces the heading.
        EXPECT_EQ(visto().espelhado, m->andar.direcao == -1) << f;
        EXPECT_EQ(visto().quadro, 0);
    }
    // Equality, not just a bound: the walk must touch each edge exactly and never overshoot it.
    EXPECT_EQ(xmin, 0);
    EXPECT_EQ(xmax, 1920 - larg);
    EXPECT_GE(viradas, 2);
}

TEST_F(Movimento, SemEspelhoAImagemNaoVira) {
    comecar_com("velocidade = 12.0\r\n");
    bool esquerda = false;
    for (int f = 0; f < 400; ++f) {
        teste::avancar(33);
        esquerda |= m->andar.direcao == -1;
        EXPECT_FALSE(visto().espelhado);
    }
    // Without a stretch of walking left, the check for an unmirrored picture would prove nothing.
    EXPECT_TRUE(esquerda);
}

// The position is kept as a fraction and cut to a whole pixel only for the window. Ten frames of
// 0.3 add up to 3 pixels; cutting the stored position each frame would lose that progress.
TEST_F(Movimento, VelocidadeFracionariaAcumula) {
    comecar_com("velocidade = 0.3\r\nmovimento = horizontal\r\n");
    levar_para(900, 500);
    const double x0 = m->tela.x;
    const int d = m->andar.direcao;
    teste::avancar(33 * 10);
    EXPECT_NEAR(m->tela.x, x0 + 3.0 * d, 1e-9);
    EXPECT_EQ(teste::janela()->x, truncar(m->tela.x));
}

TEST_F(Movimento, VelocidadeMudadaNoMenuValeNoProximoQuadro) {
    comecar_com("movimento = horizontal\r\n");
    levar_para(900, 500);
    // Popup and tray act on the same setting, so the second step starts from the result of the
    // first.
    ASSERT_TRUE(escolher_popup({2, 0}));   // 2.5
    ASSERT_TRUE(escolher_bandeja({2, 0})); // 3.0
    const int x0 = teste::janela()->x;
    teste::avancar(33);
    EXPECT_EQ(std::abs(teste::janela()->x - x0), 3);
}

// The grab point stays under the pointer: held at (30, 40) and dragged to (700, 300), the corner
// is at (670, 260). The release measures the gap above the floor, and the walk then keeps it.
TEST_F(Movimento, ArrastarSegueOPonteiroESoltarGuardaAFolga) {
    comecar_com("movimento = horizontal\r\n");
    const int alt = m->tela.alt;
    teste::pressionar(30, 40);
    EXPECT_TRUE(m->andar.arrastando);
    teste::arrastar_para(700, 300);
    EXPECT_EQ(teste::janela()->x, 670);
    EXPECT_EQ(teste::janela()->y, 260);
    // The loop holds still while dragging.
    teste::avancar(330);
    EXPECT_EQ(teste::janela()->x, 670);
    // Even off every screen.
    teste::arrastar_para(-5000, -5000);
    EXPECT_EQ(teste::janela()->x, -5030);
    teste::arrastar_para(700, 1040 - alt - 100 + 40);
    teste::soltar();
    EXPECT_FALSE(m->andar.arrastando);
    EXPECT_DOUBLE_EQ(m->andar.folga, 100.0);
    teste::avancar(33);
    EXPECT_EQ(teste::janela()->y, 1040 - alt - 100); // walks 100 above the floor
    EXPECT_NE(teste::janela()->x, 670);

    // Dropped below the floor: back on it.
    levar_para(700, 1040 - alt + 50);
    // A gap below the floor would be negative; it is held at zero.
    EXPECT_DOUBLE_EQ(m->andar.folga, 0.0);
    teste::avancar(33);
    EXPECT_EQ(teste::janela()->y, 1040 - alt);
}

TEST_F(Movimento, ParadoEPausadoNaoTocamAJanela) {
    // The empty string marks the second case, the default walk paused through the menu.
    for (const char* linhas : {"movimento = parado\r\n", ""}) {
        SCOPED_TRACE(linhas);
        TearDown();
        SetUp();
        comecar_com(linhas);
        if (*linhas == '\0') {
            ASSERT_TRUE(escolher_popup({9}));
        }
        levar_para(-3000, -3000); // off every screen
        // Read after the drag, which moves the window itself; from here on the count must stand
        // still for 100 frames.
        const int mover = teste::janela()->mover_chamadas;
        teste::avancar(3300);
        EXPECT_EQ(teste::janela()->x, -3000);
        EXPECT_EQ(teste::janela()->y, -3000);
        EXPECT_EQ(teste::janela()->mover_chamadas, mover);
        EXPECT_EQ(teste::timers_pendentes(), 3u); // the loop goes on re-arming
    }
}

TEST_F(Movimento, VerticalQuicaSemMudarX) {
    comecar_com("movimento = vertical\r\nvelocidade = 12.0\r\n");
    // The limits act on y alone, so an x outside the monitor must survive the whole run.
    levar_para(2500, 300); // off the side of the only monitor
    const int alt = m->tela.alt;
    int ymin = 1 << 30, ymax = -(1 << 30);
    for (int f = 0; f < 300; ++f) {
        teste::avancar(33);
        EXPECT_EQ(teste::janela()->x, 2500);
        ymin = std::min(ymin, teste::janela()->y);
        ymax = std::max(ymax, teste::janela()->y);
    }
    EXPECT_EQ(ymin, 0);
    EXPECT_EQ(ymax, 1040 - alt);
}

TEST_F(Movimento, AleatorioFicaNosLimites) {
    comecar_com("movimento = aleatorio\r\nvelocidade = 12.0\r\n");
    // The path is random, so only the bounds can be checked, at every frame. The first breach ends
    // the test.
    for (int f = 0; f < 600; ++f) {
        teste::avancar(33);
        const auto* j = teste::janela();
        ASSERT_GE(j->x, 0);
        ASSERT_LE(j->x, 1920 - m->tela.larg);
        ASSERT_GE(j->y, 0);
        ASSERT_LE(j->y, 1040 - m->tela.alt);
    }
}

TEST_F(Movimento, TodosOsMonitoresOChaoDeCadaUm) {
    teste::definir_monitores({M1, M2});
    comecar_com("movimento = horizontal\r\nvelocidade = 12.0\r\n");
    const int alt = m->tela.alt;
    bool em_m1 = false, em_m2 = false;
    for (int f = 0; f < 800; ++f) {
        teste::avancar(33);
        const auto* j = teste::janela();
        ASSERT_GE(j->x, 0);
        ASSERT_LE(j->x, 3200 - m->tela.larg);
        // The stretch between 1800 and 2300 is left unchecked because the floor changes around the
        // border at 1920.
        if (j->x <= 1800) {
            EXPECT_EQ(j->y, 1040 - alt);
            em_m1 = true;
        }
        if (j->x >= 2300) {
            EXPECT_EQ(j->y, 690 - alt);
            em_m2 = true;
        }
    }
    EXPECT_TRUE(em_m1);
    EXPECT_TRUE(em_m2);
}

TEST_F(Movimento, PrenderAoMonitorDoCentro) {
    struct {
        std::vector<teste::Monitor> monitores;
        int x, y; // where the mascot is dropped
        const char* id;
        Retangulo area;
    } casos[] = {
        {{M1, M2}, 2500, 200, "1920,0,3200,690", M2.area},
        {{M1, M2}, 300, 200, "0,0,1920,1040", M1.area},
        {{M1, M0}, -900, 100, "-1280,0,0,984", M0.area},
        // The centre decides, not the corner.
        {{M1, M2}, 1900, 100, "1920,0,3200,690", M2.area},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.id);
        TearDown();
        SetUp();
        teste::definir_monitores(c.monitores);
        comecar_com("movimento = aleatorio\r\nvelocidade = 12.0\r\n");
        levar_para(c.x, c.y);
        // The drop may have been saved too, so writes are counted from here.
        const auto n = teste::gravacoes().size();
        ASSERT_TRUE(escolher_popup({5, 1}));
        // monitor first, then monitor_id: two whole writes.
        ASSERT_EQ(teste::gravacoes().size(), n + 2);
        Documento d1, d2;
        ler_ini(teste::gravacoes()[n].dados, d1);
        ler_ini(teste::gravacoes()[n + 1].dados, d2);
        EXPECT_EQ(*d1.achar(SECAO_PROGRAMA)->achar("monitor"), "preso");
        EXPECT_EQ(*d1.achar(SECAO_PROGRAMA)->achar("monitor_id"), "");
        EXPECT_EQ(*d2.achar(SECAO_PROGRAMA)->achar("monitor_id"), c.id);
        EXPECT_EQ(no_arquivo("monitor_id"), c.id);
        // Holds because the clock has not advanced since the drop. In the last case the corner, at
        // 1900, is still left of the locked area, and the first frame must bring it inside.
        EXPECT_EQ(teste::janela()->x, c.x); // not moved by the lock itself
        for (int f = 0; f < 600; ++f) {
            teste::avancar(33);
            const auto* j = teste::janela();
            ASSERT_GE(j->x, c.area.esq);
            ASSERT_LE(j->x, c.area.dir - m->tela.larg);
            ASSERT_GE(j->y, c.area.cima);
            ASSERT_LE(j->y, c.area.baixo - m->tela.alt);
        }
        // Unlocked: two writes again, the id emptied.
        ASSERT_TRUE(escolher_bandeja({5, 0}));
        // Two writes for locking and two for unlocking; the 600 frames between them must write
        // nothing.
        EXPECT_EQ(teste::gravacoes().size(), n + 4);
        EXPECT_EQ(no_arquivo("monitor"), "todos");
        EXPECT_EQ(no_arquivo("monitor_id"), "");
    }
}

TEST_F(Movimento, TravaLidaDoArquivoNoInicio) {
    teste::definir_monitores({M1, M2});
    // The uneven spaces in the id are deliberate: the four numbers must be read all the same.
    comecar_com("monitor = preso\r\nmonitor_id = 1920, 0 ,3200,690\r\nmovimento = horizontal\r\n");
    ASSERT_TRUE(m->ajustes->preso.has_value());
    EXPECT_GE(teste::janela()->x, 1920);
    EXPECT_EQ(teste::janela()->y, 690 - m->tela.alt);
    EXPECT_TRUE(marca_popup({5, 1}).value());
    EXPECT_TRUE(teste::marca_na_bandeja({5, 1}).value());
    // A lock that does not read leaves every monitor open.
    TearDown();
    SetUp();
    // Three numbers instead of four make the id unreadable.
    comecar_com("monitor = preso\r\nmonitor_id = 1,2,3\r\n");
    EXPECT_FALSE(m->ajustes->preso.has_value());
    EXPECT_TRUE(marca_popup({5, 0}).value());
    EXPECT_TRUE(teste::marca_na_bandeja({5, 0}).value());
}

// The mascot stands in the bottom right corner, so growth has to push it left and up. With motion
// off, only the resize can do that. Five steps of 2 take the size from 18.5 to 28.5.
TEST_F(Movimento, MaiorPuxaDeVoltaParaDentro) {
    comecar_com("movimento = parado\r\n");
    levar_para(1920 - m->tela.larg, 1040 - m->tela.alt);
    for (int k = 0; k < 5; ++k)
        ASSERT_TRUE(escolher_bandeja({1, 0}));
    EXPECT_EQ(teste::janela()->x, 1920 - m->tela.larg);
    EXPECT_EQ(teste::janela()->y, 1040 - m->tela.alt);
    EXPECT_EQ(visto().alt, m->tela.alt);
    EXPECT_EQ(m->tela.alt, altura_alvo({0, 0, 1920, 1040}, 28.5, ALT_MAX));
}

// With no monitor listed, the area comes from the screen size less 48 at the bottom: 720 - 48 =
// 672.
TEST_F(Movimento, SemTelasUsaOsRecursos) {
    teste::definir_monitores({});
    teste::definir_tamanho_tela(1280, 720);
    comecar_com("movimento = horizontal\r\n");
    EXPECT_EQ(teste::janela()->y, 720 - 48 - m->tela.alt);
    EXPECT_EQ(m->tela.alt, altura_alvo({0, 0, 1280, 672}, 18.5, ALT_MAX));
}

TEST_F(Movimento, SoltarNaDivisaMedeAFolgaNoCentro) {
    teste::definir_monitores({M1, M2});
    // The low speed keeps the corner on the first monitor during the single frame that follows.
    comecar_com("movimento = horizontal\r\nvelocidade = 0.3\r\n");
    const int larg = m->tela.larg, alt = m->tela.alt;
    // The corner on the first monitor, the centre on the second.
    const int x = 1919 - larg / 4;
    ASSERT_GT(x + larg / 2.0, 1920.0);
    levar_para(x, 690 - alt - 100);
    EXPECT_DOUBLE_EQ(m->andar.folga, 100.0);
    // The walk's floor is the corner's monitor's: 100 above that one.
    teste::avancar(33);
    // The gap of 100 was measured against the floor at 690 but is applied to the one at 1040, so
    // the window ends 350 lower than where it was dropped.
    EXPECT_EQ(teste::janela()->y, 1040 - alt - 100);
}
