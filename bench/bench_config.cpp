// Figures for the settings store: reading and writing a typical file, the per-frame lookup,
// one set() with its atomic write, and the linear read and write of very large files.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "app/config.h"

using namespace zelvik;

namespace {

// Passes the text through the parser and the writer, so the benchmarks start from the writer's own
// formatting.
std::string tipico() {
    Documento d;
    ler_ini("[zelvik]\nidioma = pt\nmovimento = vertical\nminha = coisa\n[outra]\nx = 1\n", d);
    return escrever_ini(d);
}

void BM_ler_ini_tipico(benchmark::State& st) {
    const std::string t = tipico();
    for (auto _ : st) {
        Documento d;
        ler_ini(t, d);
        benchmark::DoNotOptimize(d);
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * t.size()));
}
BENCHMARK(BM_ler_ini_tipico);

void BM_escrever_ini_tipico(benchmark::State& st) {
    Documento d;
    ler_ini(tipico(), d);
    for (auto _ : st)
        benchmark::DoNotOptimize(escrever_ini(d));
}
BENCHMARK(BM_escrever_ini_tipico);

void BM_opcao_monitor(benchmark::State& st) {
    // A relative path that is not expected to exist, so that the lookup is timed without a
    // settings file behind it.
    Config cfg(std::filesystem::path("nao") / "existe.ini");
    for (auto _ : st)
        benchmark::DoNotOptimize(cfg.opcao("monitor", {"todos", "preso"}));
}
BENCHMARK(BM_opcao_monitor);

void BM_set_com_gravacao(benchmark::State& st) {
    // The random suffix keeps this run's folder apart from those of other runs; the whole folder
    // is removed after the loop.
    std::string nome = "zelvik_bench_";
    nome += std::to_string(std::random_device{}());
    const auto pasta = std::filesystem::temp_directory_path() / nome;
    std::filesystem::create_directories(pasta);
    Config cfg(pasta / "config.ini");
    bool b = false;
    // b flips before it is tested, giving 20.0, 30.0, 20.0 and so on, so no iteration sets the
    // value that the one before it set.
    for (auto _ : st)
        cfg.set("tamanho_pct", (b = !b) ? "20.0" : "30.0");
    std::filesystem::remove_all(pasta);
}
BENCHMARK(BM_set_com_gravacao)->Unit(benchmark::kMicrosecond);

void BM_ler_ini_50MB(benchmark::State& st) {
    const std::string bloco =
        "; a comment line of some length to fill the file up\r\n"
        "[zelvik]\r\nidioma = pt\r\nnota = a\r\n  b\r\n[outra]\r\nx = 1\r\n\r\n";
    std::string grande;
    // Whole blocks are added until the text reaches 52,428,800 bytes, so it overshoots by less
    // than one block. The same sections and keys recur in each block, which makes this a test of
    // duplicates as well as of size.
    while (grande.size() < (50u << 20))
        grande += bloco;
    for (auto _ : st) {
        Documento d;
        ler_ini(grande, d);
        benchmark::DoNotOptimize(d);
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * grande.size()));
}
BENCHMARK(BM_ler_ini_50MB)->Unit(benchmark::kMillisecond);

// The counterpart of the repeated blocks above: one section whose keys k0, k1, k2 and so on are
// all different, so the document grows with the input.
void BM_ler_ini_chaves_distintas(benchmark::State& st) {
    std::string t = "[zelvik]\n";
    for (int i = 0; i < st.range(0); ++i)
        t.append("k").append(std::to_string(i)).append(" = v\n");
    for (auto _ : st) {
        Documento d;
        ler_ini(t, d);
        benchmark::DoNotOptimize(d);
    }
    st.SetComplexityN(st.range(0));
}
// Key counts run from 1,024 to 262,144. Complexity() fits a growth curve to the times against the
// count given to SetComplexityN, so growth worse than linear shows.
BENCHMARK(BM_ler_ini_chaves_distintas)
    ->Range(1 << 10, 1 << 18)
    ->Complexity()
    ->Unit(benchmark::kMillisecond);

// A file near the reader's limit: 15,000 long keys of capitals that grow when lowered (two bytes
// each, three lower-cased), read by a Config and written back within the limit, as at start-up.
std::string chaves_longas() {
    std::string t = "[zelvik]\nidioma = it\n";
    std::string grande;
    for (int k = 0; k < 2000; ++k)
        grande += "\xc8\xba";
    // Each line takes 4,000 bytes of key plus its number and five more characters. Stopping 8,000
    // bytes short of the limit lets the last line fit with over 3,900 bytes to spare.
    for (int i = 0; t.size() < MAX_ARQUIVO_INI - 8000; ++i)
        t.append(grande).append(std::to_string(i)).append(" = v\n");
    return t;
}

void BM_ler_ini_chaves_longas(benchmark::State& st) {
    const std::string t = chaves_longas();
    for (auto _ : st) {
        Documento d;
        ler_ini(t, d);
        benchmark::DoNotOptimize(d);
    }
    st.SetBytesProcessed(static_cast<int64_t>(st.iterations() * t.size()));
}
BENCHMARK(BM_ler_ini_chaves_longas)->Unit(benchmark::kMillisecond);

void BM_escrever_ini_chaves_longas(benchmark::State& st) {
    Documento d;
    ler_ini(chaves_longas(), d);
    for (auto _ : st)
        benchmark::DoNotOptimize(escrever_ini(d, MAX_ARQUIVO_INI));
}
BENCHMARK(BM_escrever_ini_chaves_longas)->Unit(benchmark::kMillisecond);

// The whole start-up: the file read from disk and saved back.
void BM_config_inicio_chaves_longas(benchmark::State& st) {
    std::string nome = "zelvik_bench_";
    nome += std::to_string(std::random_device{}());
    const auto pasta = std::filesystem::temp_directory_path() / nome;
    std::filesystem::create_directories(pasta);
    const auto arq = pasta / "config.ini";
    const std::string t = chaves_longas();
    for (auto _ : st) {
        // Saving may change the file, so it is rewritten with the clock stopped and each iteration
        // starts from the same text. The inner block closes the stream, which flushes it before
        // the Config reads the path.
        st.PauseTiming();
        {
            std::ofstream f(arq, std::ios::binary | std::ios::trunc);
            f << t;
        }
        st.ResumeTiming();
        Config cfg(arq);
        cfg.salvar();
        benchmark::DoNotOptimize(cfg);
    }
    std::filesystem::remove_all(pasta);
}
BENCHMARK(BM_config_inicio_chaves_longas)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
