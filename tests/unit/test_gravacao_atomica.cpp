// A writer killed at any moment never leaves a damaged config.ini behind.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/config.h"

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

using namespace zelvik;

namespace fs = std::filesystem;

namespace {

#ifndef _WIN32

std::string ler(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

std::string esperado_com(const fs::path& pasta, const char* tamanho) {
    Config c(pasta / "nada.ini"); // defaults only, never saved
    c.cp.garantir("zelvik").definir("tamanho_pct", tamanho);
    c.cp.garantir("outra").definir("x", "1");
    return escrever_ini(c.cp);
}

TEST(GravacaoAtomica, MortoNoMeioDaEscrita) {
    std::random_device rd;
    const fs::path pasta =
        fs::temp_directory_path() / ("zelvik_kill_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(pasta);
    const fs::path arq = pasta / "config.ini";
    {
        Config inicial(arq);
        inicial.cp.garantir("outra").definir("x", "1");
        inicial.salvar();
    }
    const std::string a = esperado_com(pasta, "20.0");
    const std::string b = esperado_com(pasta, "30.0");
    const std::string padrao = esperado_com(pasta, "18.5");

    std::mt19937 g(2024);
    std::uniform_int_distribution<int> espera_us(0, 4000);
    int vistos_a = 0, vistos_b = 0;
    for (int rodada = 0; rodada < 250; ++rodada) {
        const pid_t filho = ::fork();
        ASSERT_GE(filho, 0);
        if (filho == 0) {
            Config cfg(arq);
            for (unsigned long i = 0;; ++i)
                cfg.set("tamanho_pct", i % 2 ? "30.0" : "20.0");
        }
        ::usleep(static_cast<useconds_t>(espera_us(g)));
        ::kill(filho, SIGKILL);
        int estado = 0;
        ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
        ASSERT_TRUE(WIFSIGNALED(estado));

        const std::string agora = ler(arq);
        ASSERT_TRUE(agora.starts_with(CABECALHO_INI)) << "round " << rodada;
        ASSERT_TRUE(agora.ends_with("\r\n\r\n")) << "round " << rodada;
        ASSERT_TRUE(agora == a || agora == b || agora == padrao) << "round " << rodada;
        vistos_a += agora == a;
        vistos_b += agora == b;
        Config lido(arq);
        ASSERT_TRUE(lido.txt("tamanho_pct") == "20.0" || lido.txt("tamanho_pct") == "30.0" ||
                    lido.txt("tamanho_pct") == "18.5");
    }
    EXPECT_GT(vistos_a + vistos_b, 0) << "the writer never got to write";

    // Temporary files of killed writers may stay behind; they never replace the file.
    std::error_code ec;
    fs::remove_all(pasta, ec);
}

#else

TEST(GravacaoAtomica, MortoNoMeioDaEscrita) {
    GTEST_SKIP() << "needs fork()";
}

#endif

} // namespace
