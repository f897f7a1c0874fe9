// The mascot window: a bypassed top-level QWindow whose X background is the sprite, shaped by the
// sprite's mask and moved with bare configure requests. Qt never paints it: each sprite is sent to
// the X server once, and a switch is a handful of requests with no pixels in them.

#include <QBackingStore>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPlatformSurfaceEvent>
#include <QRegion>
#include <QScreen>
#include <QSurfaceFormat>
#include <QWindow>

#include <sys/mman.h>
#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "platform/qt/estado.h"
#include "platform/qt/interno.h"

namespace zelvik::plataforma {

namespace {

constexpr QRgb COR_CHAVE = 0xFFFF00FE;

constexpr Qt::WindowFlags BANDEIRAS =
    Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool | Qt::X11BypassWindowManagerHint;

// Every window handed out lives until the process ends, so that a pointer held by the core
// stays valid after destruir_janela (which only destroys the Qt window), and after the toolkit:
// this list is the one part of the windows kept outside the platform's state.
std::vector<std::unique_ptr<Janela>>& janelas() {
    static std::vector<std::unique_ptr<Janela>> v;
    return v;
}

using interno::Mostrada;

// The shown mascot windows (unmanaged, direct children of the root) with the size of the last
// ConfigureNotify seen for each. Only with Qt's X connection, so with the platform's state made.
std::vector<Mostrada>& mostradas() {
    return interno::estado_qt()->mostradas;
}
Mostrada* mostrada(xcb_window_t id) {
    for (Mostrada& m : mostradas())
        if (m.id == id) return &m;
    return nullptr;
}

void instalar_filtro() {
    interno::EstadoQt* e = interno::estado_qt();
    if (e && e->conexao) e->filtro_configure = true;
}

// Serial numbers of sprites, made on any thread: outside the platform's state.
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
// source, so that a move costs nobody an event. When the server paints the window from its
// background, nobody needs its exposures either.
void calar_estrutura(xcb_connection_t* c, xcb_window_t id, Janela& j) {
    auto* r = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
    if (!r) return;
    std::uint32_t mascara = r->your_event_mask & ~std::uint32_t(XCB_EVENT_MASK_STRUCTURE_NOTIFY);
    if (j.nativa) mascara &= ~std::uint32_t(XCB_EVENT_MASK_EXPOSURE);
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

// ---- server copies of a sprite ---------------------------------------------------------------

bool chave(QRgb p) {
    return (p & 0xFFFFFF) == (COR_CHAVE & 0xFFFFFF);
}

// The window's visual as a pixel layout we can fill: true colour, 8 to 32 bits a pixel.
FormatoX ler_formato(xcb_connection_t* c, xcb_window_t id) {
    FormatoX f;
    auto* r = xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, id), nullptr);
    if (!r) return f;
    const xcb_visualid_t visual = r->visual;
    free(r);
    const xcb_setup_t* setup = xcb_get_setup(c);
    for (auto t = xcb_setup_roots_iterator(setup); t.rem; xcb_screen_next(&t))
        for (auto d = xcb_screen_allowed_depths_iterator(t.data); d.rem; xcb_depth_next(&d))
            for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
                if (v.data->visual_id != visual) continue;
                if (v.data->_class != XCB_VISUAL_CLASS_TRUE_COLOR) return f;
                f.profundidade = d.data->depth;
                f.mascaras[0] = v.data->red_mask;
                f.mascaras[1] = v.data->green_mask;
                f.mascaras[2] = v.data->blue_mask;
            }
    if (!f.profundidade) return f;
    for (auto p = xcb_setup_pixmap_formats_iterator(setup); p.rem; xcb_format_next(&p))
        if (p.data->depth == f.profundidade) {
            f.bits_pixel = p.data->bits_per_pixel;
            f.alinhamento = p.data->scanline_pad;
        }
    const std::uint8_t b = f.bits_pixel;
    if ((b != 8 && b != 16 && b != 24 && b != 32) || f.alinhamento % 8 || !f.alinhamento) return f;
    for (std::uint32_t m : f.mascaras) // contiguous, at most 16 bits a channel
        if (!m || std::popcount(m >> std::countr_zero(m)) != std::popcount(m) ||
            std::popcount(m) > 16)
            return f;
    f.msb = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    const std::uint32_t profundos = f.profundidade >= 32 ? ~0u : (1u << f.profundidade) - 1;
    f.alfa = (profundos & ~(f.mascaras[0] | f.mascaras[1] | f.mascaras[2])) != 0;
    f.visual = visual;
    return f;
}

