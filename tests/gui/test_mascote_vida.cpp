// The mascot's lifetime against the tray's: a tray menu kept by a tray thread that outlives the
// mascot (a stop that timed out) must never reach freed memory, and a lock at the ends of int
// must not overflow when the mascot is pulled back inside it.

#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>

#include "apoio.h"
#include "app/config.h"
#include "app/mascote.h"
#include "pasta_teste.h"

using namespace zelvik;

namespace fs = std::filesystem;

namespace {

struct Pasta : pasta_teste::Pasta {
    Pasta() : pasta_teste::Pasta("vida") {}
};

Config config_em(const fs::path& pasta, const std::string& texto) {
    {
        std::ofstream f(pasta / "config.ini", std::ios::binary);
        f << texto;
    }
    return Config(pasta / "config.ini");
}

// Every mark query and every action of a menu tree: (marks asked, actions run).
std::pair<int, int> percorrer(const Menu& m, int& marcados) {
    int marcas = 0, acoes = 0;
    for (const auto& it : m) {
        if (it.marcado) {
            ++marcas;
            marcados += it.marcado();
        }
        if (it.acao) {
            auto copia = it.acao;
            copia();
            ++acoes;
        }
        const auto [a, b] = percorrer(it.filhos, marcados);
        marcas += a;
        acoes += b;
    }
    return {marcas, acoes};
}

// Lets every short timer of a mascot that has shut down run out.
void esgotar_timers() {
    apoio::esperar(1500);
}

} // namespace

TEST(MascoteVida, MenuDaBandejaSobreviveAoMascote) {
    Pasta pasta;
    Config cfg = config_em(pasta.caminho, "[zelvik]\nmovimento = parado\nintervalo_min = 0\n"
                                          "espelhamento = sim\nidioma = fr\n");
    plataforma::Janela* root = plataforma::criar_janela("Zelvik");
    ASSERT_NE(root, nullptr);
    auto m = std::make_unique<Mascote>(*root, cfg, 7);
    const std::shared_ptr<const Menu> menu = m->_menu_bandeja();
    ASSERT_TRUE(menu && !menu->empty());
    m->sair();
    esgotar_timers();
    m.reset(); // the tray thread, had it not stopped in time, would still hold `menu`

    // Asked after the mascot is gone: live values, the state it had at the end.
    int marcados = 0;
    const auto [marcas, acoes] = percorrer(*menu, marcados);
    EXPECT_GT(marcas, 20);
    EXPECT_GT(acoes, 20);
    // Marked: "parado", "Do not switch", sequential, all monitors, above, French, mirroring.
    EXPECT_EQ(marcados, 7);
    // The posted actions reach the UI thread and find no mascot.
    apoio::esperar(300);
    SUCCEED();
}

TEST(MascoteVida, ReposicionarNoLockDosExtremos) {
    Pasta pasta;
    const std::string mn = std::to_string(INT_MIN), mx = std::to_string(INT_MAX);
    const std::string casos[] = {mn + "," + mn + "," + mn + "," + mn,
                                 mx + "," + mx + "," + mx + "," + mx,
                                 mn + "," + mn + "," + mx + "," + mx};
    for (const auto& id : casos) {
        SCOPED_TRACE(id);
        Config cfg = config_em(pasta.caminho, "[zelvik]\nmovimento = parado\nmonitor = preso\n"
                                              "monitor_id = " +
                                                  id + "\n");
        plataforma::Janela* root = plataforma::criar_janela("Zelvik");
        ASSERT_NE(root, nullptr);
        auto m = std::make_unique<Mascote>(*root, cfg, 3);
        ASSERT_TRUE(m->ajustes->preso.has_value());
        const Retangulo r = *m->ajustes->preso;
        m->tela.x = 0;
        m->tela.y = 0;
        m->_reposicionar();
        EXPECT_GE(m->tela.x, r.esq);
        EXPECT_LE(m->tela.x, std::max<double>(r.esq, 0.0 + r.dir - m->tela.larg));
        EXPECT_GE(m->tela.y, r.cima);
        EXPECT_LE(m->tela.y, std::max<double>(r.cima, 0.0 + r.baixo - m->tela.alt));
        m->sair();
        esgotar_timers();
    }
}
