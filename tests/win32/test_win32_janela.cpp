// The mascot window for real: shown on the Wine desktop over an X server, read back through a
// screenshot of the X root, and driven with xdotool.

#include <gtest/gtest.h>

#include <mutex>

#include "apoio.h"
#include "platform/platform.h"

using namespace zelvik;
using namespace plataforma;
using apoio::com_loop;
using apoio::na_ui;

namespace {

// RGB triples, far enough apart that one sampled screen pixel tells picture, key colour and
// background from each other.
constexpr std::array<int, 3> FIGURA{20, 120, 200};
constexpr std::array<int, 3> CHAVE{255, 0, 254};
constexpr std::array<int, 3> FUNDO{90, 200, 60};

// 60 x 40: the left half picture colour with a 4 x 4 hole of key colour at (10, 10), the right
// half key colour.
Imagem figura() {
    Imagem img(60, 40);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) {
            // Upper bounds are exclusive: (11, 11) is in the hole, (14, 14) is picture again, and
            // column 30 starts the key half.
            bool chave = x >= 30 || (x >= 10 && x < 14 && y >= 10 && y < 14);
            const auto& c = chave ? CHAVE : FIGURA;
            std::uint8_t* p = img.pixel(x, y);
            p[0] = static_cast<std::uint8_t>(c[0]);
            p[1] = static_cast<std::uint8_t>(c[1]);
            p[2] = static_cast<std::uint8_t>(c[2]);
            p[3] = 255;
        }
    return img;
}

// A plain window of one colour that counts the clicks it gets: what lies under the mascot.
std::atomic<int> cliques_fundo{0};
LRESULT CALLBACK proc_fundo(HWND h, UINT m, WPARAM wp, LPARAM lp) {
    if (m == WM_LBUTTONDOWN) ++cliques_fundo;
    // BeginPaint also validates the dirty area; without it Windows would keep sending WM_PAINT.
    if (m == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        HBRUSH b = CreateSolidBrush(RGB(FUNDO[0], FUNDO[1], FUNDO[2]));
        FillRect(dc, &ps.rcPaint, b);
        DeleteObject(b);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcW(h, m, wp, lp);
}
HWND criar_fundo(int x, int y, int w, int h) {
    // The class outlives its windows, and registering the same name twice fails, so a later test
    // reuses the first registration.
    static bool registrada = false;
    if (!registrada) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = proc_fundo;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TesteFundo";
        wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
        RegisterClassW(&wc);
        registrada = true;
    }
    // WS_POPUP has no frame or caption, so the painted client area fills exactly the given screen
    // rectangle.
    HWND f = CreateWindowExW(0, L"TesteFundo", L"fundo", WS_POPUP | WS_VISIBLE, x, y, w, h, nullptr,
                             nullptr, GetModuleHandleW(nullptr), nullptr);
    UpdateWindow(f);
    return f;
}

// Log shared by the event handlers, which write it, and the polling conditions, which read it
// meanwhile. Both the list and the Escape counter are guarded by mx; code touching the counter
// takes the lock itself.
struct Registro {
    std::mutex mx;
    std::vector<std::pair<char, EventoPonteiro>> eventos; // 'p'ega, 'x' puxa, 's'olta, 'm'enu
    int escapes = 0;
    void add(char c, const EventoPonteiro& e) {
        std::lock_guard<std::mutex> l(mx);
        eventos.push_back({c, e});
    }
    std::vector<std::pair<char, EventoPonteiro>> copia() {
        std::lock_guard<std::mutex> l(mx);
        return eventos;
    }
    // Counts on a copy, because copia() takes mx. Calling this with mx already held would
    // deadlock, as std::mutex is not recursive.
    int n(char c) {
        int k = 0;
        for (auto& [t, e] : copia())
            k += t == c;
        return k;
    }
};

// Screen coordinates with right and bottom exclusive, so right - left is the width.
RECT retangulo(Janela& j) {
    RECT r{};
    GetWindowRect(reinterpret_cast<HWND>(identificador(j)), &r);
    return r;
}

