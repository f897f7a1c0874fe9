// Process-wide services: text conversion, the executable's path, paths beyond MAX_PATH, DPI
// awareness, the interface language and the atomic file write.

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <new>
#include <string>

#include "platform/reescrita.h"
#include "platform/temporario.h"
#include "platform/win32/interno.h"

#include <dirent.h>

namespace zelvik::plataforma {
namespace win32 {

std::wstring largo(std::string_view utf8) {
    if (utf8.empty() || utf8.size() > INT_MAX) return {};
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    if (n <= 0) return {};
    std::wstring s(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), s.data(), n);
    return s;
}

std::string estreito(std::wstring_view utf16) {
    if (utf16.empty() || utf16.size() > INT_MAX) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), nullptr,
                                0, nullptr, nullptr);
    if (n <= 0) return {};
    std::string s(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16.data(), static_cast<int>(utf16.size()), s.data(), n,
                        nullptr, nullptr);
    return s;
}

void chamar(const std::function<void()>& f) noexcept {
    if (!f) return;
    try {
        f();
    } catch (...) {
    }
}

std::wstring caminho_longo(const std::filesystem::path& p) {
    std::wstring s = p.native();
    // Short paths stay as they are, so does one already in the \\?\ form. MAX_PATH - 12 is the
    // limit for folders, which must leave room for an 8.3 name.
    if (s.size() < MAX_PATH - 12 || s.starts_with(L"\\\\?\\")) return s;
    // The \\?\ form is taken literally by the system: make it absolute and normalised first.
    DWORD n = GetFullPathNameW(s.c_str(), 0, nullptr, nullptr);
    if (n == 0) return s;
    std::wstring cheio(n, L'\0');
    n = GetFullPathNameW(s.c_str(), n, cheio.data(), nullptr);
    if (n == 0 || n >= cheio.size()) return s;
    cheio.resize(n);
    if (cheio.starts_with(L"\\\\?\\") || cheio.starts_with(L"\\\\.\\")) return cheio;
    if (cheio.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + cheio.substr(2); // \\server\share
    return L"\\\\?\\" + cheio;
}

} // namespace win32

std::filesystem::path caminho_executavel() {
    // Grow the buffer until the whole path fits: long paths can exceed MAX_PATH.
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        if (n < buf.size()) {
            buf.resize(n);
            break;
        }
        if (buf.size() >= 65536) return {};
        buf.resize(buf.size() * 2);
    }
    try {
        std::filesystem::path p(buf);
        // A \\?\ prefix stays as it is: the path is already absolute.
        return p.is_absolute() ? p : std::filesystem::absolute(p);
    } catch (...) {
        return {};
    }
}

void ativar_dpi() {
    // Per-monitor awareness through shcore when it exists; its result is deliberately ignored
    // (E_ACCESSDENIED just means the awareness was already set). The old system-wide call
    // is only for systems without shcore's function.
    using SetAwareness = HRESULT(WINAPI*)(int);
    using SetAware = BOOL(WINAPI*)();
    if (HMODULE shcore = LoadLibraryW(L"shcore.dll")) {
        auto f = reinterpret_cast<SetAwareness>(
            reinterpret_cast<void*>(GetProcAddress(shcore, "SetProcessDpiAwareness")));
        if (f) {
            f(2);
            return;
        }
    }
    if (HMODULE user32 = LoadLibraryW(L"user32.dll")) {
        auto f = reinterpret_cast<SetAware>(
            reinterpret_cast<void*>(GetProcAddress(user32, "SetProcessDPIAware")));
        if (f) f();
    }
}

std::optional<unsigned> idioma_interface() {
    return static_cast<unsigned>(GetUserDefaultUILanguage());
}

