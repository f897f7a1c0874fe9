// The mascot window: a colour-keyed layered pop-up showing a DIB section, with its pointer and
// key events, its pop-up menu and the information box.

#include <cstring>

#include "platform/win32/interno.h"
#include "platform/win32/recursos/recursos.h"

#include <windowsx.h>

namespace zelvik::plataforma {
namespace {

constexpr wchar_t CLASSE_JANELA[] = L"ZelvikMascote";
constexpr COLORREF COR_CHAVE = RGB(255, 0, 254);

Janela* da_janela(HWND h) {
    return reinterpret_cast<Janela*>(GetWindowLongPtrW(h, GWLP_USERDATA));
}

EventoPonteiro evento(HWND h, LPARAM lp) {
    EventoPonteiro e;
    e.x = GET_X_LPARAM(lp);
    e.y = GET_Y_LPARAM(lp);
    POINT p{e.x, e.y};
    ClientToScreen(h, &p);
    e.x_tela = p.x;
    e.y_tela = p.y;
    return e;
}

// Handlers run on a copy: one may replace the handlers or destroy the window.
void disparar(const std::function<void(const EventoPonteiro&)>& f, const EventoPonteiro& e) {
    if (!f) return;
    auto copia = f;
    win32::chamar([&] { copia(e); });
}

// A drop where the pointer is now, for the ends of a drag that come without a button release.
void soltar_onde_esta(HWND h, Janela* j) {
    POINT p{};
    GetCursorPos(&p);
    EventoPonteiro e;
    e.x_tela = p.x;
    e.y_tela = p.y;
    ScreenToClient(h, &p);
    e.x = p.x;
    e.y = p.y;
    disparar(j->m.solta, e);
}

// The logical left button, whatever the physical buttons are swapped to.
bool botao_esquerdo_pressionado() {
    const int vk = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    return (GetAsyncKeyState(vk) & 0x8000) != 0;
}

void pintar(HWND h, Janela* j) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    if (!dc) return;
    RECT r;
    GetClientRect(h, &r);
    bool pintou = false;
    if (j && j->sprite && j->sprite->bmp) {
        if (HDC mem = CreateCompatibleDC(dc)) {
            HGDIOBJ antigo = SelectObject(mem, j->sprite->bmp);
            pintou = BitBlt(dc, 0, 0, j->sprite->larg, j->sprite->alt, mem, 0, 0, SRCCOPY);
            SelectObject(mem, antigo);
            DeleteDC(mem);
        }
    }
    if (!pintou) {
        // Nothing to show yet: all key colour, so all see-through.
        HBRUSH b = CreateSolidBrush(COR_CHAVE);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    EndPaint(h, &ps);
}

LRESULT CALLBACK proc_janela(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    Janela* j = da_janela(h);
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
        j = static_cast<Janela*>(cs->lpCreateParams);
        SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(j));
        if (j) j->hwnd = h;
        break;
    }
    case WM_ERASEBKGND:
        return 1; // WM_PAINT covers every pixel
    case WM_PAINT:
        pintar(h, j);
        return 0;
    case WM_LBUTTONDOWN:
        if (j) {
            j->arrastando = true;
            SetCapture(h);
            disparar(j->m.pega, evento(h, lp));
        }
        return 0;
    case WM_MOUSEMOVE:
        if (j && (wp & MK_LBUTTON) && j->arrastando) disparar(j->m.puxa, evento(h, lp));
        return 0;
    case WM_LBUTTONUP:
        if (j && j->arrastando) {
            j->arrastando =
                false; // before ReleaseCapture, whose WM_CAPTURECHANGED must not end it twice
            ReleaseCapture();
            disparar(j->m.solta, evento(h, lp));
        }
        return 0;
    case WM_CAPTURECHANGED:
        // The drag lost its capture (a system key, another window): end it as a drop where the
        // pointer is. The pop-up menu opened during a drag takes it too; that case is settled
        // once the menu has closed.
        if (j && j->arrastando && !j->menu_aberto) {
            j->arrastando = false;
            soltar_onde_esta(h, j);
        }
        return 0;
    case WM_RBUTTONDOWN:
        if (j) {
            j->menu_aberto = true;
            disparar(j->m.abre_menu, evento(h, lp));
            j->menu_aberto = false;
            // A right press leaves a drag as it was: it goes on while the left button is still
            // held, and a release that the menu swallowed is the drop.
            if (j->hwnd == h && j->arrastando) {
                if (botao_esquerdo_pressionado()) {
                    if (GetCapture() != h) SetCapture(h);
                } else {
                    j->arrastando = false;
                    if (GetCapture() == h) ReleaseCapture();
                    soltar_onde_esta(h, j);
                }
            }
        }
        return 0;
    case WM_KEYDOWN:
        if (j && wp == VK_ESCAPE && j->m.escape) {
            auto copia = j->m.escape;
            win32::chamar(copia);
            return 0;
        }
        break;
    case WM_DESTROY:
        if (j) win32::janela_destruida();
        break;
    case WM_NCDESTROY:
        if (j) {
            j->hwnd = nullptr;
            j->sprite.reset();
            j->m = Manipuladores{};
            j->arrastando = false;
            j->menu_aberto = false;
            if (j->icone_grande) DestroyIcon(j->icone_grande);
            if (j->icone_pequeno) DestroyIcon(j->icone_pequeno);
            j->icone_grande = j->icone_pequeno = nullptr;
        }
        SetWindowLongPtrW(h, GWLP_USERDATA, 0);
        break;
    }
    return DefWindowProcW(h, msg, wp, lp);
}

