#pragma once

#include "support/Fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <fcntl.h>
#include <sys/stat.h>

namespace lintbrook::testing {

// A file of `size` bytes that takes no room on disk (a sparse file), so a "2 GB video" costs
// nothing. Returns its path, or "" when it could not be made.
inline QString sparseFile(const QString& path, qint64 size) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || !file.resize(size))
        return {};
    return path;
}

// The machine's own tool at `absolute`, copied (never linked) to the same place under the root.
inline QString copiedTool(const FakeSystem& system, const QString& absolute) {
    const QString path = system.root() + absolute;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::remove(path);
    if (!QFile::copy(absolute, path))
        return {};
    QFile::setPermissions(path, QFile::permissions(absolute));
    return path;
}

// Sets the modification time of the item at `path` itself (a link is not followed).
inline bool setModified(const QString& path, const QDateTime& when) {
    const qint64 ms = when.toMSecsSinceEpoch();
    const struct timespec time { static_cast<time_t>(ms / 1000), static_cast<long>((ms % 1000) * 1000000) };
    const struct timespec times[2]{time, time};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
}

} // namespace lintbrook::testing
