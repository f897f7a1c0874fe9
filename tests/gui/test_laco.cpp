// Timers, posting from other threads and the message box, on the real event loop.

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QEventLoop>
#include <QMessageBox>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "apoio.h"
#include "platform/platform.h"

using namespace zelvik;
using namespace plataforma;
using relogio = std::chrono::steady_clock;

namespace {

TEST(Postar, ThousandPostsFromAnotherThreadRunOnTheUiThreadInOrder) {
    const auto ui = std::this_thread::get_id();
    std::vector<int> ordem;
    std::atomic<int> fora_da_ui{0};
    std::atomic<int> recusados{0};
    std::thread t([&] {
        for (int i = 0; i < 1000; ++i)
            if (!postar([&, i] {
                    if (std::this_thread::get_id() != ui) ++fora_da_ui;
                    ordem.push_back(i); // UI thread only: no lock
                }))
                ++recusados;
    });
    t.join();
    EXPECT_EQ(recusados, 0);
    ASSERT_TRUE(apoio::esperar_ate([&] { return ordem.size() == 1000; })) << ordem.size();
    EXPECT_EQ(fora_da_ui, 0);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(ordem[i], i);
}

TEST(Postar, NeverRunsOnTheCaller) {
    bool rodou = false;
    ASSERT_TRUE(postar([&] { rodou = true; }));
    EXPECT_FALSE(rodou);
    EXPECT_TRUE(apoio::esperar_ate([&] { return rodou; }));
    EXPECT_FALSE(postar({})) << "an empty function is not posted";
}

TEST(Postar, ThrowingFunctionDoesNotTakeTheLoopDown) {
    bool depois = false;
    postar([] { throw 42; });
    postar([&] { depois = true; });
    EXPECT_TRUE(apoio::esperar_ate([&] { return depois; }));
}

// A stall of the machine can only make a timer late: it is checked for never firing early and
// for firing once, not for how soon it comes.
TEST(Agendar, FiresOnceNotEarly) {
    int vezes = 0;
    relogio::time_point quando{};
    const auto t0 = relogio::now();
    agendar(100, [&] {
        ++vezes;
        quando = relogio::now();
    });
    ASSERT_TRUE(apoio::esperar_ate([&] { return vezes > 0; }, 30000)) << "never fired";
    EXPECT_GE(quando - t0, std::chrono::milliseconds(99)) << "fired early";
    apoio::esperar(300); // a second firing would come within a period or two
    EXPECT_EQ(vezes, 1);
}

TEST(Agendar, ZeroAndNegativeDelaysRunSoonInOrder) {
    std::vector<int> ordem;
    agendar(0, [&] { ordem.push_back(1); });
    agendar(-5, [&] { ordem.push_back(2); });
    EXPECT_TRUE(ordem.empty());
    EXPECT_TRUE(apoio::esperar_ate([&] { return ordem.size() == 2; }));
    EXPECT_EQ(ordem, (std::vector<int>{1, 2}));
}

// A self re-arming 33 ms timer, the way the motion loop paces itself; the period is printed.
// Only a period shorter than asked fails: a busy machine makes it longer, never shorter.
TEST(Agendar, SelfRearmingFramePacing) {
    int quadros = 0;
    relogio::time_point fim{};
    const auto inicio = relogio::now();
    std::function<void()> quadro = [&] {
        if (++quadros == 60) {
            fim = relogio::now();
            return;
        }
        agendar(33, quadro);
    };
    agendar(33, quadro);
    ASSERT_TRUE(apoio::esperar_ate([&] { return quadros == 60; }, 60000));
    const double media = std::chrono::duration<double, std::milli>(fim - inicio).count() / 60;
    std::printf("mean period of a 33 ms re-arming timer: %.2f ms\n", media);
    EXPECT_GE(media, 33.0);
}

// Both ways the timers can run: on GLib's context, or on Qt's own timers when Qt is told not to
// use GLib (this program runs both ways).
TEST(Agendar, TheLoopIsTheOneTheEnvironmentAsksFor) {
    QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->inherits("QEventDispatcherGlib"), !qEnvironmentVariableIsSet("QT_NO_GLIB"));
}