// XWayland hands each top-level window to the Wayland compositor as a buffer of its own. It names
// its outputs XWAYLAND<n>; newer versions also have an extension of that name.
bool em_xwayland(xcb_connection_t* c) {
    static const char nome[] = "XWAYLAND";
    auto* r = xcb_query_extension_reply(c, xcb_query_extension(c, sizeof nome - 1, nome), nullptr);
    const bool tem = r && r->present;
    free(r);
    if (tem) return true;
    const QList<QScreen*> telas = QGuiApplication::screens();
    return std::any_of(telas.begin(), telas.end(),
                       [](const QScreen* t) { return t->name().startsWith(QLatin1String(nome)); });
}

bool tem_shape(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* e = xcb_get_extension_data(c, &xcb_shape_id);
    return e && e->present;
}

// Largest request we build, in bytes.
std::size_t maior_pedido(xcb_connection_t* c) {
    return std::min<std::size_t>(std::size_t(xcb_get_maximum_request_length(c)) * 4, 1u << 20);
}

std::size_t linha_bytes(int w, int bits, int alinhamento) {
    const std::size_t bits_linha = std::size_t(w) * bits;
    return (bits_linha + alinhamento - 1) / alinhamento * (alinhamento / 8);
}

// Rows [0, h) of w pixels from linha(y, buf), in chunks that stay under the request limit.
template <class Linha>
void enviar_linhas(xcb_connection_t* c, std::uint8_t formato, xcb_drawable_t d, xcb_gcontext_t gc,
                   int w, int h, std::uint8_t prof, std::size_t passo, Linha linha) {
    const std::size_t limite = maior_pedido(c) - 64;
    const int por_vez = static_cast<int>(std::max<std::size_t>(1, limite / passo));
    std::vector<std::uint8_t> buf;
    for (int y = 0; y < h; y += por_vez) {
        const int n = std::min(por_vez, h - y);
        buf.assign(passo * n, 0);
        for (int k = 0; k < n; ++k)
            linha(y + k, buf.data() + passo * k);
        xcb_put_image(c, formato, d, gc, std::uint16_t(w), std::uint16_t(n), 0, std::int16_t(y), 0,
                      prof, std::uint32_t(buf.size()), buf.data());
    }
}

std::uint32_t canal(std::uint8_t v, std::uint32_t mascara) {
    const int bits = std::popcount(mascara);
    const std::uint32_t max = (1u << bits) - 1;
    return ((std::uint32_t(v) * max + 127) / 255) << std::countr_zero(mascara);
}

xcb_pixmap_t enviar_pixmap(xcb_connection_t* c, xcb_window_t janela, const FormatoX& f,
                           const QImage& im) {
    const int w = im.width(), h = im.height();
    const xcb_pixmap_t p = xcb_generate_id(c);
    xcb_create_pixmap(c, f.profundidade, p, janela, std::uint16_t(w), std::uint16_t(h));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const std::uint32_t sem_exposicoes = 0;
    xcb_create_gc(c, gc, p, XCB_GC_GRAPHICS_EXPOSURES, &sem_exposicoes);
    const std::size_t passo = linha_bytes(w, f.bits_pixel, f.alinhamento);
    // The usual layout is RGB32's own: rows go as they are.
    const bool igual = f.bits_pixel == 32 && !f.msb && std::endian::native == std::endian::little &&
                       f.mascaras[0] == 0xFF0000 && f.mascaras[1] == 0xFF00 &&
                       f.mascaras[2] == 0xFF;
    const int bytes = f.bits_pixel / 8;
    // Bits of the depth outside the colour masks (alpha, on a 32-bit visual): all set, opaque.
    const std::uint32_t profundos = f.profundidade >= 32 ? ~0u : (1u << f.profundidade) - 1;
    const std::uint32_t resto = profundos & ~(f.mascaras[0] | f.mascaras[1] | f.mascaras[2]);
    // With alpha, key pixels are transparent black (premultiplied, as compositors read it): a
    // compositor that ignores the shape (a Wayland one showing XWayland) still shows through.
    // Without alpha they keep the key colour, and only the shape hides them.
    const bool alfa = f.alfa;
    enviar_linhas(c, XCB_IMAGE_FORMAT_Z_PIXMAP, p, gc, w, h, f.profundidade, passo,
                  [&](int y, std::uint8_t* dst) {
                      const auto* src = reinterpret_cast<const QRgb*>(im.constScanLine(y));
                      if (igual) {
                          std::memcpy(dst, src, std::size_t(w) * 4);
                          if (alfa)
                              for (int x = 0; x < w; ++x)
                                  if (chave(src[x])) std::memset(dst + 4 * x, 0, 4);
                          return;
                      }
                      for (int x = 0; x < w; ++x, dst += bytes) {
                          const QRgb px = src[x];
                          const std::uint32_t v =
                              alfa && chave(px)
                                  ? 0u
                                  : resto | canal(std::uint8_t(qRed(px)), f.mascaras[0]) |
                                        canal(std::uint8_t(qGreen(px)), f.mascaras[1]) |
                                        canal(std::uint8_t(qBlue(px)), f.mascaras[2]);
                          for (int b = 0; b < bytes; ++b)
                              dst[b] = std::uint8_t(v >> (8 * (f.msb ? bytes - 1 - b : b)));
                      }
                  });
    xcb_free_gc(c, gc);
    return p;
}

