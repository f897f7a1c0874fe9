// zelvik_hospedeiro_tray: a stand-in desktop panel for tray tests, on the session bus named by
// DBUS_SESSION_BUS_ADDRESS.
//
//   zelvik_hospedeiro_tray [--timeout SECONDS] [--ids] COMMAND [ARG] [COMMAND [ARG]]...
//
// It takes org.kde.StatusNotifierWatcher when that name is free (an item already on the bus then
// registers again), and runs the commands in order against one item:
//
//   wait        wait for an item: one that registers with us, or an org.kde.StatusNotifierItem-*
//               name already on the bus; prints its service name. The other commands wait first
//               when no item is known yet.
//   props       prints "Name=value" lines: Id, Title, Category, Status, IconName, ItemIsMenu, Menu,
//               and Icon=WxH for each icon picture.
//   layout      prints the menu tree, one entry per line, two spaces of indent per level: "---" for
//               a separator; else an optional mark "(*) " / "( ) " (radio) or "[x] " / "[ ] "
//               (check), the label, " >" for a submenu, " (disabled)"; " #id" with --ids.
//   click PATH  sends "clicked" to the entry reached by labels from the top joined by "/", as in
//               "Size/Larger" (a label that holds "/" itself, "Pause / Resume", is matched whole).
//   activate X Y  calls Activate(X, Y) on the item, as a panel does on a primary click.
//   wait-gone   waits until the item's service name has left the bus (the icon was stopped).
//   serve       stays the watcher until the timeout ends, printing "registered NAME" as items
//               register (exit status 0 at the timeout).
//
// --timeout bounds every wait (default 10 s). Exit status: 0 done, 1 timeout, entry not found or
// D-Bus error, 2 bad usage.

#include <QCoreApplication>
#include <QDBusObjectPath>

#include <cstdio>
#include <iostream>
#include <optional>
#include <string>

#include "hospedeiro.h"

namespace {

int uso() {
    std::fprintf(stderr, "usage: zelvik_hospedeiro_tray [--timeout SECONDS] [--ids] "
                         "{wait|props|layout|click PATH|activate X Y|wait-gone|serve}...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    int limite_ms = 10000;
    bool ids = false;
    QStringList comandos;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--timeout") && i + 1 < args.size()) {
            bool ok = false;
            const double s = args[++i].toDouble(&ok);
            if (!ok || s < 0) return uso();
            limite_ms = static_cast<int>(s * 1000);
        } else if (args[i] == QLatin1String("--ids")) {
            ids = true;
        } else {
            comandos.append(args[i]);
        }
    }
    if (comandos.isEmpty()) return uso();

    hospedeiro::Hospedeiro h(QStringLiteral("zelvik-hospedeiro-tray"));
    if (!h.conectado()) {
        std::cerr << "no session bus\n";
        return 1;
    }
    h.assumir_observador(); // without the name we still find items on the bus

    std::optional<QString> item;
    auto garantir_item = [&]() -> bool {
        if (!item) item = h.esperar_item(limite_ms);
        if (!item) std::cerr << "no tray item appeared\n";
        return item.has_value();
    };

    for (qsizetype i = 0; i < comandos.size(); ++i) {
        const QString& c = comandos[i];
        if (c == QLatin1String("wait")) {
            if (!garantir_item()) return 1;
            std::cout << item->toStdString() << std::endl;
        } else if (c == QLatin1String("props")) {
            if (!garantir_item()) return 1;
            for (const char* nome :
                 {"Id", "Title", "Category", "Status", "IconName", "ItemIsMenu"}) {
                const QVariant v = h.propriedade_item(*item, QString::fromLatin1(nome));
                std::cout << nome << "=" << v.toString().toStdString() << "\n";
            }
            std::cout << "Menu=" << h.caminho_menu(*item).toStdString() << "\n";
            if (auto px = h.pixmaps(*item))
                for (const auto& p : *px)
                    std::cout << "Icon=" << p.larg << "x" << p.alt << "\n";
            std::cout.flush();
        } else if (c == QLatin1String("layout")) {
            if (!garantir_item()) return 1;
            const auto l = h.layout(*item);
            if (!l) {
                std::cerr << "GetLayout failed\n";
                return 1;
            }
            std::cout << hospedeiro::texto(*l, ids) << std::flush;
        } else if (c == QLatin1String("click")) {
            if (i + 1 >= comandos.size()) return uso();
            const QString caminho = comandos[++i];
            if (!garantir_item()) return 1;
            const auto l = h.layout(*item);
            const hospedeiro::No* n = l ? hospedeiro::achar(*l, caminho) : nullptr;
            if (!n) {
                std::cerr << "no entry " << caminho.toStdString() << "\n";
                return 1;
            }
            const QDBusMessage r = h.clicar(*item, n->id);
            if (r.type() != QDBusMessage::ReplyMessage) {
                std::cerr << "Event failed: " << r.errorMessage().toStdString() << "\n";
                return 1;
            }
        } else if (c == QLatin1String("activate")) {
            if (i + 2 >= comandos.size()) return uso();
            bool okx = false, oky = false;
            const int x = comandos[++i].toInt(&okx), y = comandos[++i].toInt(&oky);
            if (!okx || !oky) return uso();
            if (!garantir_item()) return 1;
            const QDBusMessage r = h.chamar(*item, QStringLiteral("/StatusNotifierItem"),
                                            QStringLiteral("org.kde.StatusNotifierItem"),
                                            QStringLiteral("Activate"), {x, y});
            if (r.type() != QDBusMessage::ReplyMessage) {
                std::cerr << "Activate failed: " << r.errorMessage().toStdString() << "\n";
                return 1;
            }
        } else if (c == QLatin1String("wait-gone")) {
            if (!garantir_item()) return 1;
            const QString s = *item;
            if (!hospedeiro::Hospedeiro::esperar([&] { return !h.tem_dono(s); }, limite_ms)) {
                std::cerr << "the item is still on the bus\n";
                return 1;
            }
        } else if (c == QLatin1String("serve")) {
            qsizetype vistos = 0;
            hospedeiro::Hospedeiro::esperar(
                [&] {
                    for (; vistos < h.registros().size(); ++vistos)
                        std::cout << "registered " << h.registros()[vistos].toStdString()
                                  << std::endl;
                    return false;
                },
                limite_ms);
        } else {
            return uso();
        }
    }
    return 0;
}
