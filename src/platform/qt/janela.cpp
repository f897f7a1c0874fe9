// The mascot window: a bypassed top-level widget with one label, shaped by the sprite's mask,
// moved with bare configure requests.

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QCursor>
#include <QFile>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPalette>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/qt/interno.h"

namespace plataforma {

namespace {

const QColor COR_CHAVE(255, 0, 254);

constexpr Qt::WindowFlags BANDEIRAS =
    Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::X11BypassWindowManagerHint;

// Every window handed out lives until the process ends, so that a pointer held by the core
// stays valid after destruir_janela (which only destroys the widget).
std::vector<std::unique_ptr<Janela>>& janelas() {
    static std::vector<std::unique_ptr<Janela>> v;
    return v;
}

// The shown mascot windows (unmanaged, direct children of the root) with the size of the last
// ConfigureNotify seen for each.
struct Mostrada {
    xcb_window_t id = 0;
    int larg = 0, alt = 0;
};
std::vector<Mostrada>& mostradas() {
    static std::vector<Mostrada> v;
    return v;
}
Mostrada* mostrada(xcb_window_t id) {
    for (Mostrada& m : mostradas())
        if (m.id == id) return &m;
    return nullptr;
}

// Until calar_estrutura has run (the first frames after the window is shown), every mover makes
// the server send Qt a ConfigureNotify, and Qt answers each one with a translate-coordinates
// round trip (a window manager's frame would make the event's position unreliable) and a round of
// geometry bookkeeping, which doubles the cost of a frame. So the notifications of a plain move
// of a mascot window are dropped here. Qt's idea of the position then lags behind, which nothing
// relies on: mostrar places the window itself before telling Qt, and pointer events carry the X
// server's own coordinates. Size changes still reach Qt (it repaints a shrunk window from them),
// marked as sent so that Qt takes the position as it is, exact for a window without a frame.
class FiltroConfigure : public QAbstractNativeEventFilter {
  public:
    bool nativeEventFilter(const QByteArray& tipo, void* mensagem, qintptr*) override {
        if (tipo != "xcb_generic_event_t") return false;
        auto* ev = static_cast<xcb_generic_event_t*>(mensagem);
        if (ev->response_type != XCB_CONFIGURE_NOTIFY) return false; // sent ones pass as they are
        auto* cn = reinterpret_cast<xcb_configure_notify_event_t*>(ev);
        if (cn->event != cn->window || !cn->override_redirect) return false;
        Mostrada* m = mostrada(cn->window);
        if (!m) return false;
        if (cn->width == m->larg && cn->height == m->alt) return true;
        m->larg = cn->width;
        m->alt = cn->height;
        ev->response_type |= 0x80;
        return false;
    }
};

void instalar_filtro() {
    static bool feito = false;
    if (feito || !interno::conexao()) return;
    feito = true;
    static FiltroConfigure filtro;
    QCoreApplication::instance()->installNativeEventFilter(&filtro);
}

std::uint64_t proxima_serie() {
    static std::atomic<std::uint64_t> n{0};
    return ++n;
}

// X coordinates are 16-bit.
std::uint32_t coord(int v) {
    return static_cast<std::uint32_t>(std::clamp(v, -32768, 32767));
}
std::uint32_t medida(int v) {
    return static_cast<std::uint32_t>(std::clamp(v, 1, 32767));
}

int piso(double v) {
    return static_cast<int>(std::floor(v));
}

// Once Qt has seen the window mapped, it needs no structure events from the server any more
// (the window is never unmapped, reparented or resized by anyone but us): stop them at the
// source, so that a move costs nobody an event. mostrar then tells Qt the new geometry itself.
void calar_estrutura(xcb_connection_t* c, xcb_window_t id, Janela& j) {
    auto* r = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
    if (!r) return;
    const std::uint32_t mascara =
        r->your_event_mask & ~std::uint32_t(XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    free(r);
    xcb_change_window_attributes(c, id, XCB_CW_EVENT_MASK, &mascara);
    j.calada = true;
}

// What the server would have reported, sent by us: Qt takes a sent event's position as it is.
void avisar_qt(xcb_connection_t* c, xcb_window_t id, int x, int y, int w, int h) {
    xcb_configure_notify_event_t ev{};
    ev.response_type = XCB_CONFIGURE_NOTIFY;
    ev.event = id;
    ev.window = id;
    ev.above_sibling = XCB_NONE;
    ev.x = static_cast<std::int16_t>(coord(x));
    ev.y = static_cast<std::int16_t>(coord(y));
    ev.width = static_cast<std::uint16_t>(medida(w));
    ev.height = static_cast<std::uint16_t>(medida(h));
    ev.override_redirect = 1;
    char buf[32] = {};
    std::memcpy(buf, &ev, sizeof ev);
    // An empty event mask sends it to the window's creator, Qt, whatever it selects.
    xcb_send_event(c, 0, id, XCB_EVENT_MASK_NO_EVENT, buf);
}

} // namespace

class JanelaQt : public QWidget {
  public:
    explicit JanelaQt(Janela& j) : j_(j) {}

