// Toolkit lifetime, the event loop, timers, posting from other threads, the message box.

#include <QAbstractEventDispatcher>
#include <QAccessible>
#include <QApplication>
#include <QDBusConnection>
#include <QFont>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QScreen>
#include <QStringList>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>
#include <QtGui/qguiapplication_platform.h>

#include <glib.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/qt/estado.h"
#include "platform/qt/interno.h"

namespace zelvik::plataforma {

namespace {

// Qt aborts when it cannot open its display; find out first.
bool display_abre() {
    int tela = 0;
    xcb_connection_t* c = xcb_connect(nullptr, &tela);
    const bool ok = c && !xcb_connection_has_error(c);
    if (c) xcb_disconnect(c);
    return ok;
}

// Posts from other threads wait in our own queue under our own lock, and only a bare wake-up event
// goes through Qt: the hand-over is then visible to ThreadSanitizer, and a burst of posts costs
// one event. Posts come from any thread at any time, so this queue lives for the whole process,
// outside the platform's state.
constexpr QEvent::Type EVENTO_CORREIO = static_cast<QEvent::Type>(QEvent::User + 71);

std::mutex g_fila_m;
std::deque<std::function<void()>> g_fila;
bool g_acordado = false; // a wake-up is on its way

class Correio : public QObject {
  public:
    bool event(QEvent* e) override {
        if (e->type() != EVENTO_CORREIO) return QObject::event(e);
        std::deque<std::function<void()>> lote;
        {
            std::lock_guard trava(g_fila_m);
            lote.swap(g_fila);
            g_acordado = false;
        }
        for (auto& f : lote)
            interno::rodar(f);
        return true;
    }
};
std::atomic<Correio*> g_correio{nullptr}; // lives on the UI thread for the whole run

// Whether Qt's loop on the UI thread iterates GLib's default context.
bool loop_na_glib() {
    QAbstractEventDispatcher* d = QAbstractEventDispatcher::instance(qApp->thread());
    return d && d->inherits("QEventDispatcherGlib");
}

// Qt's own warnings (a damaged PNG, a missing runtime directory) are dropped. A fatal message is
// the one thing said: Qt ends the process right after it.
void sem_mensagens(QtMsgType tipo, const QMessageLogContext&, const QString& texto) {
    if (tipo != QtFatalMsg) return;
    const QByteArray b = texto.toLocal8Bit();
    std::fprintf(stderr, "zelvik: %s\n", b.constData());
}

// Qt asks the session bus synchronously on the UI thread: from Qt 6.5 on while the application
// object is made (the platform services connect to it to ask the desktop portal), and the
// accessibility bridge the first time a window or menu reports to it. A session bus that is
// frozen (stopped, not dead) would hold the start, or the UI, for as long as it stays frozen. So
// the bus is probed off the UI thread, within a bound, before the application object is made.
// When it did not answer, Qt's own session connection and the bridge are made against an address
// that fails at once, and the real one is put back for the tray, whose own connection lives on
// its own thread with bounded waits. With no session bus address at all, the same: libdbus would
// otherwise start a bus of its own (autolaunch), a daemon that outlives the program.
// A healthy bus answers within a millisecond or two; the bound is what a frozen one costs the
// start-up.
constexpr int SONDA_MS = 120;
constexpr const char* SEM_BARRAMENTO = "unix:path=/dev/null/zelvik-sem-barramento";

struct Sonda {
    std::mutex m;
    std::condition_variable cv;
    bool pronta = false;
    bool responde = false;
};

// Starts the probe; null when there is no session bus to probe.
std::shared_ptr<Sonda> sondar_barramento() {
    const std::string endereco = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS").toStdString();
    if (endereco.empty()) return nullptr;
    const std::string runtime = qEnvironmentVariable("XDG_RUNTIME_DIR").toStdString();
    auto sonda = std::make_shared<Sonda>();
    try {
        // Detached: it reads no environment and ends within the bound by itself.
        std::thread([sonda, endereco, runtime] {
            const bool ok = interno::barramento_responde(endereco, runtime, SONDA_MS);
            std::lock_guard t(sonda->m);
            sonda->pronta = true;
            sonda->responde = ok;
            sonda->cv.notify_all();
        }).detach();
    } catch (...) {
        std::lock_guard t(sonda->m);
        sonda->pronta = true;
    }
    return sonda;
}

// Whether the session bus answered within the bound (false when there is none to ask).
bool barramento_livre(const std::shared_ptr<Sonda>& sonda) {
    if (!sonda) return false;
    std::unique_lock t(sonda->m);
    sonda->cv.wait_for(t, std::chrono::milliseconds(SONDA_MS + 100), [&] { return sonda->pronta; });
    return sonda->pronta && sonda->responde;
}

// An environment variable set for a while, then put back as it was.
class Desvio {
  public:
    Desvio(const char* nome, const char* valor)
        : nome_(nome), tinha_(qEnvironmentVariableIsSet(nome)), antes_(qgetenv(nome)) {
        qputenv(nome_, valor);
    }
    ~Desvio() {
        if (tinha_)
            qputenv(nome_, antes_);
        else
            qunsetenv(nome_);
    }
    Desvio(const Desvio&) = delete;
    Desvio& operator=(const Desvio&) = delete;

