/*
 * Serves the tray icon and its menu over D-Bus, on the thread that owns the controller. The
 * controller exports both objects, takes a service name and registers with the watcher, again
 * whenever the watcher gets a new owner. A menu is flattened into numbered nodes; requests find a
 * node by number, read its properties afresh or run its action. The current menu lives in state
 * shared under a mutex: a queued menu_trocado copies it, rebuilds the nodes and announces a new
 * revision. The stream operators fix the wire layouts, and registrar_tipos has to run before those
 * types travel.
 */
#include "bandeja_dbus.h"

#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusServiceWatcher>
#include <QEventLoop>

#include <unistd.h>

#include <algorithm>
#include <exception>

namespace zelvik::plataforma::bandeja {

// ---- marshalling
// ---------------------------------------------------------------------------------

QDBusArgument& operator<<(QDBusArgument& a, const PixmapDbus& p) {
    // The order of the fields is the wire format: width, height, then the bytes. The reading
    // operator has to follow the same order, as in the pairs below.
    a.beginStructure();
    a << p.larg << p.alt << p.bytes;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, PixmapDbus& p) {
    a.beginStructure();
    a >> p.larg >> p.alt >> p.bytes;
    a.endStructure();
    return a;
}

QDBusArgument& operator<<(QDBusArgument& a, const DicaDbus& d) {
    a.beginStructure();
    a << d.icone << d.pixmaps << d.titulo << d.texto;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, DicaDbus& d) {
    a.beginStructure();
    a >> d.icone >> d.pixmaps >> d.titulo >> d.texto;
    a.endStructure();
    return a;
}

QDBusArgument& operator<<(QDBusArgument& a, const NoLayout& n) {
    a.beginStructure();
    a << n.id << n.props;
    // Children travel inside variants because a D-Bus signature cannot describe a type that
    // contains itself.
    a.beginArray(QMetaType::fromType<QDBusVariant>());
    for (const NoLayout& f : n.filhos)
        a << QDBusVariant(QVariant::fromValue(f));
    a.endArray();
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, NoLayout& n) {
    a.beginStructure();
    a >> n.id >> n.props;
    // Without this, reading into a node already in use would append to its old children.
    n.filhos.clear();
    a.beginArray();
    while (!a.atEnd()) {
        QDBusVariant v;
        a >> v;
        NoLayout f;
        // A structure inside a variant arrives still packed as a QDBusArgument; unpacking it calls
        // this operator again, one level deeper.
        qvariant_cast<QDBusArgument>(v.variant()) >> f;
        n.filhos.append(f);
    }
    a.endArray();
    a.endStructure();
    return a;
}

QDBusArgument& operator<<(QDBusArgument& a, const PropsItem& p) {
    a.beginStructure();
    a << p.id << p.props;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, PropsItem& p) {
    a.beginStructure();
    a >> p.id >> p.props;
    a.endStructure();
    return a;
}

QDBusArgument& operator<<(QDBusArgument& a, const PropsRemovidas& p) {
    a.beginStructure();
    a << p.id << p.nomes;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, PropsRemovidas& p) {
    a.beginStructure();
    a >> p.id >> p.nomes;
    a.endStructure();
    return a;
}

QDBusArgument& operator<<(QDBusArgument& a, const EventoMenu& e) {
    a.beginStructure();
    a << e.id << e.tipo << e.dados << e.instante;
    a.endStructure();
    return a;
}
const QDBusArgument& operator>>(const QDBusArgument& a, EventoMenu& e) {
    a.beginStructure();
    a >> e.id >> e.tipo >> e.dados >> e.instante;
    a.endStructure();
    return a;
}

void registrar_tipos() {
    static std::once_flag uma_vez;
    // Each tray thread passes through here, but the registration is process-wide and needed once.
    // List types are registered besides their elements, since Qt treats them as separate types.
    std::call_once(uma_vez, [] {
        qDBusRegisterMetaType<PixmapDbus>();
        qDBusRegisterMetaType<ListaPixmaps>();
        qDBusRegisterMetaType<DicaDbus>();
        qDBusRegisterMetaType<NoLayout>();
        qDBusRegisterMetaType<PropsItem>();
        qDBusRegisterMetaType<ListaPropsItem>();
        qDBusRegisterMetaType<PropsRemovidas>();
        qDBusRegisterMetaType<ListaPropsRemovidas>();
        qDBusRegisterMetaType<EventoMenu>();
        qDBusRegisterMetaType<ListaEventos>();
    });
}

// ---- StatusNotifierItem
// --------------------------------------------------------------------------

ItemStatus::ItemStatus(const Estado& e, QString caminho_menu, QObject* pai)
    : QObject(pai), id_(QString::fromStdString(e.nome)), titulo_(QString::fromStdString(e.titulo)),
      pixmaps_(e.pixmaps), caminho_menu_(std::move(caminho_menu)) {}

void ItemStatus::Activate(int x, int y) {
    if (ativar_) ativar_(x, y);
}
void ItemStatus::ContextMenu(int, int) {}
void ItemStatus::SecondaryActivate(int, int) {}
void ItemStatus::Scroll(int, const QString&) {}

// ---- dbusmenu
// ------------------------------------------------------------------------------------

namespace {

// dbusmenu reads "_" as a mnemonic marker; a literal one is written twice.
QString rotulo(const std::string& texto) {
    QString s = QString::fromStdString(texto);
    s.replace(QLatin1Char('_'), QStringLiteral("__"));
    return s;
}

// A callback that throws counts as unmarked, which keeps the exception out of Qt's dispatch code.
bool marca(const ItemMenu& it) {
    try {
        return it.marcado && it.marcado();
    } catch (...) {
        return false;
    }
}

} // namespace

MenuDbus::MenuDbus(QObject* pai) : QObject(pai) {}

// Numbers the items by position, parents before children. The path of indexes is the key, and ids_
// outlives a change of menu, so an item at a known position keeps its number. In a first menu of
// one command and one submenu with one entry, the paths 0, 1 and 1-0 get consecutive numbers; a
// third top-level item added later gets the next free one.
void MenuDbus::indexar(const zelvik::Menu& itens, std::vector<int>& caminho,
                       std::vector<int>& filhos) {
    for (std::size_t i = 0; i < itens.size(); ++i) {
        caminho.push_back(static_cast<int>(i));
        auto [pos, novo] = ids_.try_emplace(caminho, proximo_id_);
        if (novo) ++proximo_id_;
        const int id = pos->second;
        No n;
        // Points into the menu's own vector, so it is valid just as long as menu_ holds that menu.
        n.item = &itens[i];
        if (itens[i].tipo == ItemMenu::Tipo::submenu) indexar(itens[i].filhos, caminho, n.filhos);
        nos_[id] = std::move(n);
        filhos.push_back(id);
        caminho.pop_back();
    }
}

void MenuDbus::instalar(std::shared_ptr<const zelvik::Menu> menu) {
    if (!menu) menu = std::make_shared<const zelvik::Menu>();
    // The nodes point into the old menu, so they go before the assignment below can release it.
    nos_.clear();
    menu_ = std::move(menu);
    std::vector<int> caminho;
    No raiz;
    indexar(*menu_, caminho, raiz.filhos);
    // Number 0 is the root in dbusmenu; its null item is how the other methods recognise it.
    nos_[0] = std::move(raiz);
    // Raised before the signal, so that a host fetching the layout in answer sees the announced
    // revision.
    ++revisao_;
    emit LayoutUpdated(revisao_, 0);
}

const MenuDbus::No* MenuDbus::no(int id) const {
    auto it = nos_.find(id);
    return it == nos_.end() ? nullptr : &it->second;
}

QVariantMap MenuDbus::propriedades(const No& n, const QStringList& filtro) const {
    QVariantMap p;
    auto pede = [&](const QString& k) { return filtro.isEmpty() || filtro.contains(k); };
    auto poe = [&](const QString& k, const QVariant& v) {
        if (pede(k)) p.insert(k, v);
    };
    if (!n.item) {
        poe(QStringLiteral("children-display"), QStringLiteral("submenu"));
        return p;
    }
    const ItemMenu& it = *n.item;
    if (it.tipo == ItemMenu::Tipo::separador) {
        poe(QStringLiteral("type"), QStringLiteral("separator"));
        poe(QStringLiteral("visible"), true);
        return p;
    }
    poe(QStringLiteral("label"), rotulo(it.texto));
    poe(QStringLiteral("enabled"), it.habilitado);
    poe(QStringLiteral("visible"), true);
    if (it.tipo == ItemMenu::Tipo::submenu)
        poe(QStringLiteral("children-display"), QStringLiteral("submenu"));
    if (it.marcado) {
        poe(QStringLiteral("toggle-type"),
            it.radio ? QStringLiteral("radio") : QStringLiteral("checkmark"));
        // Asked now, so the host sees the state of this moment.
        if (pede(QStringLiteral("toggle-state")))
            p.insert(QStringLiteral("toggle-state"), marca(it) ? 1 : 0);
    }
    return p;
}

NoLayout MenuDbus::montar(int id, const No& n, int profundidade, const QStringList& filtro) const {
    NoLayout l;
    l.id = id;
    l.props = propriedades(n, filtro);
    // Zero stops at this node and a negative depth has no limit. A depth of 2 from the root gives
    // its children (called with 1) and grandchildren (called with 0).
    if (profundidade != 0) {
        for (int f : n.filhos)
            if (const No* c = no(f))
                l.filhos.append(montar(f, *c, profundidade < 0 ? -1 : profundidade - 1, filtro));
    }
    return l;
}

uint MenuDbus::GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                         NoLayout& layout) {
    const No* n = no(parentId);
    if (!n) {
        // An error reply needs a D-Bus message to answer, hence the test; a direct C++ call just
        // gets the revision, with layout untouched.
        if (calledFromDBus()) sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("unknown id"));
        return revisao_;
    }
    layout = montar(parentId, *n, recursionDepth, propertyNames);
    return revisao_;
}

