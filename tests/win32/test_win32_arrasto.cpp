// A right press in the middle of a drag: the pop-up menu opens and closes, and the drag goes on
// while the left button is held; a release swallowed by the menu ends it as a drop.

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>

#include "apoio.h"
#include "platform/platform.h"

using namespace zelvik;
using namespace plataforma;
using apoio::com_loop;

namespace {

constexpr int X = 300, Y = 250;

Imagem figura() {
    Imagem img(80, 60);
    for (std::size_t i = 0; i < img.pixels(); ++i) {
        std::uint8_t* p = img.px.data() + 4 * i;
        p[0] = 20, p[1] = 120, p[2] = 200, p[3] = 255;
    }
    return img;
}

struct Registro {
    std::mutex mx;
    std::string eventos; // p press, x motion, s release, m menu asked, M menu closed, e Escape
    void add(char c) {
        std::lock_guard<std::mutex> l(mx);
        eventos += c;
    }
    std::string copia() {
        std::lock_guard<std::mutex> l(mx);
        return eventos;
    }
    bool tem(char c) { return copia().find(c) != std::string::npos; }
};

void ate(const std::function<bool()>& cond) {
    for (int i = 0; i < 250 && !cond(); ++i)
        Sleep(20);
}

std::string xy(int x, int y) {
    return std::to_string(x) + " " + std::to_string(y);
}

class ArrastoTeste : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        int argc = 0;
        ASSERT_TRUE(iniciar_toolkit(argc, nullptr));
    }

    // A mascot whose handlers do what the core does: follow the live pointer less the grab offset,
    // and pop a real menu up on a right press.
    void SetUp() override {
        j = criar_janela("Zelvik");
        ASSERT_TRUE(j);
        tornar_mascote(*j);
        sprite = criar_sprite(figura());
        mostrar(*j, *sprite, X, Y);
        auto menu = std::make_shared<Menu>();
        ItemMenu item;
        item.texto = "Nada";
        item.acao = [this] { reg.add('a'); };
        menu->push_back(item);
        Manipuladores m;
        m.pega = [this](const EventoPonteiro& e) {
            dx = e.x, dy = e.y;
            reg.add('p');
        };
        m.puxa = [this](const EventoPonteiro&) {
            reg.add('x');
            auto [px, py] = posicao_ponteiro();
            mover(*j, px - dx, py - dy);
        };
        m.solta = [this](const EventoPonteiro&) { reg.add('s'); };
        m.abre_menu = [this, menu](const EventoPonteiro& e) {
            reg.add('m');
            abrir_menu(*j, menu, e.x_tela, e.y_tela);
            reg.add('M');
        };
        m.escape = [this] { reg.add('e'); };
        ligar_eventos(*j, m);
    }
    void TearDown() override {
        if (j) destruir_janela(*j);
    }

    // Grabbed at (10, 20) and dragged by (20, 10); then a right click, and the menu on show.
    void arrastar_e_abrir_menu() {
        Sleep(300);
        apoio::rodar_unix("xdotool mousemove " + xy(X + 10, Y + 20) +
                          " sleep 0.2 mousedown 1 sleep 0.2 mousemove " + xy(X + 30, Y + 30));
        ate([&] { return reg.tem('x'); });
        apoio::rodar_unix("xdotool click 3");
        ate([&] { return reg.tem('m'); });
        Sleep(400);
    }

    RECT retangulo() {
        RECT r{};
        GetWindowRect(reinterpret_cast<HWND>(identificador(*j)), &r);
        return r;
    }

    Janela* j = nullptr;
    std::shared_ptr<const Sprite> sprite;
    Registro reg;
    int dx = 0, dy = 0;
};

} // namespace

TEST_F(ArrastoTeste, DireitoNoMeioDoArrastoNaoOTermina) {
    RECT depois{};
    std::string antes_de_soltar;
    com_loop([&] {
        arrastar_e_abrir_menu();
        apoio::rodar_unix("xdotool key Escape");
        ate([&] { return reg.tem('M'); });
        Sleep(200);
        // Still held: motion after the menu moves the mascot on.
        apoio::rodar_unix("xdotool mousemove " + xy(X + 60, Y + 50) + " sleep 0.3 mousemove " +
                          xy(X + 90, Y + 70));
        ate([&] {
            const std::string e = reg.copia();
            return e.find('x', e.find('M')) != std::string::npos;
        });
        Sleep(300);
        depois = retangulo();
        antes_de_soltar = reg.copia();
        apoio::rodar_unix("xdotool mouseup 1");
        ate([&] { return reg.tem('s'); });
        Sleep(200);
    });
    const std::string e = reg.copia();
    ASSERT_NE(e.find('M'), std::string::npos) << e;
    EXPECT_EQ(antes_de_soltar.find('s'), std::string::npos) << "the menu ended the drag: " << e;
    EXPECT_NE(e.find('x', e.find('M')), std::string::npos) << "no motion after the menu: " << e;
    EXPECT_EQ(std::count(e.begin(), e.end(), 's'), 1) << e;
    EXPECT_EQ(e.back(), 's') << e;
    EXPECT_EQ(std::count(e.begin(), e.end(), 'p'), 1) << e;
    EXPECT_EQ(e.find('a'), std::string::npos) << "Escape chose an item: " << e;
    // Grabbed at (10, 20): the window followed the pointer to (X + 90, Y + 70).
    EXPECT_EQ(depois.left, X + 80);
    EXPECT_EQ(depois.top, Y + 50);
    EXPECT_EQ(retangulo().left, X + 80);
}

TEST_F(ArrastoTeste, SoltarComOMenuAbertoEOFimDoArrasto) {
    com_loop([&] {
        arrastar_e_abrir_menu();
        // The release goes to the menu, which then closes.
        apoio::rodar_unix("xdotool mouseup 1 sleep 0.3 key Escape");
        ate([&] { return reg.tem('M'); });
        ate([&] { return reg.tem('s'); });
        Sleep(200);
        // No button held: moving the pointer leaves the mascot where it is.
        apoio::rodar_unix("xdotool mousemove " + xy(X + 150, Y + 120));
        Sleep(500);
    });
    const std::string e = reg.copia();
    EXPECT_EQ(std::count(e.begin(), e.end(), 's'), 1) << e;
    ASSERT_NE(e.find('s'), std::string::npos) << e;
    EXPECT_GT(e.find('s'), e.find('M')) << "the drop comes once the menu has closed: " << e;
    EXPECT_EQ(e.find('x', e.find('s')), std::string::npos) << "motion after the drop: " << e;
    EXPECT_EQ(retangulo().left, X + 20);
    EXPECT_EQ(retangulo().top, Y + 10);
}
