// Picture decoding for the Qt build. QImageReader decides the format by content; the size is read
// from the header and checked against MAX_PIXELS before any pixel memory is allocated. Needs no
// application object and runs on any thread.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QImageReader>

#include <cstring>
#include <mutex>
#include <new>

#include "platform/platform.h"

namespace plataforma {
namespace {

// Qt refuses images above 256 MB by default, which an 8192 x 8192 RGBA picture reaches; our own
// pixel bound is the real limit, so Qt's is raised well above it (16-bit formats decode wider).
constexpr int LIMITE_QT_MB = 2048;
constexpr int FAIXA = 64; // rows converted at a time for the less common formats

void preparar() {
    static std::once_flag feito;
    std::call_once(feito, [] { QImageReader::setAllocationLimit(LIMITE_QT_MB); });
}

std::optional<Imagem> converter(const QImage& q) {
    const int w = q.width(), h = q.height();
    Imagem im(w, h);
    const std::size_t bytes = static_cast<std::size_t>(w) * 4;
    switch (q.format()) {
    case QImage::Format_ARGB32:
    case QImage::Format_RGB32: {
        const bool opaca = q.format() == QImage::Format_RGB32;
        for (int y = 0; y < h; ++y) {
            const auto* s = reinterpret_cast<const QRgb*>(q.constScanLine(y));
            std::uint8_t* d = im.pixel(0, y);
            for (int x = 0; x < w; ++x, d += 4) {
                d[0] = static_cast<std::uint8_t>(qRed(s[x]));
                d[1] = static_cast<std::uint8_t>(qGreen(s[x]));
                d[2] = static_cast<std::uint8_t>(qBlue(s[x]));
                d[3] = opaca ? 255 : static_cast<std::uint8_t>(qAlpha(s[x]));
            }
        }
        break;
    }
    case QImage::Format_RGBA8888:
        for (int y = 0; y < h; ++y)
            std::memcpy(im.pixel(0, y), q.constScanLine(y), bytes);
        break;
    default:
        // Everything else goes through Qt's own conversion a strip at a time, so no second
        // full-size copy exists.
        for (int y = 0; y < h; y += FAIXA) {
            const int n = std::min(FAIXA, h - y);
            const QImage tira = q.copy(0, y, w, n).convertToFormat(QImage::Format_RGBA8888);
            if (tira.isNull() || tira.width() != w || tira.height() != n) return std::nullopt;
            for (int k = 0; k < n; ++k)
                std::memcpy(im.pixel(0, y + k), tira.constScanLine(k), bytes);
        }
        break;
    }
    return im;
}

std::optional<Imagem> ler(QIODevice& dispositivo) {
    preparar();
    try {
        QImageReader leitor(&dispositivo);
        leitor.setDecideFormatFromContent(true);
        const QSize tam = leitor.size();
        if (!tam.isValid() || tam.isEmpty()) return std::nullopt;
        const auto pixels =
            static_cast<std::uint64_t>(tam.width()) * static_cast<std::uint64_t>(tam.height());
        if (pixels > MAX_PIXELS) return std::nullopt;
        QImage q;
        if (!leitor.read(&q) || q.isNull()) return std::nullopt;
        if (static_cast<std::uint64_t>(q.width()) * static_cast<std::uint64_t>(q.height()) >
            MAX_PIXELS)
            return std::nullopt;
        return converter(q);
    } catch (...) { // bad_alloc above all
        return std::nullopt;
    }
}

} // namespace

std::optional<Imagem> decodificar_png(const std::filesystem::path& arquivo) {
    // O_NONBLOCK: opening a FIFO never waits for a writer; anything but a regular file is refused.
    const int fd = ::open(arquivo.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return std::nullopt;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    try {
        QFile f;
        if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            return std::nullopt;
        }
        return ler(f);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<Imagem> decodificar_png(std::span<const std::uint8_t> dados) {
    if (dados.empty()) return std::nullopt;
    try {
        const QByteArray bruto = QByteArray::fromRawData(
            reinterpret_cast<const char*>(dados.data()), static_cast<qsizetype>(dados.size()));
        QBuffer buf;
        buf.setData(bruto);
        if (!buf.open(QIODevice::ReadOnly)) return std::nullopt;
        return ler(buf);
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace plataforma
