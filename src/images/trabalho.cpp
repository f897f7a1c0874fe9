#include "images/trabalho.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#include <sched.h>
#endif
#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace zelvik {

namespace trabalho {

namespace {

using Funcao = std::function<void(std::size_t, unsigned)>;

// One call of repartir: its items are claimed one at a time by whoever runs it.
struct Tarefa {
    Tarefa(const Funcao& f, std::size_t n, unsigned limite) : f(&f), n(n), limite(limite) {}
    const Funcao* f;
    const std::size_t n;
    const unsigned limite;     // threads that may run it, the caller included
    unsigned proxima_vaga = 1; // under the pool's lock; 0 is the caller's
    std::atomic<std::size_t> proximo{0};
    std::mutex m;
    std::condition_variable cv;
    std::size_t feitos = 0; // under m
};

void executar(Tarefa& t, unsigned vaga) {
    std::size_t feitos = 0;
    for (std::size_t i; (i = t.proximo.fetch_add(1)) < t.n;) {
        try {
            (*t.f)(i, vaga);
        } catch (...) { // that item alone fails
        }
        ++feitos;
    }
    if (!feitos) return;
    std::lock_guard trava(t.m);
    t.feitos += feitos;
    if (t.feitos == t.n) t.cv.notify_all();
}

// The background job's threads yield to the UI thread: on a busy machine a rebuild must not take
// the frames' time. (Linux: a higher nice value for this thread alone.)
void ceder_prioridade() {
#ifdef __linux__
    setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 10);
#endif
}

// Cores this process may run on: the affinity mask where there is one, else the cores online.
unsigned nucleos() {
    static const unsigned n = [] {
#ifdef __GLIBC__
        cpu_set_t c;
        if (sched_getaffinity(0, sizeof c, &c) == 0 && CPU_COUNT(&c) > 0)
            return static_cast<unsigned>(CPU_COUNT(&c));
#endif
        return std::max(1u, std::thread::hardware_concurrency());
    }();
    return n;
}

// Set on the background job's thread and on the threads of the pool that serves it.
thread_local bool g_de_fundo = false;

class Piscina {
  public:
    explicit Piscina(bool de_fundo) : de_fundo_(de_fundo) {}
    ~Piscina() {
        {
            std::lock_guard trava(m_);
            parar_ = true;
        }
        cv_.notify_all();
        for (auto& f : fios_)
            f.join();
    }

    // Threads beside the caller; started on first use, as many as can be.
    std::size_t ajudantes() {
        std::call_once(iniciada_, [&] {
            ajustar_alocador();
            const unsigned n = nucleos() - 1;
            for (unsigned k = 0; k < n; ++k) {
                try {
                    fios_.emplace_back([this] { laco(); });
                } catch (...) { // no more threads: the ones running share the work
                    break;
                }
            }
        });
        return fios_.size();
    }

    void publicar(const std::shared_ptr<Tarefa>& t) {
        {
            std::lock_guard trava(m_);
            fila_.push_back(t);
        }
        if (t->limite > 2)
            cv_.notify_all();
        else
            cv_.notify_one();
    }

    void retirar(const std::shared_ptr<Tarefa>& t) {
        std::lock_guard trava(m_);
        std::erase(fila_, t);
    }

  private:
    void laco() {
        if (de_fundo_) {
            g_de_fundo = true;
            ceder_prioridade();
        }
        for (;;) {
            std::shared_ptr<Tarefa> t;
            unsigned vaga = 0;
            {
                std::unique_lock trava(m_);
                cv_.wait(trava, [&] { return parar_ || !fila_.empty(); });
                if (parar_) return;
                // The newest first: it belongs to an item in flight, whose memory is held already.
                t = fila_.back();
                vaga = t->proxima_vaga++;
                if (t->proxima_vaga >= t->limite || t->proximo.load() >= t->n) fila_.pop_back();
            }
            if (vaga < t->limite) executar(*t, vaga);
        }
    }

    std::once_flag iniciada_;
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::shared_ptr<Tarefa>> fila_;
    std::vector<std::thread> fios_;
    bool parar_ = false;
    const bool de_fundo_;
};

// Two pools alike: the UI thread's (normal priority), and the background job's, whose threads
// yield to every other (a rebuild must not take the frames' time on a busy machine). A call
// runs on the pool of the thread that makes it.
Piscina& piscina() {
    if (g_de_fundo) {
        // Never destroyed: the process may end while a background job still runs on it.
        static Piscina* f = new Piscina(true);
        return *f;
    }
    static Piscina p(false);
    return p;
}

// One background thread for jobs that must not hold up their caller (rebuilding the sprites while
// the window runs). Never destroyed: the process may end while a job still runs, and the thread
// touches nothing that static destruction takes away.
class Fundo {
  public:
    bool entregar(std::function<void()> f) {
        std::lock_guard trava(m_);
        if (!fio_) {
            try {
                fio_ = std::make_unique<std::thread>([this] { laco(); });
                fio_->detach();
            } catch (...) {
                fio_.reset();
                return false;
            }
        }
        fila_.push_back(std::move(f));
        ++pendentes_;
        cv_.notify_all();
        return true;
    }

