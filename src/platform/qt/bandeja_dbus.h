#pragma once

// The tray icon's D-Bus side: a StatusNotifierItem with its com.canonical.dbusmenu menu, served
// from a private session-bus connection. Every object here is made, used and destroyed on the
// tray thread; the UI thread only reaches ServidorBandeja through queued invocations by name.

#include <QByteArray>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "controls/menu.h"

class QDBusServiceWatcher;
class QEventLoop;

namespace zelvik::plataforma::bandeja {

// ---- wire types
// ----------------------------------------------------------------------------------

// One picture of a(iiay): width, height, ARGB32 pixels in network byte order.
struct PixmapDbus {
    int larg = 0;
    int alt = 0;
    QByteArray bytes;
};
using ListaPixmaps = QList<PixmapDbus>;

// (sa(iiay)ss): icon name, pictures, title, text.
struct DicaDbus {
    QString icone;
    ListaPixmaps pixmaps;
    QString titulo;
    QString texto;
};

// (ia{sv}av): one menu node with its children, each child wrapped in a variant.
struct NoLayout {
    int id = 0;
    QVariantMap props;
    QList<NoLayout> filhos;
};

// (ia{sv}): an item's properties.
struct PropsItem {
    int id = 0;
    QVariantMap props;
};
using ListaPropsItem = QList<PropsItem>;

// (ias): properties removed from an item.
struct PropsRemovidas {
    int id = 0;
    QStringList nomes;
};
using ListaPropsRemovidas = QList<PropsRemovidas>;

// (isvu): one event of EventGroup.
struct EventoMenu {
    int id = 0;
    QString tipo;
    QDBusVariant dados{QVariant(0)}; // never empty: an empty variant cannot be marshalled
    uint instante = 0;
};
using ListaEventos = QList<EventoMenu>;

// Registers the types above with Qt's meta-type system and QtDBus (once per process).
void registrar_tipos();

struct Estado;
// Opens the icon's current menu at (x, y) on the UI thread; safe from the tray thread.
void ativar(const std::shared_ptr<Estado>& e, int x, int y);

// ---- state shared between the UI thread and the tray thread ------------------------------------

// Everything the UI thread and the tray thread share, under `m`. The picture data and the names
// are written once by criar_bandeja and only read afterwards.
struct Estado {
    std::string nome;
    std::string titulo;
    ListaPixmaps pixmaps;

    std::mutex m;
    std::condition_variable cv;
    std::shared_ptr<const Menu> menu; // the latest menu handed over
    bool parar = false;               // parar_bandeja was called
    bool troca_pendente = false;      // a menu_trocado call is queued and not yet run
    enum class Fase { nova, rodando, terminada } fase = Fase::nova;
    QObject* servidor = nullptr; // the tray thread's ServidorBandeja while its loop runs
};

// ---- org.kde.StatusNotifierItem
// ------------------------------------------------------------------

class ItemStatus : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierItem")
    Q_PROPERTY(QString Category READ Category CONSTANT)
    Q_PROPERTY(QString Id READ Id CONSTANT)
    Q_PROPERTY(QString Title READ Title CONSTANT)
    Q_PROPERTY(QString Status READ Status CONSTANT)
    Q_PROPERTY(int WindowId READ WindowId CONSTANT)
    Q_PROPERTY(QString IconThemePath READ IconThemePath CONSTANT)
    Q_PROPERTY(QString IconName READ IconName CONSTANT)
    Q_PROPERTY(zelvik::plataforma::bandeja::ListaPixmaps IconPixmap READ IconPixmap CONSTANT)
    Q_PROPERTY(QString OverlayIconName READ OverlayIconName CONSTANT)
    Q_PROPERTY(
        zelvik::plataforma::bandeja::ListaPixmaps OverlayIconPixmap READ OverlayIconPixmap CONSTANT)
    Q_PROPERTY(QString AttentionIconName READ AttentionIconName CONSTANT)
    Q_PROPERTY(zelvik::plataforma::bandeja::ListaPixmaps AttentionIconPixmap READ
                   AttentionIconPixmap CONSTANT)
    Q_PROPERTY(QString AttentionMovieName READ AttentionMovieName CONSTANT)
    Q_PROPERTY(zelvik::plataforma::bandeja::DicaDbus ToolTip READ ToolTip CONSTANT)
    Q_PROPERTY(bool ItemIsMenu READ ItemIsMenu CONSTANT)
    Q_PROPERTY(QDBusObjectPath Menu READ Menu CONSTANT)

  public:
    ItemStatus(const Estado& e, QString caminho_menu, QObject* pai = nullptr);

    QString Category() const { return QStringLiteral("ApplicationStatus"); }
    QString Id() const { return id_; }
    QString Title() const { return titulo_; }
    QString Status() const { return QStringLiteral("Active"); }
    int WindowId() const { return 0; }
    QString IconThemePath() const { return {}; }
    QString IconName() const { return {}; }
    ListaPixmaps IconPixmap() const { return pixmaps_; }
    QString OverlayIconName() const { return {}; }
    ListaPixmaps OverlayIconPixmap() const { return {}; }
    QString AttentionIconName() const { return {}; }
    ListaPixmaps AttentionIconPixmap() const { return {}; }
    QString AttentionMovieName() const { return {}; }
    DicaDbus ToolTip() const { return {QString(), {}, titulo_, QString()}; }
    bool ItemIsMenu() const { return true; }
    QDBusObjectPath Menu() const { return QDBusObjectPath(caminho_menu_); }

    // What a primary click on the icon does; called on the tray thread.
    void ao_ativar(std::function<void(int, int)> f) { ativar_ = std::move(f); }

