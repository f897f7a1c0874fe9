// The UI thread's machinery: window classes, the message loop, one-shot timers and posting.
//
// SetTimer ticks at the system clock's ~15.6 ms, which turns a 33 ms frame into ~46 ms, so timers
// keep their own deadline heap on the performance counter and the loop sleeps in
// MsgWaitForMultipleObjectsEx until the next deadline, woken precisely by a high-resolution
// waitable timer where the system has one. Inside a modal loop a pacer thread keeps the same
// deadlines (Ritmo below).

#include <algorithm>
#include <cstdint>
#include <new>
#include <vector>

#include "platform/win32/interno.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace zelvik::plataforma {
namespace {

constexpr UINT MSG_POSTADO = WM_APP + 1;
constexpr UINT MSG_VENCIDO = WM_APP + 2; // the pacer: a deadline has come during a modal loop
constexpr UINT_PTR ID_TIMER_MODAL = 1;
constexpr wchar_t CLASSE_MENSAGENS[] = L"ZelvikMensagens";

struct Prazo {
    std::int64_t quando; // performance-counter ticks
    std::uint64_t ordem; // equal deadlines run in the order they were asked for
    std::function<void()> f;
};
struct MaisCedo {
    bool operator()(const Prazo& a, const Prazo& b) const {
        return a.quando != b.quando ? a.quando > b.quando : a.ordem > b.ordem;
    }
};

// UI-thread state. Only `mensagens` is read from other threads.
std::vector<Prazo> prazos; // a min-heap through MaisCedo
std::uint64_t proxima_ordem = 0;
std::int64_t freq = 0;
HANDLE timer_preciso = nullptr;
bool loop_rodando = false;
int janelas_vivas = 0;
int modais = 0;
std::atomic<DWORD> thread_ui{0}; // read by agendar and Modal from any thread
std::atomic<HWND> mensagens{nullptr};

// Modal loops (menus, message boxes) pump messages themselves, so our wait never runs there.
// A pacer thread stands in for it: it sleeps on a precise timer until the next deadline, which
// the UI thread publishes, and posts MSG_VENCIDO, which the modal loop dispatches like any post.
// A coarse SetTimer (USER_TIMER_MINIMUM, ~10-16 ms late) is the fallback when it cannot start.
constexpr std::int64_t SEM_PRAZO = INT64_MAX;
struct Ritmo {
    std::atomic<std::int64_t> prazo{SEM_PRAZO}; // next deadline, or SEM_PRAZO
    std::atomic<bool> ligado{false};
    HANDLE aviso = nullptr; // auto-reset: the deadline changed or the pacer must end
    HANDLE fio = nullptr;
};
Ritmo ritmo;

std::int64_t agora() {
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return t.QuadPart;
}

std::int64_t frequencia() {
    if (freq == 0) {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        freq = f.QuadPart > 0 ? f.QuadPart : 1;
    }
    return freq;
}

// Runs the timers that were due when this call began; those they arm wait for the next round,
// so a zero-delay timer that re-arms itself cannot starve the message queue.
void rodar_vencidos() {
    if (prazos.empty()) return;
    const std::int64_t t = agora();
    const std::uint64_t limite = proxima_ordem;
    while (!prazos.empty() && prazos.front().quando <= t && prazos.front().ordem < limite) {
        std::pop_heap(prazos.begin(), prazos.end(), MaisCedo{});
        std::function<void()> f = std::move(prazos.back().f);
        prazos.pop_back();
        win32::chamar(f);
    }
}

void publicar_prazo();

LRESULT CALLBACK proc_mensagens(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
    case MSG_POSTADO: {
        std::unique_ptr<std::function<void()>> f(reinterpret_cast<std::function<void()>*>(lp));
        if (f) win32::chamar(*f);
        return 0;
    }
    case WM_TIMER:
        if (wp == ID_TIMER_MODAL) rodar_vencidos();
        return 0;
    case MSG_VENCIDO:
        rodar_vencidos();
        publicar_prazo();
        return 0;
    case WM_NCDESTROY: {
        HWND esperado = h;
        mensagens.compare_exchange_strong(esperado, nullptr);
        break;
    }
    }
    return DefWindowProcW(h, msg, wp, lp);
}