// The shape as a 1-bit pixmap, in the server's bitmap layout.
xcb_pixmap_t enviar_bitmap(xcb_connection_t* c, xcb_window_t janela, const QImage& im) {
    const int w = im.width(), h = im.height();
    const xcb_setup_t* s = xcb_get_setup(c);
    const int unidade = s->bitmap_format_scanline_unit; // 8, 16 or 32
    const bool bits_msb = s->bitmap_format_bit_order == XCB_IMAGE_ORDER_MSB_FIRST;
    const bool bytes_msb = s->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    const int alinhamento = std::max<int>(s->bitmap_format_scanline_pad, unidade);
    const xcb_pixmap_t p = xcb_generate_id(c);
    xcb_create_pixmap(c, 1, p, janela, std::uint16_t(w), std::uint16_t(h));
    const xcb_gcontext_t gc = xcb_generate_id(c);
    const std::uint32_t sem_exposicoes = 0;
    xcb_create_gc(c, gc, p, XCB_GC_GRAPHICS_EXPOSURES, &sem_exposicoes);
    enviar_linhas(c, XCB_IMAGE_FORMAT_XY_PIXMAP, p, gc, w, h, 1, linha_bytes(w, 1, alinhamento),
                  [&](int y, std::uint8_t* dst) {
                      const auto* src = reinterpret_cast<const QRgb*>(im.constScanLine(y));
                      const int ub = unidade / 8;
                      for (int x = 0; x < w; ++x) {
                          if (chave(src[x])) continue;
                          const int b = x % unidade;
                          const int pos = bits_msb ? unidade - 1 - b : b; // bit within the unit
                          const int byte = bytes_msb ? ub - 1 - pos / 8 : pos / 8;
                          dst[(x / unidade) * ub + byte] |= std::uint8_t(1u << (pos % 8));
                      }
                  });
    xcb_free_gc(c, gc);
    return p;
}

struct Mapa {
    void* p;
    std::size_t n;
};
void desmapear(void* info) {
    const auto* m = static_cast<Mapa*>(info);
    munmap(m->p, m->n);
    delete m;
}

// An RGB32 picture in a mapping of its own: once dropped, its pages go back to the system at
// once rather than stay with the allocator between other blocks.
QImage imagem_mapeada(int w, int h) {
    const std::size_t n = std::size_t(w) * std::size_t(h) * 4;
    void* p = mmap(nullptr, n, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return QImage();
    auto* m = new (std::nothrow) Mapa{p, n};
    if (!m) {
        munmap(p, n);
        return QImage();
    }
    QImage im(static_cast<uchar*>(p), w, h, qsizetype(w) * 4, QImage::Format_RGB32, desmapear, m);
    if (im.isNull()) desmapear(m);
    return im;
}

// The flattened picture as RGB32: alpha is dropped, key pixels keep the key colour.
QImage para_rgb32(const Imagem& chapada) {
    QImage img = imagem_mapeada(chapada.larg, chapada.alt);
    if (img.isNull()) return img; // out of memory
    for (int y = 0; y < chapada.alt; ++y) {
        const std::uint8_t* p = chapada.pixel(0, y);
        auto* dst = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < chapada.larg; ++x, p += 4)
            dst[x] = qRgb(p[0], p[1], p[2]);
    }
    return img;
}

