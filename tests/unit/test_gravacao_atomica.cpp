// A writer killed at any moment never leaves a damaged config.ini behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <string>

#include "app/config.h"
#include "platform/reescrita.h"

#ifndef _WIN32
#include <csignal>
#include <poll.h>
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

// Forks a writer that calls salvar(i) for i = 0, 1, ... without end, kills it `espera_us`
// microseconds after its first save is done (so that on a busy machine the kill lands among
// saves, not before the first one), and reaps it.
template <class F> void matar_escritor(F salvar, int espera_us) {
    int canal[2];
    ASSERT_EQ(::pipe(canal), 0);
    const pid_t filho = ::fork();
    ASSERT_GE(filho, 0);
    if (filho == 0) {
        ::close(canal[0]);
        for (unsigned long i = 0;; ++i) {
            salvar(i);
            if (i == 0) {
                [[maybe_unused]] const auto n = ::write(canal[1], "1", 1);
                ::close(canal[1]);
            }
        }
    }
    ::close(canal[1]);
    pollfd pronto{canal[0], POLLIN, 0};
    ::poll(&pronto, 1, 60000);
    ::close(canal[0]);
    ::usleep(static_cast<useconds_t>(espera_us));
    ::kill(filho, SIGKILL);
    int estado = 0;
    ASSERT_EQ(::waitpid(filho, &estado, 0), filho);
    ASSERT_TRUE(WIFSIGNALED(estado));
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
        ASSERT_NO_FATAL_FAILURE(matar_escritor(
            [&arq](unsigned long i) {
                static std::optional<Config> cfg; // made in the writer only
                if (!cfg) cfg.emplace(arq);
                cfg->set("tamanho_pct", i % 2 ? "30.0" : "20.0");
            },
            espera_us(g)));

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

// A file we may write in a folder we may not is rewritten in place, alternately longer and
// shorter: killed at any moment, the file reads as one whole version, never with a tail of the
// old one read as settings.
TEST(GravacaoAtomica, MortoNoMeioDaReescritaNoLugar) {
    std::random_device rd;
    const fs::path pasta =
        fs::temp_directory_path() / ("zelvik_kill_" + std::to_string(rd()) + std::to_string(rd()));
    fs::create_directories(pasta);
    const fs::path arq = pasta / "config.ini";
    auto versao = [&](unsigned long i) {
        Config c(pasta / "nada.ini");
        c.cp.garantir("zelvik").definir("tamanho_pct", i % 2 ? "30.0" : "20.0");
        // The longer version ends in key lines: any tail of it left behind would read as keys.
        if (i % 2)
            for (int k = 0; k < 40; ++k)
                c.cp.garantir("zelvik").definir("extra_" + std::to_string(k), "valor");
        return c.cp;
    };
    {
        Config inicial(arq);
        inicial.cp = versao(1);
        ASSERT_TRUE(inicial.salvar());
    }
    fs::permissions(arq, fs::perms::owner_read | fs::perms::owner_write);
    fs::permissions(pasta, fs::perms::owner_read | fs::perms::owner_exec);
    const std::string curto = escrever_ini(versao(0)), longo = escrever_ini(versao(1));
    ASSERT_LT(curto.size() + 600, longo.size());

    std::mt19937 g(7);
    std::uniform_int_distribution<int> espera_us(0, 6000);
    int vistos_curto = 0, acolchoados = 0;
    for (int rodada = 0; rodada < 200; ++rodada) {
        ASSERT_NO_FATAL_FAILURE(matar_escritor(
            [&](unsigned long i) {
                static std::optional<Config> cfg; // made in the writer only
                if (!cfg) cfg.emplace(arq);
                cfg->cp = versao(i);
                cfg->salvar();
            },
            espera_us(g)));

        const std::string agora = ler(arq);
        // Read back and written again, it is exactly one version: no key from an old tail.
        Documento d;
        ler_ini(agora, d);
        const std::string relido = escrever_ini(d);
        ASSERT_TRUE(relido == curto || relido == longo) << "round " << rodada << "\n" << agora;
        ASSERT_TRUE(agora.starts_with(relido)) << "round " << rodada;
        vistos_curto += relido == curto;
        acolchoados += agora.size() > relido.size();
    }
    EXPECT_GT(vistos_curto, 0) << "the writer never got to write";
    std::printf("in-place kills: %d short versions seen, %d caught padded\n", vistos_curto,
                acolchoados);
    std::error_code ec;
    fs::permissions(pasta, fs::perms::owner_all, ec);
    fs::remove_all(pasta, ec);
}

#else

TEST(GravacaoAtomica, MortoNoMeioDaEscrita) {
    GTEST_SKIP() << "needs fork()";
}

#endif

TEST(Acolchoamento, LeComoOTextoNovoEmQualquerTamanho) {
    const std::string novo = escrever_ini(Config("nada.ini").cp);
    for (const std::size_t antigo :
         {std::size_t{0}, novo.size() - 1, novo.size(), novo.size() + 1, novo.size() + 2,
          novo.size() + 79, novo.size() + 80, novo.size() + 81, novo.size() + 5000}) {
        const std::string r = plataforma::acolchoar(novo, antigo);
        EXPECT_EQ(r.size(), std::max(novo.size(), antigo)) << antigo;
        EXPECT_TRUE(r.starts_with(novo)) << antigo;
        Documento d;
        ler_ini(r, d);
        EXPECT_EQ(escrever_ini(d), novo) << antigo;
    }
    // Text without a final line break: the padding still stands on lines of its own.
    const std::string r = plataforma::acolchoar("[zelvik]\r\nvelocidade = 3.0", 200);
    EXPECT_EQ(r.size(), 200u);
    Documento d;
    ler_ini(r, d);
    ASSERT_NE(d.achar("zelvik"), nullptr);
    ASSERT_NE(d.achar("zelvik")->achar("velocidade"), nullptr);
    EXPECT_EQ(*d.achar("zelvik")->achar("velocidade"), "3.0");
}

} // namespace
