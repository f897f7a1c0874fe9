// Draws the built-in pictures: brasao_1.png and brasao_2.png (368 x 420, the two emblems shown
// when the image folder yields nothing), icone_tray.png (64 x 64) and icone_app.png (the same
// face at 256 x 256, from which the launcher's icons are rendered). Run with the assets folder
// as argument.
//
// Every shape has a dark outline so that the emblems stay crisp once flattened onto the colour key
// at alpha 128. No pixel is pure white or the colour key itself.

#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QTransform>

#include <cmath>
#include <cstdio>
#include <numbers>

namespace {

const QColor CONTORNO(22, 40, 38);
const QColor CREME(251, 246, 232);
const QColor BRILHO(250, 250, 244);
const QColor PUPILA(28, 36, 40);
const QColor VERDE(126, 196, 74);
const QColor VERDE_ESCURO(86, 150, 52);
const QColor BOCHECHA(240, 150, 140);

QPen caneta(const QColor& c, double largura) {
    return QPen(c, largura, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

QPainterPath hexagono(QPointF c, double r, double giro = 0) {
    QPainterPath p;
    for (int i = 0; i < 6; ++i) {
        const double a = giro + i * std::numbers::pi / 3;
        const QPointF q(c.x() + r * std::cos(a), c.y() + r * std::sin(a));
        if (i == 0)
            p.moveTo(q);
        else
            p.lineTo(q);
    }
    p.closeSubpath();
    return p;
}

// An eye: cream white, dark ring, pupil looking slightly up and inward, a catch-light.
void olho(QPainter& p, QPointF c, double rx, double ry, double olhar_x) {
    p.setPen(caneta(CONTORNO, rx * 0.28));
    p.setBrush(CREME);
    p.drawEllipse(c, rx, ry);
    p.setPen(Qt::NoPen);
    p.setBrush(PUPILA);
    const QPointF pu(c.x() + olhar_x * rx * 0.25, c.y() + ry * 0.12);
    p.drawEllipse(pu, rx * 0.55, ry * 0.6);
    p.setBrush(BRILHO);
    p.drawEllipse(QPointF(pu.x() - rx * 0.2, pu.y() - ry * 0.25), rx * 0.2, ry * 0.2);
}

// The turtle's face: round green head, big eyes, rosy cheeks, a wide smile.
void cabeca(QPainter& p, QPointF c, double r, bool bochechas = true, bool sorriso = true) {
    QRadialGradient g(QPointF(c.x() - r * 0.3, c.y() - r * 0.4), r * 1.4);
    g.setColorAt(0, QColor(160, 216, 104));
    g.setColorAt(1, VERDE_ESCURO);
    p.setPen(caneta(CONTORNO, r * 0.12));
    p.setBrush(g);
    p.drawEllipse(c, r, r * 0.92);
    if (bochechas) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(BOCHECHA.red(), BOCHECHA.green(), BOCHECHA.blue(), 170));
        p.drawEllipse(QPointF(c.x() - r * 0.62, c.y() + r * 0.22), r * 0.17, r * 0.11);
        p.drawEllipse(QPointF(c.x() + r * 0.62, c.y() + r * 0.22), r * 0.17, r * 0.11);
    }
    olho(p, QPointF(c.x() - r * 0.36, c.y() - r * 0.12), r * 0.27, r * 0.32, 1);
    olho(p, QPointF(c.x() + r * 0.36, c.y() - r * 0.12), r * 0.27, r * 0.32, -1);
    if (sorriso) {
        QPainterPath boca;
        boca.moveTo(c.x() - r * 0.34, c.y() + r * 0.3);
        boca.quadTo(c.x(), c.y() + r * 0.62, c.x() + r * 0.34, c.y() + r * 0.3);
        p.setPen(caneta(CONTORNO, r * 0.1));
        p.setBrush(Qt::NoBrush);
        p.drawPath(boca);
    }
}

QImage nova(int w, int h) {
    QImage im(w, h, QImage::Format_ARGB32_Premultiplied);
    im.fill(Qt::transparent);
    return im;
}

// ---- Zelvik 1: a teal shield with a gold rim and a shell pattern, the turtle peeking over it
// ------

QImage brasao_1() {
    QImage im = nova(368, 420);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);