  public Q_SLOTS:
    // A primary click opens the menu at the given point: hosts that honour ItemIsMenu show it
    // themselves, others (LXQt's panel) only call Activate. Other clicks and scrolling do
    // nothing.
    void Activate(int x, int y);
    void ContextMenu(int x, int y);
    void SecondaryActivate(int x, int y);
    void Scroll(int delta, const QString& orientation);

  Q_SIGNALS:
    void NewTitle();
    void NewIcon();
    void NewAttentionIcon();
    void NewOverlayIcon();
    void NewToolTip();
    void NewStatus(const QString& status);

  private:
    QString id_;
    QString titulo_;
    ListaPixmaps pixmaps_;
    QString caminho_menu_;
    std::function<void(int, int)> ativar_;
};

// ---- com.canonical.dbusmenu ---------------------------------------------------------------------

class MenuDbus : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.canonical.dbusmenu")
    Q_PROPERTY(uint Version READ Version CONSTANT)
    Q_PROPERTY(QString TextDirection READ TextDirection CONSTANT)
    Q_PROPERTY(QString Status READ Status CONSTANT)
    Q_PROPERTY(QStringList IconThemePath READ IconThemePath CONSTANT)

  public:
    explicit MenuDbus(QObject* pai = nullptr);

    uint Version() const { return 3; }
    QString TextDirection() const { return QStringLiteral("ltr"); }
    QString Status() const { return QStringLiteral("normal"); }
    QStringList IconThemePath() const { return {}; }

    // Installs a menu as the one served (a new revision) and tells the host to fetch it again.
    void instalar(std::shared_ptr<const zelvik::Menu> menu);
    uint revisao() const { return revisao_; }
    const zelvik::Menu* servido() const { return menu_.get(); }

    // QtDBus matches slot and signal parameters by the type names as written, so the lists
    // below are spelled out rather than named by their aliases.
  public Q_SLOTS:
    uint GetLayout(int parentId, int recursionDepth, const QStringList& propertyNames,
                   zelvik::plataforma::bandeja::NoLayout& layout);
    zelvik::plataforma::bandeja::ListaPropsItem
    GetGroupProperties(const QList<int>& ids, const QStringList& propertyNames);
    QDBusVariant GetProperty(int id, const QString& name);
    void Event(int id, const QString& eventId, const QDBusVariant& data, uint timestamp);
    QList<int> EventGroup(const QList<zelvik::plataforma::bandeja::EventoMenu>& events);
    bool AboutToShow(int id);
    QList<int> AboutToShowGroup(const QList<int>& ids, QList<int>& idErrors);

  Q_SIGNALS:
    void
    ItemsPropertiesUpdated(const QList<zelvik::plataforma::bandeja::PropsItem>& updatedProps,
                           const QList<zelvik::plataforma::bandeja::PropsRemovidas>& removedProps);
    void LayoutUpdated(uint revision, int parent);
    void ItemActivationRequested(int id, uint timestamp);

  private:
    struct No {
        const ItemMenu* item = nullptr; // null for the root
        std::vector<int> filhos;
    };
    const No* no(int id) const;
    QVariantMap propriedades(const No& n, const QStringList& filtro) const;
    NoLayout montar(int id, const No& n, int profundidade, const QStringList& filtro) const;
    bool evento(int id, const QString& tipo);
    void indexar(const zelvik::Menu& itens, std::vector<int>& caminho, std::vector<int>& filhos);

    std::shared_ptr<const zelvik::Menu> menu_; // keeps the items that `nos_` points into alive
    std::unordered_map<int, No> nos_;
    // Ids are kept per position in the tree across revisions, so a click sent just before a
    // refresh still reaches the item at that place in a menu of the same shape.
    std::map<std::vector<int>, int> ids_;
    int proximo_id_ = 1;
    uint revisao_ = 0;
};

// ---- the tray thread's controller ---------------------------------------------------------------

// Owns the connection's registrations for one run of the icon.
class ServidorBandeja : public QObject {
    Q_OBJECT
  public:
    ServidorBandeja(std::shared_ptr<Estado> e, QDBusConnection con, int numero, QEventLoop& laco);
    ~ServidorBandeja() override;
    bool pronto() const { return pronto_; }
    const zelvik::Menu* menu_servido() const { return menu_->servido(); }
    // Unregisters everything and gives up the service name; the icon leaves the bus.
    void encerrar();

  public Q_SLOTS:
    // Queued from the UI thread.
    void menu_trocado();
    void sair_do_laco();

  private Q_SLOTS:
    void dono_mudou(const QString& servico, const QString& antigo, const QString& novo);

  private:
    void registrar_no_observador();

    std::shared_ptr<Estado> e_;
    QDBusConnection con_;
    QEventLoop& laco_;
    QString servico_;
    bool nome_proprio_ = false;
    bool pronto_ = false;
    ItemStatus* item_ = nullptr;
    MenuDbus* menu_ = nullptr;
    QDBusServiceWatcher* vigia_ = nullptr;
};

} // namespace zelvik::plataforma::bandeja

Q_DECLARE_METATYPE(zelvik::plataforma::bandeja::PixmapDbus)
Q_DECLARE_METATYPE(zelvik::plataforma::bandeja::DicaDbus)
Q_DECLARE_METATYPE(zelvik::plataforma::bandeja::NoLayout)
Q_DECLARE_METATYPE(zelvik::plataforma::bandeja::PropsItem)
Q_DECLARE_METATYPE(zelvik::plataforma::bandeja::PropsRemovidas)
Q_DECLARE_METATYPE(zelvik::plataforma::bandeja::EventoMenu)