namespace {

std::uint64_t aleatorio_temporario() {
    static std::atomic<std::uint64_t> contador{0};
    LARGE_INTEGER agora{};
    QueryPerformanceCounter(&agora);
    return misturar((static_cast<std::uint64_t>(GetCurrentProcessId()) << 32) ^
                    static_cast<std::uint64_t>(agora.QuadPart) ^ misturar(contador.fetch_add(1)));
}

bool escrever_tudo(HANDLE h, std::string_view dados) {
    while (!dados.empty()) {
        DWORD parte = dados.size() > (1u << 30) ? (1u << 30) : static_cast<DWORD>(dados.size());
        DWORD escritos = 0;
        if (!WriteFile(h, dados.data(), parte, &escritos, nullptr) || escritos == 0) return false;
        dados.remove_prefix(escritos);
    }
    return true;
}

// Rewrites an existing file in place, whole and flushed, for a folder where no temporary file
// can be made. The room is reserved first, so that a full disk fails before any old byte is
// overwritten; a shorter text is padded to the old length before the cut (reescrita.h), so that
// a kill at any point leaves the new settings.
bool reescrever(const std::wstring& alvo, std::string_view novos) {
    HANDLE h = CreateFileW(alvo.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    LARGE_INTEGER tam{}, tamanho{}, zero{};
    tamanho.QuadPart = static_cast<LONGLONG>(novos.size());
    bool ok = GetFileSizeEx(h, &tam) != 0;
    std::string acolchoado;
    if (ok) {
        try {
            acolchoado = acolchoar(novos, static_cast<std::uintmax_t>(tam.QuadPart));
        } catch (...) {
            ok = false;
        }
    }
    if (ok && tamanho.QuadPart > tam.QuadPart)
        ok = SetFilePointerEx(h, tamanho, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    if (ok) ok = SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) && escrever_tudo(h, acolchoado);
    // Padded, the file already reads as the new text; the cut only drops the comment lines.
    if (ok && acolchoado.size() > novos.size()) ok = FlushFileBuffers(h) != 0;
    if (ok) ok = SetFilePointerEx(h, tamanho, nullptr, FILE_BEGIN) && SetEndOfFile(h);
    if (ok) ok = FlushFileBuffers(h) != 0;
    if (!CloseHandle(h)) ok = false;
    return ok;
}

} // namespace

bool gravar_atomico(const std::filesystem::path& destino, std::string_view dados) {
    try {
        if (destino.empty() || !destino.has_filename()) return false;
        const std::wstring alvo = destino.native();
        DWORD atr = GetFileAttributesW(alvo.c_str());
        if (atr != INVALID_FILE_ATTRIBUTES) {
            // A read-only file is the user's way of freezing the settings; a directory or a
            // device is not ours to replace.
            if (atr & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE))
                return false;
        } else {
            DWORD e = GetLastError();
            if (e != ERROR_FILE_NOT_FOUND) return false;
        }

        std::filesystem::path pasta = destino.parent_path();
        HANDLE h = INVALID_HANDLE_VALUE;
        std::wstring temp;
        const bool existe = atr != INVALID_FILE_ATTRIBUTES;
        for (int tentativa = 0; tentativa < 16 && h == INVALID_HANDLE_VALUE; ++tentativa) {
            const std::string nome = nome_temporario(win32::estreito(destino.filename().native()),
                                                     aleatorio_temporario());
            temp = (pasta / std::filesystem::path(win32::largo(nome))).native();
            h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
            const DWORD e = GetLastError();
            // No temporary file in this folder: a file we may write is rewritten in place.
            if (h == INVALID_HANDLE_VALUE && e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS)
                return existe && reescrever(alvo, dados);
        }
        if (h == INVALID_HANDLE_VALUE) return false;

        bool ok = escrever_tudo(h, dados) && FlushFileBuffers(h);
        if (!CloseHandle(h)) ok = false;
        if (ok)
            ok = MoveFileExW(temp.c_str(), alvo.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
        if (!ok) DeleteFileW(temp.c_str());
        return ok;
    } catch (...) {
        return false;
    }
}

} // namespace zelvik::plataforma

