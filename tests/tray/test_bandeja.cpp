// The tray icon over a real dbus-daemon: the process starts a private bus of its own (so tests run
// in parallel without sharing a watcher) and plays the desktop panel with hospedeiro.h on a
// second connection, while the icon runs on a thread of its own as the program runs it.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QRegularExpression>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hospedeiro.h"
#include "platform/platform.h"

using namespace zelvik;

// One event of EventGroup, (isvu), as a host writes it.
struct EventoTeste {
    int id = 0;
    QString tipo;
    QDBusVariant dados{QVariant(0)}; // never empty: an empty variant cannot be marshalled
    uint instante = 0;
};
Q_DECLARE_METATYPE(EventoTeste)
QDBusArgument& operator<<(QDBusArgument& a, const EventoTeste& e) {
    a.beginStructure();
    a << e.id << e.tipo << e.dados << e.instante;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, EventoTeste& e) {
    a.beginStructure();
    a >> e.id >> e.tipo >> e.dados >> e.instante;
    a.endStructure();
    return a;
}

// The test's own post to the UI thread, as the program's posting does: the call waits in a
// queue under a lock, and only a bare wake-up goes through Qt. (A functor handed to Qt directly
// would cross threads through Qt's own locks, which ThreadSanitizer cannot see.)
class CaixaUI : public QObject {
    Q_OBJECT
  public:
    void postar(std::function<void()> f) {
        {
            std::lock_guard t(m_);
            fila_.push_back(std::move(f));
        }
        QMetaObject::invokeMethod(this, "drenar", Qt::QueuedConnection);
    }

  private Q_SLOTS:
    void drenar() {
        std::vector<std::function<void()>> fs;
        {
            std::lock_guard t(m_);
            fs.swap(fila_);
        }
        for (auto& f : fs)
            f();
    }

  private:
    std::mutex m_;
    std::vector<std::function<void()>> fila_;
};
CaixaUI* caixa_ui = nullptr; // lives on the main thread for the whole run

using namespace std::chrono_literals;
using hospedeiro::Hospedeiro;
using hospedeiro::No;

namespace {

// ---- a private bus for this process
// ---------------------------------------------------------------

pid_t pid_barramento = -1;

// Starts `dbus-daemon --session` as a child that dies with us, and points the process at it. Must
// run before the first D-Bus connection: libdbus reads the address once.
bool iniciar_barramento() {
    int p[2];
    if (::pipe(p) != 0) return false;
    const pid_t pai = ::getpid();
    const pid_t f = ::fork();
    if (f < 0) return false;
    if (f == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != pai) ::_exit(1);
        ::close(p[0]);
        const std::string fd = "--print-address=" + std::to_string(p[1]);
        ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nosyslog", fd.c_str(),
                 nullptr);
        ::_exit(127);
    }
    ::close(p[1]);
    std::string endereco;
    char c;
    while (::read(p[0], &c, 1) == 1 && c != '\n')
        endereco.push_back(c);
    ::close(p[0]);
    if (endereco.empty()) return false;
    pid_barramento = f;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", endereco.c_str(), 1);
    return true;
}

void parar_barramento() {
    if (pid_barramento > 0) {
        ::kill(pid_barramento, SIGTERM);
        ::waitpid(pid_barramento, nullptr, 0);
    }
}

// ---- menus
// ---------------------------------------------------------------------------------------

ItemMenu comando(std::string t, std::function<void()> f = {}, bool habilitado = true) {
    ItemMenu i;
    i.texto = std::move(t);
    i.acao = std::move(f);
    i.habilitado = habilitado;
    return i;
}
ItemMenu submenu(std::string t, std::vector<ItemMenu> filhos) {
    ItemMenu i;
    i.tipo = ItemMenu::Tipo::submenu;
    i.texto = std::move(t);
    i.filhos = std::move(filhos);
    return i;
}
ItemMenu separador() {
    ItemMenu i;
    i.tipo = ItemMenu::Tipo::separador;
    return i;
}
ItemMenu marcavel(std::string t, std::function<bool()> m, bool radio,
                  std::function<void()> f = {}) {
    ItemMenu i = comando(std::move(t), std::move(f));
    i.marcado = std::move(m);
    i.radio = radio;
    return i;
}

// A known icon: every pixel differs, so a channel swap or a row shift shows.
Imagem icone_conhecido() {
    Imagem img(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            std::uint8_t* p = img.pixel(x, y);
            p[0] = static_cast<std::uint8_t>(x * 4);
            p[1] = static_cast<std::uint8_t>(y * 4);
            p[2] = static_cast<std::uint8_t>(x + y);
            p[3] = static_cast<std::uint8_t>(255 - x);
        }
    return img;
}

