// A monitor lock read from config.ini may hold edges at the very ends of int: placing and
// stepping the mascot within it must stay defined (the sanitizer build traps any overflow).

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/config.h"
#include "behaviour/movimento.h"
#include "desktop/telas.h"

using namespace zelvik;

namespace fs = std::filesystem;

namespace {

// The lock exactly as construction reads it: monitor = preso, monitor_id from the file.
std::optional<Retangulo> lock_do_arquivo(const std::string& monitor_id) {
    std::random_device rd;
    const fs::path p = fs::temp_directory_path() /
                       ("zelvik_extremos_" + std::to_string(rd()) + std::to_string(rd()) + ".ini");
    {
        std::ofstream f(p, std::ios::binary);
        f << "[zelvik]\nmonitor = preso\nmonitor_id = " << monitor_id << "\n";
    }
    Config cfg(p);
    std::error_code ec;
    fs::remove(p, ec);
    if (cfg.opcao("monitor", {"todos", "preso"}) != "preso") return std::nullopt;
    return ler_monitor_id(cfg.txt("monitor_id"));
}

} // namespace

TEST(LimitesExtremos, PosicaoInicialEPassoDentroDoLock) {
    const std::string MIN = std::to_string(INT_MIN), MAX = std::to_string(INT_MAX);
    const std::string casos[] = {
        MIN + "," + MIN + "," + MIN + "," + MIN, MAX + "," + MAX + "," + MAX + "," + MAX,
        MIN + "," + MIN + "," + MAX + "," + MAX, MAX + "," + MAX + "," + MIN + "," + MIN,
        " " + MIN + " , 0 , " + MIN + " , 0 ",   "0," + MIN + ",100," + MIN,
    };
    for (const auto& texto : casos) {
        SCOPED_TRACE(texto);
        const auto preso = lock_do_arquivo(texto);
        ASSERT_TRUE(preso.has_value());
        const Retangulo lim = limites(preso, "preso", TelaVirtual{0, 0, 1920, 1080}, {});
        EXPECT_EQ(lim, *preso);
        for (ModoMovimento modo : {ModoMovimento::horizontal, ModoMovimento::vertical,
                                   ModoMovimento::aleatorio, ModoMovimento::parado}) {
            std::mt19937_64 rng(3);
            EstadoMovimento e = posicao_inicial({}, modo, lim, 168, 192, rng);
            // The start lies at the left/top edge or between it and the far edge minus the size.
            EXPECT_GE(e.x, lim.esq);
            EXPECT_LE(e.x, std::max<double>(lim.esq, 0.0 + lim.dir - 168));
            if (modo == ModoMovimento::vertical) {
                EXPECT_GE(e.y, lim.cima);
                EXPECT_LE(e.y, std::max<double>(lim.cima, 0.0 + lim.baixo - 192));
            } else {
                EXPECT_EQ(e.y, 0.0 + lim.baixo - 192);
            }
            for (int i = 0; i < 50; ++i)
                e = passo(e, modo, 12.0, 0, lim, 168, 192, rng);
            EXPECT_TRUE(std::isfinite(e.x) && std::isfinite(e.y));
        }
    }
}