ListaPropsItem MenuDbus::GetGroupProperties(const QList<int>& ids,
                                            const QStringList& propertyNames) {
    ListaPropsItem r;
    QList<int> pedidos = ids;
    // An empty request means every node, sorted so that the reply comes in order of number.
    if (pedidos.isEmpty()) {
        for (const auto& [id, n] : nos_)
            pedidos.append(id);
        std::sort(pedidos.begin(), pedidos.end());
    }
    for (int id : pedidos)
        if (const No* n = no(id)) r.append(PropsItem{id, propriedades(*n, propertyNames)});
    return r;
}

QDBusVariant MenuDbus::GetProperty(int id, const QString& name) {
    const No* n = no(id);
    const QVariantMap p = n ? propriedades(*n, QStringList{name}) : QVariantMap();
    // Covers an unknown number and a property the item lacks, such as toggle-state on an item
    // without a mark.
    if (!p.contains(name)) {
        if (calledFromDBus())
            sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("unknown id or property"));
        return QDBusVariant(QVariant(0));
    }
    return QDBusVariant(p.value(name));
}

// False means an unknown number and nothing else: events that are ignored, and clicks on disabled
// items or submenus, still count as handled.
bool MenuDbus::evento(int id, const QString& tipo) {
    const No* n = no(id);
    if (!n) return false;
    if (tipo != QLatin1String("clicked") || !n->item) return true;
    const ItemMenu& it = *n->item;
    if (it.tipo != ItemMenu::Tipo::comando || !it.habilitado || !it.acao) return true;
    // A copy: the action may outlive this menu revision.
    std::function<void()> acao = it.acao;
    try {
        // Runs on the thread that serves the bus, not on the UI thread.
        acao();
    } catch (...) {
        // A failing action loses that one choice.
    }
    return true;
}

