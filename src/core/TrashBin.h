#pragma once

#include "core/Command.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <sys/types.h>

namespace lintbrook {

class Host;

// What is in the user's freedesktop.org Trash, and emptying it: the one place the program deletes
// anything, and then only what lies in the Trash folders themselves.
namespace trashbin {

// The user's Trash folders that exist, each holding files/ and info/: the home Trash
// ($XDG_DATA_HOME/Trash, or ~/.local/share/Trash, inside the home) first, then those at the top
// of the mounted file systems (/proc/self/mounts): the shared .Trash/<uid> where .Trash is a
// sticky folder, and .Trash-<uid>. A Trash folder that is a link, lies below a link in the home,
// or belongs to someone else is not the user's and is left out.
[[nodiscard]] QStringList trashFolders(const Host& host, uid_t uid);

// The items of those Trash folders (the entries of each files/ folder), their total size as the
// in-process measure gives it, and when the oldest was trashed (the earliest DeletionDate of
// their .trashinfo records; none when no record gives one).
struct Contents {
    qsizetype items = 0;
    qint64 size = 0;
    std::optional<QDateTime> oldestDeletion;
};
[[nodiscard]] Contents survey(const QStringList& trashes, const Host& host, const ScanLimits& limits = {});

// Deletes every item of `trashes` for good, each with its .trashinfo record and its line in
// directorysizes where there is one. A link is removed as the link: nothing it leads to is
// touched, and no walk ever leaves the Trash folder. A folder made read-only (a Go module cache)
// is made writable by its owner first, so that it can be emptied. An item that cannot be deleted
// is named in `failures` (with the reason) and the rest go on; its record stays with what is left
// of it. An item whose record says it was trashed after `trashedBy` (when given) stays: the user
// confirmed what the Trash held then, not what went in since. `progress(done, total)` is called
// after each item.
struct Emptied {
    qsizetype deleted = 0;
    QStringList failures; // "name: reason"
};
[[nodiscard]] Emptied empty(const QStringList& trashes,
                            const std::function<void(qsizetype done, qsizetype total)>& progress = {},
                            const std::optional<QDateTime>& trashedBy = std::nullopt);

} // namespace trashbin
} // namespace lintbrook
