// Cost of the picture pipeline: milliseconds per megapixel of each stage, the peak memory of
// preparing one picture, and reading a folder of frames on one core and on several.
// Build: -DCMAKE_BUILD_TYPE=Release -DZELVIK_BENCH=ON, target bench_imagens.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <new>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#ifndef _WIN32
#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#endif

#include "../tests/unit/png_teste.h"
#include "images/fundo.h"
#include "images/kernels.h"
#include "images/lista.h"
#include "platform/platform.h"

using namespace zelvik;

#include "alocacao_contada.h"

namespace {

namespace fs = std::filesystem;
using relogio = std::chrono::steady_clock;

double ms_desde(relogio::time_point t) {
    return std::chrono::duration<double, std::milli>(relogio::now() - t).count();
}

// Resident-set high-water mark since the last reset, in bytes: everything, the toolkit's decoding
// buffers included (Linux only; 0 elsewhere).
void zerar_pico_rss() {
    // On Linux, writing 5 to this file resets the peak resident size (VmHWM) to the current one.
    // Where the file does not exist the stream fails to open and the write does nothing.
    std::ofstream f("/proc/self/clear_refs");
    f << "5";
}
std::size_t campo_status(const char* nome) {
    std::ifstream f("/proc/self/status");
    std::string linha;
    // The name is passed with its colon, as in "VmRSS:". strtoull skips the blanks after it and
    // stops before the unit; the kernel reports kB, hence the factor of 1024. A missing file or
    // field gives 0.
    while (std::getline(f, linha))
        if (linha.rfind(nome, 0) == 0)
            return std::strtoull(linha.c_str() + std::strlen(nome), nullptr, 10) * 1024;
    return 0;
}

// A figure on a white frame: a shaded ellipse with two enclosed white eyes, some noise.
Imagem figura(int w, int h) {
    Imagem im = png_teste::cheia(w, h, 255, 255, 255);
    // The fixed seed makes the noise, and so the encoded bytes, the same from run to run for a
    // given size.
    std::mt19937 rng(1);
    const double cx = w / 2.0, cy = h / 2.0, rx = 0.35 * w, ry = 0.4 * h;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double dx = (x - cx) / rx, dy = (y - cy) / ry;
            if (dx * dx + dy * dy > 1) continue;
            std::uint8_t* p = im.pixel(x, y);
            const int ruido = static_cast<int>(rng() % 9);
            // The ellipse ends at 0.85 of the width and 0.9 of the height, so red peaks near 40 +
            // 85 + 8 = 133 and green near 90 + 54 + 8 = 152. The body stays well away from white
            // and the casts cannot overflow.
            p[0] = static_cast<std::uint8_t>(40 + 100 * x / w + ruido);
            p[1] = static_cast<std::uint8_t>(90 + 60 * y / h + ruido);
            p[2] = static_cast<std::uint8_t>(60 + ruido);
            for (double ox : {-0.12, 0.12}) {
                const double ex = (x - (cx + ox * w)) / (0.05 * w),
                             ey = (y - (cy - 0.1 * h)) / (0.05 * h);
                // At 250 the eyes are nearly the frame's 255, yet body colour surrounds them, so a
                // removal that spread to them would be going by colour alone.
                if (ex * ex + ey * ey <= 1) p[0] = p[1] = p[2] = 250;
            }
        }
    return im;
}

struct Tempo {
    double mediana = 0, melhor = 0;
};
// Takes its own copy to sort and needs at least one time. With an even count the median is the
// upper of the two middle values: index 200 of 400.
Tempo de(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return {t[t.size() / 2], t.front()};
}
// vezes must be at least 1, since the summary indexes into the collected times.
template <class F> Tempo medir(int vezes, F&& f) {
    std::vector<double> t;
    for (int i = 0; i < vezes; ++i) {
        const auto inicio = relogio::now();
        f();
        t.push_back(ms_desde(inicio));
    }
    return de(std::move(t));
}

} // namespace

// Times are in milliseconds for the whole picture and are divided by its megapixels only when
// printed. The two peaks are multiples of the picture's RGBA size, filled in later by the memory
// section.
struct Linha {
    int w, h;
    Tempo dec, rem, crop, res, prep;
    double x_new = 0, x_rss = 0;
};

