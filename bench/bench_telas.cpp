// What the motion loop pays every frame for the floor: the monitors with their work areas, the
// choice of the one under the corner, and the check that the monitors are still those measured.
// Run on an X display (Xvfb is enough); without one the figures are those of the fallback.

#include <benchmark/benchmark.h>

#include "desktop/telas.h"
#include "platform/platform.h"

using namespace zelvik;

namespace {

void BM_Monitores(benchmark::State& s) {
    for (auto _ : s) {
        // The list comes by reference; its address is kept (Google Benchmark 1.9 deprecates
        // keeping a const reference itself).
        const auto* lista = &plataforma::monitores();
        benchmark::DoNotOptimize(lista);
    }
}
BENCHMARK(BM_Monitores);

void BM_AreaUtil(benchmark::State& s) {
    double x = 0;
    for (auto _ : s) {
        benchmark::DoNotOptimize(area_util(x, 500));
        x = x > 3000 ? 0 : x + 7;
    }
}
BENCHMARK(BM_AreaUtil);

// What following the monitors adds to a frame: the platform's list compared with the one the
// virtual screen was measured with.
void BM_TelasMudaram(benchmark::State& s) {
    const std::vector<Monitor> medidas = plataforma::monitores();
    for (auto _ : s)
        benchmark::DoNotOptimize(plataforma::monitores() == medidas);
}
BENCHMARK(BM_TelasMudaram);

void BM_MonitorDoPonto(benchmark::State& s) {
    const std::vector<Monitor> ms{{{0, 0, 1920, 1080}, {0, 0, 1920, 1040}},
                                  {{1920, 0, 3200, 720}, {1920, 0, 3200, 720}}};
    double x = 0;
    for (auto _ : s) {
        benchmark::DoNotOptimize(monitor_do_ponto(ms, x, 500));
        x = x > 3000 ? 0 : x + 7;
    }
}
BENCHMARK(BM_MonitorDoPonto);

} // namespace

int main(int argc, char** argv) {
    plataforma::iniciar_toolkit(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
