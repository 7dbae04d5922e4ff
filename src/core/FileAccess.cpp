#include "core/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lintbrook {

namespace {

// Closes a descriptor on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd)
        : m_fd(fd) {}
    ~Descriptor() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int get() const { return m_fd; }

private:
    int m_fd;
};

} // namespace

bool isInside(const QString& path, const QString& folder) {
    if (folder == QLatin1String("/"))
        return path.startsWith(QLatin1Char('/'));
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

QString fileNameOf(const QString& path) {
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

std::optional<FileBytes> readRegularFile(const QString& path, qint64 limit) {
    const QByteArray name = QFile::encodeName(path);
    // Looked at before opening: opening a FIFO waits for a writer, and opening a device can have
    // effects of its own.
    struct stat before {};
    if (name.isEmpty() || ::stat(name.constData(), &before) != 0 || !S_ISREG(before.st_mode))
        return std::nullopt;
    // O_NONBLOCK: should the path be swapped for a FIFO after the look, the open still returns.
    const Descriptor fd(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (fd.get() < 0)
        return std::nullopt;
    struct stat opened {};
    if (::fstat(fd.get(), &opened) != 0 || !S_ISREG(opened.st_mode))
        return std::nullopt;

    FileBytes result;
    const qint64 wanted = std::min<qint64>(std::max<qint64>(opened.st_size, 0), limit);
    result.bytes.reserve(static_cast<qsizetype>(wanted));
    char buffer[65536];
    // One byte past the limit tells a file that fits exactly from one that is larger, whatever
    // its size said (it may grow while it is read).
    while (result.bytes.size() <= limit) {
        const qint64 room = limit + 1 - result.bytes.size();
        const ssize_t got =
            ::read(fd.get(), buffer, static_cast<size_t>(std::min<qint64>(room, sizeof buffer)));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        if (got == 0)
            break;
        result.bytes.append(buffer, static_cast<qsizetype>(got));
    }
    if (result.bytes.size() > limit) {
        result.bytes.truncate(static_cast<qsizetype>(limit));
        result.complete = false;
    }
    return result;
}

std::optional<QByteArray> readWholeRegularFile(const QString& path, qint64 limit) {
    std::optional<FileBytes> file = readRegularFile(path, limit);
    if (!file || !file->complete)
        return std::nullopt;
    return std::move(file->bytes);
}

bool staysInside(const QString& path, const QString& folder) {
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    if (canonicalFolder.isEmpty())
        return false;
    // Walk up to the nearest ancestor that exists; a link on the way that leads nowhere cannot
    // be judged, and creating below it would follow it wherever it points later.
    QString existing = QDir::cleanPath(QDir(folder).absoluteFilePath(path));
    while (!QFileInfo::exists(existing)) {
        if (QFileInfo(existing).isSymLink())
            return false;
        const QString parent = QFileInfo(existing).path();
        if (parent == existing)
            return false;
        existing = parent;
    }
    return isInside(QFileInfo(existing).canonicalFilePath(), canonicalFolder);
}

std::optional<QString> decodedFileName(QByteArrayView raw) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString name = decoder(raw);
    if (decoder.hasError() || QFile::encodeName(name) != raw)
        return std::nullopt;
    return name;
}

FolderListing listFolderEntries(const QString& folder) {
    FolderListing listing;
    DIR* dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return listing;
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArrayView raw(entry->d_name);
        if (raw == "." || raw == "..")
            continue;
        if (std::optional<QString> name = decodedFileName(raw))
            listing.names.append(std::move(*name));
        else
            listing.undecodableNames.append(QString::fromUtf8(raw));
    }
    ::closedir(dir);
    return listing;
}

} // namespace lintbrook
