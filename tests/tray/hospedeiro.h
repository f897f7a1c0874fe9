#pragma once

// A small notification-area host for tests, on a D-Bus connection of its own: it can own
// org.kde.StatusNotifierWatcher and record the items that register, read an item's properties,
// fetch its dbusmenu layout, and click its entries. Everything runs on the calling thread; waits
// spin that thread's events.

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace hospedeiro {

// One dbusmenu node as the host received it.
struct No {
    int id = 0;
    QVariantMap props;
    std::vector<No> filhos;

    // The label as shown: "__" is a literal "_", a single "_" only marks the mnemonic.
    QString rotulo() const;
    bool separador() const {
        return props.value(QStringLiteral("type")).toString() == QLatin1String("separator");
    }
    bool submenu() const {
        return props.value(QStringLiteral("children-display")).toString() ==
               QLatin1String("submenu");
    }
    bool habilitado() const { return props.value(QStringLiteral("enabled"), true).toBool(); }
    QString tipo_marca() const { return props.value(QStringLiteral("toggle-type")).toString(); }
    int estado_marca() const { return props.value(QStringLiteral("toggle-state"), -1).toInt(); }
    // The child whose label is `r`, or null.
    const No* filho(const QString& r) const;
};

struct Pixmap {
    int larg = 0;
    int alt = 0;
    QByteArray bytes;
};

// org.kde.StatusNotifierWatcher, as a desktop panel would serve it.
class Observador : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)

  public:
    using QObject::QObject;
    QStringList RegisteredStatusNotifierItems() const { return registros; }
    bool IsStatusNotifierHostRegistered() const { return true; }
    int ProtocolVersion() const { return 0; }

    QStringList registros; // every registration, in order, as service names

  public Q_SLOTS:
    void RegisterStatusNotifierItem(const QString& service);
    void RegisterStatusNotifierHost(const QString& service);

  Q_SIGNALS:
    void StatusNotifierItemRegistered(const QString& service);
    void StatusNotifierItemUnregistered(const QString& service);
    void StatusNotifierHostRegistered();
    void StatusNotifierHostUnregistered();
};

class Hospedeiro : public QObject {
    Q_OBJECT
  public:
    // A private connection to the session bus under `nome_conexao` (unique per process).
    explicit Hospedeiro(const QString& nome_conexao = QStringLiteral("zelvik-hospedeiro"));
    ~Hospedeiro() override;

    bool conectado() const;
    QDBusConnection& conexao() { return con_; }

    // Takes the watcher's name; false when another connection holds it.
    bool assumir_observador();
    // Gives the name up (the object stays, so the name can be taken again).
    void largar_observador();
    const QStringList& registros() const { return observador_->registros; }

    // Runs this thread's events until `pronto` holds or `ms` have passed.
    static bool esperar(const std::function<bool()>& pronto, int ms);

    // The names org.kde.StatusNotifierItem-* now on the bus.
    QStringList itens_no_barramento();
    bool tem_dono(const QString& servico);
    // The last item registered with our watcher, else one found on the bus; waits up to `ms`.
    std::optional<QString> esperar_item(int ms);

    // org.freedesktop.DBus.Properties.Get; an invalid QVariant on error.
    QVariant propriedade(const QString& servico, const QString& caminho, const QString& interface,
                         const QString& nome);
    QVariant propriedade_item(const QString& servico, const QString& nome) {
        return propriedade(servico, QStringLiteral("/StatusNotifierItem"),
                           QStringLiteral("org.kde.StatusNotifierItem"), nome);
    }
    // The IconPixmap property, decoded.
    std::optional<std::vector<Pixmap>> pixmaps(const QString& servico);
    // The item's Menu property; empty on error.
    QString caminho_menu(const QString& servico);

    // Sends a call and waits for its answer (up to 5 s).
    QDBusMessage chamar(const QString& servico, const QString& caminho, const QString& interface,
                        const QString& metodo, const QVariantList& args);
    QDBusMessage chamar_menu(const QString& servico, const QString& metodo,
                             const QVariantList& args);

    // GetLayout; nullopt on error. `revisao` receives the revision when given.
    std::optional<No> layout(const QString& servico, int pai = 0, int profundidade = -1,
                             const QStringList& nomes = {}, uint* revisao = nullptr);
    // Event "clicked" on `id`; waits for the answer and returns it.
    QDBusMessage clicar(const QString& servico, int id,
                        const QString& evento = QStringLiteral("clicked"));
    // The same without waiting, for bursts; false when it could not be queued.
    bool enviar_clique(const QString& servico, int id);

    // Follows LayoutUpdated of the item's menu; every signal is appended to `layouts`.
    bool seguir_layout(const QString& servico);
    struct Atualizacao {
        uint revisao;
        int pai;
    };
    std::vector<Atualizacao> layouts;

  private Q_SLOTS:
    void layout_atualizado(uint revisao, int pai);

  private:
    QString nome_;
    QDBusConnection con_;
    Observador* observador_;
    bool objeto_registrado_ = false;
    std::map<QString, QString> menus_; // service -> menu path, asked once
};

// The node reached by a path of labels from the root ("Size/Larger"); a label that holds "/"
// itself is matched whole. Null when no such entry exists.
const No* achar(const No& raiz, const QString& caminho);

// The layout as text, one entry per line, two spaces of indent per level:
//   "---" for a separator; otherwise an optional mark "(*) " / "( ) " (radio) or "[x] " / "[ ] "
//   (check), the label, " >" for a submenu, " (disabled)" for a disabled entry, and " #id" when
//   `ids` is set.
std::string texto(const No& raiz, bool ids = false);

} // namespace hospedeiro
