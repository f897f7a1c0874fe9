#pragma once

// Helpers for the Win32 tests: a tiny PNG encoder (stored deflate), Unix commands run from the
// Wine process (xdotool, ImageMagick's import) and screenshots of the X root window.

#include <windows.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"

using namespace zelvik;

namespace apoio {

inline std::uint32_t crc32(const std::uint8_t* p, std::size_t n, std::uint32_t c = 0xFFFFFFFFu) {
    for (std::size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
    }
    return c;
}

inline void be32(std::vector<std::uint8_t>& v, std::uint32_t x) {
    v.push_back(static_cast<std::uint8_t>(x >> 24));
    v.push_back(static_cast<std::uint8_t>(x >> 16));
    v.push_back(static_cast<std::uint8_t>(x >> 8));
    v.push_back(static_cast<std::uint8_t>(x));
}

inline void bloco(std::vector<std::uint8_t>& png, const char* tipo,
                  const std::vector<std::uint8_t>& dados) {
    be32(png, static_cast<std::uint32_t>(dados.size()));
    std::vector<std::uint8_t> corpo(tipo, tipo + 4);
    corpo.insert(corpo.end(), dados.begin(), dados.end());
    png.insert(png.end(), corpo.begin(), corpo.end());
    be32(png, crc32(corpo.data(), corpo.size()) ^ 0xFFFFFFFFu);
}

// PNG with 8-bit samples: `canais` 4 (RGBA, colour type 6), 3 (RGB, 2) or 1 (grey, 0).
// `linhas` holds w * canais bytes per row, no filter bytes. The header may claim another size
// than the data holds (for the refusal tests).
inline std::vector<std::uint8_t> png(std::uint32_t w, std::uint32_t h, int canais,
                                     const std::vector<std::uint8_t>& linhas,
                                     std::uint32_t w_cab = 0, std::uint32_t h_cab = 0) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    be32(ihdr, w_cab ? w_cab : w);
    be32(ihdr, h_cab ? h_cab : h);
    ihdr.push_back(8);
    ihdr.push_back(static_cast<std::uint8_t>(canais == 4 ? 6 : canais == 3 ? 2 : 0));
    ihdr.push_back(0);
    ihdr.push_back(0);
    ihdr.push_back(0);
    bloco(out, "IHDR", ihdr);

    std::vector<std::uint8_t> cru;
    for (std::uint32_t y = 0; y < h; ++y) {
        cru.push_back(0); // filter: none
        auto ini = linhas.begin() + static_cast<std::ptrdiff_t>(y) * w * canais;
        cru.insert(cru.end(), ini, ini + static_cast<std::ptrdiff_t>(w) * canais);
    }
    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::size_t pos = 0;
    do {
        std::size_t n = std::min<std::size_t>(65535, cru.size() - pos);
        bool fim = pos + n == cru.size();
        z.push_back(fim ? 1 : 0);
        z.push_back(static_cast<std::uint8_t>(n));
        z.push_back(static_cast<std::uint8_t>(n >> 8));
        z.push_back(static_cast<std::uint8_t>(~n));
        z.push_back(static_cast<std::uint8_t>(~n >> 8));
        z.insert(z.end(), cru.begin() + static_cast<std::ptrdiff_t>(pos),
                 cru.begin() + static_cast<std::ptrdiff_t>(pos + n));
        pos += n;
    } while (pos < cru.size());
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t c : cru) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    be32(z, (b << 16) | a);
    bloco(out, "IDAT", z);
    bloco(out, "IEND", {});
    return out;
}

