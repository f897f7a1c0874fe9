// Picture decoding through WIC. Listing decodes on every core at once, so each calling thread
// gets its own COM initialisation and its own imaging factory. Files are opened once, checked to be
// disk files and read into memory only up to the end of the picture's data; WIC decodes those
// bytes.
//
// WIC is the one facility the program cannot do without: main makes a factory once, first of
// all; when that fails the program says so (mensagem_erro) and exits 1, before any file is
// written.

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "images/png_blocos.h"
#include "images/tamanho_sprite.h"

#include "platform/win32/interno.h"

#include <wincodec.h>

namespace zelvik::plataforma {
namespace {

template <class T> struct Com {
    T* p = nullptr;
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    ~Com() {
        if (p) p->Release();
    }
    T** operator&() { return &p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// One per thread: COM joined once (multithreaded unless the thread already chose), the factory
// kept for later pictures, both let go when the thread ends.
struct ComDaThread {
    bool iniciou = false;
    IWICImagingFactory* fabrica = nullptr;

    ComDaThread() {
        HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
        iniciou = SUCCEEDED(hr); // RPC_E_CHANGED_MODE: already in an apartment, still usable
        // One thread at a time: several first creations at once (the workers of a folder) can
        // fail under Wine while the component loads.
        std::lock_guard<std::mutex> trava(mutex_com());
        if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_PPV_ARGS(&fabrica))))
            fabrica = nullptr;
    }
    static std::mutex& mutex_com() {
        static std::mutex m;
        return m;
    }
    ~ComDaThread() {
        if (fabrica) fabrica->Release();
        if (iniciou) CoUninitialize();
    }
};

IWICImagingFactory* fabrica() {
    thread_local ComDaThread com;
    return com.fabrica;
}

std::optional<Imagem> decodificar(IWICImagingFactory* f, IWICBitmapDecoder* dec) {
    Com<IWICBitmapFrameDecode> quadro;
    if (FAILED(dec->GetFrame(0, &quadro))) return std::nullopt;
    UINT w = 0, h = 0;
    if (FAILED(quadro->GetSize(&w, &h))) return std::nullopt;
    // The header's size decides before any pixel memory exists.
    if (w == 0 || h == 0 || w > INT_MAX || h > INT_MAX) return std::nullopt;
    if (!cabe_decodificar(w, h, memoria_disponivel())) return std::nullopt;

    const UINT passo = w * 4;
    const UINT total = passo * h; // at most TETO_PIXELS * 4 = 1 GiB, fits
    Imagem img(static_cast<int>(w), static_cast<int>(h));

    // Straight RGBA where WIC offers it; older WIC only converts to BGRA, swapped here.
    bool trocar = false;
    Com<IWICFormatConverter> conv;
    if (FAILED(f->CreateFormatConverter(&conv))) return std::nullopt;
    if (FAILED(conv->Initialize(quadro.p, GUID_WICPixelFormat32bppRGBA, WICBitmapDitherTypeNone,
                                nullptr, 0.0, WICBitmapPaletteTypeCustom))) {
        Com<IWICFormatConverter> conv2;
        if (FAILED(f->CreateFormatConverter(&conv2))) return std::nullopt;
        if (FAILED(conv2->Initialize(quadro.p, GUID_WICPixelFormat32bppBGRA,
                                     WICBitmapDitherTypeNone, nullptr, 0.0,
                                     WICBitmapPaletteTypeCustom)))
            return std::nullopt;
        if (FAILED(conv2->CopyPixels(nullptr, passo, total, img.px.data()))) return std::nullopt;
        trocar = true;
    } else if (FAILED(conv->CopyPixels(nullptr, passo, total, img.px.data()))) {
        return std::nullopt;
    }
    if (trocar)
        for (std::size_t i = 0; i < img.px.size(); i += 4)
            std::swap(img.px[i], img.px[i + 2]);
    return img;
}

// A file opened once for reading by position; only disk files are kept (a named pipe or a device
// opened through the same path is refused).
class Arquivo {
  public:
    explicit Arquivo(const std::filesystem::path& p) {
        h_ = CreateFileW(p.c_str(), GENERIC_READ,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h_ == INVALID_HANDLE_VALUE) return;
        LARGE_INTEGER t{};
        if (GetFileType(h_) != FILE_TYPE_DISK || !GetFileSizeEx(h_, &t) || t.QuadPart < 0) {
            fechar();
            return;
        }
        tamanho_ = static_cast<std::uint64_t>(t.QuadPart);
    }
    Arquivo(const Arquivo&) = delete;
    Arquivo& operator=(const Arquivo&) = delete;
    ~Arquivo() { fechar(); }