// Runs the icon on a thread of its own, as the program does, and stops it at the end.
struct Icone {
    std::shared_ptr<plataforma::Bandeja> b;
    std::thread t;
    std::future<void> fim;
    std::thread::id id_thread;

    explicit Icone(std::shared_ptr<const Menu> menu, std::string nome = "Zelvik") {
        b = plataforma::criar_bandeja(nome, icone_conhecido(), nome, std::move(menu));
    }
    void iniciar() {
        std::promise<std::thread::id> id;
        std::promise<void> terminou;
        fim = terminou.get_future();
        auto id_f = id.get_future();
        t = std::thread([this, id = std::move(id), terminou = std::move(terminou)]() mutable {
            id.set_value(std::this_thread::get_id());
            plataforma::executar_bandeja(*b);
            terminou.set_value();
        });
        id_thread = id_f.get();
    }
    bool terminou(std::chrono::milliseconds ms = 0ms) {
        return fim.valid() && fim.wait_for(ms) == std::future_status::ready;
    }
    ~Icone() {
        if (b) plataforma::parar_bandeja(*b);
        if (t.joinable()) {
            if (terminou(10s))
                t.join();
            else
                t.detach(); // reported by the test that left it running
        }
    }
};

// Events of the UI thread (the test's main thread) while waiting.
// The bounds here are far above what a busy machine takes and far below the D-Bus timeouts
// (25 s) that a blocking call would wait out.
bool esperar(const std::function<bool()>& f, int ms = 20000) {
    return Hospedeiro::esperar(f, ms);
}

// The action an item runs on the tray thread: it records where it ran, then posts to the UI
// thread as the program's actions do.
struct Registro {
    std::mutex m;
    std::vector<int> na_bandeja;          // the value of each run, in order
    std::vector<std::thread::id> threads; // where each run happened
    std::atomic<int> na_ui{0};            // runs that reached the UI thread

    std::function<void()> acao(int valor) {
        return [this, valor] {
            {
                std::lock_guard t(m);
                na_bandeja.push_back(valor);
                threads.push_back(std::this_thread::get_id());
            }
            caixa_ui->postar([this] { ++na_ui; });
        };
    }
    std::vector<int> valores() {
        std::lock_guard t(m);
        return na_bandeja;
    }
};

class Bandeja : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(plataforma::tem_tray()) << "the private bus is not reachable";
    }

    // Test host with the watcher's name, and the icon registered with it.
    QString registrar(Hospedeiro& h, Icone& icone) {
        EXPECT_TRUE(h.assumir_observador());
        icone.iniciar();
        EXPECT_TRUE(esperar([&] { return !h.registros().isEmpty(); }))
            << "the icon never registered";
        return h.registros().isEmpty() ? QString() : h.registros().last();
    }
};

// The menu that most tests read back.
struct MenuExemplo {
    std::atomic<int> movimento{0};
    std::atomic<bool> espelhar{true};
    Registro registro;

    std::shared_ptr<const Menu> menu() {
        return std::make_shared<const Menu>(Menu{
            submenu(
                "Movement",
                {
                    marcavel(
                        "Horizontal", [this] { return movimento == 0; }, true, registro.acao(10)),
                    marcavel(
                        "Vertical", [this] { return movimento == 1; }, true, registro.acao(11)),
                }),
            submenu("Size",
                    {
                        comando("Larger", registro.acao(20)),
                        comando("Smaller", registro.acao(21)),
                        separador(),
                        comando("Default_size", registro.acao(22)),
                    }),
            marcavel(
                "Flip when turning", [this] { return espelhar.load(); }, false, registro.acao(30)),
            separador(),
            comando("(41)", registro.acao(40), false),
            comando("Pause / Resume", registro.acao(50)),
            comando("Exit", registro.acao(60)),
        });
    }
};

// ---- registration
// ----------------------------------------------------------------------------------

TEST_F(Bandeja, RegistraNoObservadorComNomeDoProcesso) {
    MenuExemplo ex;
    Icone icone(ex.menu());
    ASSERT_TRUE(icone.b);
    Hospedeiro h;
    const QString s = registrar(h, icone);
    const QRegularExpression forma(
        QStringLiteral("^org\\.kde\\.StatusNotifierItem-%1-\\d+$").arg(::getpid()));
    EXPECT_TRUE(forma.match(s).hasMatch()) << s.toStdString();
    EXPECT_TRUE(h.tem_dono(s));
    EXPECT_EQ(h.registros().size(), 1);
}