// Folder listing for the C runtime, which std::filesystem::directory_iterator uses. MinGW's own
// _wopendir makes the path absolute into a MAX_PATH buffer, and past that length it silently
// lists the working directory instead. These definitions replace it in every program that links
// this file; they list through the \\?\ form, so any length works.
//
// Files are opened by their plain paths, which the long-path-aware manifest carries past MAX_PATH
// where the system allows it. The \\?\ form is kept to listing on purpose: the C runtime opens
// config.ini and the pictures by plain path, and a write that reached the file where that read
// failed would replace the user's settings with the defaults.
namespace {

struct PastaAberta {
    _WDIR dir{}; // first: callers hold a pointer to it
    HANDLE busca = INVALID_HANDLE_VALUE;
    WIN32_FIND_DATAW achado{};
    bool pendente = false; // `achado` holds an entry not handed out yet
};

int errno_de(DWORD e) {
    switch (e) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
        return EACCES;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    default:
        return EIO;
    }
}

} // namespace

extern "C" _WDIR* __cdecl _wopendir(const wchar_t* caminho) {
    if (!caminho || !*caminho) {
        errno = ENOENT;
        return nullptr;
    }
    try {
        const std::wstring pasta =
            zelvik::plataforma::win32::caminho_longo(std::filesystem::path(caminho));
        const DWORD atr = GetFileAttributesW(pasta.c_str());
        if (atr == INVALID_FILE_ATTRIBUTES) {
            errno = errno_de(GetLastError());
            return nullptr;
        }
        if (!(atr & FILE_ATTRIBUTE_DIRECTORY)) {
            errno = ENOTDIR;
            return nullptr;
        }
        std::wstring padrao = caminho;
        if (padrao.back() != L'\\' && padrao.back() != L'/') padrao += L'\\';
        padrao = zelvik::plataforma::win32::caminho_longo(std::filesystem::path(padrao + L'*'));
        auto* p = new (std::nothrow) PastaAberta;
        if (!p) {
            errno = ENOMEM;
            return nullptr;
        }
        p->busca = FindFirstFileExW(padrao.c_str(), FindExInfoBasic, &p->achado,
                                    FindExSearchNameMatch, nullptr, FIND_FIRST_EX_LARGE_FETCH);
        if (p->busca == INVALID_HANDLE_VALUE) {
            const DWORD e = GetLastError();
            if (e != ERROR_FILE_NOT_FOUND && e != ERROR_NO_MORE_FILES) { // else: empty
                delete p;
                errno = errno_de(e);
                return nullptr;
            }
        } else {
            p->pendente = true;
        }
        return &p->dir;
    } catch (...) {
        errno = ENOMEM;
        return nullptr;
    }
}

extern "C" struct _wdirent* __cdecl _wreaddir(_WDIR* d) {
    if (!d) {
        errno = EBADF;
        return nullptr;
    }
    auto* p = reinterpret_cast<PastaAberta*>(d);
    if (!p->pendente) {
        if (p->busca == INVALID_HANDLE_VALUE) return nullptr;
        if (!FindNextFileW(p->busca, &p->achado)) {
            const DWORD e = GetLastError();
            if (e != ERROR_NO_MORE_FILES) errno = errno_de(e);
            return nullptr; // the end leaves errno alone
        }
    }
    p->pendente = false;
    _wdirent& r = p->dir.dd_dir;
    const std::size_t n = std::min(wcsnlen(p->achado.cFileName, MAX_PATH), std::size(r.d_name) - 1);
    std::copy_n(p->achado.cFileName, n, r.d_name);
    r.d_name[n] = L'\0';
    r.d_namlen = static_cast<unsigned short>(n);
    r.d_ino = 0;
    r.d_reclen = 0;
    return &r;
}

extern "C" int __cdecl _wclosedir(_WDIR* d) {
    if (!d) {
        errno = EBADF;
        return -1;
    }
    auto* p = reinterpret_cast<PastaAberta*>(d);
    if (p->busca != INVALID_HANDLE_VALUE) FindClose(p->busca);
    delete p;
    return 0;
}
