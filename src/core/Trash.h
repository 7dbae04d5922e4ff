#pragma once

#include <QString>
#include <QStringList>

namespace lintbrook {

class Host;

// Moving items to the user's Trash. Nothing is ever deleted outright; every path given here is
// either in the Trash afterwards or where it was.
//
// Only absolute paths that name something (a link counts, even a dangling one) are handed to the
// platform: a relative text such as "crontab" would otherwise name a file in the current folder.
namespace trash {

struct Outcome {
    int moved = 0;
    QStringList failed; // absolute, existing paths whose move failed, in the order given
};

// Moves one item to the Trash. On Linux through GIO (freedesktop.org Trash: home trash created
// when missing, per-mount trash on other file systems, .trashinfo written); on macOS through the
// file manager. Returns false for a missing item, no permission or a volume without a Trash.
[[nodiscard]] bool moveItem(const QString& path);

// The plain variant: tries each path in order and counts the moves that succeeded.
[[nodiscard]] Outcome movePaths(const QStringList& paths);
[[nodiscard]] int moveToTrash(const QStringList& paths);

// The variant with a privileged fallback: the plain moves first, then one elevated attempt for
// all the paths that failed (the Finder through osascript on macOS; on Linux pkexec running
// lintbrook-trash-helper, which moves them into this user's own Trash, not root's). Exit status 0
// of the fallback counts all of them; a fallback that cannot start or fails counts none. Blocks
// while the fallback asks the user for a password.
[[nodiscard]] int moveToTrashWithFallback(const QStringList& paths, const Host& host);

struct Command {
    QString program;
    QStringList arguments;
};

// The elevated command for `failed` on this platform, tools resolved through `host`.
[[nodiscard]] Command fallbackCommand(const QStringList& failed, const Host& host);

// Linux: the Trash helper the fallback runs, beside the installed program in its libexec folder
// (the build folder's copy for a program run from the build folder). It may not exist.
[[nodiscard]] QString helperPath();

// The AppleScript that asks the Finder to delete `paths`; `\` and `"` are escaped so that every
// item denotes exactly its own path.
[[nodiscard]] QString finderDeleteScript(const QStringList& paths);

// Whether `path` is absolute and names something (without following a final link).
[[nodiscard]] bool isTrashablePath(const QString& path);

} // namespace trash
} // namespace lintbrook
