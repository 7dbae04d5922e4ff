#pragma once

#include "core/HomeBoundary.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace lintbrook {

class Host;

// Moving items to the user's Trash. Nothing is ever deleted outright; every item given here is
// either in the Trash afterwards or where it was.
//
// Only absolute paths that name something (a link counts, even a dangling one) are handed to the
// platform: a relative text such as "crontab" would otherwise name a file in the current folder.
// And only the very file that was offered moves: each item is reached again as its scan reached
// it (reachRecorded: from the home one component at a time without following a link) and its
// device and inode compared with those recorded; a path swapped meanwhile moves nothing.
namespace trash {

// One item to move: its path and what it named when it was offered.
struct Item {
    QString path;
    FileIdentity identity;
};

// `path` as an item of what it names now, reached through its parent's own path (for callers
// that offer a path they have just looked at, and for tests).
[[nodiscard]] Item itemAt(const QString& path);

struct Outcome {
    int moved = 0;
    QList<Item> failed; // the offered items whose move failed, in the order given
};

// What became of one item.
enum class Result {
    moved,
    failed,  // it is the offered item, but the platform could not move it (no permission, ...)
    refused, // not an absolute path naming something, or no longer the offered item
};

// Moves one item to the Trash when it is still the offered one (see above; `home` is the root of
// the scan that offered it). On Linux into the freedesktop.org Trash, written by the program
// itself from the item's parent folder (home Trash made when missing, per-mount Trash on other
// file systems, .trashinfo written); on macOS through the file manager.
[[nodiscard]] Result moveItem(const Item& item, const QString& home);

// The plain variant: tries each item in order and counts the moves that succeeded.
[[nodiscard]] Outcome movePaths(const QList<Item>& items, const QString& home);

// The variant with a privileged fallback: the plain moves first, then one elevated attempt for
// all the items that failed (the Finder through osascript on macOS; on Linux pkexec running
// lintbrook-trash-helper, which checks each item's identity again and moves them into this user's
// own Trash, not root's). Exit status 0 of the fallback counts all of them; a fallback that cannot
// start, fails or is cancelled counts none. Blocks while the fallback asks for a password.
[[nodiscard]] int moveToTrashWithFallback(const QList<Item>& items, const Host& host);

// Ends every elevated attempt that is waiting (its whole process group killed: the password
// prompt goes) and starts none from now on. For quitting: the program must not wait for an
// answer nobody will give. Callable from any thread.
void cancelPrompts();

struct Command {
    QString program;
    QStringList arguments;
};

// The elevated command for `failed` on this platform, tools resolved through `host`.
[[nodiscard]] Command fallbackCommand(const QList<Item>& failed, const Host& host);

// Linux: the Trash helper the fallback runs, beside the installed program in its libexec folder
// (the build folder's copy for a program run from the build folder). It may not exist.
[[nodiscard]] QString helperPath();

// The AppleScript that asks the Finder to delete `paths`; `\` and `"` are escaped so that every
// item denotes exactly its own path.
[[nodiscard]] QString finderDeleteScript(const QStringList& paths);

// Whether `path` is absolute and names something (without following a final link).
[[nodiscard]] bool isTrashablePath(const QString& path);

namespace detail {
// The platform's move of the entry `entry` reached for the item at `path` (its identity checked).
[[nodiscard]] bool moveReached(const ReachedEntry& entry, const QString& path);
} // namespace detail

} // namespace trash
} // namespace lintbrook