    const double topo = 170;
    QPainterPath escudo;
    escudo.moveTo(44, topo);
    escudo.lineTo(324, topo);
    escudo.lineTo(324, 262);
    escudo.cubicTo(324, 330, 268, 378, 184, 408);
    escudo.cubicTo(100, 378, 44, 330, 44, 262);
    escudo.closeSubpath();

    // The head sits behind the shield; only its upper part shows above the rim.
    cabeca(p, QPointF(184, 102), 82);

    // Shield: dark edge, teal field, shell scutes, gold rim.
    p.setPen(caneta(CONTORNO, 26));
    p.setBrush(Qt::NoBrush);
    p.drawPath(escudo);
    QLinearGradient campo(0, topo, 0, 408);
    campo.setColorAt(0, QColor(52, 170, 152));
    campo.setColorAt(1, QColor(26, 104, 98));
    p.fillPath(escudo, campo);

    p.save();
    p.setClipPath(escudo);
    const QPointF centro(184, 290);
    const double r = 50;
    p.setPen(caneta(QColor(20, 70, 64), 7));
    p.setBrush(QColor(72, 190, 170));
    p.drawPath(hexagono(centro, r, 0));
    for (int i = 0; i < 6; ++i) {
        const double a = std::numbers::pi / 6 + i * std::numbers::pi / 3;
        const double d = r * std::sqrt(3.0) + 6;
        p.setBrush(i % 2 ? QColor(44, 150, 136) : QColor(60, 172, 154));
        p.drawPath(
            hexagono(QPointF(centro.x() + d * std::cos(a), centro.y() + d * std::sin(a)), r, 0));
    }
    p.restore();

    p.setPen(caneta(QColor(242, 190, 70), 13));
    p.setBrush(Qt::NoBrush);
    p.drawPath(escudo);
    p.setPen(caneta(QColor(250, 222, 130), 3));
    p.drawPath(
        QTransform().translate(184, 280).scale(0.985, 0.985).translate(-184, -280).map(escudo));

    // Flippers gripping the rim.
    for (double x : {104.0, 264.0}) {
        QPainterPath m;
        m.addEllipse(QPointF(x, topo - 2), 34, 22);
        p.setPen(caneta(CONTORNO, 9));
        p.setBrush(VERDE);
        p.drawPath(m);
        p.setPen(caneta(CONTORNO, 5));
        for (double dx : {-12.0, 0.0, 12.0})
            p.drawLine(QPointF(x + dx, topo + 8), QPointF(x + dx, topo + 16));
    }
    return im;
}

// ---- Zelvik 2: a navy medallion with a gold ring and a red ribbon, the turtle walking
// -------------