    bool aberto() const { return h_ != INVALID_HANDLE_VALUE; }
    std::uint64_t tamanho() const { return tamanho_; }

    bool ler(std::uint64_t pos, std::uint8_t* d, std::size_t n) {
        while (n > 0) {
            OVERLAPPED ov{};
            ov.Offset = static_cast<DWORD>(pos);
            ov.OffsetHigh = static_cast<DWORD>(pos >> 32);
            const DWORD pedir = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
            DWORD lidos = 0;
            if (!ReadFile(h_, d, pedir, &lidos, &ov) || lidos == 0) return false;
            d += lidos, pos += lidos, n -= lidos;
        }
        return true;
    }

  private:
    void fechar() {
        if (h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
        h_ = INVALID_HANDLE_VALUE;
    }
    HANDLE h_ = INVALID_HANDLE_VALUE;
    std::uint64_t tamanho_ = 0;
};

// Formats other than PNG are read whole; no picture file of theirs is this large.
constexpr std::uint64_t MAX_OUTRO_FORMATO = 256ull << 20;

// How many leading bytes of a picture are worth decoding: a PNG up to the end of its data, checked
// against the memory first; 0 when it is refused.
std::uint64_t bytes_uteis(std::uint64_t tamanho, const LerEm& ler) {
    std::uint8_t ini[8];
    if (tamanho >= sizeof ini && ler(0, ini, sizeof ini) && assinatura_png(ini)) {
        const std::optional<MapaPng> mapa = mapear_png(tamanho, ler);
        if (!mapa) return 0;
        if (!cabe_decodificar(mapa->cabecalho.larg, mapa->cabecalho.alt, memoria_disponivel()))
            return 0;
        return mapa->fim;
    }
    return tamanho <= MAX_OUTRO_FORMATO ? tamanho : 0;
}

std::optional<Imagem> decodificar_memoria(const std::uint8_t* dados, std::size_t n) {
    if (n == 0 || n > UINT_MAX) return std::nullopt;
    IWICImagingFactory* f = fabrica();
    if (!f) return std::nullopt;
    Com<IWICStream> fluxo;
    if (FAILED(f->CreateStream(&fluxo))) return std::nullopt;
    // WIC only reads from the buffer; the cast is for its signature.
    if (FAILED(fluxo->InitializeFromMemory(const_cast<BYTE*>(dados), static_cast<DWORD>(n))))
        return std::nullopt;
    Com<IWICBitmapDecoder> dec;
    {
        // Finding the decoder loads its component on first use: one thread at a time.
        std::lock_guard<std::mutex> trava(ComDaThread::mutex_com());
        if (FAILED(
                f->CreateDecoderFromStream(fluxo.p, nullptr, WICDecodeMetadataCacheOnDemand, &dec)))
            return std::nullopt;
    }
    return decodificar(f, dec.p);
}

bool ha_componente_de_imagens() {
    const HRESULT hr = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IWICImagingFactory* f = nullptr;
    const bool ok = SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr,
                                               CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&f))) &&
                    f != nullptr;
    if (f) f->Release();
    if (SUCCEEDED(hr)) CoUninitialize(); // the UI thread chooses its own apartment later
    return ok;
}