void soltar_copias(const Sprite& s) {
    if (s.dono && s.dono == interno::conexao()) {
        if (s.pixmap) xcb_free_pixmap(s.dono, s.pixmap);
        if (s.bitmap) xcb_free_pixmap(s.dono, s.bitmap);
    }
    s.dono = nullptr;
    s.visual = 0;
    s.pixmap = s.bitmap = 0;
}

// The sprite's server copies for this window, made on its first show there.
void garantir_copias(xcb_connection_t* c, xcb_window_t janela, const FormatoX& f, const Sprite& s) {
    if (s.dono == c && s.visual == f.visual) return;
    soltar_copias(s);
    const QImage& im = s.imagem(); // decoded again if it was dropped
    if (im.isNull()) return;
    s.dono = c;
    s.visual = f.visual;
    s.pixmap = enviar_pixmap(c, janela, f, im);
    // The shape goes with every switch: as rectangles, or as a bitmap when that is smaller.
    const xcb_setup_t* st = xcb_get_setup(c);
    const std::size_t bytes_bitmap = linha_bytes(s.larg, 1,
                                                 std::max<int>(st->bitmap_format_scanline_pad,
                                                               st->bitmap_format_scanline_unit)) *
                                     std::size_t(s.alt);
    const std::size_t bytes_forma = s.forma.size() * sizeof(xcb_rectangle_t);
    if (tem_shape(c) && (bytes_bitmap < bytes_forma || bytes_forma + 64 > maior_pedido(c)))
        s.bitmap = enviar_bitmap(c, janela, im);
    // The server holds picture and shape now; the requests carry their own copies of the rows.
    s.soltar_imagem();
}

} // namespace

Sprite::~Sprite() {
    soltar_copias(*this);
}

const QImage& Sprite::imagem() const {
    if (decodificada_.isNull() && !compacta.vazia()) {
        Imagem chapada;
        if (descompactar(compacta, chapada)) decodificada_ = para_rgb32(chapada);
    }
    return decodificada_;
}

void Sprite::soltar_imagem() const {
    if (!compacta.vazia()) decodificada_ = QImage();
}

class JanelaQt : public QWindow {
  public:
    explicit JanelaQt(Janela& j) : j_(j) {}

    // The X window, once it exists; 0 before. Kept: every frame's move asks for it.
    xcb_window_t id_x() const {
        if (!id_ && handle()) id_ = static_cast<xcb_window_t>(winId());
        return id_;
    }

    // Without the X background: Qt paints the picture itself.
    void quadro(const Sprite& s) {
        quadro_ = s.imagem(); // kept decoded by the sprite while Qt paints it
        QRegion r;
        if (!s.forma.empty()) {
            std::vector<QRect> v;
            v.reserve(s.forma.size());
            for (const xcb_rectangle_t& q : s.forma)
                v.emplace_back(q.x, q.y, q.width, q.height);
            r.setRects(v.data(), static_cast<int>(v.size()));
        }
        // An empty QRegion would mean "no shape"; a rectangle outside the window shows nothing.
        setMask(r.isEmpty() ? QRegion(-2, -2, 1, 1) : r);
    }
    void pintar() {
        if (j_.nativa || !isExposed()) return;
        if (!loja_) loja_ = std::make_unique<QBackingStore>(this);
        const QRect r(QPoint(0, 0), size());
        loja_->resize(size());
        loja_->beginPaint(r);
        if (QPaintDevice* d = loja_->paintDevice()) {
            QPainter p(d);
            p.fillRect(r, QColor::fromRgb(COR_CHAVE));
            p.drawImage(0, 0, quadro_);
        }
        loja_->endPaint();
        loja_->flush(r);
    }