class JanelaTeste : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        int argc = 0;
        ASSERT_TRUE(iniciar_toolkit(argc, nullptr));
    }
};

} // namespace

TEST_F(JanelaTeste, SpriteRecusaFiguraVazia) {
    EXPECT_EQ(criar_sprite(Imagem()), nullptr);
    Imagem quebrada(4, 4);
    // 4 x 4 pixels at four bytes each need 64 bytes. With 10 the dimensions still look valid, so
    // only a check of the buffer size can refuse it.
    quebrada.px.resize(10);
    EXPECT_EQ(criar_sprite(quebrada), nullptr);
    auto s = criar_sprite(figura());
    ASSERT_TRUE(s);
    EXPECT_EQ(largura(*s), 60);
    EXPECT_EQ(altura(*s), 40);
}

TEST_F(JanelaTeste, CorChaveFicaTransparenteEMoverLevaAFigura) {
    const int X = 200, Y = 150;
    // Covers (180, 130) to (580, 430), which holds the mascot both at (200, 150) and, after the
    // move, at (350, 250). Every transparent pixel sampled below therefore has this colour behind
    // it.
    HWND fundo = criar_fundo(X - 20, Y - 20, 400, 300);
    Janela* j = criar_janela("Zelvik");
    ASSERT_TRUE(j);
    tornar_mascote(*j);
    {
        // The caller's copy goes away at once: the window keeps what it shows.
        auto s = criar_sprite(figura());
        ASSERT_TRUE(s);
        mostrar(*j, *s, X, Y);
    }
    RECT r = retangulo(*j);
    EXPECT_EQ(r.left, X);
    EXPECT_EQ(r.top, Y);
    EXPECT_EQ(r.right - r.left, 60);
    EXPECT_EQ(r.bottom - r.top, 40);

    // Screenshots until the X server shows what is expected (bounded): drawing is asynchronous.
    auto capturar_ate = [](auto pronto) {
        // At most 15 tries, 200 ms apart. If the expected colour never comes, the last capture is
        // still returned, so the checks below report the colour really seen.
        std::optional<Imagem> img;
        for (int i = 0; i < 15; ++i) {
            img = apoio::captura();
            if (img && pronto(*img)) break;
            Sleep(200);
        }
        return img;
    };
    std::optional<Imagem> antes, depois;
    com_loop([&] {
        antes =
            capturar_ate([&](const Imagem& t) { return apoio::cor(t, X + 5, Y + 5) == FIGURA; });
        na_ui([&] { mover(*j, X + 150, Y + 100); });
        depois = capturar_ate(
            [&](const Imagem& t) { return apoio::cor(t, X + 155, Y + 105) == FIGURA; });
    });
    ASSERT_TRUE(antes && depois) << "no screenshot of the X root";
    EXPECT_EQ(apoio::cor(*antes, X + 5, Y + 5), FIGURA);
    // Last picture column and bottom row: one column further right the key half begins.
    EXPECT_EQ(apoio::cor(*antes, X + 29, Y + 39), FIGURA);
    // Key pixels show what lies beneath, never the key colour itself.
    EXPECT_EQ(apoio::cor(*antes, X + 11, Y + 11), FUNDO) << "hole in the picture";
    EXPECT_EQ(apoio::cor(*antes, X + 45, Y + 20), FUNDO) << "key half";
    EXPECT_EQ(apoio::cor(*antes, X + 59, Y + 39), FUNDO);

    // The new rectangle starts 150 to the right and the figure is 60 wide, so the two places do
    // not overlap.
    EXPECT_EQ(apoio::cor(*depois, X + 5, Y + 5), FUNDO) << "the old place is free";
    EXPECT_EQ(apoio::cor(*depois, X + 155, Y + 105), FIGURA);
    EXPECT_EQ(apoio::cor(*depois, X + 150 + 45, Y + 100 + 20), FUNDO);
    r = retangulo(*j);
    EXPECT_EQ(r.left, X + 150);
    EXPECT_EQ(r.right - r.left, 60) << "mover keeps the size";

    destruir_janela(*j);
    destruir_janela(*j); // a second time is harmless
    // The Janela object can still be queried after its window is gone; a zero identifier marks
    // that state.
    EXPECT_EQ(identificador(*j), 0u);
    DestroyWindow(fundo);
}

