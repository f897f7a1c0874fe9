// A stand-in program for the command-line host's own test: serves a small tray menu the way
// the mascot does (actions post to the UI thread) and prints "chose LABEL" for each choice.
// "Exit" stops the icon and ends the program; so does a 30 s timeout.

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <thread>

#include "platform/platform.h"

using namespace zelvik;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::shared_ptr<plataforma::Bandeja> b;
    auto acao = [&](const char* rotulo, bool sair = false) {
        return [&b, rotulo, sair] {
            QMetaObject::invokeMethod(
                qApp,
                [&b, rotulo, sair] {
                    std::printf("chose %s\n", rotulo);
                    std::fflush(stdout);
                    if (sair) {
                        plataforma::parar_bandeja(*b);
                        QCoreApplication::quit();
                    }
                },
                Qt::QueuedConnection);
        };
    };
    auto comando = [](const char* t, std::function<void()> f) {
        ItemMenu i;
        i.texto = t;
        i.acao = std::move(f);
        return i;
    };
    ItemMenu tamanho;
    tamanho.tipo = ItemMenu::Tipo::submenu;
    tamanho.texto = "Size";
    tamanho.filhos = {comando("Larger", acao("Larger")), comando("Smaller", acao("Smaller"))};
    ItemMenu sep;
    sep.tipo = ItemMenu::Tipo::separador;
    ItemMenu espelho = comando("Flip when turning", acao("Flip"));
    espelho.marcado = [] { return true; };
    const Menu menu{tamanho, espelho, comando("Pause / Resume", acao("Pause")), sep,
                    comando("Exit", acao("Exit", true))};

    Imagem icone(64, 64);
    b = plataforma::criar_bandeja("Zelvik", icone, "Zelvik", std::make_shared<const Menu>(menu));
    if (!b) {
        std::puts("no tray");
        return 1;
    }
    std::thread([b] { plataforma::executar_bandeja(*b); }).detach();
    QTimer::singleShot(30000, [&] {
        plataforma::parar_bandeja(*b);
        QCoreApplication::exit(3);
    });
    return app.exec();
}
