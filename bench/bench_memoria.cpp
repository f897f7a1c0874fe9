// Memory and many-core figures of the picture pipeline, one row per run (the driver,
// bench/memoria.py, pins each run to the cores it needs). Prints figures, asserts nothing.
//
//   bench_memoria rss50 PASTA     RSS after listing 50 pictures of 4 MP, beside the bytes live
//   bench_memoria decodificar [PNG] decode ms per MP, ours beside QImageReader::read alone
//   bench_memoria grande16 PASTA  one 16 MP picture listed, ms (the first listing of the process)
//   bench_memoria troca100 [N]    a size change with 100 frames of 1 MP, ms (N: the widest
//                                 registers the resampling uses, 0 four floats .. 2 AVX-512)
//   bench_memoria mil PASTA       1000 pictures of 200 x 200: folder listed, then sprites built, ms

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "../tests/unit/png_teste.h"
#include "images/kernels.h"
#include "images/lista.h"
#include "images/sprites.h"
#include "platform/platform.h"
#if __has_include("images/compacta.h")
#include "images/compacta.h"
#define TEM_COMPACTA 1
#endif

using namespace zelvik;

#include "alocacao_contada.h"

namespace {

namespace fs = std::filesystem;
using relogio = std::chrono::steady_clock;

double ms_desde(relogio::time_point t) {
    return std::chrono::duration<double, std::milli>(relogio::now() - t).count();
}

std::size_t campo_status(const char* nome) {
    std::ifstream f("/proc/self/status");
    std::string linha;
    while (std::getline(f, linha))
        if (linha.rfind(nome, 0) == 0)
            return std::strtoull(linha.c_str() + std::strlen(nome), nullptr, 10) * 1024;
    return 0;
}

// Flat-colour artwork on a white frame: a few filled shapes, every frame a little different.
Imagem arte(int w, int h, int k) {
    Imagem im = png_teste::cheia(w, h, 255, 255, 255);
    const double cx = w / 2.0, cy = h / 2.0, rx = 0.35 * w + k % 7, ry = 0.4 * h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            if (dx * dx + dy * dy > 1) continue;
            std::uint8_t* p = im.pixel(x, y);
            const bool olho = std::abs(dy + 0.3) < 0.1 && std::abs(std::abs(dx) - 0.35) < 0.1;
            p[0] = olho ? 250 : 30, p[1] = olho ? 250 : static_cast<std::uint8_t>(90 + k % 5);
            p[2] = olho ? 250 : 160;
        }
    return im;
}

