// Screen queries and the stacking layer, against the real Wine desktop on the X display.

#include <gtest/gtest.h>

#include <sstream>

#include "apoio.h"
#include "desktop/telas.h"
#include "platform/platform.h"

using namespace zelvik;
using namespace plataforma;

namespace {

// The X server's own answer, for comparison: root geometry and _NET_WORKAREA.
std::optional<std::array<int, 4>> ler_x(const std::string& cmd) {
    std::string arq = apoio::pasta_unix() + "/x.txt";
    auto rc = apoio::rodar_unix(cmd + " > " + arq);
    if (!rc || *rc != 0) return std::nullopt;
    std::ifstream f(apoio::em_wine(arq));
    std::string s((std::istreambuf_iterator<char>(f)), {});
    for (char& c : s)
        if (c < '0' || c > '9') c = ' ';
    std::istringstream in(s);
    std::array<int, 4> v{};
    for (int& x : v)
        if (!(in >> x)) return std::nullopt;
    return v;
}

class Telas : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        int argc = 0;
        ASSERT_TRUE(iniciar_toolkit(argc, nullptr));
    }
};

} // namespace

TEST_F(Telas, TelaVirtualEAreaDeTrabalhoSaoAsDoServidorX) {
    auto v = tela_virtual();
    ASSERT_TRUE(v);
    auto [w, h] = tamanho_tela();
    // One X screen: the virtual screen is that screen, at the origin.
    EXPECT_EQ(*v, (Retangulo{0, 0, w, h}));
    auto geo = ler_x("xdpyinfo | grep dimensions: | sed 's/x/ /; s/pixels.*//; s/$/ 0 0/'");
    ASSERT_TRUE(geo);
    EXPECT_EQ(w, (*geo)[0]);
    EXPECT_EQ(h, (*geo)[1]);

    const Retangulo wa = area_util(w / 2.0, h / 2.0);
    auto net = ler_x("xprop -root _NET_WORKAREA | sed 's/.*= //'");
    ASSERT_TRUE(net) << "no _NET_WORKAREA on the root window";
    EXPECT_EQ(wa, (Retangulo{(*net)[0], (*net)[1], (*net)[0] + (*net)[2], (*net)[1] + (*net)[3]}));
    EXPECT_GE(wa.esq, v->esq);
    EXPECT_GE(wa.cima, v->cima);
    EXPECT_LE(wa.dir, v->dir);
    EXPECT_LE(wa.baixo, v->baixo);
}

TEST_F(Telas, PontoForaDeTodaTelaDaOMonitorMaisProximo) {
    const Retangulo wa = area_util(100, 100);
    ASSERT_EQ(monitores().size(), 1u);
    EXPECT_EQ(wa, monitores()[0].area);
    // Far off in every direction, fractional and negative: still the one monitor's work area.
    for (auto [x, y] : {std::pair{-5000.7, -3000.2}, {1e6, 1e6}, {-0.5, -0.5}, {1e12, -1e12}})
        EXPECT_EQ(area_util(x, y), wa) << x << "," << y;
}

TEST_F(Telas, MonitoresEnumeradosComSuasAreas) {
    const std::vector<zelvik::Monitor> ms = monitores();
    ASSERT_EQ(ms.size(), 1u) << "one Wine desktop";
    const auto [w, h] = tamanho_tela();
    EXPECT_EQ(ms[0].geometria, (Retangulo{0, 0, w, h}));
    EXPECT_EQ(ms[0].area, area_util(w / 2.0, h / 2.0));
    // Every monitor Windows reports, each with its rcWork, the primary first.
    std::vector<std::pair<RECT, RECT>> sistema;
    EnumDisplayMonitors(
        nullptr, nullptr,
        [](HMONITOR m, HDC, LPRECT, LPARAM d) -> BOOL {
            MONITORINFO mi{};
            mi.cbSize = sizeof mi;
            if (GetMonitorInfoW(m, &mi))
                reinterpret_cast<std::vector<std::pair<RECT, RECT>>*>(d)->push_back(
                    {mi.rcMonitor, mi.rcWork});
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&sistema));
    ASSERT_EQ(sistema.size(), ms.size());
    EXPECT_EQ(ms[0].area, (Retangulo{sistema[0].second.left, sistema[0].second.top,
                                     sistema[0].second.right, sistema[0].second.bottom}));
}