    // The X window, once it exists; 0 before.
    xcb_window_t id_x() const {
        return testAttribute(Qt::WA_WState_Created) ? static_cast<xcb_window_t>(internalWinId())
                                                    : 0;
    }

  protected:
    void mousePressEvent(QMouseEvent* e) override {
        dar_foco();
        if (e->button() == Qt::LeftButton)
            chamar(&Manipuladores::pega, e);
        else if (e->button() == Qt::RightButton)
            chamar(&Manipuladores::abre_menu, e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() & Qt::LeftButton) chamar(&Manipuladores::puxa, e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) chamar(&Manipuladores::solta, e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() != Qt::Key_Escape) {
            QWidget::keyPressEvent(e);
            return;
        }
        Profundidade p(j_);
        const auto f = j_.m.escape; // the handler may replace the bindings or destroy us
        interno::rodar(f);
    }

  private:
    struct Profundidade {
        explicit Profundidade(Janela& j) : j(j) { ++j.profundidade; }
        ~Profundidade() { --j.profundidade; }
        Janela& j;
    };

    // A bypassed window never gets the keyboard by itself; take it on a press so that Escape
    // reaches us afterwards.
    void dar_foco() {
        if (!isActiveWindow()) activateWindow();
        const xcb_window_t id = id_x();
        if (xcb_connection_t* c = interno::conexao(); c && id) {
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
            xcb_flush(c);
        }
    }

    void chamar(std::function<void(const EventoPonteiro&)> Manipuladores::*qual,
                const QMouseEvent* e) {
        Profundidade p(j_);
        const auto f = j_.m.*qual;
        if (!f) return;
        // Both come straight from the X event (Qt does not map them through its window
        // geometry), so they stay right while Qt's idea of our position lags behind.
        EventoPonteiro ev;
        ev.x = piso(e->position().x());
        ev.y = piso(e->position().y());
        ev.x_tela = piso(e->globalPosition().x());
        ev.y_tela = piso(e->globalPosition().y());
        interno::rodar([&] { f(ev); });
    }

    Janela& j_;
};

Janela* criar_janela(std::string_view titulo) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return nullptr;
    instalar_filtro();
    auto j = std::make_unique<Janela>();
    auto* w = new JanelaQt(*j);
    w->setWindowTitle(QString::fromUtf8(titulo.data(), static_cast<qsizetype>(titulo.size())));
    auto* label = new QLabel(w);
    label->setAttribute(Qt::WA_TransparentForMouseEvents); // the window itself takes the pointer
    label->setContentsMargins(0, 0, 0, 0);
    label->setMargin(0);
    label->setIndent(0);
    label->setFrameShape(QFrame::NoFrame);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setFocusPolicy(Qt::NoFocus);
    j->w = w;
    j->label = label;
    Janela* p = j.get();
    janelas().push_back(std::move(j));
    return p;
}

bool definir_icone(Janela& j, const std::filesystem::path& ico) {
    if (!j.w) return false;
    const QIcon icone(QFile::decodeName(QByteArray(ico.c_str())));
    if (icone.isNull() || icone.pixmap(QSize(32, 32)).isNull()) return false;
    j.w->setWindowIcon(icone);
    return true;
}

void tornar_mascote(Janela& j) {
    JanelaQt* w = j.w;
    if (!w) return;
    // Flags before the native window exists: changing them later recreates it.
    if (w->windowFlags() != BANDEIRAS) w->setWindowFlags(BANDEIRAS);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, COR_CHAVE);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
    if (j.label) {
        j.label->setPalette(pal);
        j.label->setAutoFillBackground(true);
    }
}

std::shared_ptr<const Sprite> criar_sprite(const Imagem& chapada) {
    auto s = std::make_shared<Sprite>();
    s->serie = proxima_serie();
    const int w = chapada.larg, h = chapada.alt;
    if (w <= 0 || h <= 0 || chapada.px.size() < chapada.pixels() * 4) return s;
    s->larg = w;
    s->alt = h;

    QImage img(w, h, QImage::Format_RGB32);
    // The shape as y-x banded rectangles: each band is a run of rows with the same opaque
    // spans, which is the form QRegion keeps internally.
    QList<QRect> rects;
    std::vector<std::pair<int, int>> faixa, linha; // [x0, x1) spans
    int faixa_topo = 0;
    auto fechar = [&](int y_fim) {
        for (auto [a, b] : faixa)
            rects.append(QRect(a, faixa_topo, b - a, y_fim - faixa_topo));
        faixa.clear();
    };
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* p = chapada.pixel(0, y);
        auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
        linha.clear();
        int inicio = -1;
        for (int x = 0; x < w; ++x, p += 4) {
            dst[x] = qRgb(p[0], p[1], p[2]);
            const bool chave = p[0] == 255 && p[1] == 0 && p[2] == 254;
            if (!chave && inicio < 0) inicio = x;
            if (chave && inicio >= 0) {
                linha.emplace_back(inicio, x);
                inicio = -1;
            }
        }
        if (inicio >= 0) linha.emplace_back(inicio, w);
        if (linha != faixa) {
            fechar(y);
            faixa = linha;
            faixa_topo = y;
        }
    }
    fechar(h);
    if (!rects.isEmpty()) s->mascara.setRects(rects.constData(), static_cast<int>(rects.size()));
    s->imagem = QPixmap::fromImage(std::move(img));
    return s;
}