int main() {
    const fs::path tmp =
        fs::temp_directory_path() / ("zelvik_bench_" + std::to_string(std::random_device{}()));
    fs::create_directories(tmp);
    std::vector<Linha> linhas;

    // 1. Stage timings, one core, median of several runs.
    for (auto [w, h] : {std::pair{368, 420}, {1000, 1000}, {2000, 2000}, {4000, 3000}}) {
        const double mp = w * static_cast<double>(h) / 1e6;
        // Small pictures get more runs for a steadier median: 368 x 420 is about 0.155 MP and runs
        // 388 times, while 4000 x 3000 is 12 MP and is raised to the minimum of 5.
        const int vezes = std::clamp(static_cast<int>(60 / mp), 5, 400);
        const std::vector<std::uint8_t> bytes = png_teste::codificar(figura(w, h));
        // The width alone names the file, so the sizes listed must differ in width. The memory
        // section rebuilds the same name from l.w.
        const fs::path arquivo = tmp / ("figura_" + std::to_string(w) + ".png");
        png_teste::gravar(arquivo, bytes);
        Linha l{w, h, {}, {}, {}, {}, {}};

        Imagem decodificada;
        // The last run's result stays in decodificada and feeds the removal; each later stage
        // takes its input from the one before in the same way.
        l.dec = medir(vezes, [&] { decodificada = *plataforma::decodificar_png(bytes); });
        Imagem sem_fundo;
        std::vector<double> t;
        for (int i = 0; i < vezes; ++i) { // the removal alone, without the copy that feeds it
            // The removal is given its picture by move, so each run needs a fresh copy of the
            // decoded one.
            Imagem c = decodificada;
            const auto inicio = relogio::now();
            sem_fundo = garantir_transparencia(std::move(c), "auto", true);
            t.push_back(ms_desde(inicio));
        }
        l.rem = de(t);
        // An unchanged picture would mean the times do not cover a real removal and the crop has
        // nothing to trim, so the run warns and goes on.
        if (sem_fundo == decodificada)
            std::printf("  (%dx%d: the background was not removed)\n", w, h);
        Imagem recortada;
        l.crop = medir(vezes, [&] {
            const auto caixa = caixa_visivel(sem_fundo);
            // With no visible box the picture is passed on whole, so the resize still has an
            // input.
            recortada = caixa ? recortar(sem_fundo, *caixa) : sem_fundo;
        });
        const int alvo = 192;
        // Keeps the proportions at a height of 192: a crop of 700 x 800 becomes 168 x 192. The
        // lower bound of 1 stops a very narrow crop from rounding to zero width.
        const int larg = std::max(
            1, static_cast<int>(std::lround(recortada.larg * double(alvo) / recortada.alt)));
        Imagem pequena;
        l.res = medir(vezes, [&] { pequena = redimensionar(recortada, larg, alvo); });
        l.prep = medir(vezes, [&] { (void)preparar_imagem(arquivo, "auto", true); });
        linhas.push_back(l);
    }

    // 2. A folder of 200 frames of 1000 x 1000 on a white frame.
    const fs::path pasta = tmp / "quadros";
    fs::create_directories(pasta);
    const std::vector<std::uint8_t> quadro = png_teste::codificar(figura(1000, 1000));
    for (int i = 0; i < 200; ++i)
        png_teste::gravar(pasta / ("frame_" + std::to_string(i) + ".png"), quadro);
    // hardware_concurrency may return 0 when the count is unknown; that is taken as one core.
    const unsigned nucleos = std::max(1u, std::thread::hardware_concurrency());
    std::vector<std::pair<int, double>> pasta_ms;
    // Counts above the number of cores are skipped, so a 6-core machine tries 1, 2, 4 and 6
    // workers.
    for (int trab : {1, 2, 4, 8, static_cast<int>(nucleos)}) {
        if (trab > static_cast<int>(nucleos)) continue;
        std::size_t n = 0;
        const Tempo t =
            medir(3, [&] { n = listar_imagens(pasta, "auto", true, trab).originais.size(); });
        pasta_ms.push_back({trab, t.melhor});
        if (n != 200) std::printf("  (only %zu pictures)\n", n);
    }

    // 3. Peak memory of one preparation, beyond what was in use before it. Large buffers go
    // straight to the system and back from here on, so the resident peak reflects real use.
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
#endif
    for (auto& l : linhas) {
        const fs::path arquivo = tmp / ("figura_" + std::to_string(l.w) + ".png");
        const std::size_t rgba = static_cast<std::size_t>(l.w) * l.h * 4;
        const std::size_t base_new = alocacao::atual.load();
        // Starting the peak at the live total means it cannot be below base_new afterwards, so the
        // unsigned subtraction further down does not wrap.
        alocacao::pico.store(base_new);
#ifdef __GLIBC__
        malloc_trim(0); // free heap pages back to the system, so new use shows in the peak
#endif
        // The order matters: trim the heap, reset the mark, then read the baseline. Resetting
        // before the trim would leave the freed pages counted in the peak.
        zerar_pico_rss();
        const std::size_t base_rss = campo_status("VmRSS:");
        std::optional<Imagem> r = preparar_imagem(arquivo, "auto", true);
        const std::size_t pico_rss = campo_status("VmHWM:");
        // For 1000 x 1000 the divisor is 4,000,000 bytes, so a peak 8,000,000 bytes above the
        // baseline gives 2.00x.
        l.x_new = double(alocacao::pico.load() - base_new) / rgba;
        // The test avoids unsigned wrap-around when the peak is not above the baseline, and gives
        // 0 where both readings are 0.
        l.x_rss = pico_rss > base_rss ? double(pico_rss - base_rss) / rgba : 0.0;
    }

    std::printf("Picture pipeline, one core: ms per megapixel, best of several runs (median in "
                "brackets)\n");
    std::printf("%-10s %13s %13s %13s %13s %13s %15s | %9s %9s\n", "size", "decode", "removal",
                "crop", "resize->192", "preparation", "removal+resize", "peak new", "peak RSS");
    for (const auto& l : linhas) {
        const double mp = l.w * static_cast<double>(l.h) / 1e6;
        // The order must match the headings printed above. The sixth entry is a sum of two
        // separately timed stages, without the crop between them.
        const Tempo v[6] = {l.dec,  l.rem,
                            l.crop, l.res,
                            l.prep, {l.rem.mediana + l.res.mediana, l.rem.melhor + l.res.melhor}};
        char c[6][40];
        for (int i = 0; i < 6; ++i)
            std::snprintf(c[i], 40, "%.2f (%.2f)", v[i].melhor / mp, v[i].mediana / mp);
        char nome[32];
        std::snprintf(nome, sizeof nome, "%dx%d", l.w, l.h);
        std::printf("%-10s %13s %13s %13s %13s %13s %15s | %8.2fx %8.2fx\n", nome, c[0], c[1], c[2],
                    c[3], c[4], c[5], l.x_new, l.x_rss);
    }
    std::printf(
        "preparation = decode from the file + removal + crop. peak new: the core's own buffers;\n"
        "peak RSS: everything, the decoder's included; both beyond the memory in use before, as a\n"
        "multiple of the picture's RGBA size.\n\n");
    std::printf(
        "Folder of 200 frames of 1000 x 1000 (%.1f MB of PNG each), whole listing, best of 3:\n",
        quadro.size() / 1e6);
    for (auto [trab, ms] : pasta_ms)
        std::printf("  %2d worker(s): %7.0f ms\n", trab, ms);

#ifndef _WIN32
    // 4. Our decoder beside the toolkit's own read alone (no conversion), on the same bytes: the
    // test encoder's and libpng's usual compression. Last, what a zero-filled Imagem of that size
    // costs, which our decode no longer pays.
    std::printf("\nDecode, ms per megapixel, best of several (median): ours (to RGBA) beside "
                "QImageReader::read alone\n");
    std::printf("%-10s %-8s %15s %15s %8s %12s\n", "size", "bytes", "ours", "QImageReader", "ratio",
                "zero-fill");
    for (auto [w, h] : {std::pair{1000, 1000}, {2000, 2000}, {4000, 3000}}) {
        const double mp = w * static_cast<double>(h) / 1e6;
        const int vezes = std::clamp(static_cast<int>(40 / mp), 5, 100);
        const Imagem fig = figura(w, h);
        const std::vector<std::uint8_t> nossos = png_teste::codificar(fig);
        QByteArray do_qt;
        {
            // This QImage borrows the pixels of fig without copying them, so fig must outlive it;
            // w * 4 is the row length in bytes.
            QImage q(fig.px.data(), w, h, w * 4, QImage::Format_RGBA8888);
            QBuffer b(&do_qt);
            b.open(QIODevice::WriteOnly);
            q.save(&b, "PNG");
        }
        const std::vector<std::uint8_t> libpng(do_qt.begin(), do_qt.end());
        for (const auto& [nome, bytes] :
             {std::pair{"test", &nossos}, std::pair{"libpng", &libpng}}) {
            Imagem r;
            const Tempo a = medir(vezes, [&] { r = *plataforma::decodificar_png(*bytes); });
            // fromRawData does not copy either: the vector behind bytes has to stay alive and
            // unchanged while bruto is in use.
            const QByteArray bruto =
                QByteArray::fromRawData(reinterpret_cast<const char*>(bytes->data()),
                                        static_cast<qsizetype>(bytes->size()));
            QImage q;
            const Tempo b = medir(vezes, [&] {
                // The buffer and reader are built inside the timed call because reading moves the
                // position; each run starts again from the first byte.
                QBuffer buf;
                buf.setData(bruto);
                buf.open(QIODevice::ReadOnly);
                QImageReader leitor(&buf);
                leitor.read(&q);
            });
            const Tempo z = medir(vezes, [&] { r = Imagem(w, h); });
            char cn[16];
            std::snprintf(cn, sizeof cn, "%dx%d", w, h);
            // The ratio and the zero-fill share come from medians. A ratio below 1 means our
            // decoder is the faster: 6 ms against 8 ms prints 0.75x.
            std::printf("%-10s %-8s %7.2f (%5.2f) %7.2f (%5.2f) %7.2fx %6.2f (%4.1f%%)\n", cn, nome,
                        a.melhor / mp, a.mediana / mp, b.melhor / mp, b.mediana / mp,
                        a.mediana / b.mediana, z.mediana / mp, 100 * z.mediana / a.mediana);
        }
    }
#endif

    std::error_code ec;
    // The error_code overload keeps a failed clean-up from throwing after the figures have been
    // printed.
    fs::remove_all(tmp, ec);
    return 0;
}