HICON icone_do_programa(int metrica_x, int metrica_y) {
    // Shared: the system keeps resource icons loaded this way; nothing to destroy.
    if (HANDLE h = LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(ZELVIK_ICONE), IMAGE_ICON,
                              GetSystemMetrics(metrica_x), GetSystemMetrics(metrica_y), LR_SHARED))
        return static_cast<HICON>(h);
    return LoadIconW(nullptr, IDI_APPLICATION);
}

// An .ico file read whole; empty when it cannot be read or is larger than any icon needs.
std::vector<BYTE> ler_ico(const std::filesystem::path& arquivo) {
    constexpr LONGLONG LIMITE = 16 << 20;
    std::vector<BYTE> d;
    HANDLE h = CreateFileW(arquivo.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return d;
    LARGE_INTEGER tam{};
    if (GetFileSizeEx(h, &tam) && tam.QuadPart > 6 && tam.QuadPart <= LIMITE) {
        d.resize(static_cast<std::size_t>(tam.QuadPart));
        DWORD lidos = 0;
        if (!ReadFile(h, d.data(), static_cast<DWORD>(d.size()), &lidos, nullptr) ||
            lidos != d.size())
            d.clear();
    }
    CloseHandle(h);
    return d;
}

// The entry of an .ico file that best fits the system size `metrica_x` x `metrica_y`, as an
// icon. Made from memory: LoadImageW's LR_LOADFROMFILE does not reach past MAX_PATH.
HICON icone_do_ico(const std::vector<BYTE>& d, int metrica_x, int metrica_y) {
    auto le16 = [&](std::size_t i) { return static_cast<unsigned>(d[i] | d[i + 1] << 8); };
    auto le32 = [&](std::size_t i) {
        return static_cast<DWORD>(le16(i) | static_cast<DWORD>(le16(i + 2)) << 16);
    };
    if (d.size() < 6 || le16(0) != 0 || le16(2) != 1) return nullptr;
    const std::size_t n = le16(4);
    if (n == 0 || 6 + 16 * n > d.size()) return nullptr;
    // The file's directory in the resource layout LookupIconIdFromDirectoryEx reads: entries of
    // 14 bytes whose last field is an id, here the entry's index + 1.
    std::vector<BYTE> grupo(d.begin(), d.begin() + 6);
    for (std::size_t i = 0; i < n; ++i) {
        const BYTE* e = d.data() + 6 + 16 * i;
        grupo.insert(grupo.end(), e, e + 12);
        grupo.push_back(static_cast<BYTE>(i + 1));
        grupo.push_back(static_cast<BYTE>((i + 1) >> 8));
    }
    const int lx = GetSystemMetrics(metrica_x), ly = GetSystemMetrics(metrica_y);
    const int id = LookupIconIdFromDirectoryEx(grupo.data(), TRUE, lx, ly, LR_DEFAULTCOLOR);
    if (id <= 0 || static_cast<std::size_t>(id) > n) return nullptr;
    const std::size_t e = 6 + 16 * (static_cast<std::size_t>(id) - 1);
    const std::size_t tam = le32(e + 8), ini = le32(e + 12);
    if (tam == 0 || ini > d.size() || tam > d.size() - ini) return nullptr;
    return CreateIconFromResourceEx(const_cast<BYTE*>(d.data() + ini), static_cast<DWORD>(tam),
                                    TRUE, 0x00030000, lx, ly, LR_DEFAULTCOLOR);
}

bool viva(const Janela& j) {
    return j.hwnd && IsWindow(j.hwnd);
}

} // namespace

namespace win32 {

bool registrar_janela_mascote() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc_janela;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // The program's own icon when the executable carries one, else the system's.
    wc.hIcon = icone_do_programa(SM_CXICON, SM_CYICON);
    wc.hIconSm = icone_do_programa(SM_CXSMICON, SM_CYSMICON);
    wc.lpszClassName = CLASSE_JANELA;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    return true;
}

} // namespace win32

Sprite::~Sprite() {
    if (bmp) DeleteObject(bmp);
}