void MenuDbus::Event(int id, const QString& eventId, const QDBusVariant&, uint) {
    if (!evento(id, eventId) && calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("unknown id"));
}

QList<int> MenuDbus::EventGroup(const QList<EventoMenu>& events) {
    QList<int> erros;
    for (const EventoMenu& e : events)
        if (!evento(e.id, e.tipo)) erros.append(e.id);
    // The call fails as a whole only when every number is unknown; with one unknown among three,
    // the other two are handled and that one is listed.
    if (!events.isEmpty() && erros.size() == events.size() && calledFromDBus())
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("unknown ids"));
    return erros;
}

bool MenuDbus::AboutToShow(int) {
    return false; // marks are asked afresh on every fetch; nothing to update first
}

QList<int> MenuDbus::AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors) {
    idErrors.clear();
    for (int id : ids)
        if (!no(id)) idErrors.append(id);
    return {};
}

// ---- controller
// ----------------------------------------------------------------------------------

namespace {
const QString OBSERVADOR = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString CAMINHO_ITEM = QStringLiteral("/StatusNotifierItem");
const QString CAMINHO_MENU = QStringLiteral("/MenuBar");
} // namespace

ServidorBandeja::ServidorBandeja(std::shared_ptr<Estado> e, QDBusConnection con, int numero,
                                 QEventLoop& laco)
    : e_(std::move(e)), con_(std::move(con)), laco_(laco) {
    item_ = new ItemStatus(*e_, CAMINHO_MENU, this);
    // The callback holds a reference to the state, while ativar posts to the UI thread with a weak
    // one.
    item_->ao_ativar([e = e_](int x, int y) { ativar(e, x, y); });
    menu_ = new MenuDbus(this);
    std::shared_ptr<const zelvik::Menu> m;
    {
        std::lock_guard trava(e_->m);
        m = e_->menu;
    }
    // Installed before the objects are exported, so the first request already finds a tree, and
    // outside the lock, which guards just the copy of the pointer.
    menu_->instalar(std::move(m));

    const auto opcoes = QDBusConnection::ExportAllContents;
    // Leaving here skips pronto_, and servir then never enters the event loop.
    if (!con_.registerObject(CAMINHO_ITEM, item_, opcoes) ||
        !con_.registerObject(CAMINHO_MENU, menu_, opcoes))
        return;
    // The process id and the server's number keep names apart: process 4000 with number 1 asks for
    // org.kde.StatusNotifierItem-4000-1.
    servico_ = QStringLiteral("org.kde.StatusNotifierItem-%1-%2").arg(::getpid()).arg(numero);
    nome_proprio_ = con_.registerService(servico_);
    if (!nome_proprio_)
        servico_ = con_.baseService(); // the watcher accepts the unique name as well

    // A watcher that starts later, or restarts, gets the registration again.
    vigia_ =
        new QDBusServiceWatcher(OBSERVADOR, con_, QDBusServiceWatcher::WatchForOwnerChange, this);
    // Connected before the first registration, so a watcher that starts in between is not missed.
    connect(vigia_, &QDBusServiceWatcher::serviceOwnerChanged, this, &ServidorBandeja::dono_mudou);
    registrar_no_observador();
    pronto_ = true;
}

