#include "core/RegularFile.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lintbrook {

std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes) {
    const QByteArray encoded = QFile::encodeName(path);
    // Looked at before opening, so that opening has no side effect on a device; looked at again
    // on the open descriptor, in case something else was put in its place meanwhile.
    struct stat before {};
    if (::stat(encoded.constData(), &before) != 0 || !S_ISREG(before.st_mode))
        return std::nullopt;
    const int fd = ::open(encoded.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }

    // One byte past the bound tells a file that is too large from one that fits exactly.
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(std::clamp<qint64>(opened.st_size, 0, maxBytes) + 1));
    char buffer[64 * 1024];
    bool failed = false;
    while (bytes.size() <= maxBytes) {
        const qint64 room = std::min<qint64>(sizeof buffer, maxBytes + 1 - bytes.size());
        const ssize_t got = ::read(fd, buffer, static_cast<size_t>(room));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            failed = got < 0;
            break;
        }
        bytes.append(buffer, static_cast<qsizetype>(got));
    }
    ::close(fd);
    if (failed || bytes.size() > maxBytes)
        return std::nullopt;
    return bytes;
}

QString canonicalFolder(const QString& folder) {
    return QFileInfo(folder).canonicalFilePath();
}

bool resolvesWithin(const QString& path, const QString& canonicalFolder) {
    if (canonicalFolder.isEmpty())
        return false;
    const QString resolved = QFileInfo(path).canonicalFilePath();
    if (resolved.isEmpty())
        return false;
    if (resolved == canonicalFolder)
        return true;
    const QString prefix =
        canonicalFolder.endsWith(QLatin1Char('/')) ? canonicalFolder : canonicalFolder + QLatin1Char('/');
    return resolved.startsWith(prefix);
}

} // namespace lintbrook