TEST_F(Bandeja, ObservadorQueChegaDepoisRecebeORegistro) {
    MenuExemplo ex;
    Icone icone(ex.menu());
    icone.iniciar();
    Hospedeiro h;
    // A bus without a watcher: the icon is up and keeps waiting, without error.
    ASSERT_TRUE(esperar([&] { return !h.itens_no_barramento().isEmpty(); }));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(icone.terminou());
    EXPECT_TRUE(h.registros().isEmpty());

    ASSERT_TRUE(h.assumir_observador());
    ASSERT_TRUE(esperar([&] { return !h.registros().isEmpty(); }));
    EXPECT_EQ(h.registros().last(), h.itens_no_barramento().value(0));
}

TEST_F(Bandeja, ObservadorReiniciadoRecebeORegistroDeNovo) {
    MenuExemplo ex;
    Icone icone(ex.menu());
    QString servico;
    {
        Hospedeiro h(QStringLiteral("hospedeiro-1"));
        servico = registrar(h, icone);
        // The name released and taken again by the same connection.
        h.largar_observador();
        ASSERT_TRUE(h.assumir_observador());
        ASSERT_TRUE(esperar([&] { return h.registros().size() == 2; }));
        EXPECT_EQ(h.registros().last(), servico);
    } // this host's connection closes: the watcher vanishes with it

    Hospedeiro outro(QStringLiteral("hospedeiro-2"));
    ASSERT_TRUE(esperar([&] { return outro.assumir_observador(); }));
    ASSERT_TRUE(esperar([&] { return !outro.registros().isEmpty(); }));
    EXPECT_EQ(outro.registros().last(), servico);
    EXPECT_FALSE(icone.terminou());
}

// ---- item properties
// --------------------------------------------------------------------------------

TEST_F(Bandeja, PropriedadesDoItem) {
    MenuExemplo ex;
    Icone icone(ex.menu());
    Hospedeiro h;
    const QString s = registrar(h, icone);

    EXPECT_EQ(h.propriedade_item(s, "Id").toString(), "Zelvik");
    EXPECT_EQ(h.propriedade_item(s, "Title").toString(), "Zelvik");
    EXPECT_EQ(h.propriedade_item(s, "Category").toString(), "ApplicationStatus");
    EXPECT_EQ(h.propriedade_item(s, "Status").toString(), "Active");
    EXPECT_EQ(h.propriedade_item(s, "IconName").toString(), "");
    EXPECT_TRUE(h.propriedade_item(s, "ItemIsMenu").toBool());
    const QVariant menu = h.propriedade_item(s, "Menu");
    ASSERT_EQ(menu.metaType(), QMetaType::fromType<QDBusObjectPath>());
    EXPECT_EQ(qvariant_cast<QDBusObjectPath>(menu).path(), "/MenuBar");

    // ToolTip (sa(iiay)ss): its title is the icon's title.
    const QDBusMessage dica = h.chamar(s, "/StatusNotifierItem", "org.freedesktop.DBus.Properties",
                                       "Get", {"org.kde.StatusNotifierItem", "ToolTip"});
    ASSERT_EQ(dica.type(), QDBusMessage::ReplyMessage);
    const QDBusArgument a =
        qvariant_cast<QDBusArgument>(qvariant_cast<QDBusVariant>(dica.arguments().at(0)).variant());
    EXPECT_EQ(a.currentSignature(), "(sa(iiay)ss)");
    QString nome_icone, titulo, texto;
    a.beginStructure();
    a >> nome_icone;
    a.beginArray();
    while (!a.atEnd()) {
        int w, hh;
        QByteArray bytes;
        a.beginStructure();
        a >> w >> hh >> bytes;
        a.endStructure();
    }
    a.endArray();
    a >> titulo >> texto;
    a.endStructure();
    EXPECT_EQ(titulo, "Zelvik");

    // The clicks on the icon itself are accepted and run no action here (a primary click opens
    // the menu on the UI thread, which this program has not: see the end-to-end tray test).
    for (const char* m : {"Activate", "ContextMenu", "SecondaryActivate"})
        EXPECT_EQ(
            h.chamar(s, "/StatusNotifierItem", "org.kde.StatusNotifierItem", m, {5, 7}).type(),
            QDBusMessage::ReplyMessage)
            << m;
    EXPECT_EQ(
        h.chamar(s, "/StatusNotifierItem", "org.kde.StatusNotifierItem", "Scroll", {1, "vertical"})
            .type(),
        QDBusMessage::ReplyMessage);
    EXPECT_TRUE(ex.registro.valores().empty());

    // The menu object's own properties.
    const QString dbusmenu = "com.canonical.dbusmenu";
    EXPECT_EQ(h.propriedade(s, "/MenuBar", dbusmenu, "Version").toUInt(), 3u);
    EXPECT_EQ(h.propriedade(s, "/MenuBar", dbusmenu, "Status").toString(), "normal");
    EXPECT_TRUE(h.propriedade(s, "/MenuBar", dbusmenu, "TextDirection").isValid());
}

