#include "core/HomeBoundary.h"

#include "core/FileAccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lintbrook {

void UniqueFd::reset() {
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

namespace {

FileIdentity identityFrom(const struct stat& info) {
    return {static_cast<quint64>(info.st_dev), static_cast<quint64>(info.st_ino)};
}

// The components of `path` below `root`, or nullopt when `path` is not `root` followed by clean
// components ("." and ".." would let a text walk out again).
std::optional<QList<QByteArray>> componentsBelow(const QString& root, const QString& path) {
    if (root.isEmpty() || !root.startsWith(QLatin1Char('/')) || !isInside(path, root))
        return std::nullopt;
    const QString rest = root == QLatin1String("/") ? path.mid(1) : path.mid(root.size() + 1);
    QList<QByteArray> parts;
    if (rest.isEmpty())
        return parts;
    for (const QString& part : rest.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return std::nullopt;
        parts.append(QFile::encodeName(part));
    }
    return parts;
}

UniqueFd openFolderPath(const QString& folder) {
    return UniqueFd(::open(QFile::encodeName(folder).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

} // namespace

FileIdentity identityOf(const QString& path) {
    struct stat info {};
    if (path.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return identityFrom(info);
}

std::optional<ReachedEntry> reachBelow(const QString& root, const QString& path) {
    const std::optional<QList<QByteArray>> parts = componentsBelow(root, path);
    if (!parts)
        return std::nullopt;
    if (parts->isEmpty()) {
        // The root itself: reached as its parent folder and its own name, through whatever links
        // lead to it (it is trusted).
        const QString canonical = QFileInfo(root).canonicalFilePath();
        if (canonical.isEmpty() || canonical == QLatin1String("/"))
            return std::nullopt;
        return reachBelow(QFileInfo(canonical).path(), canonical);
    }
    UniqueFd folder = openFolderPath(root);
    if (!folder.isValid())
        return std::nullopt;
    for (qsizetype i = 0; i + 1 < parts->size(); ++i) {
        // O_NOFOLLOW with O_PATH opens a link itself instead of failing: look at what was opened.
        UniqueFd next(::openat(folder.get(), parts->at(i).constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        if (!next.isValid() || ::fstat(next.get(), &info) != 0 || !S_ISDIR(info.st_mode))
            return std::nullopt;
        folder = std::move(next);
    }
    struct stat info {};
    if (::fstatat(folder.get(), parts->last().constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return ReachedEntry{std::move(folder), parts->last(), identityFrom(info)};
}

FileIdentity identityBelow(const QString& root, const QString& path) {
    const std::optional<ReachedEntry> entry = reachBelow(root, path);
    return entry ? entry->identity : FileIdentity{};
}

std::optional<ScanFolder> scanFolderWithin(const QString& home, const QString& folder) {
    const std::optional<QList<QByteArray>> parts = componentsBelow(home, folder);
    if (!parts)
        return std::nullopt;
    // Without links on the way it is walked where it is; a component that is missing means there
    // is nothing to walk.
    UniqueFd current = openFolderPath(home);
    if (!current.isValid())
        return ScanFolder{folder, false};
    bool passesLink = false;
    for (const QByteArray& part : *parts) {
        struct stat info {};
        if (::fstatat(current.get(), part.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return ScanFolder{folder, false};
        if (S_ISLNK(info.st_mode)) {
            passesLink = true;
            break;
        }
        if (!S_ISDIR(info.st_mode))
            return std::nullopt;
        UniqueFd next(::openat(current.get(), part.constData(), O_PATH | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC));
        if (!next.isValid())
            return ScanFolder{folder, false};
        current = std::move(next);
    }
    if (!passesLink)
        return ScanFolder{folder, false};

    // Followed once, and only into the home: the walk then starts at the real folder, named below
    // the home as the user's own path names it, so that every path it offers is reached without a
    // link.
    const QString canonicalHome = QFileInfo(home).canonicalFilePath();
    const QString target = QFileInfo(folder).canonicalFilePath();
    if (canonicalHome.isEmpty() || target.isEmpty() || target == canonicalHome || !isInside(target, canonicalHome))
        return std::nullopt;
    const QString real = QDir::cleanPath(home + target.mid(canonicalHome.size()));
    struct stat info {};
    const std::optional<ReachedEntry> entry = reachBelow(home, real);
    if (!entry || ::fstatat(entry->parent.get(), entry->name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISDIR(info.st_mode))
        return std::nullopt;
    return ScanFolder{real, true};
}

QString linksOutsideText(const QString& shownFolder) {
    return shownFolder + QStringLiteral(" links outside your home folder \u2014 not scanned");
}

} // namespace lintbrook