int largura(const Sprite& s) {
    return s.larg;
}
int altura(const Sprite& s) {
    return s.alt;
}

void mostrar(Janela& j, const Sprite& s, int x, int y) {
    JanelaQt* w = j.w;
    if (!w) return;
    const int lw = std::max(1, s.larg), lh = std::max(1, s.alt);
    if (j.serie != s.serie) {
        j.label->setPixmap(s.imagem);
        // An empty QRegion would mean "no shape"; a rectangle outside the window shows nothing.
        w->setMask(s.mascara.isEmpty() ? QRegion(-2, -2, 1, 1) : s.mascara);
        j.serie = s.serie;
    }
    j.label->setGeometry(0, 0, lw, lh);
    // Qt skips a setGeometry that matches what it believes, and after mover that belief may be
    // old: place the window ourselves, then tell Qt the same.
    xcb_connection_t* c = interno::conexao();
    const xcb_window_t id = w->id_x();
    if (c && id && w->isVisible()) {
        const std::uint32_t v[] = {coord(x), coord(y), medida(lw), medida(lh)};
        xcb_configure_window(c, id,
                             XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                                 XCB_CONFIG_WINDOW_HEIGHT,
                             v);
    }
    w->setGeometry(x, y, lw, lh);
    if (c && id && j.calada) avisar_qt(c, id, x, y, lw, lh);
    if (!w->isVisible()) {
        w->show();
        if (const xcb_window_t novo = w->id_x();
            novo && w->windowFlags() == BANDEIRAS && !mostrada(novo))
            mostradas().push_back({novo, 0, 0});
        if (!j.no_topo) sempre_no_topo(j, false);
    }
    if (c) xcb_flush(c);
}

void mover(Janela& j, int x, int y) {
    JanelaQt* w = j.w;
    if (!w) return;
    xcb_connection_t* c = interno::conexao();
    const xcb_window_t id = w->id_x();
    if (c && id && w->isVisible()) {
        // One request and a flush; QWidget::move costs several times that in Qt's bookkeeping.
        const std::uint32_t v[] = {coord(x), coord(y)};
        xcb_configure_window(c, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, v);
        xcb_flush(c);
        // Once, on the first move after the mascot window has been mapped.
        if (!j.calada && w->windowFlags() == BANDEIRAS && w->windowHandle() &&
            w->windowHandle()->isExposed())
            calar_estrutura(c, id, j);
    } else {
        w->move(x, y);
    }
}

void sempre_no_topo(Janela& j, bool ligado) {
    j.no_topo = ligado;
    JanelaQt* w = j.w;
    if (!w || !w->isVisible()) return; // applied when first shown
    // Without a window manager the stays-on-top flag means nothing; restack by hand, never by
    // changing the flags (which recreates the window).
    xcb_connection_t* c = interno::conexao();
    const xcb_window_t id = w->id_x();
    if (c && id) {
        const std::uint32_t modo = ligado ? XCB_STACK_MODE_ABOVE : XCB_STACK_MODE_BELOW;
        xcb_configure_window(c, id, XCB_CONFIG_WINDOW_STACK_MODE, &modo);
        xcb_flush(c);
    } else if (ligado) {
        w->raise();
    } else {
        w->lower();
    }
}

std::uintptr_t identificador(Janela& j) {
    return j.w ? static_cast<std::uintptr_t>(j.w->winId()) : 0;
}

void destruir_janela(Janela& j) {
    if (JanelaQt* w = j.w) {
        j.w = nullptr;
        j.label = nullptr;
        j.serie = 0;
        if (const xcb_window_t id = w->id_x()) {
            auto& v = mostradas();
            v.erase(
                std::remove_if(v.begin(), v.end(), [id](const Mostrada& m) { return m.id == id; }),
                v.end());
        }
        w->hide();
        // From inside one of its own handlers (Escape, a menu action) the widget is still on the
        // stack: let the event loop delete it.
        if (j.profundidade > 0)
            w->deleteLater();
        else
            delete w;
    }
    interno::encerrar_laco();
}

void ligar_eventos(Janela& j, Manipuladores m) {
    j.m = std::move(m);
}

std::pair<int, int> posicao_ponteiro() {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return {0, 0};
    const QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

} // namespace plataforma
