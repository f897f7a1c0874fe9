// The tray facility on Linux: a StatusNotifierItem with a dbusmenu menu (bandeja_dbus.cpp),
// served from a private session-bus connection that lives on the tray thread.

#include "platform/platform.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QEventLoop>
#include <QImage>

#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <string_view>

#include "bandeja_dbus.h"
#include "platform/qt/interno.h"

namespace zelvik::plataforma {

struct Bandeja {
    std::shared_ptr<bandeja::Estado> e;
};

namespace bandeja {
namespace {

constexpr int ESPERA_PARADA_MS = 100;

// ---- is there a session bus? -----------------------------------------------------------------
// Runs before main and before Qt exists, so it only opens and closes a socket to the address:
// no D-Bus handshake, nothing left behind on the bus.

std::string desescapar(std::string_view v) {
    std::string r;
    for (std::size_t i = 0; i < v.size(); ++i) {
        if (v[i] == '%' && i + 2 < v.size()) {
            auto hex = [](char c) -> int {
                if (c >= '0' && c <= '9') return c - '0';
                if (c >= 'a' && c <= 'f') return c - 'a' + 10;
                if (c >= 'A' && c <= 'F') return c - 'A' + 10;
                return -1;
            };
            const int a = hex(v[i + 1]), b = hex(v[i + 2]);
            if (a >= 0 && b >= 0) {
                r.push_back(static_cast<char>(a * 16 + b));
                i += 2;
                continue;
            }
        }
        r.push_back(v[i]);
    }
    return r;
}

// Each returns a connected socket, or -1.
int conecta_unix(const std::string& caminho, bool abstrato) {
    sockaddr_un end{};
    end.sun_family = AF_UNIX;
    const std::size_t deslocamento = abstrato ? 1 : 0;
    if (caminho.empty() || caminho.size() + deslocamento >= sizeof end.sun_path) return -1;
    std::memcpy(end.sun_path + deslocamento, caminho.data(), caminho.size());
    const auto tamanho = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + deslocamento +
                                                caminho.size() + (abstrato ? 0 : 1));
    const int s = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return -1;
    if (::connect(s, reinterpret_cast<const sockaddr*>(&end), tamanho) == 0) return s;
    ::close(s);
    return -1;
}

int conecta_tcp(const std::string& host, const std::string& porta, const std::string& familia) {
    addrinfo dica{};
    dica.ai_socktype = SOCK_STREAM;
    dica.ai_flags = AI_NUMERICSERV;
    dica.ai_family = familia == "ipv4" ? AF_INET : familia == "ipv6" ? AF_INET6 : AF_UNSPEC;
    addrinfo* lista = nullptr;
    if (porta.empty() ||
        ::getaddrinfo(host.empty() ? "localhost" : host.c_str(), porta.c_str(), &dica, &lista) != 0)
        return -1;
    int r = -1;
    for (addrinfo* a = lista; a && r < 0; a = a->ai_next) {
        const int s =
            ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (s < 0) continue;
        bool ok = false;
        if (::connect(s, a->ai_addr, a->ai_addrlen) == 0) {
            ok = true;
        } else if (errno == EINPROGRESS) {
            pollfd p{s, POLLOUT, 0};
            int erro = 0;
            socklen_t n = sizeof erro;
            ok = ::poll(&p, 1, 250) == 1 && ::getsockopt(s, SOL_SOCKET, SO_ERROR, &erro, &n) == 0 &&
                 erro == 0;
        }
        if (ok)
            r = s;
        else
            ::close(s);
    }
    ::freeaddrinfo(lista);
    return r;
}

// One entry of a D-Bus address list, "transport:key=value,key=value": a connected socket, or
// -1. `runtime` stands for XDG_RUNTIME_DIR.
int conectar(std::string_view entrada, const std::string& runtime) {
    const auto dois_pontos = entrada.find(':');
    if (dois_pontos == std::string_view::npos) return -1;
    const std::string_view transporte = entrada.substr(0, dois_pontos);
    std::map<std::string, std::string> chaves;
    std::string_view resto = entrada.substr(dois_pontos + 1);
    while (!resto.empty()) {
        const auto virgula = resto.find(',');
        const std::string_view par = resto.substr(0, virgula);
        const auto igual = par.find('=');
        if (igual != std::string_view::npos)
            chaves[std::string(par.substr(0, igual))] = desescapar(par.substr(igual + 1));
        if (virgula == std::string_view::npos) break;
        resto.remove_prefix(virgula + 1);
    }
    if (transporte == "unix") {
        if (chaves.count("path")) return conecta_unix(chaves["path"], false);
        if (chaves.count("abstract")) return conecta_unix(chaves["abstract"], true);
        if (chaves["runtime"] == "yes")
            return runtime.empty() ? -1 : conecta_unix(runtime + "/bus", false);
        return -1; // tmpdir=, dir=: addresses to listen on, not to connect to
    }
    if (transporte == "tcp" || transporte == "nonce-tcp")
        return conecta_tcp(chaves["host"], chaves["port"], chaves["family"]);
    return -1;
}

bool alcancavel(std::string_view entrada) {
    const char* dir = std::getenv("XDG_RUNTIME_DIR");
    const int s = conectar(entrada, dir ? dir : "");
    if (s < 0) return false;
    ::close(s);
    return true;
}

// Whether the bus behind a connected socket answers the first step of the handshake within
// `ms`: a frozen daemon accepts the connection but never says a word.
bool responde(int s, int ms) {
    const std::string uid = std::to_string(::getuid());
    std::string pedido(1, '\0');
    pedido += "AUTH EXTERNAL ";
    constexpr char HEX[] = "0123456789abcdef";
    for (const unsigned char c : uid)
        pedido += HEX[c >> 4], pedido += HEX[c & 0xF];
    pedido += "\r\n";
    if (::send(s, pedido.data(), pedido.size(), MSG_NOSIGNAL | MSG_DONTWAIT) !=
        static_cast<ssize_t>(pedido.size()))
        return false;
    const auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    std::string resposta;
    while (resposta.find("\r\n") == std::string::npos && resposta.size() < 512) {
        const auto falta = std::chrono::duration_cast<std::chrono::milliseconds>(
                               fim - std::chrono::steady_clock::now())
                               .count();
        if (falta <= 0) return false;
        pollfd p{s, POLLIN, 0};
        const int r = ::poll(&p, 1, static_cast<int>(falta));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) return false;
        char buf[256];
        const ssize_t n = ::recv(s, buf, sizeof buf, MSG_DONTWAIT);
        if (n <= 0) return false;
        resposta.append(buf, static_cast<std::size_t>(n));
    }
    return resposta.starts_with("OK ") || resposta.starts_with("REJECTED") ||
           resposta.starts_with("DATA");
}

bool barramento_de_sessao() {
    const char* endereco = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!endereco || !*endereco) return false;
    std::string_view lista(endereco);
    while (!lista.empty()) {
        const auto ponto_virgula = lista.find(';');
        if (alcancavel(lista.substr(0, ponto_virgula))) return true;
        if (ponto_virgula == std::string_view::npos) break;
        lista.remove_prefix(ponto_virgula + 1);
    }
    return false;
}

