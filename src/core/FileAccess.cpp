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

namespace {

// readRegularFile of `name` relative to the folder open as `folder` (AT_FDCWD: the working folder).
std::optional<FileBytes> readRegularFileIn(int folder, const QByteArray& name, qint64 limit) {
    // Looked at before opening: opening a FIFO waits for a writer, and opening a device can have
    // effects of its own.
    struct stat before {};
    if (name.isEmpty() || ::fstatat(folder, name.constData(), &before, 0) != 0 || !S_ISREG(before.st_mode))
        return std::nullopt;
    // O_NONBLOCK: should the path be swapped for a FIFO after the look, the open still returns.
    const Descriptor fd(::openat(folder, name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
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

// The length of the valid UTF-8 sequence at `at`, or 0 when the byte there starts none.
qsizetype utf8SequenceAt(QByteArrayView text, qsizetype at) {
    const auto byte = [&](qsizetype i) { return static_cast<uchar>(text[i]); };
    const uchar lead = byte(at);
    if (lead < 0x80)
        return 1;
    qsizetype length = 0;
    char32_t point = 0;
    char32_t smallest = 0;
    if ((lead & 0xe0) == 0xc0) {
        length = 2, point = lead & 0x1f, smallest = 0x80;
    } else if ((lead & 0xf0) == 0xe0) {
        length = 3, point = lead & 0x0f, smallest = 0x800;
    } else if ((lead & 0xf8) == 0xf0) {
        length = 4, point = lead & 0x07, smallest = 0x10000;
    } else {
        return 0;
    }
    if (at + length > text.size())
        return 0;
    for (qsizetype i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80)
            return 0;
        point = (point << 6) | (byte(at + i) & 0x3f);
    }
    // Overlong forms, surrogates and points beyond Unicode are not valid UTF-8.
    if (point < smallest || point > 0x10ffff || (point >= 0xd800 && point <= 0xdfff))
        return 0;
    return length;
}

} // namespace

std::optional<FileBytes> readRegularFile(const QString& path, qint64 limit) {
    return readRegularFileIn(AT_FDCWD, QFile::encodeName(path), limit);
}

std::optional<FileBytes> readRegularFileAt(const QString& folder, const QByteArray& name, qint64 limit) {
    if (name.isEmpty() || name.contains('/') || name == "." || name == "..")
        return std::nullopt;
    const Descriptor opened(::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (opened.get() < 0)
        return std::nullopt;
    return readRegularFileIn(opened.get(), name, limit);
}

bool isValidUtf8(QByteArrayView name) {
    for (qsizetype at = 0; at < name.size();) {
        const qsizetype length = utf8SequenceAt(name, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

QString escapedFileName(QByteArrayView name) {
    QString text;
    for (qsizetype at = 0; at < name.size();) {
        const qsizetype length = utf8SequenceAt(name, at);
        const uchar byte = static_cast<uchar>(name[at]);
        if (length == 0 || byte < 0x20 || byte == 0x7f) {
            text += QStringLiteral("\\x%1").arg(byte, 2, 16, QLatin1Char('0'));
            ++at;
        } else if (byte == '\\') {
            text += QStringLiteral("\\\\");
            ++at;
        } else {
            text += QString::fromUtf8(name.sliced(at, length));
            at += length;
        }
    }
    return text;
}

std::optional<QByteArray> readWholeRegularFile(const QString& path, qint64 limit) {
    std::optional<FileBytes> file = readRegularFile(path, limit);
    if (!file || !file->complete)
        return std::nullopt;
    return std::move(file->bytes);
}

bool makePrivateFolders(const QString& directory) {
    QStringList missing;
    for (QString folder = directory; !QFileInfo::exists(folder) && !QFileInfo(folder).isSymLink();
         folder = QFileInfo(folder).path()) {
        if (folder == QFileInfo(folder).path())
            break;
        missing.prepend(folder);
    }
    for (const QString& folder : std::as_const(missing))
        if (!QDir().mkdir(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
            return false;
    return true;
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
        else {
            listing.undecodableNames.append(QString::fromUtf8(raw));
            listing.undecodableBytes.append(raw.toByteArray());
        }
    }
    ::closedir(dir);
    return listing;
}

} // namespace lintbrook