// A valid all-black grey PNG of w x h compressed with fixed-Huffman runs (about 1.6 bits per
// pixel), so a picture over the pixel limit is still small enough to hold in a test.
inline std::vector<std::uint8_t> png_preto(std::uint32_t w, std::uint32_t h) {
    std::vector<std::uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> ihdr;
    be32(ihdr, w);
    be32(ihdr, h);
    for (std::uint8_t b : {8, 0, 0, 0, 0})
        ihdr.push_back(b);
    bloco(out, "IHDR", ihdr);

    std::vector<std::uint8_t> z = {0x78, 0x01};
    std::uint32_t acc = 0;
    int nbits = 0;
    auto bits = [&](std::uint32_t v, int n) { // LSB first
        acc |= v << nbits;
        nbits += n;
        while (nbits >= 8) {
            z.push_back(static_cast<std::uint8_t>(acc));
            acc >>= 8;
            nbits -= 8;
        }
    };
    auto huff = [&](std::uint32_t code, int n) { // Huffman codes go MSB first
        for (int i = n - 1; i >= 0; --i)
            bits((code >> i) & 1, 1);
    };
    const std::uint64_t total =
        static_cast<std::uint64_t>(h) * (1 + w); // filter byte + samples, all 0
    bits(1, 1);                                  // final block
    bits(1, 2);                                  // fixed Huffman
    huff(0x30, 8);                               // literal 0
    std::uint64_t resta = total - 1;
    for (; resta >= 258; resta -= 258) {
        huff(0xC5, 8); // length 258
        huff(0, 5);    // distance 1
    }
    for (; resta > 0; --resta)
        huff(0x30, 8);
    huff(0, 7); // end of block
    if (nbits) bits(0, 8 - nbits);
    be32(z, static_cast<std::uint32_t>((total % 65521) << 16 | 1)); // adler32 of zeros
    bloco(out, "IDAT", z);
    bloco(out, "IEND", {});
    return out;
}

// A fresh folder under /tmp, reachable as Z:\tmp\... from Wine and as /tmp/... from Unix.
inline std::string pasta_unix() {
    static std::string p = [] {
        std::string s = "/tmp/zelvik-win32-" + std::to_string(GetCurrentProcessId()) + "-" +
                        std::to_string(GetTickCount64());
        std::filesystem::create_directories("Z:" + s);
        return s;
    }();
    return p;
}
inline std::filesystem::path em_wine(const std::string& unix) {
    std::string w = "Z:" + unix;
    for (char& c : w)
        if (c == '/') c = '\\';
    return w;
}

// Runs a Unix shell command from inside Wine and waits (bounded) for it to end. Wine starts
// Unix programs but gives back no waitable process, so the command signals through a file.
// Nor are the handles it gives back real: hProcess is null and hThread whatever the stack held,
// so closing them could close one of ours (the thread's desktop, and no window could be made
// after). They are left alone.
inline std::optional<int> rodar_unix(const std::string& cmd, int limite_ms = 20000) {
    static int n = 0;
    std::string marca = pasta_unix() + "/fim" + std::to_string(++n);
    std::string linha = cmd + "; echo $? > " + marca + ".p; mv " + marca + ".p " + marca;
    std::wstring w = L"Z:\\bin\\sh -c \"";
    for (char c : linha) {
        if (c == '"') w += L'\\';
        w += static_cast<wchar_t>(c);
    }
    w += L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, w.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return std::nullopt;
    auto fim = std::chrono::steady_clock::now() + std::chrono::milliseconds(limite_ms);
    while (std::chrono::steady_clock::now() < fim) {
        std::ifstream f(em_wine(marca));
        int rc;
        if (f >> rc) return rc;
        Sleep(20);
    }
    return std::nullopt;
}

// The X root window as the X server has it, composited by nobody: what a person would see.
inline std::optional<Imagem> captura() {
    static int n = 0;
    std::string arq = pasta_unix() + "/tela" + std::to_string(++n) + ".png";
    auto rc = rodar_unix("import -window root " + arq);
    if (!rc || *rc != 0) return std::nullopt;
    return plataforma::decodificar_png(em_wine(arq));
}

inline std::array<int, 3> cor(const Imagem& img, int x, int y) {
    const std::uint8_t* p = img.pixel(x, y);
    return {p[0], p[1], p[2]};
}

// Runs the UI loop while `roteiro` runs on a thread of its own; the loop ends when it is done.
// A hidden window of its own is what ends the loop, so the test's windows outlive it.
inline void com_loop(const std::function<void()>& roteiro) {
    plataforma::Janela* controle = plataforma::criar_janela("controle");
    if (!controle) return;
    std::thread t([&] {
        roteiro();
        while (!plataforma::postar([controle] { plataforma::destruir_janela(*controle); }))
            Sleep(10);
    });
    plataforma::executar();
    t.join();
}

// Runs `f` on the UI thread (through postar) and waits for its result.
template <class F> auto na_ui(F f) -> decltype(f()) {
    using R = decltype(f());
    auto p = std::make_shared<std::promise<R>>();
    auto fut = p->get_future();
    plataforma::postar([p, f]() mutable {
        if constexpr (std::is_void_v<R>) {
            f();
            p->set_value();
        } else {
            p->set_value(f());
        }
    });
    return fut.get();
}

} // namespace apoio