TEST(Agendar, DeadlinesInOrderEqualDelaysInArmingOrderAndAThrowStopsNothing) {
    std::vector<int> ordem;
    agendar(120, [&] { ordem.push_back(4); });
    agendar(40, [&] { ordem.push_back(1); });
    agendar(80, [&] { throw 7; });
    agendar(80, [&] { ordem.push_back(2); });
    agendar(80, [&] { ordem.push_back(3); });
    ASSERT_TRUE(apoio::esperar_ate([&] { return ordem.size() == 4; }, 30000)) << ordem.size();
    EXPECT_EQ(ordem, (std::vector<int>{1, 2, 3, 4}));
}

// A callback that arms the same delay again runs once per period, never twice in one round.
TEST(Agendar, ArmedFromItsOwnCallbackWaitsAFullPeriod) {
    std::vector<relogio::time_point> vezes;
    std::function<void()> f = [&] {
        vezes.push_back(relogio::now());
        if (vezes.size() < 3) agendar(60, f);
    };
    agendar(60, f);
    ASSERT_TRUE(apoio::esperar_ate([&] { return vezes.size() == 3; }, 30000));
    apoio::esperar(200);
    ASSERT_EQ(vezes.size(), 3u);
    for (std::size_t i = 1; i < vezes.size(); ++i)
        EXPECT_GE(vezes[i] - vezes[i - 1], std::chrono::milliseconds(59)) << i;
}

// A menu or a message box opened from a timer runs a loop of its own: the other timers go on.
// The inner loop ends when both have fired (or at its bound), and what fired is counted there.
TEST(Agendar, TimersFireInALoopRunFromATimer) {
    int dentro = 0;
    int no_laco = -1;
    agendar(20, [&] {
        QEventLoop laco;
        const auto um = [&] {
            if (++dentro == 2) laco.quit();
        };
        agendar(50, um);
        agendar(100, um);
        QTimer::singleShot(30000, &laco, &QEventLoop::quit);
        laco.exec();
        no_laco = dentro;
    });
    ASSERT_TRUE(apoio::esperar_ate([&] { return no_laco >= 0; }, 40000));
    EXPECT_EQ(no_laco, 2);
}

// The box is looked for until it is up, then Return is pressed until it is gone: on a busy
// machine the box may not have the keyboard yet when the first key comes. At the bound the test
// closes the box itself, so that it fails instead of hanging.
TEST(MensagemInfo, ShowsTitleAndTextAndReturnsWhenDismissed) {
    Janela* j = criar_janela("Zelvik");
    ASSERT_NE(j, nullptr);
    QString titulo, texto;
    bool visto = false, info = false, fechado_antes = false, fechado_pela_tecla = true;
    bool voltou = false, armado = false;
    const auto inicio = relogio::now();
    std::function<void()> passo = [&] {
        armado = false;
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (relogio::now() - inicio > std::chrono::seconds(60)) {
            fechado_pela_tecla = false;
            if (box) box->done(0);
            return;
        }
        if (!visto && box && box->isVisible()) {
            visto = true;
            titulo = box->windowTitle();
            texto = box->text();
            info = box->icon() == QMessageBox::Information;
            fechado_antes = voltou;
        }
        if (visto && box) {
            box->activateWindow();
            apoio::xdotool("key Return");
        }
        if (!visto || box) { // until the box has come and gone
            armado = true;
            agendar(200, passo);
        }
    };
    armado = true;
    agendar(50, passo);
    mensagem_info(*j, "Sobre o Zelvik", "Versão 2.0.1\n<b>não é HTML</b> & nem mnemônico");
    voltou = true;
    EXPECT_TRUE(visto);
    EXPECT_TRUE(fechado_pela_tecla) << "Return never closed the box";
    EXPECT_EQ(titulo.toStdString(), "Sobre o Zelvik");
    EXPECT_EQ(texto.toStdString(), "Versão 2.0.1\n<b>não é HTML</b> & nem mnemônico");
    EXPECT_TRUE(info);
    EXPECT_FALSE(fechado_antes);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // The last armed step runs out before the locals it refers to go.
    EXPECT_TRUE(apoio::esperar_ate([&] { return !armado; }, 30000));
    destruir_janela(*j);
}

TEST(Toolkit, SecondStartIsHarmless) {
    int argc = 1;
    char nome[] = "x";
    char* argv[] = {nome, nullptr};
    EXPECT_TRUE(iniciar_toolkit(argc, argv));
    EXPECT_FALSE(definir_nao_ativar(0, true));
    EXPECT_FALSE(empilhar(0, true));
}

} // namespace
