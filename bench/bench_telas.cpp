// What the motion loop pays every frame for the floor: the monitors with their work areas and
// the choice of the one under the corner. Run on an X display (Xvfb is enough); without one the
// figures are those of the fallback.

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
