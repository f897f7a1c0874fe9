// Screen queries against the X server's own figures: its size and the root's _NET_WORKAREA.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "apoio.h"
#include "desktop/telas.h"
#include "platform/platform.h"

using namespace zelvik;
using namespace plataforma;

namespace {

// Runs xprop as a separate client, so the program learns of the new work area only through the
// server, some time after this returns. Callers must poll for the result. The four values are x,
// y, width and height, not edges.
void definir_area(int x, int y, int w, int h) {
    const std::string cmd = "xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA '" +
                            std::to_string(x) + ", " + std::to_string(y) + ", " +
                            std::to_string(w) + ", " + std::to_string(h) + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
}

class Telas : public ::testing::Test {
  protected:
    // Puts back a work area 40 px shorter than the screen and waits until area_util reports it,
    // because the next test may compare at once without polling.
    void TearDown() override {
        definir_area(0, 0, x.largura(), x.altura() - 40);
        const Retangulo area{0, 0, x.largura(), x.altura() - 40};
        apoio::esperar_ate([&] { return area_util(0, 0) == area; });
    }
    apoio::X x;
};

TEST_F(Telas, VirtualScreenAndSizeAreTheServers) {
    const int w = x.largura(), h = x.altura();
    EXPECT_EQ(tela_virtual(), (Retangulo{0, 0, w, h}));
    EXPECT_EQ(tamanho_tela(), std::make_pair(w, h));
}

TEST_F(Telas, WorkAreaOfPointOnOrOffTheScreen) {
    const int w = x.largura(), h = x.altura();
    const Retangulo area{0, 0, w, h - 40}; // right and bottom exclusive
    struct Caso {
        double x, y;
    };
    // With a single monitor every point must give the same area, including fractional negatives
    // and 1e12, which is beyond the range of an int.
    for (const Caso c : {Caso{500, 500}, Caso{0, 0}, Caso{w - 1.0, h - 1.0}, Caso{-0.5, -0.5},
                         Caso{-300, 200}, Caso{w + 500.0, h + 500.0}, Caso{1e12, -1e12}}) {
        EXPECT_EQ(area_util(c.x, c.y), area) << c.x << "," << c.y;
    }
}

TEST_F(Telas, WorkAreaFollowsNetWorkareaChangedWhileRunning) {
    const int w = x.largura(), h = x.altura();
    struct Caso {
        int x, y, w, h;
    };
    // The probe point 10,10 lies outside the first two areas (they start at y 30 and x 64), so the
    // answer must not depend on the point being inside the work area.
    for (const Caso c : {Caso{0, 30, w, h - 30}, Caso{64, 0, w - 64, h}, Caso{0, 0, w, h - 100}}) {
        definir_area(c.x, c.y, c.w, c.h);
        // Turns width and height into exclusive edges: 64, 0, w - 64, h becomes 64, 0, w, h.
        const Retangulo esperado{c.x, c.y, c.x + c.w, c.y + c.h};
        EXPECT_TRUE(apoio::esperar_ate([&] { return area_util(10, 10) == esperado; }))
            << "still " << area_util(10, 10).esq << "," << area_util(10, 10).cima << ","
            << area_util(10, 10).dir << "," << area_util(10, 10).baixo;
        EXPECT_EQ(tela_virtual(), (Retangulo{0, 0, w, h}))
            << "the virtual screen is not the work area";
    }
}

// The list is kept between calls; a change of the server's monitors must reach it.
TEST_F(Telas, MonitorListFollowsMonitorsChangedWhileRunning) {
    const int w = x.largura(), h = x.altura();
    ASSERT_EQ(monitores().size(), 1u);
    // Compares geometry alone, since the work area set on the root still trims the monitors'
    // usable areas.
    const auto geometrias = [] {
        std::vector<Retangulo> v;
        for (const Monitor& m : monitores())
            v.push_back(m.geometria);
        return v;
    };
    const std::string metade = std::to_string(w / 2);
    // Each geometry is width/mm x height/mm + x + y. The two halves cover the screen only if w is
    // even.
    ASSERT_EQ(std::system(("xrandr --setmonitor E " + metade + "/250x" + std::to_string(h) +
                           "/280+0+0 screen && xrandr --setmonitor D " + metade + "/250x" +
                           std::to_string(h) + "/280+" + metade + "+0 none")
                              .c_str()),
              0);
    const std::vector<Retangulo> duas{{0, 0, w / 2, h}, {w / 2, 0, w, h}};
    // Sorted by left edge so that the order of the list does not matter. A failure here does not
    // stop the test, so the monitors are still deleted below.
    EXPECT_TRUE(apoio::esperar_ate([&] {
        auto g = geometrias();
        std::sort(g.begin(), g.end(),
                  [](const Retangulo& a, const Retangulo& b) { return a.esq < b.esq; });
        return g == duas;
    })) << monitores().size();
    // TearDown restores only the work area, so the added monitors must be removed here or later
    // tests would see two.
    ASSERT_EQ(std::system("xrandr --delmonitor E && xrandr --delmonitor D"), 0);
    EXPECT_TRUE(apoio::esperar_ate([&] {
        return geometrias() == std::vector<Retangulo>{{0, 0, w, h}};
    })) << monitores().size();
}

} // namespace
