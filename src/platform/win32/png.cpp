// Picture decoding through WIC. Listing decodes on every core at once, so each calling thread
// gets its own COM initialisation and its own imaging factory.
//
// WIC is the one facility the program cannot do without: while the program loads, before main,
// a factory is made once; when that fails the program says so on standard error and exits 1,
// before any file is written or any window made.

#include <climits>
#include <new>

#include "platform/win32/interno.h"

#include <wincodec.h>

namespace plataforma {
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
        if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_PPV_ARGS(&fabrica))))
            fabrica = nullptr;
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
    if (static_cast<std::uint64_t>(w) * h > MAX_PIXELS) return std::nullopt;

    const UINT passo = w * 4;
    const UINT total = passo * h; // at most MAX_PIXELS * 4 = 256 MiB, fits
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

struct SondaImagens {
    SondaImagens() {
        if (ha_componente_de_imagens()) return;
        escrever_erro("zelvik: a biblioteca de imagens do Windows (WIC, windowscodecs.dll) não "
                      "foi encontrada; instale-a com: sfc /scannow (no Wine: winetricks "
                      "windowscodecs)\r\n");
        ExitProcess(1);
    }
};
const SondaImagens sonda;

} // namespace

std::optional<Imagem> decodificar_png(const std::filesystem::path& arquivo) {
    try {
        IWICImagingFactory* f = fabrica();
        if (!f) return std::nullopt;
        Com<IWICBitmapDecoder> dec;
        if (FAILED(f->CreateDecoderFromFilename(arquivo.c_str(), nullptr, GENERIC_READ,
                                                WICDecodeMetadataCacheOnDemand, &dec)))
            return std::nullopt;
        return decodificar(f, dec.p);
    } catch (...) { // bad_alloc for a huge but allowed picture
        return std::nullopt;
    }
}

std::optional<Imagem> decodificar_png(std::span<const std::uint8_t> dados) {
    try {
        if (dados.empty() || dados.size() > UINT_MAX) return std::nullopt;
        IWICImagingFactory* f = fabrica();
        if (!f) return std::nullopt;
        Com<IWICStream> fluxo;
        if (FAILED(f->CreateStream(&fluxo))) return std::nullopt;
        // WIC only reads from the buffer; the cast is for its signature.
        if (FAILED(fluxo->InitializeFromMemory(const_cast<BYTE*>(dados.data()),
                                               static_cast<DWORD>(dados.size()))))
            return std::nullopt;
        Com<IWICBitmapDecoder> dec;
        if (FAILED(
                f->CreateDecoderFromStream(fluxo.p, nullptr, WICDecodeMetadataCacheOnDemand, &dec)))
            return std::nullopt;
        return decodificar(f, dec.p);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace plataforma