TEST_F(Bandeja, IconPixmapEmARGBNaOrdemDaRede) {
    MenuExemplo ex;
    Icone icone(ex.menu());
    Hospedeiro h;
    const QString s = registrar(h, icone);
    const auto px = h.pixmaps(s);
    ASSERT_TRUE(px.has_value());
    ASSERT_FALSE(px->empty());

    const hospedeiro::Pixmap& p = px->front();
    ASSERT_EQ(p.larg, 64);
    ASSERT_EQ(p.alt, 64);
    ASSERT_EQ(p.bytes.size(), 64 * 64 * 4);
    const Imagem origem = icone_conhecido();
    int diferentes = 0;
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const std::uint8_t* rgba = origem.pixel(x, y);
            const auto* argb =
                reinterpret_cast<const std::uint8_t*>(p.bytes.constData()) + (y * 64 + x) * 4;
            if (argb[0] != rgba[3] || argb[1] != rgba[0] || argb[2] != rgba[1] ||
                argb[3] != rgba[2])
                ++diferentes;
        }
    EXPECT_EQ(diferentes, 0);

    // The smaller copies for panels with small icons.
    std::vector<std::pair<int, int>> tamanhos;
    for (const auto& q : *px) {
        tamanhos.emplace_back(q.larg, q.alt);
        EXPECT_EQ(q.bytes.size(), q.larg * q.alt * 4);
    }
    EXPECT_EQ(tamanhos, (std::vector<std::pair<int, int>>{{64, 64}, {32, 32}, {22, 22}}));
}

// ---- the menu
// -----------------------------------------------------------------------------------------

TEST_F(Bandeja, LayoutTrazAArvoreInteiraEmOrdem) {
    MenuExemplo ex;
    Icone icone(ex.menu());
    Hospedeiro h;
    const QString s = registrar(h, icone);
    uint revisao = 0;
    const auto l = h.layout(s, 0, -1, {}, &revisao);
    ASSERT_TRUE(l.has_value());
    EXPECT_EQ(l->id, 0);
    EXPECT_EQ(l->props.value("children-display").toString(), "submenu");

    EXPECT_EQ(hospedeiro::texto(*l), "Movement >\n"
                                     "  (*) Horizontal\n"
                                     "  ( ) Vertical\n"
                                     "Size >\n"
                                     "  Larger\n"
                                     "  Smaller\n"
                                     "  ---\n"
                                     "  Default_size\n"
                                     "[x] Flip when turning\n"
                                     "---\n"
                                     "(41) (disabled)\n"
                                     "Pause / Resume\n"
                                     "Exit\n");

    // Raw properties: the mnemonic escape, toggle types, separator type.
    const No& tamanho = l->filhos.at(1);
    EXPECT_EQ(tamanho.filhos.at(3).props.value("label").toString(), "Default__size");
    EXPECT_EQ(tamanho.filhos.at(2).props.value("type").toString(), "separator");
    EXPECT_FALSE(tamanho.filhos.at(2).props.contains("label"));
    EXPECT_EQ(l->filhos.at(0).filhos.at(0).tipo_marca(), "radio");
    EXPECT_EQ(l->filhos.at(2).tipo_marca(), "checkmark");
    EXPECT_FALSE(tamanho.filhos.at(0).props.contains("toggle-type")); // no mark query, no mark
    EXPECT_FALSE(tamanho.filhos.at(0).props.contains("toggle-state"));

    // Every id is distinct and not the root's.
    std::vector<int> ids;
    std::function<void(const No&)> juntar = [&](const No& n) {
        for (const No& f : n.filhos) {
            ids.push_back(f.id);
            juntar(f);
        }
    };
    juntar(*l);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_GT(ids.front(), 0);

    // The same revision and ids on a second fetch.
    uint revisao2 = 0;
    const auto l2 = h.layout(s, 0, -1, {}, &revisao2);
    ASSERT_TRUE(l2);
    EXPECT_EQ(revisao2, revisao);
    EXPECT_EQ(l2->filhos.at(1).filhos.at(3).id, tamanho.filhos.at(3).id);
}