double mediana(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int rss50(const fs::path& pasta) {
    fs::create_directories(pasta);
    const auto bytes = png_teste::codificar(arte(2000, 2000, 0));
    for (int i = 0; i < 50; ++i)
        png_teste::gravar(pasta / ("f" + std::to_string(i) + ".png"), bytes);
    const std::size_t antes_rss = campo_status("VmRSS:"), antes_vivo = alocacao::atual.load();
    ListaImagens l = listar_imagens(pasta, "auto", true, 16);
    const std::size_t rss = campo_status("VmRSS:") - antes_rss,
                      vivo = alocacao::atual.load() - antes_vivo;
    std::printf("rss50 %zu %zu %.2f\n", rss, vivo, double(rss) / double(vivo));
    return l.originais.size() == 50 ? 0 : 1;
}

int decodificar(const char* arquivo) {
    std::vector<std::uint8_t> bytes = png_teste::codificar(arte(2000, 2000, 0));
    if (arquivo) {
        std::ifstream f(arquivo, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(f), {});
    }
    const auto info = plataforma::decodificar_png(bytes);
    if (!info) return 1;
    const double mp = info->pixels() / 1e6;
    std::vector<double> nosso, qt;
    for (int i = 0; i < 15; ++i) {
        auto t = relogio::now();
        auto im = plataforma::decodificar_png(bytes);
        nosso.push_back(ms_desde(t) / mp);
        t = relogio::now();
        QByteArray a(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
        QBuffer b(&a);
        QImageReader r(&b, "png");
        QImage q = r.read();
        qt.push_back(ms_desde(t) / mp);
        if (!im || q.isNull()) return 1;
    }
    std::printf("decodificar %.2f %.2f\n", mediana(nosso), mediana(qt));
    return 0;
}

int grande16(const fs::path& pasta) {
    fs::create_directories(pasta);
    png_teste::gravar(pasta / "grande.png", png_teste::codificar(arte(4000, 4000, 0)));
    // Once per process, as the program reads its folder: no heap warmed by an earlier run.
    const auto t0 = relogio::now();
    ListaImagens l = listar_imagens(pasta, "auto", true, 0);
    std::printf("grande16 %.0f\n", ms_desde(t0));
    if (l.originais.size() != 1) return 1;
    return 0;
}

int troca100() {
    std::vector<Imagem> quadros;
    for (int k = 0; k < 100; ++k)
        quadros.push_back(arte(1000, 1000, k));
    std::vector<double> t;
#ifdef TEM_COMPACTA
    const std::vector<ImagemCompacta> c = compactar_todas(std::move(quadros));
    for (int i = 0; i < 7; ++i) {
        const auto t0 = relogio::now();
        const auto r = preparar_sprites(c, 192 + 2 * i, true);
        t.push_back(ms_desde(t0));
    }
#else
    for (int i = 0; i < 7; ++i) { // the former rebuild: every core, pictures decoded already
        const auto t0 = relogio::now();
        std::vector<Imagem> r(quadros.size());
        std::atomic<std::size_t> prox{0};
        std::vector<std::thread> fios;
        for (unsigned w = 0; w < std::thread::hardware_concurrency(); ++w)
            fios.emplace_back([&] {
                for (std::size_t k; (k = prox.fetch_add(1)) < r.size();) {
                    const Imagem b = redimensionar(quadros[k], 192 + 2 * i, 192 + 2 * i);
                    r[k] = achatar(b);
                    (void)achatar(espelhar(b));
                }
            });
        for (auto& f : fios)
            f.join();
        t.push_back(ms_desde(t0));
    }
#endif
    std::printf("troca100 %.0f\n", mediana(t));
    return 0;
}

#ifdef TEM_COMPACTA
// What start-up does with a folder of many small pictures, outside the window system.
int mil(const fs::path& pasta) {
    fs::create_directories(pasta);
    // A folder made by an earlier run is used as it is (so a profile sees the program alone).
    if (!fs::exists(pasta / "q999.png"))
        for (int k = 0; k < 1000; ++k)
            png_teste::gravar(pasta / ("q" + std::to_string(k) + ".png"),
                              png_teste::codificar(arte(200, 200, k)));
    auto t0 = relogio::now();
    const ListaCompacta l = listar_compactas(pasta, "auto", true, 0);
    const double ms_lista = ms_desde(t0);
    t0 = relogio::now();
    const auto s = preparar_sprites(l.originais, 192, true);
    std::printf("mil %.0f %.0f\n", ms_lista, ms_desde(t0));
    return l.originais.size() == 1000 && s.size() == 1000 ? 0 : 1;
}

// The compact form of one picture file: bytes raw, bytes kept, form, ms to compact and to decode.
int compacta(const char* arquivo) {
    const auto im = plataforma::decodificar_png(std::filesystem::path(arquivo));
    if (!im) return 1;
    auto t = relogio::now();
    const ImagemCompacta c = compactar(*im);
    const double ms_c = ms_desde(t);
    t = relogio::now();
    const Imagem d = descompactar(c);
    const double ms_d = ms_desde(t);
    std::printf("compacta %zu %zu %d %.1f %.1f\n", im->px.size(), c.dados.size(),
                static_cast<int>(c.formato), ms_c, ms_d);
    return d == *im ? 0 : 1;
}
#endif

} // namespace

int main(int argc, char** argv) {
    const std::string o = argc > 1 ? argv[1] : "";
    if (o == "rss50" && argc > 2) return rss50(argv[2]);
    if (o == "decodificar") return decodificar(argc > 2 ? argv[2] : nullptr);
    if (o == "grande16" && argc > 2) return grande16(argv[2]);
    if (o == "troca100") {
        if (argc > 2) simd_largo(std::atoi(argv[2])); // the widest registers to use, 0..2
        return troca100();
    }
#ifdef TEM_COMPACTA
    if (o == "compacta" && argc > 2) return compacta(argv[2]);
    if (o == "mil" && argc > 2) return mil(argv[2]);
#endif
    std::fprintf(stderr, "usage: bench_memoria rss50 PASTA | decodificar [PNG] | grande16 PASTA | "
                         "troca100 [0|1|2] | mil PASTA\n");
    return 2;
}
