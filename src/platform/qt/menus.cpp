// The pop-up menu: the data tree rendered as a QMenu for the time it is open.

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QWidget>

#include <xcb/xcb.h>

#include <utility>
#include <vector>

#include "platform/qt/estado.h"
#include "platform/qt/interno.h"

namespace zelvik::plataforma {

namespace {

// Item texts are shown as they are: no mnemonics, no shortcut column.
QString rotulo(const std::string& texto) {
    QString s = QString::fromStdString(texto);
    s.replace(QLatin1Char('&'), QLatin1String("&&"));
    s.replace(QLatin1Char('\t'), QLatin1Char(' '));
    return s;
}

bool consultar(const ItemMenu& item) {
    try {
        return item.marcado && item.marcado();
    } catch (...) {
        return false;
    }
}

struct Montagem {
    const ItemMenu* escolhido = nullptr;

    void montar(QMenu* menu, const Menu& itens) {
        menu->setTearOffEnabled(false);
        std::vector<std::pair<QAction*, const ItemMenu*>> marcas;
        QActionGroup* grupo = nullptr; // consecutive radio items draw as one exclusive group
        for (const ItemMenu& item : itens) {
            switch (item.tipo) {
            case ItemMenu::Tipo::separador:
                menu->addSeparator();
                grupo = nullptr;
                break;
            case ItemMenu::Tipo::submenu: {
                QMenu* sub = menu->addMenu(rotulo(item.texto));
                sub->menuAction()->setEnabled(item.habilitado);
                montar(sub, item.filhos);
                grupo = nullptr;
                break;
            }
            case ItemMenu::Tipo::comando: {
                QAction* a = menu->addAction(rotulo(item.texto));
                a->setEnabled(item.habilitado);
                if (item.marcado) {
                    a->setCheckable(true);
                    if (item.radio) {
                        if (!grupo) {
                            grupo = new QActionGroup(menu);
                            grupo->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
                        }
                        grupo->addAction(a);
                    } else {
                        grupo = nullptr;
                    }
                    marcas.emplace_back(a, &item);
                } else {
                    grupo = nullptr;
                }
                const ItemMenu* p = &item;
                QObject::connect(a, &QAction::triggered, menu, [this, p] { escolhido = p; });
                break;
            }
            }
        }
        if (marcas.empty()) return;
        // Marks are asked of the items each time this menu is about to show, not when built.
        QObject::connect(menu, &QMenu::aboutToShow, menu, [marcas = std::move(marcas)] {
            for (auto [a, item] : marcas)
                a->setChecked(consultar(*item));
        });
    }
};

void soltar_ponteiro() {
    if (QWidget* g = QWidget::mouseGrabber()) g->releaseMouse();
    if (xcb_connection_t* c = interno::conexao()) {
        xcb_ungrab_pointer(c, XCB_CURRENT_TIME);
        xcb_flush(c);
    }
}

} // namespace

void abrir_menu(Janela&, std::shared_ptr<const Menu> menu, int x, int y) {
    interno::abrir_menu_em(std::move(menu), x, y);
}

void interno::abrir_menu_em(std::shared_ptr<const Menu> menu, int x, int y) {
    if (!menu || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
    EstadoQt* e = estado_qt();
    if (!e || e->menu_aberto) return;
    // `menu` holds the tree alive until the chosen action has returned, whatever that action
    // does to the mascot's own reference.
    std::function<void()> acao;
    {
        e->menu_aberto = true;
        QMenu qmenu; // no parent: the mascot window may be destroyed while this is open
        Montagem m;
        m.montar(&qmenu, *menu);
        qmenu.exec(QPoint(x, y));
        if (m.escolhido && m.escolhido->habilitado) acao = m.escolhido->acao;
        e->menu_aberto = false;
    }
    soltar_ponteiro();
    // After the menu is gone: the action may rebuild or drop the menu it came from.
    interno::rodar(acao);
}

} // namespace zelvik::plataforma
