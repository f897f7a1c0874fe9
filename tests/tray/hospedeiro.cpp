/*
 * Plays the desktop panel's side of a tray icon over D-Bus for tests. Icons found through their
 * registrations or their bus names are queried with blocking calls, and the menu reply is decoded
 * into a tree of nodes held by value. That tree is then searched by label path or printed as text,
 * and a node's id from it is what a click sends back. Registrations and layout signals arrive only
 * while the calling thread's events run, so a test waits for them in the polling loop here.
 */
#include "hospedeiro.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QThread>

namespace hospedeiro {

namespace {

const QString OBSERVADOR = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString CAMINHO_OBSERVADOR = QStringLiteral("/StatusNotifierWatcher");
const QString MENU = QStringLiteral("com.canonical.dbusmenu");
const QString PROPRIEDADES = QStringLiteral("org.freedesktop.DBus.Properties");

// The reads must follow the wire order (ia{sv}av): id, properties, children. Each child comes
// boxed in a variant that holds another structure of the same shape, hence the recursion. Taking
// the argument by const reference selects Qt's reading overloads of beginStructure and beginArray.
No ler_no(const QDBusArgument& a) {
    No n;
    a.beginStructure();
    a >> n.id >> n.props;
    a.beginArray();
    while (!a.atEnd()) {
        QDBusVariant v;
        a >> v;
        n.filhos.push_back(ler_no(qvariant_cast<QDBusArgument>(v.variant())));
    }
    a.endArray();
    a.endStructure();
    return n;
}

// a{sv} values arrive as variants that may still hold a QDBusVariant.
void desembrulhar(No& n) {
    // Replaced in place, because the accessors of No call toString, toBool or toInt directly, and
    // those do not look inside a QDBusVariant.
    for (auto it = n.props.begin(); it != n.props.end(); ++it)
        if (it->metaType() == QMetaType::fromType<QDBusVariant>())
            *it = qvariant_cast<QDBusVariant>(*it).variant();
    for (No& f : n.filhos)
        desembrulhar(f);
}

// Matches labels as prefixes of the path instead of splitting it at "/", so "Pause / Resume" is
// found whole. "Size/Larger" matches "Size", sees "/" at index 4 and goes on with "Larger" among
// its children. A path that ends in "/" yields the entry before it.
const No* achar_em(const No& n, const QString& resto) {
    if (resto.isEmpty()) return &n;
    for (const No& f : n.filhos) {
        const QString r = f.rotulo();
        if (f.separador() || r.isEmpty() || !resto.startsWith(r)) continue;
        if (resto.size() == r.size()) return &f;
        // The remainder is longer than the label here, so the index is in range. A miss below this
        // entry does not end the search: a later sibling may still match.
        if (resto.at(r.size()) == QLatin1Char('/'))
            if (const No* achado = achar_em(f, resto.mid(r.size() + 1))) return achado;
    }
    return nullptr;
}

// Writes the children of the node, not the node itself, so the root never appears in the output.
void escrever(const No& n, int nivel, bool ids, std::string& saida) {
    for (const No& f : n.filhos) {
        std::string linha(static_cast<std::size_t>(nivel) * 2, ' ');
        if (f.separador()) {
            linha += "---";
        } else {
            // Other toggle types print no mark, and a state other than 1, including the -1 used
            // when none was sent, prints as unmarked.
            const QString tipo = f.tipo_marca();
            const bool marcado = f.estado_marca() == 1;
            if (tipo == QLatin1String("radio"))
                linha += marcado ? "(*) " : "( ) ";
            else if (tipo == QLatin1String("checkmark"))
                linha += marcado ? "[x] " : "[ ] ";
            linha += f.rotulo().toStdString();
            if (f.submenu()) linha += " >";
            if (!f.habilitado()) linha += " (disabled)";
        }
        if (ids) linha += " #" + std::to_string(f.id);
        saida += linha + "\n";
        if (!f.separador()) escrever(f, nivel + 1, ids, saida);
    }
}

} // namespace

QString No::rotulo() const {
    const QString bruto = props.value(QStringLiteral("label")).toString();
    QString r;
    for (qsizetype i = 0; i < bruto.size(); ++i) {
        if (bruto.at(i) == QLatin1Char('_')) {
            // Both characters of a pair are consumed together, so "a___b" becomes "a_b": the pair
            // gives one underscore and the third is dropped as a mnemonic mark.
            if (i + 1 < bruto.size() && bruto.at(i + 1) == QLatin1Char('_')) {
                r += QLatin1Char('_');
                ++i;
            }
            continue;
        }
        r += bruto.at(i);
    }
    return r;
}

// Looks at direct children only and returns the first match. The pointer leads into this node's
// own vector, so it lasts only as long as that is left unchanged.
const No* No::filho(const QString& r) const {
    for (const No& f : filhos)
        if (!f.separador() && f.rotulo() == r) return &f;
    return nullptr;
}

// ---- watcher
// -------------------------------------------------------------------------------------

void Observador::RegisterStatusNotifierItem(const QString& service) {
    // An item may give an object path instead of a name; then its sender is the service.
    const QString s =
        service.startsWith(QLatin1Char('/')) && calledFromDBus() ? message().service() : service;
    // Recorded before the signal, so whoever reacts to it already finds the name in the list.
    // Repeated registrations are kept as separate entries.
    registros.append(s);
    emit StatusNotifierItemRegistered(s);
}

// The name is not stored, since the watcher reports a host as present in any case.
void Observador::RegisterStatusNotifierHost(const QString&) {
    emit StatusNotifierHostRegistered();
}

// ---- host
// ----------------------------------------------------------------------------------------

Hospedeiro::Hospedeiro(const QString& nome_conexao)
    : nome_(nome_conexao),
      con_(QDBusConnection::connectToBus(QDBusConnection::SessionBus, nome_conexao)),
      observador_(new Observador(this)) {}

Hospedeiro::~Hospedeiro() {
    largar_observador();
    if (objeto_registrado_) con_.unregisterObject(CAMINHO_OBSERVADOR);
    // Drops this object's reference first: Qt closes a named connection only once no
    // QDBusConnection refers to it.
    con_ = QDBusConnection(QString());
    QDBusConnection::disconnectFromBus(nome_);
}

bool Hospedeiro::conectado() const {
    return con_.isConnected();
}

bool Hospedeiro::assumir_observador() {
    // The object is exported before the name is requested, so a client that sees the name appear
    // can call it at once. The flag keeps a second call from exporting it again.
    if (!objeto_registrado_)
        objeto_registrado_ = con_.registerObject(CAMINHO_OBSERVADOR, observador_,
                                                 QDBusConnection::ExportAllContents);
    return objeto_registrado_ && con_.registerService(OBSERVADOR);
}

void Hospedeiro::largar_observador() {
    if (con_.isConnected()) con_.unregisterService(OBSERVADOR);
}

bool Hospedeiro::esperar(const std::function<bool()>& pronto, int ms) {
    QElapsedTimer t;
    t.start();
    // The condition is tested before the clock, so it runs at least once even with 0 ms. It runs
    // again after each round of events and should be cheap to repeat.
    while (!pronto()) {
        if (t.elapsed() >= ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

QStringList Hospedeiro::itens_no_barramento() {
    QStringList r;
    if (!con_.interface()) return r;
    const QDBusReply<QStringList> nomes = con_.interface()->registeredServiceNames();
    if (!nomes.isValid()) return r;
    for (const QString& n : nomes.value())
        if (n.startsWith(QLatin1String("org.kde.StatusNotifierItem-"))) r.append(n);
    return r;
}

bool Hospedeiro::tem_dono(const QString& servico) {
    if (!con_.interface()) return false;
    const QDBusReply<bool> r = con_.interface()->isServiceRegistered(servico);
    return r.isValid() && r.value();
}

std::optional<QString> Hospedeiro::esperar_item(int ms) {
    std::optional<QString> achado;
    esperar(
        [&] {
            // Our own registrations win, and the latest one counts. The bus listing covers an icon
            // that started earlier and has not registered with us.
            if (!registros().isEmpty()) {
                achado = registros().last();
                return true;
            }
            const QStringList nomes = itens_no_barramento();
            if (!nomes.isEmpty()) achado = nomes.first();
            return achado.has_value();
        },
        ms);
    return achado;
}

QDBusMessage Hospedeiro::chamar(const QString& servico, const QString& caminho,
                                const QString& interface, const QString& metodo,
                                const QVariantList& args) {
    QDBusMessage m = QDBusMessage::createMethodCall(servico, caminho, interface, metodo);
    m.setArguments(args);
    // Block does not run the event loop while waiting, so slots fire later, in esperar. A failure
    // or timeout comes back as an error message, which callers detect by its type.
    return con_.call(m, QDBus::Block, 5000);
}

QDBusMessage Hospedeiro::chamar_menu(const QString& servico, const QString& metodo,
                                     const QVariantList& args) {
    return chamar(servico, caminho_menu(servico), MENU, metodo, args);
}

QVariant Hospedeiro::propriedade(const QString& servico, const QString& caminho,
                                 const QString& interface, const QString& nome) {
    const QDBusMessage r =
        chamar(servico, caminho, PROPRIEDADES, QStringLiteral("Get"), {interface, nome});
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().isEmpty()) return {};
    return qvariant_cast<QDBusVariant>(r.arguments().first()).variant();
}

std::optional<std::vector<Pixmap>> Hospedeiro::pixmaps(const QString& servico) {
    const QVariant v = propriedade_item(servico, QStringLiteral("IconPixmap"));
    // Qt leaves an array of structures it has no registered type for as a QDBusArgument. The
    // signature is checked before decoding, because the reads below assume exactly that shape. An
    // empty array gives an empty vector, not nullopt.
    if (!v.isValid() || v.metaType() != QMetaType::fromType<QDBusArgument>()) return std::nullopt;
    const QDBusArgument a = qvariant_cast<QDBusArgument>(v);
    if (a.currentSignature() != QLatin1String("a(iiay)")) return std::nullopt;
    std::vector<Pixmap> r;
    a.beginArray();
    while (!a.atEnd()) {
        Pixmap p;
        a.beginStructure();
        a >> p.larg >> p.alt >> p.bytes;
        a.endStructure();
        r.push_back(p);
    }
    a.endArray();
    return r;
}

QString Hospedeiro::caminho_menu(const QString& servico) {
    auto it = menus_.find(servico);
    if (it != menus_.end()) return it->second;
    const QString c =
        qvariant_cast<QDBusObjectPath>(propriedade_item(servico, QStringLiteral("Menu"))).path();
    // Only a path that was obtained is cached, so a failed query is tried again at the next call.
    if (!c.isEmpty()) menus_[servico] = c;
    return c;
}

std::optional<No> Hospedeiro::layout(const QString& servico, int pai, int profundidade,
                                     const QStringList& nomes, uint* revisao) {
    const QDBusMessage r =
        chamar_menu(servico, QStringLiteral("GetLayout"), {pai, profundidade, nomes});
    // The signature check guards the recursive decoding. On failure the caller's revision is left
    // untouched.
    if (r.type() != QDBusMessage::ReplyMessage || r.arguments().size() != 2 ||
        r.signature() != "u(ia{sv}av)")
        return std::nullopt;
    if (revisao) *revisao = r.arguments().at(0).toUInt();
    No n = ler_no(qvariant_cast<QDBusArgument>(r.arguments().at(1)));
    desembrulhar(n);
    return n;
}

QDBusMessage Hospedeiro::clicar(const QString& servico, int id, const QString& evento) {
    // The data argument is wrapped in a QDBusVariant to travel as a variant rather than a plain
    // string, and 0u makes the timestamp unsigned, giving the signature isvu.
    return chamar_menu(servico, QStringLiteral("Event"),
                       {id, evento, QVariant::fromValue(QDBusVariant(QString())), 0u});
}

bool Hospedeiro::enviar_clique(const QString& servico, int id) {
    // The first use for a service may still block while the menu path is fetched; after that only
    // the send remains, and its reply is not looked at.
    QDBusMessage m = QDBusMessage::createMethodCall(servico, caminho_menu(servico), MENU,
                                                    QStringLiteral("Event"));
    m.setArguments(
        {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(QString())), 0u});
    return con_.send(m);
}

bool Hospedeiro::seguir_layout(const QString& servico) {
    // The slot's parameter types must fit the signal's (uint, int), or the connection is refused.
    return con_.connect(servico, caminho_menu(servico), MENU, QStringLiteral("LayoutUpdated"), this,
                        SLOT(layout_atualizado(uint, int)));
}

void Hospedeiro::layout_atualizado(uint revisao, int pai) {
    layouts.push_back({revisao, pai});
}

const No* achar(const No& raiz, const QString& caminho) {
    // An empty path is caught here because achar_em would answer it with the root. The result
    // points into raiz, which must outlive it.
    return caminho.isEmpty() ? nullptr : achar_em(raiz, caminho);
}

std::string texto(const No& raiz, bool ids) {
    std::string s;
    escrever(raiz, 0, ids, s);
    return s;
}

} // namespace hospedeiro
