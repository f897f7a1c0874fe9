// The UI thread's loop: one-shot timers in deadline order, posting from other threads, the end
// of the loop, and timers that keep running while a modal box is up.

#include <gtest/gtest.h>

#include <cstdio>

#include "apoio.h"
#include "platform/platform.h"

using namespace zelvik;
using namespace plataforma;

namespace {

double ms_desde(LARGE_INTEGER t0) {
    LARGE_INTEGER t, f;
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return 1000.0 * static_cast<double>(t.QuadPart - t0.QuadPart) / static_cast<double>(f.QuadPart);
}

class Loop : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        int argc = 0;
        ASSERT_TRUE(iniciar_toolkit(argc, nullptr));
    }
    // A window whose destruction ends the loop; never shown.
    Janela* j = nullptr;
    void SetUp() override {
        j = criar_janela("loop");
        ASSERT_TRUE(j);
    }
    void TearDown() override { destruir_janela(*j); }
    void fim_em(int ms) {
        agendar(ms, [this] { destruir_janela(*j); });
    }
    // Ends the loop once `pronto` holds (looked at every 10 ms), or at the bound.
    void fim_quando(std::function<bool()> pronto, double limite_ms = 60000) {
        LARGE_INTEGER t0;
        QueryPerformanceCounter(&t0);
        olhar = [this, pronto = std::move(pronto), t0, limite_ms] {
            if (pronto() || ms_desde(t0) > limite_ms)
                destruir_janela(*j);
            else
                agendar(10, olhar);
        };
        agendar(10, olhar);
    }
    std::function<void()> olhar;
};

} // namespace

TEST_F(Loop, TimersNaOrdemDosPrazos) {
    std::string ordem;
    agendar(30, [&] { ordem += 'A'; });
    agendar(10, [&] { ordem += 'B'; });
    agendar(10, [&] { ordem += 'C'; }); // same deadline: in the order asked for
    agendar(0, [&] {
        ordem += 'D';
        agendar(0, [&] { ordem += 'E'; }); // armed inside a run: after the ones already due
    });
    agendar(-5, [&] { ordem += 'F'; });  // negative counts as zero
    agendar(0, std::function<void()>()); // empty: ignored
    fim_em(60);
    EXPECT_EQ(executar(), 0);
    EXPECT_EQ(ordem, "DFEBCA");
}

TEST_F(Loop, QuadrosDe33msNuncaAdiantam) {
    // Thirty self re-arming 33 ms frames, as the motion loop runs. SetTimer would give ~46 ms.
    // The figures are printed; only an early frame fails (a busy machine makes them late).
    std::vector<double> intervalos;
    LARGE_INTEGER t0;
    QueryPerformanceCounter(&t0);
    double ultimo = 0;
    std::function<void()> quadro = [&] {
        double t = ms_desde(t0);
        intervalos.push_back(t - ultimo);
        ultimo = t;
        if (intervalos.size() < 30)
            agendar(33, quadro);
        else
            destruir_janela(*j);
    };
    agendar(33, quadro);
    executar();
    ASSERT_EQ(intervalos.size(), 30u);
    double soma = 0, menor = 1e9, maior = 0;
    for (double d : intervalos) {
        soma += d;
        menor = std::min(menor, d);
        maior = std::max(maior, d);
    }
    std::printf("33 ms frames: mean %.2f ms, min %.2f, max %.2f\n", soma / 30, menor, maior);
    EXPECT_GE(menor, 32.5) << "a timer fired early";
}

TEST_F(Loop, PostarDeOutrasThreadsRodaNaThreadDaInterface) {
    const DWORD ui = GetCurrentThreadId();
    std::atomic<int> rodou{0}, fora{0};
    std::atomic<int> agendados{0};
    std::vector<std::thread> ts;
    for (int t = 0; t < 4; ++t)
        ts.emplace_back([&] {
            for (int k = 0; k < 500; ++k)
                while (!postar([&] {
                    ++rodou;
                    if (GetCurrentThreadId() != ui) ++fora;
                }))
                    Sleep(1);
            // Timers asked for off the UI thread still run on it.
            agendar(5, [&] {
                ++agendados;
                if (GetCurrentThreadId() != ui) ++fora;
            });
        });
    for (auto& t : ts)
        t.join();
    bool sincrono = false;
    EXPECT_TRUE(postar([&] { sincrono = true; }));
    EXPECT_FALSE(sincrono) << "postar ran the function on the caller";
    fim_quando([&] { return rodou == 2000 && agendados == 4 && sincrono; });
    executar();
    EXPECT_EQ(rodou.load(), 2000);
    EXPECT_EQ(agendados.load(), 4);
    EXPECT_EQ(fora.load(), 0);
    EXPECT_TRUE(sincrono);
    EXPECT_FALSE(postar(std::function<void()>()));
}

TEST_F(Loop, ExcecaoNumCallbackNaoDerrubaOLoop) {
    bool depois = false;
    agendar(0, [] { throw std::runtime_error("x"); });
    postar([] { throw 42; });
    agendar(5, [&] { depois = true; });
    fim_em(20);
    EXPECT_EQ(executar(), 0);
    EXPECT_TRUE(depois);
}

TEST_F(Loop, FimDoLoopDescartaTimersPendentes) {
    bool tardio = false;
    agendar(200, [&] { tardio = true; });
    fim_em(0);
    executar();
    // A later loop does not inherit the earlier run's timers.
    Janela* outra = criar_janela("outra");
    agendar(400, [&] { destruir_janela(*outra); });
    executar();
    EXPECT_FALSE(tardio);
    // No window left to wait for: returns at once instead of hanging.
    destruir_janela(*j);
    LARGE_INTEGER t0;
    QueryPerformanceCounter(&t0);
    EXPECT_EQ(executar(), 0);
    EXPECT_LT(ms_desde(t0), 10000); // far above a busy machine's delay; a hang never returns
}

TEST_F(Loop, TimersContinuamComACaixaDeMensagemAberta) {
    std::atomic<int> tiques{0};
    bool voltou = false;
    std::function<void()> tique = [&] {
        ++tiques;
        if (!voltou) agendar(20, tique);
    };
    // Another thread reads the box and presses OK once the timers have run a while (or after
    // a minute, so a stopped timer fails the test instead of hanging it).
    HWND caixa = nullptr;
    std::wstring texto_visto;
    std::thread vigia([&] {
        for (int i = 0; i < 3000 && (tiques < 12 || !caixa); ++i) {
            Sleep(20);
            caixa = FindWindowW(L"#32770", L"Zelvik");
        }
        if (!caixa) return;
        EnumChildWindows(
            caixa,
            [](HWND c, LPARAM lp) -> BOOL {
                wchar_t s[256];
                GetWindowTextW(c, s, 256);
                if (std::wstring(s).find(L"Linha") == 0) *reinterpret_cast<std::wstring*>(lp) = s;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&texto_visto));
        PostMessageW(caixa, WM_COMMAND, IDOK, 0);
    });
    int no_fechar = 0;
    agendar(0, [&] {
        agendar(20, tique);
        mensagem_info(*j, "Zelvik", "Linha 1\nLinha \xc3\xa7");
        no_fechar = tiques;
        voltou = true;
        destruir_janela(*j);
    });
    executar();
    vigia.join();
    EXPECT_TRUE(voltou);
    ASSERT_NE(caixa, nullptr) << "no message box";
    EXPECT_GE(no_fechar, 12) << "timers stopped while the box was open";
    EXPECT_EQ(texto_visto, L"Linha 1\nLinha \u00e7");
}
