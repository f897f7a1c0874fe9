// The menu tree as a Win32 pop-up menu: how it is built, and a real pop-up chosen with the keys.

#include <gtest/gtest.h>

#include "apoio.h"
#include "platform/platform.h"
#include "platform/win32/interno.h"

using namespace zelvik;
using namespace plataforma;

namespace {

// Builds menu trees from small helpers and checks them in two ways: as the HMENU that montar_hmenu
// returns, read back with info, and as a live pop-up opened by abrir_menu. While a menu is open
// abrir_menu does not return, so the live tests schedule it with agendar and drive it from the
// function given to com_loop, which posts keys and mouse moves to the thread owning the pop-up.
// Item actions and the fechou flag write to locals of the test, checked once com_loop is over. The
// fixture must have started the toolkit first.
void nada() {}
ItemMenu comando(std::string texto, std::function<void()> acao = nada) {
    ItemMenu i;
    i.texto = std::move(texto);
    i.acao = std::move(acao);
    return i;
}
ItemMenu separador() {
    ItemMenu i;
    i.tipo = ItemMenu::Tipo::separador;
    return i;
}
ItemMenu submenu(std::string texto, Menu filhos) {
    ItemMenu i;
    i.tipo = ItemMenu::Tipo::submenu;
    i.texto = std::move(texto);
    i.filhos = std::move(filhos);
    return i;
}
// Takes the item by value, so a call to comando can be wrapped directly. The query m is only
// stored here; it runs later, when the menu is built.
ItemMenu marcado(ItemMenu i, std::function<bool()> m, bool radio) {
    i.marcado = std::move(m);
    i.radio = radio;
    return i;
}

// The sub handle is borrowed: it belongs to the parent menu and dies with it.
struct Info {
    UINT tipo, estado, id;
    HMENU sub;
    std::wstring texto;
};
// Looks the item up by position, not by id, so separators and submenus can be read as well.
Info info(HMENU h, UINT pos) {
    wchar_t buf[256] = {};
    MENUITEMINFOW mi{};
    mi.cbSize = sizeof mi;
    // Asking for type and text through separate flags keeps the radio and separator bits in fType
    // while the text goes to buf.
    mi.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_SUBMENU | MIIM_STRING;
    mi.dwTypeData = buf;
    // One less than the buffer holds, so the last zeroed element keeps the text terminated.
    mi.cch = 255;
    // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
    // returning void.
    EXPECT_TRUE(GetMenuItemInfoW(h, pos, TRUE, &mi)) << pos;
    return {mi.fType, mi.fState, mi.wID, mi.hSubMenu, buf};
}

class MenuTeste : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        int argc = 0;
        ASSERT_TRUE(iniciar_toolkit(argc, nullptr));
    }
};

} // namespace