TEST_F(Telas, NaoAtivarMudaSoOBitPedido) {
    Janela* j = criar_janela("pilha");
    ASSERT_TRUE(j);
    HWND h = reinterpret_cast<HWND>(identificador(*j));
    ASSERT_TRUE(IsWindow(h));
    const LONG antes = GetWindowLongW(h, GWL_EXSTYLE);
    EXPECT_EQ(antes & (WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST),
              WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    EXPECT_EQ(antes & WS_EX_NOACTIVATE, 0);

    ASSERT_TRUE(definir_nao_ativar(identificador(*j), true));
    EXPECT_EQ(GetWindowLongW(h, GWL_EXSTYLE), antes | WS_EX_NOACTIVATE);
    ASSERT_TRUE(definir_nao_ativar(identificador(*j), true)); // idempotent
    EXPECT_EQ(GetWindowLongW(h, GWL_EXSTYLE), antes | WS_EX_NOACTIVATE);
    ASSERT_TRUE(definir_nao_ativar(identificador(*j), false));
    EXPECT_EQ(GetWindowLongW(h, GWL_EXSTYLE), antes);

    destruir_janela(*j);
    EXPECT_FALSE(definir_nao_ativar(reinterpret_cast<std::uintptr_t>(h), true));
    EXPECT_FALSE(definir_nao_ativar(0, true));
    EXPECT_FALSE(empilhar(reinterpret_cast<std::uintptr_t>(h), true));
    EXPECT_FALSE(empilhar(0, false));
}

TEST_F(Telas, EmpilharEntraESaiDaFaixaDoTopo) {
    Imagem img(40, 30);
    for (std::size_t i = 0; i < img.px.size(); ++i)
        img.px[i] = 200;
    auto s = criar_sprite(img);
    Janela* a = criar_janela("a");
    Janela* b = criar_janela("b");
    ASSERT_TRUE(a && b && s);
    mostrar(*a, *s, 50, 50);
    mostrar(*b, *s, 60, 60);
    HWND ha = reinterpret_cast<HWND>(identificador(*a));
    HWND hb = reinterpret_cast<HWND>(identificador(*b));
    auto topo = [](HWND h) { return (GetWindowLongW(h, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
    // Is `x` below `y` in the Z order?
    auto abaixo = [](HWND x, HWND y) {
        for (HWND w = GetWindow(y, GW_HWNDNEXT); w; w = GetWindow(w, GW_HWNDNEXT))
            if (w == x) return true;
        return false;
    };

    // Behind: SetWindowPos(HWND_BOTTOM) takes a topmost window out of the topmost band.
    ASSERT_TRUE(empilhar(identificador(*a), true));
    EXPECT_FALSE(topo(ha));
    EXPECT_TRUE(abaixo(ha, hb));
    EXPECT_EQ(GetWindow(ha, GW_HWNDNEXT), nullptr) << "at the very bottom";
    // In front again: back in the band, above the other one.
    ASSERT_TRUE(empilhar(identificador(*a), false));
    EXPECT_TRUE(topo(ha));
    EXPECT_TRUE(abaixo(hb, ha));

    sempre_no_topo(*b, false);
    EXPECT_FALSE(topo(hb));
    sempre_no_topo(*b, true);
    EXPECT_TRUE(topo(hb));

    // The keep-behind run: behind, back to the very bottom; in front, the band is left alone.
    ASSERT_TRUE(empilhar(identificador(*a), false));
    manter_camada(*a, true);
    EXPECT_FALSE(topo(ha));
    EXPECT_EQ(GetWindow(ha, GW_HWNDNEXT), nullptr) << "at the very bottom";
    manter_camada(*b, false);
    EXPECT_TRUE(topo(hb));
    EXPECT_TRUE(abaixo(ha, hb));
    destruir_janela(*a);
    destruir_janela(*b);
}