// Ticks to `unidades` per second, rounded up, without overflowing for day-long delays.
std::int64_t converter(std::int64_t ticks, std::int64_t unidades) {
    const std::int64_t f = frequencia();
    return ticks / f * unidades + ((ticks % f) * unidades + f - 1) / f;
}

void esperar_proximo() {
    DWORD espera = INFINITE;
    DWORD n = 0;
    if (!prazos.empty()) {
        std::int64_t falta = prazos.front().quando - agora();
        if (falta <= 0) return;
        // At most a minute per wait: a longer one just comes round again.
        falta = std::min(falta, 60 * frequencia());
        LARGE_INTEGER due;
        due.QuadPart = -converter(falta, 10'000'000); // relative, in 100 ns units
        if (timer_preciso && SetWaitableTimer(timer_preciso, &due, 0, nullptr, nullptr, FALSE))
            n = 1;
        else
            espera = static_cast<DWORD>(converter(falta, 1000));
    }
    MsgWaitForMultipleObjectsEx(n, n ? &timer_preciso : nullptr, espera, QS_ALLINPUT,
                                MWMO_INPUTAVAILABLE);
}

// The deadline the pacer waits for (UI thread; while a modal loop runs).
void publicar_prazo() {
    if (!ritmo.ligado.load()) return;
    ritmo.prazo.store(prazos.empty() ? SEM_PRAZO : prazos.front().quando);
    SetEvent(ritmo.aviso);
}

DWORD WINAPI marcar_ritmo(void*) {
    HANDLE timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                          TIMER_ALL_ACCESS);
    if (!timer) timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
    while (ritmo.ligado.load()) {
        const std::int64_t q = ritmo.prazo.load();
        HANDLE h[2] = {ritmo.aviso, timer};
        DWORD n = 1, espera = INFINITE;
        if (q != SEM_PRAZO) {
            const std::int64_t falta = q - agora();
            if (falta > 0) {
                LARGE_INTEGER due;
                due.QuadPart = -converter(std::min(falta, 60 * frequencia()), 10'000'000);
                if (timer && SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE))
                    n = 2;
                else
                    espera = static_cast<DWORD>(converter(falta, 1000));
            } else {
                espera = 0;
            }
        }
        const DWORD r = WaitForMultipleObjects(n, h, FALSE, espera);
        if (r == WAIT_OBJECT_0) continue; // a new deadline, or the end
        if (ritmo.prazo.load() != q || agora() < q) continue;
        // Due: one post, then nothing until the UI thread has run it and published the next.
        std::int64_t esperado = q;
        if (ritmo.prazo.compare_exchange_strong(esperado, SEM_PRAZO))
            PostMessageW(mensagens.load(), MSG_VENCIDO, 0, 0);
    }
    if (timer) CloseHandle(timer);
    return 0;
}

bool ligar_ritmo() {
    if (!ritmo.aviso) ritmo.aviso = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    if (!ritmo.aviso) return false;
    ritmo.ligado.store(true);
    ritmo.prazo.store(SEM_PRAZO);
    ritmo.fio = CreateThread(nullptr, 64 * 1024, marcar_ritmo, nullptr,
                             STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (!ritmo.fio) {
        ritmo.ligado.store(false);
        return false;
    }
    publicar_prazo();
    return true;
}

void desligar_ritmo() {
    if (!ritmo.fio) return;
    ritmo.ligado.store(false);
    SetEvent(ritmo.aviso);
    WaitForSingleObject(ritmo.fio, INFINITE); // it only ever waits on the event or the timer
    CloseHandle(ritmo.fio);
    ritmo.fio = nullptr;
}

} // namespace