TEST_F(MenuTeste, ArvoreViraHmenuComMarcasTextosEIds) {
    std::string modo = "vertical";
    int perguntas = 0;
    // v is captured by value because the query runs after radio has returned. With modo at
    // "vertical", the three queries answer false, true and false.
    auto radio = [&](const char* v) {
        return marcado(
            comando(v),
            [&, v] {
                ++perguntas;
                return modo == v;
            },
            true);
    };
    ItemMenu desabilitado = comando("(45)");
    desabilitado.habilitado = false;
    ItemMenu sub_desabilitado = submenu("Vazio", {});
    sub_desabilitado.habilitado = false;
    // The tree must outlive comandos, which points into it. The item "Quebrado" throws an int, so
    // a handler for std::exception alone would not catch it.
    const Menu menu = {
        comando("Maior & melhor"),
        separador(),
        submenu("Movimento", {radio("horizontal"), radio("vertical"), radio("parado"),
                              submenu("Mais", {comando("Portugu\xc3\xaas")})}),
        marcado(
            comando("Espelhar"), [] { return true; }, false),
        marcado(
            comando("Sem marca agora"), [] { return false; }, false),
        marcado(
            comando("Quebrado"), []() -> bool { throw 1; }, true),
        desabilitado,
        sub_desabilitado,
    };
    // Filled with one pointer per command, in id order: id n sits at index n - 1. Nine are
    // expected: the first item, three radio items, the nested one, the three other marked ones and
    // the disabled "(45)". Separators and submenus add none.
    std::vector<const ItemMenu*> comandos;
    HMENU h = win32::montar_hmenu(menu, comandos);
    ASSERT_NE(h, nullptr);
    ASSERT_EQ(GetMenuItemCount(h), 8);
    EXPECT_EQ(perguntas, 3) << "each mark asked once, while building";

    Info i0 = info(h, 0);
    EXPECT_EQ(i0.texto, L"Maior && melhor") << "'&' is literal, not a mnemonic";
    EXPECT_EQ(i0.tipo & (MFT_RADIOCHECK | MFT_SEPARATOR), 0u);
    EXPECT_EQ(i0.estado & (MFS_CHECKED | MFS_GRAYED), 0u);
    // Both bounds are fatal checks because the id is used as an index just below.
    ASSERT_GE(i0.id, 1u);
    ASSERT_LE(i0.id, comandos.size());
    // Compares addresses, so it proves that the entry is the tree's own item and not a copy.
    EXPECT_EQ(comandos[i0.id - 1], &menu[0]);

    EXPECT_TRUE(info(h, 1).tipo & MFT_SEPARATOR);

    Info mov = info(h, 2);
    EXPECT_EQ(mov.texto, L"Movimento");
    ASSERT_NE(mov.sub, nullptr);
    ASSERT_EQ(GetMenuItemCount(mov.sub), 4);
    for (UINT k = 0; k < 3; ++k) {
        Info r = info(mov.sub, k);
        EXPECT_TRUE(r.tipo & MFT_RADIOCHECK) << k;
        EXPECT_EQ((r.estado & MFS_CHECKED) != 0, k == 1) << k;
        EXPECT_EQ(comandos[r.id - 1], &menu[2].filhos[k]);
    }
    Info mais = info(mov.sub, 3);
    ASSERT_NE(mais.sub, nullptr);
    Info pt = info(mais.sub, 0);
    EXPECT_EQ(pt.texto, L"Portugu\u00eas");
    EXPECT_EQ(comandos[pt.id - 1], &menu[2].filhos[3].filhos[0]);

    Info esp = info(h, 3);
    EXPECT_EQ(esp.tipo & MFT_RADIOCHECK, 0u) << "a check item, not a radio one";
    EXPECT_TRUE(esp.estado & MFS_CHECKED);
    EXPECT_FALSE(info(h, 4).estado & MFS_CHECKED);
    EXPECT_FALSE(info(h, 5).estado & MFS_CHECKED) << "a failing mark query shows no mark";
    EXPECT_TRUE(info(h, 6).estado & MFS_GRAYED);
    Info vazio = info(h, 7);
    EXPECT_TRUE(vazio.estado & MFS_GRAYED);
    ASSERT_NE(vazio.sub, nullptr);
    EXPECT_EQ(GetMenuItemCount(vazio.sub), 0);

    // Every command has its own id, and only commands have one.
    EXPECT_EQ(comandos.size(), 9u);
    // Destroys the submenus too, so the handles read into sub must be neither used nor destroyed
    // after this.
    DestroyMenu(h);
}

