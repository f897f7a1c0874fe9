// Screen queries: Qt's screens stand in for the monitor queries of Win32.

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/qt/interno.h"

namespace plataforma {

namespace {

bool ha_app() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// QRect's right() and bottom() are the last pixel; ours are one past it.
Retangulo retangulo(const QRect& r) {
    return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
}

int truncar_coord(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp(v, -1e9, 1e9)); // toward zero
}

std::int64_t distancia2(const QRect& r, int x, int y) {
    const std::int64_t dx =
        x < r.x() ? r.x() - x : (x >= r.x() + r.width() ? x - (r.x() + r.width() - 1) : 0);
    const std::int64_t dy =
        y < r.y() ? r.y() - y : (y >= r.y() + r.height() ? y - (r.y() + r.height() - 1) : 0);
    return dx * dx + dy * dy;
}

} // namespace

std::optional<Retangulo> tela_virtual() {
    if (!ha_app()) return std::nullopt;
    const QScreen* p = QGuiApplication::primaryScreen();
    if (!p) return std::nullopt;
    const QRect r = p->virtualGeometry();
    if (r.width() <= 0 || r.height() <= 0) return std::nullopt;
    return retangulo(r);
}

std::optional<Retangulo> area_trabalho(double x, double y) {
    if (!ha_app()) return std::nullopt;
    const int px = truncar_coord(x), py = truncar_coord(y);
    const QScreen* melhor = nullptr;
    std::int64_t melhor_d = std::numeric_limits<std::int64_t>::max();
    for (const QScreen* s : QGuiApplication::screens()) {
        const std::int64_t d = distancia2(s->geometry(), px, py);
        if (d < melhor_d) {
            melhor_d = d;
            melhor = s;
        }
    }
    if (!melhor) return std::nullopt;
    const QRect a = melhor->availableGeometry();
    if (a.width() <= 0 || a.height() <= 0) return std::nullopt;
    return retangulo(a);
}

std::pair<int, int> tamanho_tela() {
    if (ha_app()) {
        if (const QScreen* p = QGuiApplication::primaryScreen()) {
            const QSize s = p->size();
            if (s.width() > 0 && s.height() > 0) return {s.width(), s.height()};
        }
    }
    return {1024, 768};
}

} // namespace plataforma
