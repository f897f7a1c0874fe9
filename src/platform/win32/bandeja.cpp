// The notification-area icon. Its hidden window lives on the tray thread, which runs that
// window's message loop inside executar_bandeja; the menu is tracked there too, with the marks
// asked at the moment it opens.
//
// The window is a hidden top-level one rather than a message-only one: "TaskbarCreated" is
// broadcast to top-level windows only, and it is what tells us to add the icon again after
// Explorer restarts.

#include <chrono>
#include <condition_variable>
#include <mutex>

#include "platform/win32/interno.h"

#include <shellapi.h>

namespace zelvik::plataforma {

struct Bandeja {
    std::mutex mx;
    std::condition_variable cv;
    std::shared_ptr<const Menu> menu;                               // under mx
    enum class Estado { novo, rodando, fim } estado = Estado::novo; // under mx
    bool parar = false;                                             // under mx
    DWORD thread = 0;                                               // under mx

    std::wstring nome, dica;
    HICON icone = nullptr;
    std::atomic<HWND> hwnd{nullptr};
    // Tray thread only:
    bool menu_aberto = false;
    bool parando = false;

    Bandeja() = default;
    Bandeja(const Bandeja&) = delete;
    Bandeja& operator=(const Bandeja&) = delete;
    ~Bandeja() {
        if (icone) DestroyIcon(icone);
    }
};

namespace {

constexpr wchar_t CLASSE_BANDEJA[] = L"ZelvikBandeja";
constexpr UINT MSG_PARAR = WM_APP + 21;
constexpr UINT ID_ICONE = 1;

UINT msg_barra_criada() {
    static const UINT m = RegisterWindowMessageW(L"TaskbarCreated");
    return m;
}

NOTIFYICONDATAW dados_icone(Bandeja& b, HWND h) {
    NOTIFYICONDATAW d{};
    d.cbSize = sizeof d;
    d.hWnd = h;
    d.uID = ID_ICONE;
    d.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    d.uCallbackMessage = win32::MSG_BANDEJA;
    d.hIcon = b.icone;
    std::size_t n = std::min<std::size_t>(b.dica.size(), std::size(d.szTip) - 1);
    b.dica.copy(d.szTip, n);
    d.szTip[n] = L'\0';
    return d;
}

bool adicionar(Bandeja& b, HWND h) {
    NOTIFYICONDATAW d = dados_icone(b, h);
    return Shell_NotifyIconW(NIM_ADD, &d) != FALSE;
}

void remover(HWND h) {
    NOTIFYICONDATAW d{};
    d.cbSize = sizeof d;
    d.hWnd = h;
    d.uID = ID_ICONE;
    Shell_NotifyIconW(NIM_DELETE, &d);
}

void abrir(Bandeja& b, HWND h) {
    if (b.menu_aberto || b.parando) return; // one menu per thread at a time
    std::shared_ptr<const Menu> m;
    {
        std::lock_guard<std::mutex> l(b.mx);
        m = b.menu;
    }
    if (!m) return;
    POINT p{};
    GetCursorPos(&p);
    b.menu_aberto = true;
    const ItemMenu* item = win32::escolher_no_menu(h, *m, p.x, p.y);
    b.menu_aberto = false;
    if (!item || !item->acao || b.parando) return;
    std::function<void()> acao = item->acao; // `m` keeps the tree alive meanwhile
    win32::chamar(acao);
}

LRESULT CALLBACK proc_bandeja(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* b = reinterpret_cast<Bandeja*>(GetWindowLongPtrW(h, GWLP_USERDATA));
    if (msg == WM_NCCREATE) {
        b = static_cast<Bandeja*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
        SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(b));
    } else if (b && msg == win32::MSG_BANDEJA) {
        UINT evento = LOWORD(lp);
        if (evento == WM_RBUTTONUP || evento == WM_LBUTTONUP) abrir(*b, h);
        return 0;
    } else if (b && msg == MSG_PARAR) {
        b->parando = true;
        if (b->menu_aberto) {
            // Close the menu first; come back once its own loop has returned.
            EndMenu();
            PostMessageW(h, MSG_PARAR, 0, 0);
            return 0;
        }
        remover(h);
        DestroyWindow(h);
        return 0;
    } else if (b && msg == msg_barra_criada() && msg != 0) {
        if (!b->parando) adicionar(*b, h); // Explorer restarted with an empty notification area
        return 0;
    } else if (msg == WM_DESTROY) {
        PostQuitMessage(0);
        return 0;
    } else if (msg == WM_NCDESTROY) {
        SetWindowLongPtrW(h, GWLP_USERDATA, 0);
    }
    return DefWindowProcW(h, msg, wp, lp);
}

bool registrar_classe_bandeja() {
    static const bool ok = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = proc_bandeja;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = CLASSE_BANDEJA;
        return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return ok;
}

void terminou(Bandeja& b) {
    std::lock_guard<std::mutex> l(b.mx);
    b.hwnd.store(nullptr);
    b.estado = Bandeja::Estado::fim;
    b.cv.notify_all();
}

} // namespace