// ---- the icon's pictures ---------------------------------------------------------------------

// RGBA8888 to ARGB32 in network byte order (A, R, G, B per pixel).
PixmapDbus argb(const QImage& rgba) {
    PixmapDbus p;
    p.larg = rgba.width();
    p.alt = rgba.height();
    p.bytes.resize(static_cast<qsizetype>(p.larg) * p.alt * 4);
    auto* d = reinterpret_cast<unsigned char*>(p.bytes.data());
    for (int y = 0; y < p.alt; ++y) {
        const unsigned char* s = rgba.constScanLine(y);
        for (int x = 0; x < p.larg; ++x, s += 4, d += 4) {
            d[0] = s[3];
            d[1] = s[0];
            d[2] = s[1];
            d[3] = s[2];
        }
    }
    return p;
}

// The picture itself (bounded, so that it fits in one message) and smaller copies for panels
// that would otherwise scale it themselves.
ListaPixmaps pixmaps_de(const Imagem& img) {
    ListaPixmaps r;
    if (img.vazia() || img.px.size() != img.pixels() * 4) return r;
    const QImage origem(img.px.data(), img.larg, img.alt, img.larg * 4, QImage::Format_RGBA8888);
    auto reduzida = [&](int lado) {
        return origem.scaled(lado, lado, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            .convertToFormat(QImage::Format_RGBA8888);
    };
    constexpr int MAIOR = 256;
    const int lado = std::max(img.larg, img.alt);
    r.append(argb(lado > MAIOR ? reduzida(MAIOR) : origem));
    for (int menor : {32, 22})
        if (lado > menor) r.append(argb(reduzida(menor)));
    return r;
}

} // namespace

void ativar(const std::shared_ptr<Estado>& e, int x, int y) {
    std::weak_ptr<Estado> fraco = e;
    postar([fraco, x, y] {
        const std::shared_ptr<Estado> e = fraco.lock();
        if (!e) return;
        std::shared_ptr<const Menu> m;
        {
            std::lock_guard t(e->m);
            if (e->parar) return;
            m = e->menu;
        }
        interno::abrir_menu_em(std::move(m), x, y);
    });
}