    bool esperar(int ms) {
        std::unique_lock trava(m_);
        return cv_.wait_for(trava, std::chrono::milliseconds(std::max(0, ms)),
                            [&] { return pendentes_ == 0; });
    }

  private:
    void laco() {
        g_de_fundo = true;
        ceder_prioridade();
        for (;;) {
            std::function<void()> f;
            {
                std::unique_lock trava(m_);
                cv_.wait(trava, [&] { return !fila_.empty(); });
                f = std::move(fila_.front());
                fila_.pop_front();
            }
            try {
                f();
            } catch (...) { // the job alone fails
            }
            f = nullptr;
            std::lock_guard trava(m_);
            --pendentes_;
            cv_.notify_all();
        }
    }

    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> fila_;
    std::size_t pendentes_ = 0;
    std::unique_ptr<std::thread> fio_;
};

Fundo& fundo() {
    static Fundo* f = new Fundo;
    return *f;
}

} // namespace

bool em_fundo(std::function<void()> f) {
    if (!f) return false;
    try {
        return fundo().entregar(std::move(f));
    } catch (...) {
        return false;
    }
}

bool esperar_fundo(int ms) {
    return fundo().esperar(ms);
}

unsigned vagas(unsigned trabalhadores) {
    return trabalhadores ? trabalhadores : nucleos();
}

void repartir(std::size_t n, unsigned trabalhadores, const Funcao& f) {
    if (n == 0) return;
    std::size_t limite = std::min<std::size_t>(vagas(trabalhadores), n);
    if (limite > 1) limite = std::min(limite, piscina().ajudantes() + 1);
    std::shared_ptr<Tarefa> t;
    if (limite > 1) {
        try {
            t = std::make_shared<Tarefa>(f, n, static_cast<unsigned>(limite));
            piscina().publicar(t);
        } catch (...) { // out of memory: this call runs on the calling thread alone
            t.reset();
        }
    }
    if (!t) {
        for (std::size_t i = 0; i < n; ++i) {
            try {
                f(i, 0);
            } catch (...) { // that item alone fails
            }
        }
        return;
    }
    executar(*t, 0);
    {
        std::unique_lock trava(t->m);
        t->cv.wait(trava, [&] { return t->feitos == t->n; });
    }
    piscina().retirar(t);
}

void por_faixas(int alt, int min_linhas, const std::function<void(int, int)>& f) {
    if (alt <= 0) return;
    const int n = std::clamp(alt / std::max(1, min_linhas), 1, static_cast<int>(vagas(0)) * 4);
    if (n <= 1) {
        f(0, alt);
        return;
    }
    // A band that throws (out of memory) fails the whole operation, as it would run serially.
    std::mutex m;
    std::exception_ptr erro;
    repartir(static_cast<std::size_t>(n), 0, [&](std::size_t k, unsigned) {
        const int y0 = static_cast<int>(static_cast<long long>(alt) * k / n);
        const int y1 = static_cast<int>(static_cast<long long>(alt) * (k + 1) / n);
        try {
            f(y0, y1);
        } catch (...) {
            std::lock_guard trava(m);
            if (!erro) erro = std::current_exception();
        }
    });
    if (erro) std::rethrow_exception(erro);
}

void ajustar_alocador() {
#ifdef __GLIBC__
    // Freed blocks of a large picture leave the heap at once instead of raising the threshold
    // and staying; smaller ones (a scaled picture, a row buffer) are reused from the heap.
    mallopt(M_MMAP_THRESHOLD, 8 * 1024 * 1024);
    mallopt(M_ARENA_MAX, 4);
    // The main heap grows and shrinks (brk) by at least a megabyte instead of 128 KB: listing many
    // small pictures called brk several hundred times, each under the process's memory-map lock
    // that page faults on every worker wait for. The pad is address space; it takes memory only
    // once written.
    mallopt(M_TOP_PAD, 1024 * 1024);
#endif
}

void devolver_memoria() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace trabalho

} // namespace zelvik
