#pragma once

// Shared by the Qt toolkit's sources; nothing outside src/platform/qt includes this.

#include <QPixmap>
#include <QPointer>
#include <QRegion>
#include <QWidget>

#include <xcb/xcb.h>

#include <cstdint>
#include <functional>

#include "platform/platform.h"

class QLabel;

namespace plataforma {

class JanelaQt;

struct Sprite {
    QPixmap imagem;  // the flattened picture, ready to paint
    QRegion mascara; // its non-key pixels: the window shape
    int larg = 0, alt = 0;
    std::uint64_t serie = 0; // identity, so that showing the same sprite again skips the picture
};

struct Janela {
    QPointer<JanelaQt> w;
    QLabel* label = nullptr;
    Manipuladores m;
    std::uint64_t serie = 0; // sprite on show (0: none yet)
    bool no_topo = true;
    bool calada = false;  // the server no longer reports its structure changes to Qt
    int profundidade = 0; // > 0 while one of our handlers runs inside the widget's own code
};

namespace interno {

// Qt's own X connection; nullptr when not running on X11.
xcb_connection_t* conexao();
// Runs f, absorbing anything it throws: nothing may unwind through Qt's event loop.
void rodar(const std::function<void()>& f) noexcept;
// Ends the event loop now, or makes the next executar return at once when it is not running.
void encerrar_laco();

} // namespace interno
} // namespace plataforma