namespace {

void servir(const std::shared_ptr<Estado>& e) {
    if (!QCoreApplication::instance())
        return; // Qt's event delivery and D-Bus need the application object
    registrar_tipos();
    static std::atomic<int> contador{0};
    const int n = ++contador;
    const QString nome = QStringLiteral("zelvik-bandeja-%1").arg(n);
    {
        QDBusConnection con = QDBusConnection::connectToBus(QDBusConnection::SessionBus, nome);
        if (con.isConnected()) {
            QEventLoop laco;
            ServidorBandeja s(e, con, n, laco);
            if (s.pronto()) {
                bool seguir;
                {
                    std::lock_guard t(e->m);
                    seguir = !e->parar;
                    if (seguir) {
                        e->servidor = &s;
                        // A menu handed over while the server was being set up.
                        if (e->menu.get() != s.menu_servido() && !e->troca_pendente) {
                            e->troca_pendente = true;
                            QMetaObject::invokeMethod(&s, "menu_trocado", Qt::QueuedConnection);
                        }
                    }
                }
                if (seguir) {
                    laco.exec();
                    std::lock_guard t(e->m);
                    e->servidor = nullptr;
                }
            }
            s.encerrar();
        }
    }
    // Closes the socket now: the bus drops whatever name is still ours.
    QDBusConnection::disconnectFromBus(nome);
}

} // namespace
} // namespace bandeja

namespace interno {

namespace {
std::atomic<int> g_servindo{0}; // tray threads inside servir
} // namespace

bool bandeja_presa() {
    return g_servindo.load() > 0;
}

bool barramento_responde(const std::string& endereco, const std::string& runtime, int ms) {
    try {
        std::string_view lista(endereco);
        while (!lista.empty()) {
            const auto ponto_virgula = lista.find(';');
            const int s = bandeja::conectar(lista.substr(0, ponto_virgula), runtime);
            if (s >= 0) {
                const bool ok = bandeja::responde(s, ms);
                ::close(s);
                return ok; // the first entry that connects is the one a client would use
            }
            if (ponto_virgula == std::string_view::npos) break;
            lista.remove_prefix(ponto_virgula + 1);
        }
    } catch (...) {
    }
    return false;
}

} // namespace interno

bool tem_tray() {
    return bandeja::barramento_de_sessao();
}

std::shared_ptr<Bandeja> criar_bandeja(std::string_view nome, const Imagem& icone,
                                       std::string_view titulo, std::shared_ptr<const Menu> menu) {
    try {
        if (!bandeja::barramento_de_sessao()) return nullptr;
        auto e = std::make_shared<bandeja::Estado>();
        e->nome = std::string(nome);
        e->titulo = std::string(titulo);
        e->pixmaps = bandeja::pixmaps_de(icone);
        e->menu = menu ? std::move(menu) : std::make_shared<const Menu>();
        auto b = std::make_shared<Bandeja>();
        b->e = std::move(e);
        return b;
    } catch (...) {
        return nullptr;
    }
}

void executar_bandeja(Bandeja& b) {
    // Our own reference: the state outlives whatever the caller does with `b` meanwhile.
    const std::shared_ptr<bandeja::Estado> e = b.e;
    if (!e) return;
    using Fase = bandeja::Estado::Fase;
    {
        std::lock_guard t(e->m);
        if (e->fase != Fase::nova) return;
        if (e->parar) {
            e->fase = Fase::terminada;
            return;
        }
        e->fase = Fase::rodando;
    }
    ++interno::g_servindo;
    try {
        bandeja::servir(e);
    } catch (...) {
        // No icon then; the mascot goes on without one.
    }
    --interno::g_servindo;
    std::lock_guard t(e->m);
    e->fase = Fase::terminada;
    e->cv.notify_all();
}

void parar_bandeja(Bandeja& b) {
    const std::shared_ptr<bandeja::Estado> e = b.e;
    if (!e) return;
    std::unique_lock t(e->m);
    e->parar = true;
    if (e->servidor) QMetaObject::invokeMethod(e->servidor, "sair_do_laco", Qt::QueuedConnection);
    // Bounded and short: a healthy bus lets the thread go within a few milliseconds. One stuck on
    // a frozen bus is left behind; it holds only its own state, and executar ends the process
    // without waiting for it (bandeja_presa).
    e->cv.wait_for(t, std::chrono::milliseconds(bandeja::ESPERA_PARADA_MS),
                   [&] { return e->fase != bandeja::Estado::Fase::rodando; });
}

void trocar_menu_bandeja(Bandeja& b, std::shared_ptr<const Menu> menu) {
    const std::shared_ptr<bandeja::Estado> e = b.e;
    if (!e) return;
    if (!menu) menu = std::make_shared<const Menu>();
    std::shared_ptr<const Menu> antigo; // released after the lock
    std::lock_guard t(e->m);
    antigo = std::exchange(e->menu, std::move(menu));
    if (e->servidor && !e->troca_pendente) {
        e->troca_pendente = true;
        QMetaObject::invokeMethod(e->servidor, "menu_trocado", Qt::QueuedConnection);
    }
}

} // namespace zelvik::plataforma