ServidorBandeja::~ServidorBandeja() {
    encerrar();
}

void ServidorBandeja::registrar_no_observador() {
    QDBusMessage msg =
        QDBusMessage::createMethodCall(OBSERVADOR, QStringLiteral("/StatusNotifierWatcher"),
                                       OBSERVADOR, QStringLiteral("RegisterStatusNotifierItem"));
    msg << servico_;
    // Fire and forget: without a watcher the bus answers with an error that nobody needs.
    con_.send(msg);
}

void ServidorBandeja::dono_mudou(const QString&, const QString&, const QString& novo) {
    // An empty new owner means the watcher has left; its successor brings another call.
    if (!novo.isEmpty()) registrar_no_observador();
}

void ServidorBandeja::menu_trocado() {
    std::shared_ptr<const zelvik::Menu> m;
    {
        std::lock_guard trava(e_->m);
        m = e_->menu;
        // Cleared under the same lock as the copy: swaps made before this point share one rebuild,
        // and a later one queues its own.
        e_->troca_pendente = false;
    }
    menu_->instalar(std::move(m));
}

void ServidorBandeja::sair_do_laco() {
    // Reached through a queued call, so a stop requested just before exec still takes effect once
    // the loop runs.
    laco_.quit();
}

void ServidorBandeja::encerrar() {
    // The watcher goes first, so no new registration follows the withdrawal of the objects. This
    // method runs again from the destructor; the null pointer and the cleared flag keep it from
    // deleting or releasing the name twice.
    delete vigia_;
    vigia_ = nullptr;
    con_.unregisterObject(CAMINHO_ITEM);
    con_.unregisterObject(CAMINHO_MENU);
    if (nome_proprio_) con_.unregisterService(servico_);
    nome_proprio_ = false;
    pronto_ = false;
}

} // namespace zelvik::plataforma::bandeja
