// Linux: the freedesktop.org Trash through GIO. Qt's own QFile::moveToTrash is avoided on
// purpose: Qt 6.4 writes Path= without percent-encoding and, when ~/.local/share is missing,
// reports success after moving the file into ./files/ of the current folder.
#include "core/FileAccess.h"
#include "core/Host.h"
#include "core/Trash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gio/gio.h>
#include <unistd.h>

namespace lintbrook::trash {

bool moveItem(const QString& path) {
    GFile* file = g_file_new_for_path(QFile::encodeName(path).constData());
    GError* error = nullptr;
    const gboolean moved = g_file_trash(file, nullptr, &error);
    if (error)
        g_error_free(error);
    g_object_unref(file);
    return moved;
}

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
Command fallbackCommand(const QStringList& failed, const Host& host) {
    QStringList arguments{helperPath(), QStringLiteral("--uid"), QString::number(::getuid()),
                          QStringLiteral("--")};
    arguments.append(failed);
    return {host.system(QStringLiteral("/usr/bin/pkexec")), arguments};
}

} // namespace lintbrook::trash
