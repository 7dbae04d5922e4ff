// macOS: the file manager's own Trash, and the Finder (which can ask for an administrator's
// password) as the fallback. Both take a path: the item is reached and its identity checked
// just before, which leaves only the moment between the check and the file manager's own look.
#include "core/Host.h"
#include "core/Trash.h"

#include <QFile>

namespace lintbrook::trash {

namespace detail {

bool moveReached(const ReachedEntry&, const QString& path) {
    return QFile::moveToTrash(path);
}

} // namespace detail

Command fallbackCommand(const QList<Item>& failed, const Host& host) {
    QStringList paths;
    for (const Item& item : failed)
        if (identityOf(item.path) == item.identity)
            paths.append(item.path);
    return {host.system(QStringLiteral("/usr/bin/osascript")),
            {QStringLiteral("-e"), finderDeleteScript(paths)}};
}

} // namespace lintbrook::trash