  private:
    const char* nome_;
    bool tinha_;
    QByteArray antes_;
};

} // namespace

namespace interno {

// ---- timers ----------------------------------------------------------------------------------

// Precise: the coarse default may stretch a 33 ms frame by up to 5 %.
void Agenda::armar(int ms, std::function<void()> f) {
    const int id = startTimer(ms, Qt::PreciseTimer);
    if (id > 0) pendentes_.push_back({id, std::move(f)});
}

void Agenda::timerEvent(QTimerEvent* e) {
    const int id = e->timerId();
    killTimer(id);
    for (auto it = pendentes_.begin(); it != pendentes_.end(); ++it) {
        if (it->first != id) continue;
        std::function<void()> f = std::move(it->second);
        pendentes_.erase(it); // before f, which may arm again
        interno::rodar(f);
        return;
    }
}

AgendaGlib::AgendaGlib() {
    static GSourceFuncs funcoes{preparar, verificar, despachar, nullptr, nullptr, nullptr};
    fonte_ = reinterpret_cast<Fonte*>(g_source_new(&funcoes, sizeof(Fonte)));
    fonte_->dono = this;
    g_source_set_priority(&fonte_->base, G_PRIORITY_DEFAULT);
    // A menu or a box opened from a callback runs a loop of its own; timers go on in it.
    g_source_set_can_recurse(&fonte_->base, TRUE);
    g_source_attach(&fonte_->base, g_main_context_default());
}

AgendaGlib::~AgendaGlib() {
    fonte_->dono = nullptr;
    g_source_destroy(&fonte_->base);
    g_source_unref(&fonte_->base);
}

void AgendaGlib::armar(int ms, std::function<void()> f) {
    const gint64 quando = g_get_monotonic_time() + gint64{ms} * 1000;
    pendentes_.push_back({quando, std::move(f)});
    prazo_ = std::min(prazo_, quando);
}

gboolean AgendaGlib::preparar(GSource* s, gint* espera) {
    const AgendaGlib* a = de(s);
    if (!a || a->prazo_ == INT64_MAX) {
        *espera = -1;
        return FALSE;
    }
    const gint64 falta = a->prazo_ - g_source_get_time(s);
    if (falta <= 0) {
        *espera = 0;
        return TRUE;
    }
    // Rounded up: waking a little early would only cost a second round.
    *espera = static_cast<gint>(std::min<gint64>((falta + 999) / 1000, G_MAXINT));
    return FALSE;
}

gboolean AgendaGlib::verificar(GSource* s) {
    const AgendaGlib* a = de(s);
    return a && a->prazo_ <= g_source_get_time(s);
}

gboolean AgendaGlib::despachar(GSource* s, GSourceFunc, gpointer) {
    if (AgendaGlib* a = de(s)) a->vencidos();
    return G_SOURCE_CONTINUE;
}

// Runs what is due, earliest first and, at one deadline, in the order armed (the list keeps
// that order). What the callbacks arm is due a millisecond on at least: a later round.
void AgendaGlib::vencidos() {
    const gint64 agora = g_get_monotonic_time();
    for (;;) {
        auto primeiro = pendentes_.end();
        for (auto it = pendentes_.begin(); it != pendentes_.end(); ++it)
            if (it->quando <= agora &&
                (primeiro == pendentes_.end() || it->quando < primeiro->quando))
                primeiro = it;
        if (primeiro == pendentes_.end()) break;
        std::function<void()> f = std::move(primeiro->f);
        pendentes_.erase(primeiro); // before f, which may arm again
        interno::rodar(f);
    }
    prazo_ = INT64_MAX;
    for (const Pendente& p : pendentes_)
        prazo_ = std::min(prazo_, p.quando);
}

// ---- the platform's state ----------------------------------------------------------------------

namespace {

EstadoQt* g_estado = nullptr; // the one pointer to it

xcb_connection_t* conexao_x11(QGuiApplication* g) {
    if (!g) return nullptr;
    auto* x11 = g->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

EstadoQt::EstadoQt(QCoreApplication* a)
    : app(a), gui(qobject_cast<QGuiApplication*>(a)), conexao(conexao_x11(gui)) {
    app->installNativeEventFilter(&filtro);
}

EstadoQt::~EstadoQt() {
    if (QCoreApplication::instance() == app) app->removeNativeEventFilter(&filtro);
}

EstadoQt* estado_qt() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return nullptr;
    if (g_estado && g_estado->app == app) return g_estado;
    if (QThread::currentThread() != app->thread()) return nullptr;
    delete g_estado; // of an application object gone without a word (not expected)
    g_estado = new EstadoQt(app);
    // Destroyed with the application object, and what it holds (the GLib source) with it.
    QObject::connect(app, &QObject::destroyed, [e = g_estado] {
        if (g_estado == e) g_estado = nullptr;
        delete e;
    });
    return g_estado;
}

bool FiltroX::nativeEventFilter(const QByteArray& tipo, void* mensagem, qintptr*) {
    if (tipo != "xcb_generic_event_t") return false;
    EstadoQt* e = g_estado;
    if (!e) return false;
    auto* ev = static_cast<xcb_generic_event_t*>(mensagem);
    if (e->vigia.filtro) filtrar_ativa(*e, ev);
    if (e->pilha.filtro) filtrar_visibilidade(*e, ev);
    if (e->telas.filtro) filtrar_areas(*e, ev);
    return e->filtro_configure && filtrar_configure(*e, ev);
}

xcb_connection_t* conexao() {
    // Also from the sprites' destructors on other threads: those never make the state.
    const EstadoQt* e = g_estado;
    if (!e || e->app != QCoreApplication::instance()) e = estado_qt();
    return e ? e->conexao : nullptr;
}

void rodar(const std::function<void()>& f) noexcept {
    if (!f) return;
    try {
        f();
    } catch (...) {
    }
}

void encerrar_laco() {
    EstadoQt* e = estado_qt();
    if (!e) return;
    if (e->em_execucao)
        QCoreApplication::quit();
    else
        e->encerrar = true;
}

} // namespace interno

namespace interno {

double escala_usuario(const QString& tela) {
    // Read once, on the UI thread before any other thread exists.
    static bool lida = false;
    static double fator = 1.0;
    static std::vector<std::pair<QString, double>>* telas = nullptr; // kept for the whole run
    auto valido = [](double v) { return std::isfinite(v) && v >= 0.25 && v <= 8.0; };
    if (!lida) {
        lida = true;
        telas = new std::vector<std::pair<QString, double>>;
        bool ok = false;
        const double f = qEnvironmentVariable("QT_SCALE_FACTOR").toDouble(&ok);
        if (ok && valido(f)) fator = f;
        // "name=factor;..." or "factor;factor;..." (by screen order)
        const QStringList partes = qEnvironmentVariable("QT_SCREEN_SCALE_FACTORS")
                                       .split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (const QString& parte : partes) {
            const qsizetype igual = parte.indexOf(QLatin1Char('='));
            const double v = (igual < 0 ? parte : parte.mid(igual + 1)).trimmed().toDouble(&ok);
            if (ok && valido(v))
                telas->emplace_back(igual < 0 ? QString() : parte.left(igual).trimmed(), v);
        }
    }
    double t = 1.0;
    if (!telas->empty()) {
        t = telas->front().second;
        for (const auto& [nome, v] : *telas)
            if (!tela.isEmpty() && nome == tela) t = v;
    }
    return std::clamp(fator * t, 0.25, 8.0);
}

} // namespace interno

namespace {

// The user's scale, which Qt no longer applies, on the fonts: menus and the message box grow
// with them; the mascot, a picture in device pixels, does not.
void aplicar_escala_usuario() {
    const QScreen* s = QGuiApplication::primaryScreen();
    const double e = interno::escala_usuario(s ? s->name() : QString());
    if (e == 1.0) return;
    QFont f = QApplication::font();
    if (f.pointSizeF() > 0)
        f.setPointSizeF(f.pointSizeF() * e);
    else if (f.pixelSize() > 0)
        f.setPixelSize(std::max(1, static_cast<int>(std::lround(f.pixelSize() * e))));
    QApplication::setFont(f);
}

} // namespace

bool iniciar_toolkit(int& argc, char** argv) {
    if (QCoreApplication::instance()) {
        // An application made by the caller (on whatever platform it chose) is taken as it is.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return false;
        if (!g_correio.load(std::memory_order_acquire)) {
            QApplication::setQuitOnLastWindowClosed(false);
            g_correio.store(new Correio, std::memory_order_release);
        }
        return true;
    }
    // Physical pixels: the core measures and places everything in device pixels. The user's
    // factors are kept for the menus first.
    interno::escala_usuario();
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qunsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
    // Always X, whatever the environment asks for: only X lets a window place itself, and a
    // Wayland session runs us through XWayland. Another platform would abort (its plugin
    // missing) or show nothing anywhere (offscreen, minimal).
    qputenv("QT_QPA_PLATFORM", "xcb");
    const auto sonda = sondar_barramento(); // meanwhile the display is opened
    if (!display_abre()) return false;
    qInstallMessageHandler(sem_mensagens);
    const bool livre = barramento_livre(sonda);
    {
        std::optional<Desvio> sessao, acessibilidade;
        if (!livre) {
            sessao.emplace("DBUS_SESSION_BUS_ADDRESS", SEM_BARRAMENTO);
            if (!qEnvironmentVariableIsSet("AT_SPI_BUS_ADDRESS"))
                acessibilidade.emplace("AT_SPI_BUS_ADDRESS", SEM_BARRAMENTO);
        }
        new QApplication(argc, argv); // held by the platform's state, for the whole run
        // Made here, while it can only fail: Qt keeps its session connection for the process.
        if (!livre) (void)QDBusConnection::sessionBus();
        QAccessible::isActive(); // the platform's bridge is made here, once, before any window
    }
    interno::estado_qt();
    aplicar_escala_usuario();
    QApplication::setQuitOnLastWindowClosed(false);
    g_correio.store(new Correio, std::memory_order_release);
    return true;
}

int executar() {
    interno::EstadoQt* e = interno::estado_qt();
    if (!e) return 1;
    if (e->encerrar) {
        e->encerrar = false;
        return 0;
    }
    e->em_execucao = true;
    const int r = QCoreApplication::exec();
    e->em_execucao = false;
    e->encerrar = false;
    // Windows destroyed from inside their own handlers were left for later; finish them now.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A tray thread stuck on a frozen bus would hold the exit in QtDBus's teardown, and could
    // outlive what it refers to: end the process here. Every setting is already on disk.
    if (interno::bandeja_presa()) {
        std::fflush(nullptr);
        std::_Exit(r);
    }
    return r;
}

void agendar(int ms, std::function<void()> f) {
    QCoreApplication* app = QCoreApplication::instance();
    if (!f || !app) return;
    if (ms <= 0 || QThread::currentThread() != app->thread()) {
        QTimer::singleShot(ms < 0 ? 0 : ms, Qt::PreciseTimer, app,
                           [f = std::move(f)] { interno::rodar(f); });
        return;
    }
    interno::EstadoQt* e = interno::estado_qt();
    if (!e) return;
    if (!e->agenda_glib && !e->agenda && loop_na_glib())
        e->agenda_glib = std::make_unique<interno::AgendaGlib>(); // ends with the state
    if (e->agenda_glib) {
        e->agenda_glib->armar(ms, std::move(f));
        return;
    }
    if (!e->agenda) e->agenda = new interno::Agenda(app); // ends with the application
    e->agenda->armar(ms, std::move(f));
}

bool postar(std::function<void()> f) {
    Correio* correio = g_correio.load(std::memory_order_acquire);
    if (!f || !correio) return false;
    bool acordar;
    {
        std::lock_guard trava(g_fila_m);
        g_fila.push_back(std::move(f));
        acordar = !g_acordado;
        g_acordado = true;
    }
    // Queued even on the UI thread, so f never runs on the caller.
    if (acordar) QCoreApplication::postEvent(correio, new QEvent(EVENTO_CORREIO));
    return true;
}

void mensagem_info(Janela&, std::string_view titulo, std::string_view texto) {
    if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    // No parent: the mascot window may be destroyed while the box is open.
    QMessageBox box(QMessageBox::Information,
                    QString::fromUtf8(titulo.data(), static_cast<qsizetype>(titulo.size())),
                    QString::fromUtf8(texto.data(), static_cast<qsizetype>(texto.size())),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
}

bool definir_nao_ativar(std::uintptr_t, bool) {
    return false;
}
bool empilhar(std::uintptr_t, bool) {
    return false;
}

} // namespace zelvik::plataforma
