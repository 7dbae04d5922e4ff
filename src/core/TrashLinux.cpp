// Linux: the freedesktop.org Trash, written by the program itself (FreedesktopTrash) so that the
// entry renamed is the one reached and checked, from its parent folder's descriptor. A library
// call taking a path (GIO's g_file_trash, Qt's QFile::moveToTrash) would resolve the path again
// and could move whatever a swapped link leads to; Qt 6.4's also writes Path= without
// percent-encoding and, when ~/.local/share is missing, reports success after moving the file
// into ./files/ of the current folder.
#include "core/FileAccess.h"
#include "core/FreedesktopTrash.h"
#include "core/Host.h"
#include "core/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <unistd.h>

namespace lintbrook::trash {

namespace detail {

bool moveReached(const ReachedEntry& entry, const QString&) {
    // The Trash this user finds with their own tools: $XDG_DATA_HOME/Trash when the variable is an
    // absolute path, as every desktop program reads it, else ~/.local/share/Trash.
    fdtrash::User user;
    user.uid = ::getuid();
    user.gid = ::getgid();
    user.home = QFile::encodeName(QDir::homePath()).toStdString();
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    user.dataHome =
        QFile::encodeName(QDir::isAbsolutePath(dataHome) ? QDir::cleanPath(dataHome)
                                                         : QDir::homePath() + QStringLiteral("/.local/share"))
            .toStdString();
    fdtrash::Mover mover(std::move(user));
    return mover.move(entry.parent.get(), entry.name.toStdString()).empty();
}

} // namespace detail

QString helperPath() {
    static const QString path = [] {
        const QString programDir = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).path();
        const QString buildDir = QStringLiteral(LINTBROOK_BUILD_DIR);
        // Only a program that itself lies in the build folder runs the helper built there.
        if (isInside(programDir, buildDir))
            return QStringLiteral(LINTBROOK_BUILT_HELPER);
        return QDir::cleanPath(programDir +
                               QStringLiteral("/" LINTBROOK_HELPER_FROM_BIN "/lintbrook-trash-helper"));
    }();
    return path;
}

// pkexec runs the helper as root; it moves the items into the Trash of the user named here (which
// it checks against the user pkexec says asked), so that the user finds them in their own Trash.
// Each item goes with the device and inode recorded when it was offered: the helper moves it only
// while the path still leads there.
Command fallbackCommand(const QList<Item>& failed, const Host& host) {
    QStringList arguments{helperPath(), QStringLiteral("--uid"), QString::number(::getuid()),
                          QStringLiteral("--")};
    for (const Item& item : failed)
        arguments << QString::fromStdString(identityText(item.identity)) << item.path;
    return {host.system(QStringLiteral("/usr/bin/pkexec")), arguments};
}

} // namespace lintbrook::trash