namespace win32 {

bool registrar_classes() {
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = proc_mensagens;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = CLASSE_MENSAGENS;
    if (!RegisterClassExW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return false;
    return true;
}

Modal::Modal() : ativo(thread_ui.load() != 0 && GetCurrentThreadId() == thread_ui.load()) {
    if (ativo && modais++ == 0 && mensagens.load() && !ligar_ritmo())
        SetTimer(mensagens.load(), ID_TIMER_MODAL, USER_TIMER_MINIMUM, nullptr);
}

Modal::~Modal() {
    if (ativo && --modais == 0 && mensagens.load()) {
        if (ritmo.fio)
            desligar_ritmo();
        else
            KillTimer(mensagens.load(), ID_TIMER_MODAL);
    }
}

void janela_criada() {
    ++janelas_vivas;
}

bool ha_janela_ouvindo() {
    return janelas_vivas > 0;
}

void janela_destruida() {
    --janelas_vivas;
    // Only a running loop is ended: a window destroyed outside it must not leave a quit
    // behind for the next loop.
    if (loop_rodando) PostQuitMessage(0);
}

bool registrar_janela_mascote(); // janela.cpp

} // namespace win32

bool iniciar_toolkit(int& /*argc*/, char** /*argv*/) {
    if (mensagens.load()) return true;
    thread_ui.store(GetCurrentThreadId());
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); // any outcome leaves COM usable enough
    frequencia();
    if (!timer_preciso)
        timer_preciso = CreateWaitableTimerExW(
            nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (!timer_preciso) {
        // Older systems: no precise timer object, so ask for a 1 ms scheduler tick instead.
        if (HMODULE winmm = LoadLibraryW(L"winmm.dll")) {
            using Periodo = UINT(WINAPI*)(UINT);
            if (auto f = reinterpret_cast<Periodo>(
                    reinterpret_cast<void*>(GetProcAddress(winmm, "timeBeginPeriod"))))
                f(1);
        }
    }
    if (!win32::registrar_classes() || !win32::registrar_janela_mascote()) return false;
    HWND h = CreateWindowExW(0, CLASSE_MENSAGENS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    if (!h) return false;
    mensagens.store(h);
    return true;
}

int executar() {
    if (janelas_vivas <= 0) return 0; // nothing whose end we could wait for
    loop_rodando = true;
    int status = 0;
    for (;;) {
        rodar_vencidos();
        MSG msg;
        bool fim = false;
        // A bounded batch, so a flood of posted work cannot hold the timers back.
        for (int i = 0; i < 256 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
            if (msg.message == WM_QUIT) {
                status = static_cast<int>(msg.wParam);
                fim = true;
                break;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (fim) break;
        esperar_proximo();
    }
    loop_rodando = false;
    prazos.clear(); // the run is over: nothing it armed may fire in a later one
    return status;
}

void agendar(int ms, std::function<void()> f) {
    if (!f) return;
    const DWORD ui = thread_ui.load();
    if (ui != 0 && GetCurrentThreadId() != ui) {
        // Timers belong to the UI thread; hand the request over instead of racing the heap.
        postar([ms, f = std::move(f)]() mutable { agendar(ms, std::move(f)); });
        return;
    }
    if (ms < 0) ms = 0;
    std::int64_t quando = agora() + static_cast<std::int64_t>(ms) / 1000 * frequencia() +
                          static_cast<std::int64_t>(ms) % 1000 * frequencia() / 1000;
    prazos.push_back(Prazo{quando, proxima_ordem++, std::move(f)});
    std::push_heap(prazos.begin(), prazos.end(), MaisCedo{});
    if (ritmo.ligado.load() && prazos.front().ordem == proxima_ordem - 1) publicar_prazo();
}

bool postar(std::function<void()> f) {
    HWND h = mensagens.load();
    if (!h || !f) return false;
    auto* p = new (std::nothrow) std::function<void()>(std::move(f));
    if (!p) return false;
    if (!PostMessageW(h, MSG_POSTADO, 0, reinterpret_cast<LPARAM>(p))) {
        delete p;
        return false;
    }
    return true;
}

} // namespace zelvik::plataforma