TEST_F(Bandeja, LayoutPorRamoProfundidadeEFiltro) {
    MenuExemplo ex;
    Icone icone(ex.menu());
    Hospedeiro h;
    const QString s = registrar(h, icone);
    const auto tudo = h.layout(s);
    ASSERT_TRUE(tudo);
    const No& tamanho = tudo->filhos.at(1);

    // One branch.
    const auto ramo = h.layout(s, tamanho.id);
    ASSERT_TRUE(ramo);
    EXPECT_EQ(ramo->id, tamanho.id);
    ASSERT_EQ(ramo->filhos.size(), 4u);
    EXPECT_EQ(ramo->filhos.at(0).rotulo(), "Larger");

    // Depth 0: the node alone; depth 1: its children without theirs.
    const auto raso = h.layout(s, 0, 0);
    ASSERT_TRUE(raso);
    EXPECT_TRUE(raso->filhos.empty());
    const auto um = h.layout(s, 0, 1);
    ASSERT_TRUE(um);
    EXPECT_EQ(um->filhos.size(), tudo->filhos.size());
    EXPECT_TRUE(um->filhos.at(0).filhos.empty());

    // Only the properties asked for.
    const auto so_rotulo = h.layout(s, 0, -1, {"label"});
    ASSERT_TRUE(so_rotulo);
    EXPECT_EQ(so_rotulo->filhos.at(0).props.keys(), QStringList{"label"});
    EXPECT_TRUE(so_rotulo->filhos.at(3).props.isEmpty()); // the separator has no label

    // An unknown parent is an error, not a crash.
    const QDBusMessage erro = h.chamar_menu(s, "GetLayout", {9999, -1, QStringList()});
    EXPECT_EQ(erro.type(), QDBusMessage::ErrorMessage);

    // GetProperty and GetGroupProperties agree with the layout.
    const int maior = tamanho.filhos.at(0).id;
    const QDBusMessage p = h.chamar_menu(s, "GetProperty", {maior, "label"});
    ASSERT_EQ(p.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(qvariant_cast<QDBusVariant>(p.arguments().at(0)).variant().toString(), "Larger");
    EXPECT_EQ(h.chamar_menu(s, "GetProperty", {maior, "no-such-property"}).type(),
              QDBusMessage::ErrorMessage);

    const QDBusMessage g =
        h.chamar_menu(s, "GetGroupProperties",
                      {QVariant::fromValue(QList<int>{maior, 9999}), QStringList{"label"}});
    ASSERT_EQ(g.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(g.signature(), "a(ia{sv})");
    const QDBusArgument a = qvariant_cast<QDBusArgument>(g.arguments().at(0));
    std::vector<std::pair<int, QString>> lidos;
    a.beginArray();
    while (!a.atEnd()) {
        int id;
        QVariantMap props;
        a.beginStructure();
        a >> id >> props;
        a.endStructure();
        lidos.emplace_back(id, props.value("label").toString());
    }
    a.endArray();
    EXPECT_EQ(lidos, (std::vector<std::pair<int, QString>>{{maior, "Larger"}}));

    // Nothing to prepare before showing.
    const QDBusMessage mostrar = h.chamar_menu(s, "AboutToShow", {0});
    ASSERT_EQ(mostrar.type(), QDBusMessage::ReplyMessage);
    EXPECT_FALSE(mostrar.arguments().at(0).toBool());
    const QDBusMessage grupo =
        h.chamar_menu(s, "AboutToShowGroup", {QVariant::fromValue(QList<int>{0, 9999})});
    ASSERT_EQ(grupo.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(grupo.signature(), "aiai");
}

TEST_F(Bandeja, MarcasSaoLidasQuandoOHospedeiroPergunta) {
    MenuExemplo ex;
    Icone icone(ex.menu());
    Hospedeiro h;
    const QString s = registrar(h, icone);
    auto estados = [&] {
        const auto l = h.layout(s);
        EXPECT_TRUE(l);
        if (!l) return std::vector<int>{};
        return std::vector<int>{l->filhos.at(0).filhos.at(0).estado_marca(),
                                l->filhos.at(0).filhos.at(1).estado_marca(),
                                l->filhos.at(2).estado_marca()};
    };
    EXPECT_EQ(estados(), (std::vector<int>{1, 0, 1}));

    // The state changes with no new menu handed over: the next fetch shows it.
    ex.movimento = 1;
    ex.espelhar = false;
    EXPECT_EQ(estados(), (std::vector<int>{0, 1, 0}));

    const int vertical = h.layout(s)->filhos.at(0).filhos.at(1).id;
    ex.movimento = 0;
    const QDBusMessage p = h.chamar_menu(s, "GetProperty", {vertical, "toggle-state"});
    ASSERT_EQ(p.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(qvariant_cast<QDBusVariant>(p.arguments().at(0)).variant().toInt(), 0);
}

TEST_F(Bandeja, CliqueRodaAAcaoUmaVezNaThreadDaBandeja) {
    MenuExemplo ex;
    Icone icone(ex.menu());
    Hospedeiro h;
    const QString s = registrar(h, icone);
    const auto l = h.layout(s);
    ASSERT_TRUE(l);
    const No* maior = hospedeiro::achar(*l, "Size/Larger");
    ASSERT_TRUE(maior);

    EXPECT_EQ(h.clicar(s, maior->id).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(esperar([&] { return ex.registro.na_ui == 1; }));
    std::this_thread::sleep_for(200ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(ex.registro.valores(), std::vector<int>{20});
    EXPECT_EQ(ex.registro.na_ui, 1);
    {
        std::lock_guard t(ex.registro.m);
        ASSERT_EQ(ex.registro.threads.size(), 1u);
        EXPECT_EQ(ex.registro.threads[0], icone.id_thread);
        EXPECT_NE(ex.registro.threads[0], std::this_thread::get_id());
    }

    // A label holding "/" is reached whole; a radio item runs its action like a command.
    EXPECT_EQ(h.clicar(s, hospedeiro::achar(*l, "Pause / Resume")->id).type(),
              QDBusMessage::ReplyMessage);
    EXPECT_EQ(h.clicar(s, hospedeiro::achar(*l, "Movement/Vertical")->id).type(),
              QDBusMessage::ReplyMessage);
    ASSERT_TRUE(esperar([&] { return ex.registro.na_ui == 3; }));

    // What runs nothing: other events, a submenu, a separator, a disabled entry; an unknown id
    // is an error.
    EXPECT_EQ(h.clicar(s, maior->id, "hovered").type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(h.clicar(s, hospedeiro::achar(*l, "Size")->id).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(h.clicar(s, l->filhos.at(3).id).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(h.clicar(s, hospedeiro::achar(*l, "(41)")->id).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(h.clicar(s, 9999).type(), QDBusMessage::ErrorMessage);
    std::this_thread::sleep_for(200ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(ex.registro.valores(), (std::vector<int>{20, 50, 11}));
}

TEST_F(Bandeja, EventGroupRodaCadaCliqueEmOrdem) {
    MenuExemplo ex;
    Icone icone(ex.menu());
    Hospedeiro h;
    const QString s = registrar(h, icone);
    const auto l = h.layout(s);
    ASSERT_TRUE(l);
    const int sair = hospedeiro::achar(*l, "Exit")->id;
    const int menor = hospedeiro::achar(*l, "Size/Smaller")->id;

    // a(isvu), as a host sends it.
    QDBusMessage m =
        QDBusMessage::createMethodCall(s, "/MenuBar", "com.canonical.dbusmenu", "EventGroup");
    QList<EventoTeste> eventos;
    for (int id : {sair, menor, 9999})
        eventos.append({id, "clicked", QDBusVariant(QString()), 0u});
    m << QVariant::fromValue(eventos);
    const QDBusMessage r = h.conexao().call(m, QDBus::Block, 5000);
    ASSERT_EQ(r.type(), QDBusMessage::ReplyMessage) << r.errorMessage().toStdString();
    ASSERT_EQ(r.signature(), "ai");
    const QDBusArgument erros = qvariant_cast<QDBusArgument>(r.arguments().at(0));
    QList<int> ids_com_erro;
    erros >> ids_com_erro;
    EXPECT_EQ(ids_com_erro, QList<int>{9999});
    ASSERT_TRUE(esperar([&] { return ex.registro.na_ui == 2; }));
    EXPECT_EQ(ex.registro.valores(), (std::vector<int>{60, 21}));
}

TEST_F(Bandeja, TrocarMenuAvisaOHospedeiroEMostraOsNovosRotulos) {
    MenuExemplo ex;
    Icone icone(ex.menu());
    Hospedeiro h;
    const QString s = registrar(h, icone);
    ASSERT_TRUE(h.seguir_layout(s));
    uint antes = 0;
    ASSERT_TRUE(h.layout(s, 0, -1, {}, &antes));

    Registro novo;
    plataforma::trocar_menu_bandeja(
        *icone.b,
        std::make_shared<const Menu>(Menu{
            submenu("Tamanho", {comando("Maior", novo.acao(1)), comando("Menor", novo.acao(2))}),
            comando("Sair", novo.acao(3)),
        }));
    ASSERT_TRUE(esperar([&] { return !h.layouts.empty(); }));
    EXPECT_GT(h.layouts.back().revisao, antes);
    EXPECT_EQ(h.layouts.back().pai, 0);

    uint depois = 0;
    const auto l = h.layout(s, 0, -1, {}, &depois);
    ASSERT_TRUE(l);
    EXPECT_EQ(depois, h.layouts.back().revisao);
    EXPECT_EQ(hospedeiro::texto(*l), "Tamanho >\n  Maior\n  Menor\nSair\n");

    // The new menu's actions run, not the old ones.
    EXPECT_EQ(h.clicar(s, hospedeiro::achar(*l, "Tamanho/Maior")->id).type(),
              QDBusMessage::ReplyMessage);
    ASSERT_TRUE(esperar([&] { return novo.na_ui == 1; }));
    EXPECT_EQ(novo.valores(), std::vector<int>{1});
    EXPECT_TRUE(ex.registro.valores().empty());
}

TEST_F(Bandeja, MenuTrocadoAntesDeExecutarEhOServido) {
    MenuExemplo ex;
    Icone icone(ex.menu());
    plataforma::trocar_menu_bandeja(*icone.b, std::make_shared<const Menu>(Menu{comando("Outro")}));
    Hospedeiro h;
    const QString s = registrar(h, icone);
    ASSERT_TRUE(esperar([&] {
        const auto l = h.layout(s);
        return l && hospedeiro::texto(*l) == "Outro\n";
    }));
}

// ---- stopping
// -------------------------------------------------------------------------------------------

TEST_F(Bandeja, PararTiraOIconeDoBarramento) {
    MenuExemplo ex;
    Icone icone(ex.menu());
    Hospedeiro h;
    const QString s = registrar(h, icone);
    ASSERT_TRUE(h.tem_dono(s));

    const auto t0 = std::chrono::steady_clock::now();
    plataforma::parar_bandeja(*icone.b);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 5s);
    EXPECT_TRUE(icone.terminou(10s)) << "executar_bandeja did not return";
    EXPECT_FALSE(h.tem_dono(s)) << "the icon's name is still on the bus";

    // Twice, and a menu handed over after the end, are harmless.
    const auto t1 = std::chrono::steady_clock::now();
    plataforma::parar_bandeja(*icone.b);
    EXPECT_LT(std::chrono::steady_clock::now() - t1, 2s);
    plataforma::trocar_menu_bandeja(*icone.b, ex.menu());
    plataforma::trocar_menu_bandeja(*icone.b, nullptr);
    // A second run of a stopped icon returns at once.
    plataforma::executar_bandeja(*icone.b);
    EXPECT_TRUE(h.itens_no_barramento().isEmpty());
}

TEST_F(Bandeja, PararAntesDeExecutar) {
    MenuExemplo ex;
    Icone icone(ex.menu());
    const auto t0 = std::chrono::steady_clock::now();
    plataforma::parar_bandeja(*icone.b);
    EXPECT_LT(std::chrono::steady_clock::now() - t0, 2s);
    icone.iniciar();
    EXPECT_TRUE(icone.terminou(10s));
    Hospedeiro h;
    EXPECT_TRUE(h.itens_no_barramento().isEmpty());
}

TEST_F(Bandeja, PararLogoAoIniciar) {
    // Stop races the start-up on the tray thread: either way the run ends and the name goes.
    for (int i = 0; i < 5; ++i) {
        MenuExemplo ex;
        Icone icone(ex.menu());
        icone.iniciar();
        std::this_thread::sleep_for(std::chrono::milliseconds(i * 3));
        plataforma::parar_bandeja(*icone.b);
        EXPECT_TRUE(icone.terminou(10s)) << i;
    }
    Hospedeiro h;
    EXPECT_TRUE(esperar([&] { return h.itens_no_barramento().isEmpty(); }));
}

// ---- no bus
// -----------------------------------------------------------------------------------------------

TEST(BandejaSemBarramento, SemBarramentoNaoHaIcone) {
    const char* atual = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(atual);
    const std::string real = atual;
    struct Caso {
        const char* endereco; // null: unset
        bool esperado;
    };
    std::string escapado = real;
    for (std::size_t p; (p = escapado.find('/')) != std::string::npos;)
        escapado.replace(p, 1, "%2f");
    const std::string depois_de_um_ruim = "unix:path=/nonexistent/zelvik-bus;" + real;
    const Caso casos[] = {
        {nullptr, false},
        {"", false},
        {"unix:path=/nonexistent/zelvik-bus", false},
        {"unix:abstract=zelvik-no-such-bus-8d1f", false},
        {"tcp:host=127.0.0.1,port=1", false},
        {"unix:tmpdir=/tmp", false},
        {"garbage", false},
        {"launchd:env=X", false},
        {real.c_str(), true},
        {escapado.c_str(), true},
        {depois_de_um_ruim.c_str(), true},
    };
    for (const Caso& c : casos) {
        if (c.endereco)
            ::setenv("DBUS_SESSION_BUS_ADDRESS", c.endereco, 1);
        else
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        const char* nome = c.endereco ? c.endereco : "(unset)";
        EXPECT_EQ(plataforma::tem_tray(), c.esperado) << nome;
        auto b = plataforma::criar_bandeja("Zelvik", icone_conhecido(), "Zelvik",
                                           std::make_shared<const Menu>());
        EXPECT_EQ(b != nullptr, c.esperado) << nome;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", real.c_str(), 1);
}

// ---- concurrency
// ------------------------------------------------------------------------------------------

// 500 clicks while the UI thread keeps handing over new menus of the same shape.
TEST_F(Bandeja, RajadaDeCliquesComTrocasDeMenu) {
    constexpr int ITENS = 10;
    constexpr int CLIQUES = 500;
    Registro reg;
    auto menu = [&](int versao) {
        Menu m;
        std::vector<ItemMenu> filhos;
        for (int i = 0; i < ITENS; ++i)
            filhos.push_back(
                comando("Item " + std::to_string(i) + " v" + std::to_string(versao), reg.acao(i)));
        m.push_back(submenu("Itens", std::move(filhos)));
        m.push_back(separador());
        m.push_back(comando("Exit"));
        return std::make_shared<const Menu>(std::move(m));
    };
    Icone icone(menu(0));
    Hospedeiro h;
    const QString s = registrar(h, icone);
    const auto l = h.layout(s);
    ASSERT_TRUE(l);
    std::vector<int> ids;
    for (const No& f : l->filhos.at(0).filhos)
        ids.push_back(f.id);
    ASSERT_EQ(ids.size(), static_cast<std::size_t>(ITENS));

    std::vector<int> esperado;
    for (int k = 0; k < CLIQUES; ++k) {
        ASSERT_TRUE(h.enviar_clique(s, ids[k % ITENS]));
        esperado.push_back(k % ITENS);
        if (k % 5 == 0) plataforma::trocar_menu_bandeja(*icone.b, menu(k));
        if (k % 50 == 0) QCoreApplication::processEvents();
    }
    EXPECT_TRUE(esperar([&] { return reg.na_ui == CLIQUES; }, 60000)) << reg.na_ui;
    std::this_thread::sleep_for(100ms);
    QCoreApplication::processEvents();
    EXPECT_EQ(reg.na_ui, CLIQUES);
    EXPECT_EQ(reg.valores(), esperado);
    {
        std::lock_guard t(reg.m);
        for (const auto& id : reg.threads)
            ASSERT_EQ(id, icone.id_thread);
    }
    // Still serving, with the last menu.
    const auto fim = h.layout(s);
    ASSERT_TRUE(fim);
    EXPECT_EQ(fim->filhos.at(0).filhos.at(0).rotulo(), "Item 0 v495");
}

} // namespace

int main(int argc, char** argv) {
    if (!iniciar_barramento()) {
        std::fprintf(stderr, "could not start dbus-daemon\n");
        return 1;
    }
    int rc;
    {
        QCoreApplication app(argc, argv);
        qDBusRegisterMetaType<EventoTeste>();
        qDBusRegisterMetaType<QList<EventoTeste>>();
        CaixaUI caixa;
        caixa_ui = &caixa;
        ::testing::InitGoogleTest(&argc, argv);
        rc = RUN_ALL_TESTS();
    }
    parar_barramento();
    return rc;
}

#include "test_bandeja.moc"
