// Process and file services of platform.h for Linux: plain POSIX, no Qt needed.

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/qt/interno.h"
#include "platform/reescrita.h"
#include "platform/temporario.h"

namespace zelvik::plataforma {

std::filesystem::path caminho_executavel() {
    std::string buf(256, '\0');
    for (int tentativa = 0; tentativa < 8; ++tentativa) {
        const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return {};
        if (static_cast<std::size_t>(n) < buf.size()) {
            buf.resize(static_cast<std::size_t>(n));
            return std::filesystem::path(buf);
        }
        buf.resize(buf.size() * 4); // truncated: try again with room to spare
    }
    return {};
}

void ativar_dpi() {
    // Physical pixels: Qt must not scale. Read when the application object is created. The
    // user's own factors are kept first, for the menus.
    interno::escala_usuario();
    ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    ::setenv("QT_SCALE_FACTOR", "1", 1);
    ::unsetenv("QT_SCREEN_SCALE_FACTORS");
}

std::optional<unsigned> idioma_interface() {
    return std::nullopt;
}

bool tem_componente_de_imagens() {
    return true; // libpng is linked in
}

void mensagem_erro(std::string_view, std::string_view texto) {
    std::string linha = "zelvik: ";
    for (const char c : texto)
        if (c != '\n')
            linha += c;
        else if (!linha.ends_with(' '))
            linha += ' ';
    linha += '\n';
    std::fputs(linha.c_str(), stderr);
}

namespace {

bool escrever_tudo(int fd, std::string_view dados) {
    while (!dados.empty()) {
        const ssize_t n = ::write(fd, dados.data(), dados.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        dados.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Writable for us, and not write-protected by its mode: root passes access() for anything,
// but a file or folder the user made read-only is still left alone.
bool pode_escrever(const char* caminho, const struct stat& st) {
    return ::access(caminho, W_OK) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

std::uint64_t aleatorio_temporario() {
    // Safe from any thread: O_EXCL settles the rare clash, these only make it unlikely.
    static const std::uint64_t sal = [] {
        try {
            std::random_device rd;
            return (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
        } catch (...) {
            return static_cast<std::uint64_t>(::time(nullptr));
        }
    }();
    static std::atomic<std::uint64_t> contador{0};
    return misturar(sal ^ (static_cast<std::uint64_t>(::getpid()) << 40) ^
                    misturar(contador.fetch_add(1)));
}

// Rewrites a file in place, whole and flushed: for a file we may write in a folder we may not,
// or one whose owner a replacement could not keep. The room is reserved first, so that a full
// disk fails before any old byte is overwritten; a shorter text is padded to the old length
// before the cut (reescrita.h), so that a kill at any point leaves the new settings.
bool reescrever(const char* alvo, std::string_view novos) {
    const int fd = ::open(alvo, O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st = {};
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    const auto tamanho = static_cast<off_t>(novos.size());
    std::string acolchoado;
    if (ok) {
        try {
            acolchoado = acolchoar(novos, static_cast<std::uintmax_t>(st.st_size));
        } catch (...) {
            ok = false;
        }
    }
    std::string_view dados = acolchoado;
    if (ok && tamanho > st.st_size) {
        const int e = ::posix_fallocate(fd, 0, tamanho);
        ok = e == 0 || e == EOPNOTSUPP || e == ENOSYS;
    }
    const auto total = static_cast<off_t>(dados.size());
    while (ok && !dados.empty()) {
        const off_t em = total - static_cast<off_t>(dados.size());
        const ssize_t n = ::pwrite(fd, dados.data(), dados.size(), em);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0)
            ok = false;
        else
            dados.remove_prefix(static_cast<std::size_t>(n));
    }
    // Padded, the file already reads as the new text; the cut only drops the comment lines.
    if (ok && total > tamanho) ok = ::fdatasync(fd) == 0;
    if (ok) ok = ::ftruncate(fd, tamanho) == 0;
    if (ok) ok = ::fsync(fd) == 0;
    if (::close(fd) != 0) ok = false;
    return ok;
}

} // namespace

bool gravar_atomico(const std::filesystem::path& destino, std::string_view dados) {
    namespace fs = std::filesystem;
    try {
        fs::path alvo = destino;
        struct stat st = {};
        bool existe = false;
        if (::lstat(alvo.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) {
                // Replace what the link points at, keeping the link; a dangling one is refused.
                std::error_code ec;
                alvo = fs::canonical(destino, ec);
                if (ec || ::stat(alvo.c_str(), &st) != 0) return false;
            }
            if (!S_ISREG(st.st_mode) || !pode_escrever(alvo.c_str(), st)) return false;
            existe = true;
        } else if (errno != ENOENT) {
            return false;
        }

        fs::path pasta = alvo.parent_path();
        if (pasta.empty()) pasta = ".";
        struct stat sp = {};
        if (::stat(pasta.c_str(), &sp) != 0 || !S_ISDIR(sp.st_mode)) return false;
        // A file we may write in a folder we may not: no temporary file can go beside it.
        if (!pode_escrever(pasta.c_str(), sp)) return existe && reescrever(alvo.c_str(), dados);

        fs::path temp;
        int fd = -1;
        for (int tentativa = 0; tentativa < 16 && fd < 0; ++tentativa) {
            temp = pasta / nome_temporario(alvo.filename().string(), aleatorio_temporario());
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST) return existe && reescrever(alvo.c_str(), dados);
        }
        if (fd < 0) return false;

        bool ok = true;
        if (existe) {
            // The replacement keeps the file's owner, group and mode. An owner we cannot give
            // it (another user's file, group-writable) means rewriting the file in place.
            struct stat nt = {};
            ok = ::fstat(fd, &nt) == 0;
            if (ok && (nt.st_uid != st.st_uid || nt.st_gid != st.st_gid) &&
                ::fchown(fd, st.st_uid, st.st_gid) != 0) {
                ::close(fd);
                ::unlink(temp.c_str());
                return reescrever(alvo.c_str(), dados);
            }
            if (ok) ok = ::fchmod(fd, st.st_mode & 07777) == 0;
        }
        if (ok) ok = escrever_tudo(fd, dados);
        if (ok) ok = ::fsync(fd) == 0;
        if (::close(fd) != 0) ok = false;
        if (ok) ok = ::rename(temp.c_str(), alvo.c_str()) == 0;
        if (!ok) {
            ::unlink(temp.c_str());
            return false;
        }
        // Make the rename itself durable; the new file is already in place if this fails.
        const int fdp = ::open(pasta.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fdp >= 0) {
            ::fsync(fdp);
            ::close(fdp);
        }
        return true;
    } catch (...) {
        return false;
    }
}

} // namespace zelvik::plataforma
