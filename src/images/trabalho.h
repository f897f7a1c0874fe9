#pragma once
// The one worker pool of the program: folder reading, sprite building and the row bands of a
// single large picture all run here.

#include <cstddef>
#include <functional>

namespace zelvik {

namespace trabalho {

// Runs f(i, vaga) for every i in [0, n), on at most `trabalhadores` threads (0: one per core), the
// calling thread among them. `vaga` in [0, trabalhadores) is the same for every item one thread
// runs within this call, so that per-thread scratch buffers can be indexed by it. Returns when
// every item has finished.
//
// An exception leaving f(i) ends that item alone; the others still run. When no thread can be
// started, the calling thread runs everything. Calls nest: a call from inside an item is helped by
// whichever threads are idle, and never waits on busy ones.
void repartir(std::size_t n, unsigned trabalhadores,
              const std::function<void(std::size_t i, unsigned vaga)>& f);

// The number of threads `repartir` uses for `trabalhadores` (0: one per core), at least 1.
unsigned vagas(unsigned trabalhadores);

// Rows [0, alt) in bands of at least `min_linhas` rows: f(y0, y1) per band, through repartir.
void por_faixas(int alt, int min_linhas, const std::function<void(int y0, int y1)>& f);

// Runs f on the pool's one background thread, after every job handed in before it, and returns at
// once. The jobs share the pool's threads through repartir. False when no thread can be started.
bool em_fundo(std::function<void()> f);
// Waits at most `ms` milliseconds for the background jobs; true when none is left.
bool esperar_fundo(int ms);

// Allocator settings for many threads handling large buffers: a fixed mmap threshold, so that
// large blocks go back to the system when freed, and a bounded number of arenas. Called once,
// before the first worker starts; a no-op where the C library has no such settings.
void ajustar_alocador();
// Gives freed heap memory back to the system (after a folder is read, after a rebuild).
void devolver_memoria();

} // namespace trabalho

} // namespace zelvik
