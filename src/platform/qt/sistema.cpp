// Process and file services of platform.h for Linux: plain POSIX, no Qt needed.

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/platform.h"

namespace plataforma {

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
    // Physical pixels: Qt must not scale. Read when the application object is created.
    ::setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    ::setenv("QT_SCALE_FACTOR", "1", 1);
    ::unsetenv("QT_SCREEN_SCALE_FACTORS");
}

std::optional<unsigned> idioma_interface() {
    return std::nullopt;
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

std::string nome_unico() {
    // Safe from any thread: O_EXCL settles the rare clash, these only make it unlikely.
    static const unsigned long long sal = [] {
        try {
            return static_cast<unsigned long long>(std::random_device{}());
        } catch (...) {
            return static_cast<unsigned long long>(::time(nullptr));
        }
    }();
    static std::atomic<unsigned long long> contador{0};
    std::string r = std::to_string(::getpid());
    r.append(".").append(std::to_string(sal)).append(".");
    r.append(std::to_string(contador.fetch_add(1) + 1));
    return r;
}

} // namespace

bool gravar_atomico(const std::filesystem::path& destino, std::string_view dados) {
    namespace fs = std::filesystem;
    try {
        fs::path alvo = destino;
        struct stat st {};
        bool existe = false;
        mode_t modo = 0;
        if (::lstat(alvo.c_str(), &st) == 0) {
            if (S_ISLNK(st.st_mode)) {
                // Replace what the link points at, keeping the link; a dangling one is refused.
                std::error_code ec;
                alvo = fs::canonical(destino, ec);
                if (ec || ::stat(alvo.c_str(), &st) != 0) return false;
            }
            if (!S_ISREG(st.st_mode) || !pode_escrever(alvo.c_str(), st)) return false;
            existe = true;
            modo = st.st_mode & 07777;
        } else if (errno != ENOENT) {
            return false;
        }

        fs::path pasta = alvo.parent_path();
        if (pasta.empty()) pasta = ".";
        struct stat sp {};
        if (::stat(pasta.c_str(), &sp) != 0 || !S_ISDIR(sp.st_mode) ||
            !pode_escrever(pasta.c_str(), sp))
            return false;

        fs::path temp;
        int fd = -1;
        for (int tentativa = 0; tentativa < 16 && fd < 0; ++tentativa) {
            std::string nome = ".";
            nome.append(alvo.filename().string()).append(".").append(nome_unico()).append(".tmp");
            temp = pasta / nome;
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (fd < 0 && errno != EEXIST) return false;
        }
        if (fd < 0) return false;

        bool ok = escrever_tudo(fd, dados);
        if (ok && existe) ok = ::fchmod(fd, modo) == 0; // keep the file's own permissions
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

} // namespace plataforma