QImage brasao_2() {
    QImage im = nova(368, 420);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    const QPointF c(184, 186);

    // Ring of studs and the gold band.
    p.setPen(caneta(CONTORNO, 12));
    p.setBrush(QColor(238, 178, 58));
    p.drawEllipse(c, 164, 164);
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 24; ++i) {
        const double a = i * std::numbers::pi / 12;
        const QPointF s(c.x() + 146 * std::cos(a), c.y() + 146 * std::sin(a));
        p.setBrush(QColor(176, 112, 28));
        p.drawEllipse(s, 7.5, 7.5);
        p.setBrush(QColor(252, 226, 150));
        p.drawEllipse(QPointF(s.x() - 2, s.y() - 2), 3, 3);
    }
    QRadialGradient fundo(QPointF(c.x() - 40, c.y() - 50), 170);
    fundo.setColorAt(0, QColor(58, 96, 160));
    fundo.setColorAt(1, QColor(26, 44, 92));
    p.setPen(caneta(CONTORNO, 9));
    p.setBrush(fundo);
    p.drawEllipse(c, 128, 128);

    // A few stars in the night-blue field.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(252, 232, 160));
    for (auto [x, y, r] : {std::tuple{110.0, 112.0, 7.0},
                           {262.0, 104.0, 9.0},
                           {278.0, 232.0, 6.0},
                           {92.0, 176.0, 5.0}}) {
        QPainterPath e;
        for (int i = 0; i < 10; ++i) {
            const double a = -std::numbers::pi / 2 + i * std::numbers::pi / 5;
            const double rr = i % 2 ? r * 0.45 : r;
            const QPointF q(x + rr * std::cos(a), y + rr * std::sin(a));
            if (i == 0)
                e.moveTo(q);
            else
                e.lineTo(q);
        }
        e.closeSubpath();
        p.drawPath(e);
    }

    // The turtle from above: four flippers, tail, head, then the shell.
    const QPointF casco(184, 204);
    p.setPen(caneta(CONTORNO, 8));
    p.setBrush(VERDE);
    for (auto [dx, dy, giro] : {std::tuple{-62.0, -40.0, -35.0},
                                {62.0, -40.0, 35.0},
                                {-58.0, 48.0, 30.0},
                                {58.0, 48.0, -30.0}}) {
        p.save();
        p.translate(casco.x() + dx, casco.y() + dy);
        p.rotate(giro);
        p.drawEllipse(QPointF(0, 0), 30, 17);
        p.restore();
    }
    QPainterPath cauda;
    cauda.moveTo(casco.x() - 10, casco.y() + 60);
    cauda.quadTo(casco.x(), casco.y() + 92, casco.x() + 12, casco.y() + 62);
    p.drawPath(cauda);
    cabeca(p, QPointF(casco.x(), casco.y() - 102), 38, false, true);

    QRadialGradient g(QPointF(casco.x() - 20, casco.y() - 26), 90);
    g.setColorAt(0, QColor(250, 170, 70));
    g.setColorAt(1, QColor(206, 102, 30));
    p.setPen(caneta(CONTORNO, 9));
    p.setBrush(g);
    p.drawEllipse(casco, 72, 66);
    p.save();
    QPainterPath dentro;
    dentro.addEllipse(casco, 68, 62);
    p.setClipPath(dentro);
    p.setPen(caneta(QColor(120, 58, 20), 6));
    p.setBrush(QColor(246, 150, 56));
    p.drawPath(hexagono(casco, 28, 0));
    for (int i = 0; i < 6; ++i) {
        const double a = std::numbers::pi / 6 + i * std::numbers::pi / 3;
        const double d = 28 * std::sqrt(3.0) + 4;
        p.setBrush(i % 2 ? QColor(226, 124, 40) : QColor(238, 140, 48));
        p.drawPath(
            hexagono(QPointF(casco.x() + d * std::cos(a), casco.y() + d * std::sin(a)), 28, 0));
    }
    p.restore();
    p.setPen(caneta(CONTORNO, 9));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(casco, 72, 66);
    p.setPen(caneta(QColor(255, 214, 150, 150), 5));
    p.drawArc(QRectF(casco.x() - 56, casco.y() - 52, 112, 104), 100 * 16, 60 * 16);

    // Ribbon across the foot of the medallion.
    const double y = 338;
    QPainterPath ponta_e, ponta_d, faixa;
    // Tails behind the band's ends, notched on the outside.
    ponta_e.moveTo(84, y - 14);
    ponta_e.lineTo(16, y - 8);
    ponta_e.lineTo(38, y + 20);
    ponta_e.lineTo(18, y + 50);
    ponta_e.lineTo(90, y + 42);
    ponta_e.closeSubpath();
    ponta_d = QTransform().translate(368, 0).scale(-1, 1).map(ponta_e);
    faixa.moveTo(50, y - 30);
    faixa.quadTo(184, y + 2, 318, y - 30);
    faixa.lineTo(318, y + 26);
    faixa.quadTo(184, y + 58, 50, y + 26);
    faixa.closeSubpath();
    p.setPen(caneta(CONTORNO, 9));
    p.setBrush(QColor(160, 40, 40));
    p.drawPath(ponta_e);
    p.drawPath(ponta_d);
    QLinearGradient vermelho(0, y - 30, 0, y + 50);
    vermelho.setColorAt(0, QColor(226, 74, 60));
    vermelho.setColorAt(1, QColor(176, 44, 40));
    p.setBrush(vermelho);
    p.drawPath(faixa);
    p.setPen(caneta(QColor(250, 200, 120), 4));
    p.setBrush(Qt::NoBrush);
    QPainterPath costura;
    costura.moveTo(66, y - 13);
    costura.quadTo(184, y + 16, 302, y - 13);
    p.drawPath(costura);
    costura = QPainterPath();
    costura.moveTo(66, y + 13);
    costura.quadTo(184, y + 42, 302, y + 13);
    p.drawPath(costura);
    // Three gold studs on the ribbon.
    p.setPen(caneta(CONTORNO, 4));
    p.setBrush(QColor(246, 196, 76));
    for (double x : {134.0, 184.0, 234.0}) {
        const double yy = y + 14 + 16 * (1 - std::pow((x - 184) / 134, 2));
        p.drawEllipse(QPointF(x, yy), 8, 8);
    }
    return im;
}