TEST_F(MenuTeste, AbrirMenuEscolheComTeclasERodaAAcaoComAArvoreViva) {
    Janela* j = criar_janela("menu");
    ASSERT_TRUE(j);
    tornar_mascote(*j);
    Imagem img(50, 50);
    for (std::size_t i = 0; i < img.px.size(); ++i)
        img.px[i] = 180;
    auto s = criar_sprite(img);
    mostrar(*j, *s, 400, 300);

    int escolhido = 0;
    bool arvore_viva = false;
    DWORD thread_marca = 0;
    auto menu = std::make_shared<Menu>();
    // Watches the tree without owning it, so the test can tell whether abrir_menu keeps its own
    // reference during the action and drops it afterwards.
    std::weak_ptr<Menu> fraco = menu;
    menu->push_back(comando("Primeiro", [&] { escolhido = 1; }));
    menu->push_back(separador());
    menu->push_back(marcado(
        comando("Segundo",
                [&] {
                    escolhido = 2;
                    // The action drops the only other reference to its own tree.
                    menu.reset();
                    arvore_viva = !fraco.expired();
                }),
        [&] {
            thread_marca = GetCurrentThreadId();
            return true;
        },
        true));

    std::atomic<int> tiques{0};
    bool fechou = false;
    // Reschedules itself every 20 ms until fechou is set, which ends the chain once abrir_menu has
    // returned.
    std::function<void()> tique = [&] {
        ++tiques;
        if (!fechou) agendar(20, tique);
    };
    RECT onde{};
    apoio::com_loop([&] {
        apoio::na_ui([&] {
            agendar(20, tique);
            // Going through a timer lets na_ui return at once. Called directly, abrir_menu would
            // hold the driving code until the menu closed, and nobody would be left to send the
            // keys.
            agendar(0, [&] {
                abrir_menu(*j, menu, 420, 320);
                fechou = true;
            });
        });
        // Wait for the pop-up, then Down, Down (over the separator) and Enter on the UI thread.
        // Found once shown and placed: the window can exist a moment before it is moved there.
        HWND popup = nullptr;
        for (int i = 0; i < 500; ++i) {
            Sleep(20);
            // "#32768" is the system's window class for pop-up menus.
            popup = FindWindowW(L"#32768", nullptr);
            if (popup && IsWindowVisible(popup) && GetWindowRect(popup, &onde) &&
                onde.right > onde.left && (onde.left != 0 || onde.top != 0))
                break;
        }
        if (!popup) return;
        Sleep(200);
        // The keys are posted to the thread, not to a window, because the menu's own loop takes
        // them from that thread's queue.
        DWORD ui = GetWindowThreadProcessId(popup, nullptr);
        for (WPARAM k : {VK_DOWN, VK_DOWN, VK_RETURN}) {
            PostThreadMessageW(ui, WM_KEYDOWN, k, 1);
            PostThreadMessageW(ui, WM_KEYUP, k, 0xC0000001);
            Sleep(100);
        }
        // fechou is read on the UI thread, the one that writes it, so the plain bool needs no
        // lock. The wait is bounded at about two seconds.
        for (int i = 0; i < 100 && !apoio::na_ui([&] { return fechou; }); ++i)
            Sleep(20);
    });
    EXPECT_EQ(onde.left, 420);
    EXPECT_EQ(onde.top, 320);
    EXPECT_TRUE(fechou) << "abrir_menu never returned";
    EXPECT_EQ(escolhido, 2);
    EXPECT_TRUE(arvore_viva) << "the tree was freed while its own action ran";
    EXPECT_TRUE(fraco.expired()) << "and let go afterwards";
    EXPECT_EQ(thread_marca, GetCurrentThreadId());
    // The driver sleeps 200 ms and then three times 100 ms with the menu up, room for about 25
    // ticks, so asking for 5 tolerates a slow machine.
    EXPECT_GE(tiques.load(), 5) << "timers stopped while the menu was open";
    destruir_janela(*j);

    // A dead window or no menu: nothing happens, nothing blocks.
    abrir_menu(*j, std::make_shared<Menu>(Menu{comando("x")}), 0, 0);
    Janela* k = criar_janela("k");
    abrir_menu(*k, nullptr, 0, 0);
    destruir_janela(*k);
}

