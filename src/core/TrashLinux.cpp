// Linux: the freedesktop.org Trash through GIO. Qt's own QFile::moveToTrash is avoided on
// purpose: Qt 6.4 writes Path= without percent-encoding and, when ~/.local/share is missing,
// reports success after moving the file into ./files/ of the current folder.
#include "core/Host.h"
#include "core/Trash.h"

#include <QFile>
#include <gio/gio.h>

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

Command fallbackCommand(const QStringList& failed, const Host& host) {
    QStringList arguments{host.system(QStringLiteral("/usr/bin/gio")), QStringLiteral("trash"),
                          QStringLiteral("--")};
    arguments.append(failed);
    return {host.system(QStringLiteral("/usr/bin/pkexec")), arguments};
}

} // namespace lintbrook::trash