  protected:
    bool event(QEvent* e) override {
        // The pointer over it: the compositor has mapped it (and did not focus it as a utility
        // window); a normal window from now on, so that a click gives it the keyboard.
        if (e->type() == QEvent::Enter && j_.tipo_pendente) {
            j_.tipo_pendente = false;
            if (xcb_connection_t* c = interno::conexao(); c && id_x())
                interno::tornar_normal(c, id_x());
        }
        if (e->type() == QEvent::PlatformSurface &&
            static_cast<QPlatformSurfaceEvent*>(e)->surfaceEventType() ==
                QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed)
            id_ = 0;
        return QWindow::event(e);
    }
    void exposeEvent(QExposeEvent*) override { pintar(); }
    void resizeEvent(QResizeEvent*) override { pintar(); }
    void mousePressEvent(QMouseEvent* e) override {
        dar_foco();
        if (e->button() == Qt::LeftButton)
            chamar(j_.m.pega, e);
        else if (e->button() == Qt::RightButton)
            chamar(j_.m.abre_menu, e);
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        if (e->buttons() & Qt::LeftButton) chamar(j_.m.puxa, e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton) chamar(j_.m.solta, e);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() != Qt::Key_Escape) {
            e->ignore();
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
    // reaches us afterwards. Where the compositor gives it on the press, asking would only have
    // the focus taken back, which Qt takes for the application losing it (and closes the menu).
    void dar_foco() {
        if (j_.foco_do_compositor) return;
        if (!isActive()) requestActivate();
        const xcb_window_t id = id_x();
        if (xcb_connection_t* c = interno::conexao(); c && id) {
            xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
            xcb_flush(c);
        }
    }

    // The handler is copied before it runs: it may replace the window's handlers.
    void chamar(std::function<void(const EventoPonteiro&)> f, const QMouseEvent* e) {
        Profundidade p(j_);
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
    mutable xcb_window_t id_ = 0;
    std::unique_ptr<QBackingStore> loja_; // only when Qt paints
    QImage quadro_;
};

namespace {

// Once, on the first show: the X window is made, and its pixel format decides who paints.
void preparar(Janela& j) {
    j.formato_lido = true;
    JanelaQt* w = j.w;
    xcb_connection_t* c = interno::conexao();
    if (!c) return;
    const bool xwayland = em_xwayland(c);
    // Under mutter or KWin the mascot is a managed window in a layer of the window manager's
    // (empilhamento.cpp): Qt's flags lose the bypass, and the stays-on-top hint, whose state the
    // layer set here would have to undo. Decided before the first map, which reads it.
    if (j.mascote && !w->isVisible() && xwayland && interno::camadas_do_gerenciador(c)) {
        w->setFlags(Qt::FramelessWindowHint | Qt::Tool);
        j.gerida = true;
    }
    w->create();
    const xcb_window_t id = w->id_x();
    if (!id) return;
    if (j.gerida) interno::preparar_gerida(c, id, j.no_topo);
    if (j.mascote && xwayland && !j.gerida && interno::gerenciador_wlroots(c))
        j.foco_do_compositor = j.tipo_pendente = true;
    j.formato = ler_formato(c, id);
    j.nativa = j.formato.visual != 0;
    // There the bounding shape would only clip the server's painting: pixels that leave the shape
    // at a switch would keep the old picture in the buffer the compositor shows.
    j.so_entrada = j.nativa && j.formato.alfa && xwayland;
}

// Picture and shape of a new sprite, all on the server's side.
void vestir(xcb_connection_t* c, xcb_window_t id, const Janela& j, const Sprite& s) {
    garantir_copias(c, id, j.formato, s);
    if (s.pixmap) {
        xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXMAP, &s.pixmap);
    } else {
        const std::uint32_t nada = XCB_BACK_PIXMAP_NONE;
        xcb_change_window_attributes(c, id, XCB_CW_BACK_PIXMAP, &nada);
    }
    if (!tem_shape(c)) return;
    const xcb_shape_kind_t tipo = j.so_entrada ? XCB_SHAPE_SK_INPUT : XCB_SHAPE_SK_BOUNDING;
    if (s.bitmap) {
        xcb_shape_mask(c, XCB_SHAPE_SO_SET, tipo, id, 0, 0, s.bitmap);
    } else {
        // No rectangles at all is an empty shape: nothing shows, nothing is hit.
        xcb_shape_rectangles(c, XCB_SHAPE_SO_SET, tipo, XCB_CLIP_ORDERING_YX_BANDED, id, 0, 0,
                             static_cast<std::uint32_t>(s.forma.size()), s.forma.data());
    }
    // The input shape set from the bounding one, so that clicks on holes fall through wherever
    // the input region is read on its own.
    if (!j.so_entrada)
        xcb_shape_combine(c, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_SHAPE_SK_BOUNDING, id, 0, 0,
                          id);
}

} // namespace

// Until calar_estrutura has run (the first frames after the window is shown), every mover makes
// the server send Qt a ConfigureNotify, and Qt answers each one with a translate-coordinates
// round trip (a window manager's frame would make the event's position unreliable) and a round of
// geometry bookkeeping, which doubles the cost of a frame. So the notifications of a plain move
// of a mascot window are dropped here. Qt's idea of the position then lags behind, which nothing
// relies on: mostrar places the window itself before telling Qt, and pointer events carry the X
// server's own coordinates. Size changes still reach Qt (it repaints a shrunk window from them),
// marked as sent so that Qt takes the position as it is, exact for a window without a frame.
bool interno::filtrar_configure(EstadoQt&, xcb_generic_event_t* ev) {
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

Janela* criar_janela(std::string_view titulo) {
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return nullptr;
    instalar_filtro();
    auto j = std::make_unique<Janela>();
    auto* w = new JanelaQt(*j);
    // An alpha channel makes Qt pick a 32-bit ARGB visual (with its own colormap and border
    // pixel) where the server has one, and the server's root visual where it has not.
    QSurfaceFormat formato = w->requestedFormat();
    formato.setAlphaBufferSize(8);
    w->setFormat(formato);
    w->setTitle(QString::fromUtf8(titulo.data(), static_cast<qsizetype>(titulo.size())));
    j->w = w;
    Janela* p = j.get();
    janelas().push_back(std::move(j));
    return p;
}

bool definir_icone(Janela& j, const std::filesystem::path& ico) {
    if (!j.w) return false;
    const QIcon icone(QFile::decodeName(QByteArray(ico.c_str())));
    if (icone.isNull() || icone.pixmap(QSize(32, 32)).isNull()) return false;
    j.w->setIcon(icone);
    return true;
}

void tornar_mascote(Janela& j) {
    JanelaQt* w = j.w;
    if (!w) return;
    w->setFlags(BANDEIRAS);
    w->setProperty("_q_showWithoutActivating", true);
    j.mascote = true;
}

std::shared_ptr<const Sprite> criar_sprite(const Imagem& chapada) {
    auto s = std::make_shared<Sprite>();
    s->serie = proxima_serie();
    const int w = chapada.larg, h = chapada.alt;
    if (w <= 0 || h <= 0 || w > 32767 || h > 32767 || chapada.px.size() < chapada.pixels() * 4)
        return s;
    s->larg = w;
    s->alt = h;

    QImage img = para_rgb32(chapada);
    if (img.isNull()) return s; // out of memory: a sprite that shows nothing
    // The shape as y-x banded rectangles: each band is a run of rows with the same opaque
    // spans, the order the shape extension takes without sorting.
    std::vector<std::pair<int, int>> faixa, linha; // [x0, x1) spans
    int faixa_topo = 0;
    auto fechar = [&](int y_fim) {
        for (auto [a, b] : faixa)
            s->forma.push_back({std::int16_t(a), std::int16_t(faixa_topo), std::uint16_t(b - a),
                                std::uint16_t(y_fim - faixa_topo)});
        faixa.clear();
    };
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        linha.clear();
        int inicio = -1;
        for (int x = 0; x < w; ++x) {
            const bool k = chave(src[x]);
            if (!k && inicio < 0) inicio = x;
            if (k && inicio >= 0) {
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
    // What the picture is decoded from again once the server holds it.
    s->compacta = compactar(chapada);
    s->decodificada_ = std::move(img);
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
    // Qt may have made the X window anew (another X screen): its format and background too.
    if (!j.formato_lido || (j.nativa && w->id_x() != j.vestida)) preparar(j);
    const int lw = std::max(1, s.larg), lh = std::max(1, s.alt);
    xcb_connection_t* c = interno::conexao();
    const xcb_window_t id = w->id_x();
    const bool nova = j.serie != s.serie || id != j.vestida;
    j.serie = s.serie;
    j.vestida = id;
    if (j.nativa) {
        if (nova) vestir(c, id, j, s);
        if (w->isVisible()) {
            // Qt is not told: it paints nothing here, and pointer events carry the server's
            // own coordinates.
            const std::uint32_t v[] = {coord(x), coord(y), medida(lw), medida(lh)};
            xcb_configure_window(c, id,
                                 XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                     XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                 v);
            // What the old background left stays until repainted from the new one.
            if (nova) xcb_clear_area(c, 0, id, 0, 0, 0, 0);
            xcb_flush(c);
            return;
        }
    } else {
        if (nova) w->quadro(s);
        // Qt skips a setGeometry that matches what it believes, and after mover that belief may
        // be old: place the window ourselves, then tell Qt the same.
        if (c && id && w->isVisible()) {
            const std::uint32_t v[] = {coord(x), coord(y), medida(lw), medida(lh)};
            xcb_configure_window(c, id,
                                 XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y |
                                     XCB_CONFIG_WINDOW_WIDTH | XCB_CONFIG_WINDOW_HEIGHT,
                                 v);
        }
    }
    w->setGeometry(x, y, lw, lh);
    if (c && id && j.calada) avisar_qt(c, id, x, y, lw, lh);
    if (!w->isVisible()) {
        w->show();
        if (const xcb_window_t novo = w->id_x(); novo && j.mascote && !mostrada(novo))
            mostradas().push_back({novo, 0, 0});
        if (!j.no_topo) sempre_no_topo(j, false);
    }
    w->pintar();
    if (c) xcb_flush(c);
}

void mover(Janela& j, int x, int y) {
    JanelaQt* w = j.w;
    if (!w) return;
    xcb_connection_t* c = interno::conexao();
    const xcb_window_t id = w->id_x();
    if (c && id && w->isVisible()) {
        // One request and a flush; QWindow::setPosition costs several times that in Qt's
        // bookkeeping.
        const std::uint32_t v[] = {coord(x), coord(y)};
        xcb_configure_window(c, id, XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y, v);
        xcb_flush(c);
        // Once, on the first move after the mascot window has been mapped.
        if (!j.calada && j.mascote && w->isExposed()) calar_estrutura(c, id, j);
    } else {
        w->setPosition(x, y);
    }
}

void sempre_no_topo(Janela& j, bool ligado) {
    j.no_topo = ligado;
    JanelaQt* w = j.w;
    if (!w || !w->isVisible()) return; // applied when first shown
    // Without a window manager the stays-on-top flag means nothing; restack by hand, never by
    // changing the flags. A managed window asks its window manager.
    xcb_connection_t* c = interno::conexao();
    const xcb_window_t id = w->id_x();
    if (c && id && j.gerida) {
        interno::pedir_camada(c, id, ligado);
    } else if (c && id) {
        interno::acompanhar_camada(c, id, ligado);
        if (ligado)
            interno::por_na_frente(c, id);
        else
            interno::por_atras(c, id);
    } else if (ligado) {
        w->raise();
    } else {
        w->lower();
    }
}

void manter_camada(Janela& j, bool atras) {
    JanelaQt* w = j.w;
    // A managed window's layer is kept by the window manager.
    if (!w || !w->isVisible() || j.no_topo == atras || j.gerida) return;
    xcb_connection_t* c = interno::conexao();
    if (c && w->id_x()) interno::manter_camada(c, w->id_x(), !atras);
}

std::uintptr_t identificador(Janela& j) {
    return j.w ? static_cast<std::uintptr_t>(j.w->winId()) : 0;
}

void destruir_janela(Janela& j) {
    if (JanelaQt* w = j.w) {
        j.w = nullptr;
        j.serie = 0;
        if (const xcb_window_t id = w->id_x()) {
            if (xcb_connection_t* c = interno::conexao()) interno::esquecer_camada(c, id);
            auto& v = mostradas();
            v.erase(
                std::remove_if(v.begin(), v.end(), [id](const Mostrada& m) { return m.id == id; }),
                v.end());
        }
        w->hide();
        // From inside one of its own handlers (Escape, a menu action) the window is still on the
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

} // namespace zelvik::plataforma