// ---- tray icon: the turtle's face, readable at 16 pixels
// -----------------------------------------

// Drawn on a 64-unit grid, scaled to `lado` pixels.
QImage icone(int lado = 64) {
    QImage im = nova(lado, lado);
    QPainter p(&im);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(lado / 64.0, lado / 64.0);
    QRadialGradient g(QPointF(24, 20), 44);
    g.setColorAt(0, QColor(160, 216, 104));
    g.setColorAt(1, VERDE_ESCURO);
    p.setPen(caneta(CONTORNO, 4.5));
    p.setBrush(g);
    p.drawEllipse(QPointF(32, 33), 28.5, 27);
    for (double x : {21.0, 43.0}) {
        p.setPen(caneta(CONTORNO, 3));
        p.setBrush(CREME);
        p.drawEllipse(QPointF(x, 28), 9, 10.5);
        p.setPen(Qt::NoPen);
        p.setBrush(PUPILA);
        p.drawEllipse(QPointF(x + (x < 32 ? 1.5 : -1.5), 30), 5, 6);
        p.setBrush(BRILHO);
        p.drawEllipse(QPointF(x - 0.5 + (x < 32 ? 1.5 : -1.5), 27.5), 1.8, 1.8);
    }
    QPainterPath boca;
    boca.moveTo(22, 45);
    boca.quadTo(32, 53, 42, 45);
    p.setPen(caneta(CONTORNO, 3.5));
    p.setBrush(Qt::NoBrush);
    p.drawPath(boca);
    return im;
}

// Straight alpha for the file; pure white and the colour key nudged off (antialiasing could make
// either only by accident).
QImage final_(const QImage& im) {
    QImage r = im.convertToFormat(QImage::Format_ARGB32);
    int mexidos = 0;
    for (int y = 0; y < r.height(); ++y) {
        auto* l = reinterpret_cast<QRgb*>(r.scanLine(y));
        for (int x = 0; x < r.width(); ++x) {
            const QRgb v = l[x];
            if (qAlpha(v) == 0) {
                l[x] = 0;
                continue;
            }
            if (qRed(v) == 255 && qGreen(v) == 255 && qBlue(v) == 255)
                l[x] = qRgba(250, 250, 250, qAlpha(v)), ++mexidos;
            if (qRed(v) == 255 && qGreen(v) == 0 && qBlue(v) == 254)
                l[x] = qRgba(254, 0, 254, qAlpha(v)), ++mexidos;
        }
    }
    if (mexidos) std::printf("  %d pixels nudged off white or the colour key\n", mexidos);
    return r;
}

bool gravar(const QImage& im, const QString& pasta, const char* nome) {
    const QString caminho = pasta + "/" + nome;
    const bool ok = final_(im).save(caminho, "PNG", 9);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(caminho));
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ASSETS_FOLDER\n", argv[0]);
        return 2;
    }
    const QString pasta = QString::fromLocal8Bit(argv[1]);
    bool ok = gravar(brasao_1(), pasta, "brasao_1.png");
    ok = gravar(brasao_2(), pasta, "brasao_2.png") && ok;
    ok = gravar(icone(), pasta, "icone_tray.png") && ok;
    ok = gravar(icone(256), pasta, "icone_app.png") && ok;
    return ok ? 0 : 1;
}