TEST_F(JanelaTeste, ArrastarClicarDireitoEEscapeChegamAosManipuladores) {
    const int X = 300, Y = 250;
    HWND fundo = criar_fundo(X - 50, Y - 50, 300, 200);
    Janela* j = criar_janela("Zelvik");
    ASSERT_TRUE(j);
    tornar_mascote(*j);
    auto s = criar_sprite(figura());
    mostrar(*j, *s, X, Y);

    Registro reg;
    // Grab point inside the window, stored by pega and subtracted by puxa on each move.
    EventoPonteiro pego;
    std::pair<int, int> ponteiro_no_puxa{};
    Manipuladores m;
    m.pega = [&](const EventoPonteiro& e) {
        pego = e;
        reg.add('p', e);
    };
    m.puxa = [&](const EventoPonteiro& e) {
        reg.add('x', e);
        // As the core does: follow the live pointer less the grab offset.
        ponteiro_no_puxa = posicao_ponteiro();
        // At the end of the drag the pointer is at (350, 295); less the grab offset (10, 20), the
        // window goes to (340, 275).
        mover(*j, ponteiro_no_puxa.first - pego.x, ponteiro_no_puxa.second - pego.y);
    };
    m.solta = [&](const EventoPonteiro& e) { reg.add('s', e); };
    m.abre_menu = [&](const EventoPonteiro& e) { reg.add('m', e); };
    m.escape = [&] {
        std::lock_guard<std::mutex> l(reg.mx);
        ++reg.escapes;
    };
    // The handlers capture locals by reference, so those must live until the window is destroyed
    // at the end.
    ligar_eventos(*j, m);
    // The counter is global to the file, so it starts from zero here.
    cliques_fundo = 0;

    com_loop([&] {
        Sleep(300);
        // Each step waits (bounded) until the window has seen what it did.
        auto ate = [](auto cond) {
            // Gives up after about 3 s without failing; the checks after the loop then show what
            // is missing.
            for (int i = 0; i < 150 && !cond(); ++i)
                Sleep(20);
        };
        auto xy = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
        // Grabs at (10, 20), which is picture colour just below the hole, and drags by (+40, +25)
        // in two moves.
        apoio::rodar_unix("xdotool mousemove " + xy(X + 10, Y + 20) +
                          " sleep 0.2 mousedown 1 sleep 0.2 mousemove " + xy(X + 30, Y + 30) +
                          " sleep 0.2 mousemove " + xy(X + 50, Y + 45) + " sleep 0.2 mouseup 1");
        ate([&] { return reg.n('s') > 0; });
        // The window now stands at (X + 40, Y + 25): a right press on the picture, then Escape.
        apoio::rodar_unix("xdotool mousemove " + xy(X + 45, Y + 30) + " sleep 0.2 click 3");
        ate([&] { return reg.n('m') > 0; });
        apoio::rodar_unix("xdotool key Escape");
        ate([&] {
            std::lock_guard<std::mutex> l(reg.mx);
            return reg.escapes > 0;
        });
        // A click on key pixels falls through to the window beneath.
        apoio::rodar_unix("xdotool mousemove " + xy(X + 40 + 45, Y + 25 + 20) +
                          " sleep 0.2 click 1");
        // The click landed at (45, 20) inside the moved window, in its key half.
        ate([&] { return cliques_fundo.load() > 0; });
        Sleep(200); // and nothing more arrives at the mascot
    });

    auto ev = reg.copia();
    ASSERT_EQ(reg.n('p'), 1);
    EXPECT_EQ(ev.front().first, 'p');
    EXPECT_EQ(pego.x, 10);
    EXPECT_EQ(pego.y, 20);
    EXPECT_EQ(pego.x_tela, X + 10);
    EXPECT_EQ(pego.y_tela, Y + 20);
    // Windows may merge pending mouse moves, so the number of drag events is not fixed.
    EXPECT_GE(reg.n('x'), 1);
    EXPECT_EQ(reg.n('s'), 1);
    EXPECT_EQ(ponteiro_no_puxa, std::make_pair(X + 50, Y + 45));
    RECT r = retangulo(*j);
    EXPECT_EQ(r.left, X + 40);
    EXPECT_EQ(r.top, Y + 25);

    ASSERT_EQ(reg.n('m'), 1);
    for (auto& [t, e] : ev)
        if (t == 'm') {
            // (345, 280) on screen less the moved window's corner (340, 275) gives (5, 5).
            EXPECT_EQ(e.x, 5);
            EXPECT_EQ(e.y, 5);
            EXPECT_EQ(e.x_tela, X + 45);
            EXPECT_EQ(e.y_tela, Y + 30);
        }
    EXPECT_EQ(reg.escapes, 1);
    EXPECT_EQ(reg.n('p'), 1) << "the click on the key colour reached the mascot";
    EXPECT_EQ(cliques_fundo.load(), 1) << "the click on the key colour did not fall through";

    destruir_janela(*j);
    DestroyWindow(fundo);
}