namespace win32 {

HICON criar_hicon(const Imagem& rgba, int w, int h) {
    if (rgba.vazia() || w <= 0 || h <= 0 || rgba.px.size() < rgba.pixels() * 4) return nullptr;
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = w;
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP cor = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!cor || !bits) {
        if (cor) DeleteObject(cor);
        return nullptr;
    }
    // Box filter, averaged with alpha weights so transparent pixels add no colour.
    auto* d = static_cast<std::uint8_t*>(bits);
    const long long sw = rgba.larg, sh = rgba.alt;
    for (int y = 0; y < h; ++y) {
        long long y0 = y * sh / h, y1 = std::max(y0 + 1, (y + 1) * sh / h);
        for (int x = 0; x < w; ++x, d += 4) {
            long long x0 = x * sw / w, x1 = std::max(x0 + 1, (x + 1) * sw / w);
            unsigned long long r = 0, g = 0, bl = 0, a = 0, n = 0;
            for (long long sy = y0; sy < y1; ++sy)
                for (long long sx = x0; sx < x1; ++sx) {
                    const std::uint8_t* s = rgba.pixel(static_cast<int>(sx), static_cast<int>(sy));
                    r += s[0] * s[3];
                    g += s[1] * s[3];
                    bl += s[2] * s[3];
                    a += s[3];
                    ++n;
                }
            d[0] = a ? static_cast<std::uint8_t>(bl / a) : 0;
            d[1] = a ? static_cast<std::uint8_t>(g / a) : 0;
            d[2] = a ? static_cast<std::uint8_t>(r / a) : 0;
            d[3] = static_cast<std::uint8_t>(a / n);
        }
    }
    GdiFlush();
    // With a 32-bit colour bitmap the alpha channel decides; the mask only has to exist.
    std::vector<std::uint8_t> zeros(static_cast<std::size_t>((w + 15) / 16 * 2) * h, 0);
    HBITMAP mascara = CreateBitmap(w, h, 1, 1, zeros.data());
    HICON ico = nullptr;
    if (mascara) {
        ICONINFO ii{};
        ii.fIcon = TRUE;
        ii.hbmMask = mascara;
        ii.hbmColor = cor;
        ico = CreateIconIndirect(&ii);
        DeleteObject(mascara);
    }
    DeleteObject(cor);
    return ico;
}

HWND janela_da_bandeja(Bandeja& b) {
    return b.hwnd.load();
}

} // namespace win32

bool tem_tray() {
    return true;
}

std::shared_ptr<Bandeja> criar_bandeja(std::string_view nome, const Imagem& icone,
                                       std::string_view titulo, std::shared_ptr<const Menu> menu) {
    try {
        auto b = std::make_shared<Bandeja>();
        b->nome = win32::largo(nome);
        b->dica = win32::largo(titulo);
        b->menu = std::move(menu);
        b->icone =
            win32::criar_hicon(icone, GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON));
        if (!b->icone) return nullptr;
        return b;
    } catch (...) {
        return nullptr;
    }
}

void executar_bandeja(Bandeja& b) {
    {
        std::lock_guard<std::mutex> l(b.mx);
        if (b.parar || b.estado != Bandeja::Estado::novo) return;
        b.estado = Bandeja::Estado::rodando; // a second call returns at once
        b.thread = GetCurrentThreadId();
    }
    HWND h = nullptr;
    if (registrar_classe_bandeja())
        h = CreateWindowExW(WS_EX_TOOLWINDOW, CLASSE_BANDEJA, b.nome.c_str(), WS_POPUP, 0, 0, 0, 0,
                            nullptr, nullptr, GetModuleHandleW(nullptr), &b);
    if (!h) {
        terminou(b);
        return;
    }
    msg_barra_criada();
    {
        std::lock_guard<std::mutex> l(b.mx);
        if (b.parar) { // stopped while the window was being made
            DestroyWindow(h);
            b.estado = Bandeja::Estado::fim;
            b.cv.notify_all();
            return;
        }
        b.hwnd.store(h);
    }
    // When the notification area is not there yet, "TaskbarCreated" brings the icon later.
    adicionar(b, h);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (IsWindow(h)) {
        remover(h);
        DestroyWindow(h);
    }
    terminou(b);
}

void parar_bandeja(Bandeja& b) {
    std::unique_lock<std::mutex> l(b.mx);
    b.parar = true;
    if (b.estado != Bandeja::Estado::rodando) return; // never started, or already over
    HWND h = b.hwnd.load();
    if (h) PostMessageW(h, MSG_PARAR, 0, 0);
    if (b.thread == GetCurrentThreadId()) return; // called from the tray thread: it ends by itself
    // Bounded: a tray thread that does not answer must not hold up the exit. No second
    // NIM_DELETE from here: the notification area handles them one at a time, so it would
    // only queue behind the tray thread's own.
    b.cv.wait_for(l, std::chrono::seconds(2), [&] { return b.estado == Bandeja::Estado::fim; });
}

void trocar_menu_bandeja(Bandeja& b, std::shared_ptr<const Menu> menu) {
    // The old tree goes out of scope after the lock: a menu on show holds its own reference.
    std::lock_guard<std::mutex> l(b.mx);
    b.menu.swap(menu);
}

} // namespace zelvik::plataforma
