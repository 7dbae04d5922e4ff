#pragma once

#include "support/Fixture.h"

#include <QByteArrayList>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lintbrook::testing {

// A fake du that reports the kibibytes written in a folder's "kb" file (4 when there is none),
// so folder sizes are known exactly whatever file system the test runs on.
inline QString fakeDiskUsage(const FakeSystem& system) {
    return system.fakeTool(
        QStringLiteral("/usr/bin/du"),
        "kb=4; [ -f \"$2/kb\" ] && kb=$(cat \"$2/kb\"); printf '%s\\t%s\\n' \"$kb\" \"$2\"\n");
}

// A Library folder entry of `kibibytes` as the fake du measures it.
inline QString sizedFolder(const FakeSystem& system, const QString& relative, int kibibytes) {
    const QString path = system.homeDir(relative);
    system.homeFile(relative + QStringLiteral("/kb"), QByteArray::number(kibibytes));
    return path;
}

// The installed applications most tests share: a name with a space and a mixed-case bundle
// identifier, a binary Info.plist, an app one folder down (found) and one two folders down (not).
inline void installSharedApps(const FakeSystem& system) {
    const QString apps = system.rootDir(QStringLiteral("/Applications"));
    makeAppBundle(apps, QStringLiteral("Foo Bar.app"), QStringLiteral("com.acme.FooBar"));
    makeAppBundle(apps, QStringLiteral("Binary.app"), QStringLiteral("org.example.BinaryTool"), true);
    makeAppBundle(apps + QStringLiteral("/Vendor"), QStringLiteral("Inner.app"),
                  QStringLiteral("com.vendor.inner"));
    makeAppBundle(apps + QStringLiteral("/Vendor/Sub"), QStringLiteral("Deep.app"),
                  QStringLiteral("com.deep.DeepTool"));
}

// The folder beside the fake home that stands for the rest of the disk in hostile homes.
inline QString outsideOf(const FakeSystem& system) {
    return QFileInfo(system.home()).path() + QStringLiteral("/outside");
}

// A path as buildHome writes it: "~/..." in the home, "!/..." on the machine's own disk, any
// other "/..." in the folder outside the home.
inline QByteArray fixturePath(const FakeSystem& system, const QByteArray& written) {
    if (written == "~" || written.startsWith("~/"))
        return QFile::encodeName(system.home()) + written.mid(1);
    if (written.startsWith("!/"))
        return written.mid(1);
    return QFile::encodeName(outsideOf(system)) + written;
}

// Builds a hostile home from one line per entry: a verb and a path as fixturePath reads it, and
// for a link its target. Paths are bytes, so that a name may hold a line break or bytes that are
// not UTF-8; a space ends a path.
//   dir <path>         a folder
//   big <path>         a 200 MB file that takes no room (sparse)
//   small <path>       a 4-byte file
//   cache <path>       a folder the fake du measures as 60,000 KiB
//   old <path>         the entry itself (a link too) last changed 90 days ago
//   link <path> <to>   a symbolic link
// Missing parent folders are made. Returns false when a line could not be built.
inline bool buildHome(const FakeSystem& system, const QByteArrayList& lines) {
    const auto makeFolders = [](const QByteArray& path) {
        for (qsizetype i = 1; i <= path.size(); ++i)
            if ((i == path.size() || path.at(i) == '/') && ::mkdir(path.left(i).constData(), 0755) != 0 &&
                errno != EEXIST)
                return false;
        return true;
    };
    const auto write = [&](const QByteArray& path, qint64 size, const QByteArray& content) {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
        const bool done = fd >= 0 && ::write(fd, content.constData(), content.size()) == content.size() &&
                          (size == 0 || ::ftruncate(fd, size) == 0);
        if (fd >= 0)
            ::close(fd);
        return done;
    };
    for (const QByteArray& line : lines) {
        const QByteArrayList words = line.split(' ');
        const QByteArray path = fixturePath(system, words.value(1));
        const QByteArray verb = words.first();
        const bool parents = makeFolders(path.left(path.lastIndexOf('/')));
        bool done = false;
        if (verb == "dir")
            done = makeFolders(path);
        else if (verb == "big")
            done = parents && write(path, 200LL * 1000 * 1000, {});
        else if (verb == "small")
            done = parents && write(path, 0, "1234");
        else if (verb == "cache")
            done = makeFolders(path) && write(path + "/kb", 0, "60000");
        else if (verb == "link")
            done =
                parents && ::symlink(fixturePath(system, words.value(2)).constData(), path.constData()) == 0;
        else if (verb == "old") {
            const struct timespec time { QDateTime::currentDateTimeUtc().addDays(-90).toSecsSinceEpoch(), 0 };
            const struct timespec times[2]{time, time};
            done = ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
        }
        if (!done) {
            qWarning("fixture: could not build \"%s\"", line.constData());
            return false;
        }
    }
    return true;
}

} // namespace lintbrook::testing