TEST_F(JanelaTeste, IconeDeArquivoIcoOuNada) {
    Janela* j = criar_janela("icone");
    ASSERT_TRUE(j);
    HWND h = reinterpret_cast<HWND>(identificador(*j));
    std::filesystem::path pasta = apoio::em_wine(apoio::pasta_unix());

    // A 16 x 16, 32-bit .ico: directory, entry, then the DIB with its doubled height and mask.
    std::vector<std::uint8_t> ico;
    // Little-endian, low byte first: 40 is written as 28 00 in hex.
    auto le16 = [&](unsigned v) {
        ico.push_back(static_cast<std::uint8_t>(v));
        ico.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    auto le32 = [&](unsigned v) {
        le16(v & 0xFFFF);
        le16(v >> 16);
    };
    // 40 header bytes, 1024 of pixels and 64 of mask make 1128. A mask row needs 2 bytes for 16
    // one-bit pixels but is padded to 4.
    const unsigned tam = 40 + 16 * 16 * 4 + 16 * 4;
    le16(0), le16(1), le16(1);
    ico.push_back(16), ico.push_back(16), ico.push_back(0), ico.push_back(0);
    // The image data starts at 22: a 6-byte directory plus one 16-byte entry.
    le16(1), le16(32), le32(tam), le32(22);
    // Height 32 counts 16 colour rows plus 16 mask rows.
    le32(40), le32(16), le32(32), le16(1), le16(32), le32(0), le32(16 * 16 * 4), le32(0), le32(0),
        le32(0), le32(0);
    for (int i = 0; i < 16 * 16; ++i)
        le32(0xFF3080C0u);
    // Zero mask bits leave every pixel to the colour data.
    for (int i = 0; i < 16 * 4; ++i)
        ico.push_back(0);
    auto gravar = [&](const char* nome, const std::vector<std::uint8_t>& d) {
        std::filesystem::path p = pasta / nome;
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is handed on.
        std::ofstream(p, std::ios::binary)
            .write(reinterpret_cast<const char*>(d.data()), static_cast<std::streamsize>(d.size()));
        return p;
    };

    EXPECT_FALSE(definir_icone(*j, gravar("lixo.ico", std::vector<std::uint8_t>(300, 0x41))));
    EXPECT_FALSE(definir_icone(*j, pasta / "falta.ico"));
    // Must come before the first successful call, as only then does a null icon prove that the
    // failed ones set nothing.
    EXPECT_EQ(SendMessageW(h, WM_GETICON, ICON_BIG, 0), 0) << "a failure changes nothing";
    ASSERT_TRUE(definir_icone(*j, gravar("zelvik.ico", ico)));
    EXPECT_NE(SendMessageW(h, WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_NE(SendMessageW(h, WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_TRUE(definir_icone(*j, pasta / "zelvik.ico")); // replacing frees the old pair
    destruir_janela(*j);
    // This same file loaded just above, so the refusal comes from the destroyed window.
    EXPECT_FALSE(definir_icone(*j, pasta / "zelvik.ico"));
}