// A windowed program has no standard error of its own unless it was given one (a pipe, a file);
// otherwise the line goes to the console of the program that started it, if there is one.
void escrever_erro(std::string_view utf8) {
    HANDLE h = GetStdHandle(STD_ERROR_HANDLE);
    if ((!h || h == INVALID_HANDLE_VALUE) && AttachConsole(ATTACH_PARENT_PROCESS))
        h = CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
    if (!h || h == INVALID_HANDLE_VALUE) return;
    DWORD n = 0, modo = 0;
    if (GetConsoleMode(h, &modo)) {
        const std::wstring w = win32::largo(utf8);
        WriteConsoleW(h, w.data(), static_cast<DWORD>(w.size()), &n, nullptr);
    } else {
        WriteFile(h, utf8.data(), static_cast<DWORD>(utf8.size()), &n, nullptr);
    }
}

} // namespace

bool tem_componente_de_imagens() {
    return ha_componente_de_imagens();
}

void mensagem_erro(std::string_view titulo, std::string_view texto) {
    // One line for a console, then the box: started from Explorer there is no console at all.
    std::string linha = "zelvik: ";
    for (std::size_t i = 0; i < texto.size(); ++i) {
        if (texto[i] != '\n')
            linha += texto[i];
        else if (!linha.ends_with(' '))
            linha += ' ';
    }
    linha += "\r\n";
    escrever_erro(linha);
    const std::wstring t = win32::largo(titulo), x = win32::largo(texto);
    MessageBoxW(nullptr, x.c_str(), t.c_str(),
                MB_OK | MB_ICONERROR | MB_SETFOREGROUND | MB_TOPMOST | MB_TASKMODAL);
}

std::uint64_t memoria_disponivel() {
    // One caller at a time: Wine's implementation keeps its figures in shared state, and calls
    // from several workers at once were seen to report no memory at all.
    static std::mutex m_estado;
    std::lock_guard<std::mutex> trava(m_estado);
    MEMORYSTATUSEX m{};
    m.dwLength = sizeof m;
    if (!GlobalMemoryStatusEx(&m)) return 0;
    // A system with no memory free at all is a wrong answer: unknown, only the ceiling counts.
    if (m.ullTotalPhys == 0 || m.ullAvailPhys == 0 || m.ullAvailVirtual == 0) return 0;
    return std::min<std::uint64_t>(m.ullAvailPhys, m.ullAvailVirtual);
}

std::optional<Imagem> decodificar_png(const std::filesystem::path& arquivo) {
    try {
        Arquivo a(arquivo);
        if (!a.aberto()) return std::nullopt;
        const LerEm ler = [&a](std::uint64_t pos, std::uint8_t* d, std::size_t n) {
            return a.ler(pos, d, n);
        };
        const std::uint64_t n = bytes_uteis(a.tamanho(), ler);
        if (n == 0 || n > UINT_MAX) return std::nullopt;
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(n));
        if (!a.ler(0, bytes.data(), bytes.size())) return std::nullopt;
        return decodificar_memoria(bytes.data(), bytes.size());
    } catch (...) { // bad_alloc for a huge but allowed picture
        return std::nullopt;
    }
}

std::optional<Imagem> decodificar_png(std::span<const std::uint8_t> dados) {
    try {
        const LerEm ler = [dados](std::uint64_t pos, std::uint8_t* d, std::size_t n) {
            if (pos > dados.size() || n > dados.size() - pos) return false;
            std::memcpy(d, dados.data() + pos, n);
            return true;
        };
        const std::uint64_t n = bytes_uteis(dados.size(), ler);
        return decodificar_memoria(dados.data(), static_cast<std::size_t>(n));
    } catch (...) {
        return std::nullopt;
    }
}

std::size_t ler_inicio(const std::filesystem::path& arquivo, std::span<std::uint8_t> destino) {
    try {
        Arquivo a(arquivo);
        if (!a.aberto()) return 0;
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(destino.size(), a.tamanho()));
        return a.ler(0, destino.data(), n) ? n : 0;
    } catch (...) {
        return 0;
    }
}

} // namespace zelvik::plataforma
