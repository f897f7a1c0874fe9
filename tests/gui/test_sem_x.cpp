// On a Qt platform without X there is no X background to hold the picture: Qt paints it, and
// every call still works. The toolkit itself always asks for X, so this program makes its
// application on the offscreen platform before starting the toolkit, which takes it as it is.

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include "apoio.h"
#include "platform/platform.h"
#include "platform/qt/interno.h"

using namespace zelvik;
using namespace plataforma;
using apoio::CHAVE;

namespace {

std::uint32_t figura(int x, int y) {
    return x < 4 && y < 3 ? CHAVE : 0x204060u + std::uint32_t(x * 3) + (std::uint32_t(y) << 16);
}

// Waits until the window's own pixels show `cor` on every pixel that is not the key.
bool mostra(Janela& j, int lw, int lh, const std::function<std::uint32_t(int, int)>& cor) {
    return apoio::esperar_ate([&] {
        const QImage im = QGuiApplication::primaryScreen()
                              ->grabWindow(static_cast<WId>(identificador(j)))
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
        if (im.width() < lw || im.height() < lh) return false;
        for (int y = 0; y < lh; ++y)
            for (int x = 0; x < lw; ++x)
                if (cor(x, y) != CHAVE && (im.pixel(x, y) & 0xFFFFFF) != cor(x, y)) return false;
        return true;
    });
}

TEST(SemX, QtPaintsThePictureAndEveryCallWorks) {
    ASSERT_NE(QGuiApplication::platformName(), "xcb") << "run on another platform";
    Janela* j = criar_janela("Zelvik");
    ASSERT_NE(j, nullptr);
    tornar_mascote(*j);
    auto a = criar_sprite(apoio::imagem(30, 20, figura));
    auto b = criar_sprite(apoio::imagem(50, 40, [](int, int) { return 0x3050A0u; }));
    mostrar(*j, *a, 10, 10);
    EXPECT_TRUE(mostra(*j, 30, 20, figura));
    mover(*j, 40, 30);
    mostrar(*j, *b, 60, 50); // larger: repainted whole
    EXPECT_TRUE(mostra(*j, 50, 40, [](int, int) { return 0x3050A0u; }));
    mostrar(*j, *a, 60, 50);
    EXPECT_TRUE(mostra(*j, 30, 20, figura));
    // A sprite kept only compact (as once an X server holds it) is decoded again to be painted.
    auto c = criar_sprite(apoio::imagem(30, 20, figura));
    c->soltar_imagem();
    ASSERT_FALSE(c->decodificada());
    EXPECT_EQ(largura(*c), 30);
    EXPECT_EQ(altura(*c), 20);
    mostrar(*j, *c, 20, 20);
    EXPECT_TRUE(mostra(*j, 30, 20, figura));
    EXPECT_TRUE(c->decodificada());
    EXPECT_TRUE(c->imagem() == a->imagem());
    sempre_no_topo(*j, false);
    a.reset(); // the one on show
    mostrar(*j, *b, 0, 0);
    destruir_janela(*j);
    destruir_janela(*j);
}

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (!plataforma::iniciar_toolkit(argc, argv)) return 1;
    return RUN_ALL_TESTS();
}
