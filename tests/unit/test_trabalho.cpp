/*
 * Exercises the two ways of splitting work among threads: repartir hands out single indexes
 * together with a slot number, por_faixas hands out row ranges from y0 up to but not including y1.
 * Most callbacks count into atomics, since calls may overlap. The checks read those counters
 * straight after the call, so they depend on both functions returning only when the work is
 * finished.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "images/trabalho.h"

using namespace zelvik;

TEST(Repartir, CadaItemUmaVezEVagasSemColisao) {
    for (unsigned trab : {0u, 1u, 2u, 3u, 64u}) {
        const unsigned vagas = trabalho::vagas(trab);
        std::vector<std::atomic<int>> vezes(2000);
        std::vector<std::atomic<bool>> ocupada(vagas);
        std::atomic<int> colisoes{0}, fora{0};
        trabalho::repartir(vezes.size(), trab, [&](std::size_t i, unsigned vaga) {
            // Tested before ocupada is indexed, as that vector has just vagas elements.
            if (vaga >= vagas) {
                ++fora;
                return;
            }
            // exchange returns the old value, so true means another call still held this slot.
            if (ocupada[vaga].exchange(true)) ++colisoes;
            ++vezes[i];
            ocupada[vaga] = false;
        });
        EXPECT_EQ(colisoes.load(), 0) << trab;
        EXPECT_EQ(fora.load(), 0) << trab;
        for (std::size_t i = 0; i < vezes.size(); ++i)
            ASSERT_EQ(vezes[i].load(), 1) << trab << " " << i;
    }
}

TEST(Repartir, UmTrabalhadorEhOProprioFio) {
    const auto eu = std::this_thread::get_id();
    int outros = 0, n = 0;
    trabalho::repartir(50, 1, [&](std::size_t, unsigned vaga) {
        // Plain ints suffice here because one worker must mean the calling thread, with slot 0.
        outros += std::this_thread::get_id() != eu || vaga != 0;
        ++n;
    });
    EXPECT_EQ(n, 50);
    EXPECT_EQ(outros, 0);
    trabalho::repartir(0, 0, [&](std::size_t, unsigned) { ++n; });
    EXPECT_EQ(n, 50);
}

TEST(Repartir, ExcecaoDerrubaSoOItem) {
    for (unsigned trab : {1u, 0u}) {
        std::vector<std::atomic<int>> feitos(300);
        trabalho::repartir(feitos.size(), trab, [&](std::size_t i, unsigned) {
            if (i % 7 == 0) throw std::bad_alloc();
            if (i % 11 == 0) throw std::runtime_error("x");
            if (i % 13 == 0) throw 42;
            ++feitos[i];
        });
        for (std::size_t i = 0; i < feitos.size(); ++i) {
            // Item 0 is a multiple of 7, so the very first item throws; 42 is not a
            // std::exception, so catching that base class would not be enough.
            const bool falha = i % 7 == 0 || i % 11 == 0 || i % 13 == 0;
            ASSERT_EQ(feitos[i].load(), falha ? 0 : 1) << trab << " " << i;
        }
    }
}

TEST(Repartir, ChamadasAninhadasTerminam) {
    std::atomic<long> soma{0};
    // An inner call that waited for workers busy in outer calls would hang here instead of
    // failing.
    trabalho::repartir(40, 0, [&](std::size_t i, unsigned) {
        trabalho::repartir(25, 0, [&](std::size_t j, unsigned) {
            trabalho::por_faixas(30, 1, [&](int y0, int y1) {
                for (int y = y0; y < y1; ++y)
                    soma += static_cast<long>(i * 1000 + j * 30 + y);
            });
        });
    });
    long esperado = 0;
    for (long i = 0; i < 40; ++i)
        for (long j = 0; j < 25; ++j)
            for (long y = 0; y < 30; ++y)
                esperado += i * 1000 + j * 30 + y;
    // The total is 596235000, which fits a 32-bit long.
    EXPECT_EQ(soma.load(), esperado);
}

TEST(PorFaixas, CobreCadaLinhaUmaVez) {
    for (int alt : {1, 2, 7, 64, 1000, 4099})
        for (int min_linhas : {1, 3, 100, 5000}) {
            std::vector<std::atomic<int>> vezes(static_cast<std::size_t>(alt));
            trabalho::por_faixas(alt, min_linhas, [&](int y0, int y1) {
                // Empty ranges are refused, even when min_linhas exceeds the height.
                EXPECT_LT(y0, y1);
                for (int y = y0; y < y1; ++y)
                    ++vezes[static_cast<std::size_t>(y)];
            });
            for (int y = 0; y < alt; ++y)
                ASSERT_EQ(vezes[static_cast<std::size_t>(y)].load(), 1) << alt << " " << y;
        }
    int chamadas = 0;
    trabalho::por_faixas(0, 1, [&](int, int) { ++chamadas; });
    EXPECT_EQ(chamadas, 0);
}

TEST(PorFaixas, UmaFaixaQueFalhaFalhaTudo) {
    std::atomic<int> faixas{0};
    EXPECT_THROW(trabalho::por_faixas(1000, 1,
                                      [&](int y0, int) {
                                          ++faixas;
                                          // Unlike repartir, por_faixas must pass the exception on
                                          // to its caller.
                                          if (y0 == 0) throw std::bad_alloc();
                                      }),
                 std::bad_alloc);
    EXPECT_GT(faixas.load(), 0);
}
