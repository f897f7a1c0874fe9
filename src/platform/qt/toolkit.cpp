// Toolkit lifetime, the event loop, timers, posting from other threads, the message box.

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QTimerEvent>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/qt/interno.h"

namespace zelvik::plataforma {

namespace {

QApplication* g_app = nullptr;
bool g_em_execucao = false; // executar is inside exec()
bool g_encerrar = false;    // the window was destroyed before the loop ran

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
// one event.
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

// The one-shot timers of the UI thread: one object for all, its timer ids mapped to what they run.
// QTimer::singleShot would make, post the deletion of and delete an object per call, which is
// most of the cost of a frame.
class Agenda : public QObject {
  public:
    using QObject::QObject;
    // Precise: the coarse default may stretch a 33 ms frame by up to 5 %.
    void armar(int ms, std::function<void()> f) {
        const int id = startTimer(ms, Qt::PreciseTimer);
        if (id > 0) pendentes_.push_back({id, std::move(f)});
    }

  protected:
    void timerEvent(QTimerEvent* e) override {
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

  private:
    std::vector<std::pair<int, std::function<void()>>> pendentes_;
};
QPointer<Agenda> g_agenda;

// Nothing is logged: Qt's own warnings (a damaged PNG, a missing runtime directory) are dropped.
void sem_mensagens(QtMsgType, const QMessageLogContext&, const QString&) {}

// Qt's accessibility bridge asks the session bus, synchronously on the UI thread, whether a
// screen reader's bus exists, the first time a window or menu reports to it. A session bus that
// is frozen (stopped, not dead) would hold the UI for as long as it stays frozen. So the bus is
// probed off the UI thread while the application object is made, and the bridge is set up right
// after, before any window exists: as usual when the bus answered within the bound, else pointed
// by AT_SPI_BUS_ADDRESS at an address that fails at once, so that it never asks the bus at all.
constexpr int SONDA_MS = 500;
constexpr const char* SEM_ACESSIBILIDADE = "unix:path=/dev/null/zelvik-sem-acessibilidade";

struct Sonda {
    std::mutex m;
    std::condition_variable cv;
    bool pronta = false;
    bool responde = false;
};

// Starts the probe; null when there is nothing to probe (no session bus, or the user's own
// AT_SPI_BUS_ADDRESS, which Qt then uses without the session bus).
std::shared_ptr<Sonda> sondar_barramento() {
    if (qEnvironmentVariableIsSet("AT_SPI_BUS_ADDRESS")) return nullptr;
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

void preparar_acessibilidade(const std::shared_ptr<Sonda>& sonda) {
    if (!sonda) return;
    bool responde = false;
    {
        std::unique_lock t(sonda->m);
        sonda->cv.wait_for(t, std::chrono::milliseconds(SONDA_MS + 100),
                           [&] { return sonda->pronta; });
        responde = sonda->pronta && sonda->responde;
    }
    if (!responde) qputenv("AT_SPI_BUS_ADDRESS", SEM_ACESSIBILIDADE);
    QAccessible::isActive(); // the platform's bridge is made here, once
    if (!responde) qunsetenv("AT_SPI_BUS_ADDRESS");
}

} // namespace

namespace interno {

xcb_connection_t* conexao() {
    static QCoreApplication* dono = nullptr;
    static xcb_connection_t* c = nullptr;
    QCoreApplication* app = QCoreApplication::instance();
    if (app != dono) {
        dono = app;
        c = nullptr;
        if (auto* g = qobject_cast<QGuiApplication*>(app)) {
            if (auto* x11 = g->nativeInterface<QNativeInterface::QX11Application>())
                c = x11->connection();
        }
    }
    return c;
}

void rodar(const std::function<void()>& f) noexcept {
    if (!f) return;
    try {
        f();
    } catch (...) {
    }
}

void encerrar_laco() {
    if (g_em_execucao && QCoreApplication::instance())
        QCoreApplication::quit();
    else
        g_encerrar = true;
}

} // namespace interno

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
    // Physical pixels: the core measures and places everything in device pixels.
    qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
    qunsetenv("QT_SCALE_FACTOR");
    qunsetenv("QT_SCREEN_SCALE_FACTORS");
    qunsetenv("QT_AUTO_SCREEN_SCALE_FACTOR");
    // Always X, whatever the environment asks for: only X lets a window place itself, and a
    // Wayland session runs us through XWayland. Another platform would abort (its plugin
    // missing) or show nothing anywhere (offscreen, minimal).
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (!display_abre()) return false;
    qInstallMessageHandler(sem_mensagens);
    const auto sonda = sondar_barramento();
    g_app = new QApplication(argc, argv);
    preparar_acessibilidade(sonda);
    QApplication::setQuitOnLastWindowClosed(false);
    g_correio.store(new Correio, std::memory_order_release);
    return true;
}

int executar() {
    if (!QCoreApplication::instance()) return 1;
    if (g_encerrar) {
        g_encerrar = false;
        return 0;
    }
    g_em_execucao = true;
    const int r = QCoreApplication::exec();
    g_em_execucao = false;
    g_encerrar = false;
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
    Agenda* a = g_agenda;
    if (!a) {
        a = new Agenda(app); // ends with the application, and its timers with it
        g_agenda = a;
    }
    a->armar(ms, std::move(f));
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