Janela* criar_janela(std::string_view titulo) {
    auto* j = new (std::nothrow) Janela;
    if (!j) return nullptr;
    std::wstring t = win32::largo(titulo);
    HWND h =
        CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TOPMOST, CLASSE_JANELA, t.c_str(),
                        WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, GetModuleHandleW(nullptr), j);
    if (!h) {
        delete j;
        return nullptr;
    }
    // A layered window shows nothing until it has attributes: fully opaque until tornar_mascote.
    SetLayeredWindowAttributes(h, 0, 255, LWA_ALPHA);
    win32::janela_criada();
    return j;
}

bool definir_icone(Janela& j, const std::filesystem::path& ico) {
    if (!viva(j)) return false;
    const std::vector<BYTE> dados = ler_ico(ico);
    HICON grande = icone_do_ico(dados, SM_CXICON, SM_CYICON);
    HICON pequeno = icone_do_ico(dados, SM_CXSMICON, SM_CYSMICON);
    if (!grande || !pequeno) {
        if (grande) DestroyIcon(grande);
        if (pequeno) DestroyIcon(pequeno);
        return false;
    }
    SendMessageW(j.hwnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(grande));
    SendMessageW(j.hwnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(pequeno));
    if (j.icone_grande) DestroyIcon(j.icone_grande);
    if (j.icone_pequeno) DestroyIcon(j.icone_pequeno);
    j.icone_grande = grande;
    j.icone_pequeno = pequeno;
    return true;
}

void tornar_mascote(Janela& j) {
    if (!viva(j)) return;
    SetLayeredWindowAttributes(j.hwnd, COR_CHAVE, 0, LWA_COLORKEY);
}

std::shared_ptr<const Sprite> criar_sprite(const Imagem& chapada) {
    try {
        if (chapada.vazia() || chapada.px.size() < chapada.pixels() * 4) return nullptr;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        bi.bmiHeader.biWidth = chapada.larg;
        bi.bmiHeader.biHeight = -chapada.alt; // top-down, like Imagem
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        bi.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bmp || !bits) {
            if (bmp) DeleteObject(bmp);
            return nullptr;
        }
        auto* d = static_cast<std::uint8_t*>(bits);
        const std::uint8_t* s = chapada.px.data();
        const std::size_t n = chapada.pixels();
        for (std::size_t i = 0; i < n; ++i, s += 4, d += 4) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
            d[3] = 255;
        }
        GdiFlush();
        auto sp = std::make_shared<Sprite>();
        sp->bmp = bmp;
        sp->larg = chapada.larg;
        sp->alt = chapada.alt;
        return sp;
    } catch (...) {
        return nullptr;
    }
}

int largura(const Sprite& s) {
    return s.larg;
}
int altura(const Sprite& s) {
    return s.alt;
}

void mostrar(Janela& j, const Sprite& s, int x, int y) {
    if (!viva(j)) return;
    // Keep the sprite alive as long as it is on show, whatever the caller does with its own copy.
    std::shared_ptr<const Sprite> sp = s.weak_from_this().lock();
    j.sprite = sp;
    UINT flags = SWP_NOZORDER | SWP_SHOWWINDOW;
    // The first show activates, as a starting program does, so Escape works at once.
    if (j.mostrada) flags |= SWP_NOACTIVATE;
    j.mostrada = true;
    SetWindowPos(j.hwnd, nullptr, x, y, s.larg, s.alt, flags);
    InvalidateRect(j.hwnd, nullptr, FALSE);
    UpdateWindow(j.hwnd);
}

void mover(Janela& j, int x, int y) {
    if (!j.hwnd) return;
    SetWindowPos(j.hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void sempre_no_topo(Janela& j, bool ligado) {
    if (!viva(j)) return;
    SetWindowPos(j.hwnd, ligado ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

std::uintptr_t identificador(Janela& j) {
    return reinterpret_cast<std::uintptr_t>(j.hwnd);
}

void destruir_janela(Janela& j) {
    if (viva(j)) DestroyWindow(j.hwnd);
}

void ligar_eventos(Janela& j, Manipuladores m) {
    j.m = std::move(m);
}

std::pair<int, int> posicao_ponteiro() {
    POINT p{};
    if (!GetCursorPos(&p)) return {0, 0};
    return {p.x, p.y};
}

void abrir_menu(Janela& j, std::shared_ptr<const Menu> menu, int x, int y) {
    if (!menu || !viva(j)) return;
    const ItemMenu* escolhido = win32::escolher_no_menu(j.hwnd, *menu, x, y);
    if (!escolhido || !escolhido->acao) return;
    // A copy, with `menu` still held: the action may replace or destroy the tree it came from.
    std::function<void()> acao = escolhido->acao;
    win32::chamar(acao);
}

void mensagem_info(Janela& j, std::string_view titulo, std::string_view texto) {
    std::wstring t = win32::largo(titulo), x = win32::largo(texto);
    win32::Modal modal;
    MessageBoxW(viva(j) ? j.hwnd : nullptr, x.c_str(), t.c_str(), MB_OK | MB_ICONINFORMATION);
}

} // namespace zelvik::plataforma
