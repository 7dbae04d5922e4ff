// macOS: the file manager's own Trash, and the Finder (which can ask for an administrator's
// password) as the fallback.
#include "core/Host.h"
#include "core/Trash.h"

#include <QFile>

namespace lintbrook::trash {

bool moveItem(const QString& path) {
    return QFile::moveToTrash(path);
}

Command fallbackCommand(const QStringList& failed, const Host& host) {
    return {host.system(QStringLiteral("/usr/bin/osascript")),
            {QStringLiteral("-e"), finderDeleteScript(failed)}};
}

} // namespace lintbrook::trash