// Mouse moves that leave the pointer where it was (Wine 10 queues one on every frame of the
// walking mascot) do not take the highlight the keys set; a move to a new place still does.
TEST_F(MenuTeste, MovimentoSemMudarOPonteiroNaoDesfazOQueAsTeclasEscolheram) {
    Janela* j = criar_janela("menu");
    ASSERT_TRUE(j);
    int escolhido = 0;
    auto menu = std::make_shared<Menu>();
    menu->push_back(comando("Primeiro", [&] { escolhido = 1; }));
    menu->push_back(comando("Segundo", [&] { escolhido = 2; }));
    menu->push_back(comando("Terceiro", [&] { escolhido = 3; }));

    struct Caso {
        const char* nome;
        bool ponteiro_vai_ao_primeiro; // the pointer is moved onto the first item first
        int esperado;
    };
    for (const Caso& c : {Caso{"moves in place, between the keys", false, 2},
                          Caso{"a real move onto the first item, then Enter", true, 1}}) {
        SCOPED_TRACE(c.nome);
        escolhido = 0;
        bool fechou = false;
        // Parked outside the menu's area, so that the pointer does not highlight an item by itself
        // when the menu opens.
        POINT fora{5, 5}; // away from where the menu opens
        ASSERT_TRUE(SetCursorPos(fora.x, fora.y));
        apoio::com_loop([&] {
            apoio::na_ui([&] {
                agendar(0, [&] {
                    abrir_menu(*j, menu, 420, 320);
                    fechou = true;
                });
            });
            HWND popup = nullptr;
            RECT item{};
            for (int i = 0; i < 500 && !popup; ++i) {
                Sleep(20);
                HWND h = FindWindowW(L"#32768", nullptr);
                HMENU hm =
                    h ? reinterpret_cast<HMENU>(SendMessageW(h, MN_GETHMENU, 0, 0)) : nullptr;
                // The rectangle is in screen coordinates. Requiring left to be at least 400
                // rejects one read before the window reached its place at 420.
                if (h && IsWindowVisible(h) && hm && GetMenuItemRect(h, hm, 0, &item) &&
                    item.right > item.left && item.left >= 400)
                    popup = h;
            }
            if (!popup) return;
            const LPARAM no_primeiro =
                MAKELPARAM((item.left + item.right) / 2, (item.top + item.bottom) / 2);
            DWORD ui = GetWindowThreadProcessId(popup, nullptr);
            auto tecla = [&](WPARAM k) {
                PostThreadMessageW(ui, WM_KEYDOWN, k, 1);
                PostThreadMessageW(ui, WM_KEYUP, k, 0xC0000001);
            };
            // Queued in order, each move over the first item as the menu would take it.
            if (c.ponteiro_vai_ao_primeiro) {
                // The pointer really changes place here, so the move that follows must be honoured
                // and Enter picks the first item.
                SetCursorPos((item.left + item.right) / 2, (item.top + item.bottom) / 2);
                PostMessageW(popup, WM_MOUSEMOVE, 0, no_primeiro);
            } else {
                // The pointer stays at (5, 5) while the messages claim the first item. The queue
                // reads Down, move, Down, move, Enter: if the moves counted, the last one would
                // bring the highlight back and the result would be 1 instead of 2.
                for (WPARAM k : {VK_DOWN, VK_DOWN}) {
                    tecla(k);
                    PostMessageW(popup, WM_MOUSEMOVE, 0, no_primeiro);
                }
            }
            tecla(VK_RETURN);
            for (int i = 0; i < 500 && !apoio::na_ui([&] { return fechou; }); ++i)
                Sleep(20);
            if (!apoio::na_ui([&] { return fechou; })) {
                // Escape closes the menu without running an action, so escolhido stays 0 and the
                // comparison after the loop still reports the failure.
                PostThreadMessageW(ui, WM_KEYDOWN, VK_ESCAPE, 1); // never leave it open
                for (int i = 0; i < 500 && !apoio::na_ui([&] { return fechou; }); ++i)
                    Sleep(20);
            }
        });
        EXPECT_TRUE(fechou) << "abrir_menu never returned";
        EXPECT_EQ(escolhido, c.esperado);
    }
    destruir_janela(*j);
}
