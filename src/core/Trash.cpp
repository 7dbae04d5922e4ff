/*
 * Moves items to the user's Trash and makes a single elevated attempt for those the platform could
 * not move. An item passes through moveItem, which answers moved, failed or refused; movePaths
 * tallies the answers, and moveToTrashWithFallback hands just the failed items to the command from
 * fallbackCommand. One stop source shared by the whole process connects that wait with
 * cancelPrompts.
 */
#include "core/Trash.h"

#include "core/Command.h"
#include "core/Host.h"

#include <QDir>
#include <QFile>
#include <chrono>
#include <stop_token>
#include <sys/stat.h>

namespace lintbrook::trash {

namespace {

// Requested once the program quits: every elevated attempt waiting then is killed.
std::stop_source& promptStop() {
    static std::stop_source stop;
    return stop;
}

} // namespace

bool isTrashablePath(const QString& path) {
    if (!QDir::isAbsolutePath(path))
        return false;
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

Item itemAt(const QString& path) {
    reach::Entry entry;
    if (reach::throughParent(QFile::encodeName(path).toStdString(), entry) != reach::Outcome::reached)
        return {path, {}};
    return {path, entry.identity};
}

Result moveItem(const Item& item, const QString& home) {
    if (!isTrashablePath(item.path))
        return Result::refused;
    const std::optional<ReachedEntry> entry = reachRecorded(home, item.path, item.identity);
    if (!entry)
        return Result::refused;
    return detail::moveReached(*entry, item.path) ? Result::moved : Result::failed;
}

Outcome movePaths(const QList<Item>& items, const QString& home) {
    Outcome outcome;
    for (const Item& item : items) {
        switch (moveItem(item, home)) {
        case Result::moved:
            ++outcome.moved;
            break;
        case Result::failed:
            outcome.failed.append(item);
            break;
        // A refused item is neither counted nor listed, so a path swapped since it was offered is
        // not retried with more rights.
        case Result::refused:
            break;
        }
    }
    return outcome;
}

int moveToTrashWithFallback(const QList<Item>& items, const Host& host) {
    const Outcome outcome = movePaths(items, host.home());
    if (outcome.failed.isEmpty())
        return outcome.moved;

    // Bounded by nothing but quitting: the user may take their time over a password prompt.
    const Command command = fallbackCommand(outcome.failed, host);
    const std::optional<int> status = runCommandStatus(
        command.program, command.arguments, {promptStop().get_token(), std::chrono::milliseconds::max()});
    // The exit status covers the batch as a whole: with 3 plain moves and 2 failures, status 0
    // gives 5 and anything else gives 3.
    return outcome.moved + (status == 0 ? static_cast<int>(outcome.failed.size()) : 0);
}

void cancelPrompts() {
    promptStop().request_stop();
}

QString finderDeleteScript(const QStringList& paths) {
    QStringList items;
    items.reserve(paths.size());
    for (QString path : paths) {
        // Backslashes go first: doubling them after the quotes were escaped would turn \" into \\"
        // and end the AppleScript string early.
        path.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        path.replace(QLatin1Char('"'), QLatin1String("\\\""));
        items.append(QStringLiteral("POSIX file \"") + path + QLatin1Char('"'));
    }
    return QStringLiteral("tell application \"Finder\"\ndelete {") + items.join(QStringLiteral(", ")) +
           QStringLiteral("}\nend tell");
}

} // namespace lintbrook::trash
