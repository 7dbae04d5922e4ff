#include "core/Trash.h"

#include "core/Host.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <sys/stat.h>

namespace lintbrook::trash {

bool isTrashablePath(const QString& path) {
    if (!QDir::isAbsolutePath(path))
        return false;
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

Outcome movePaths(const QStringList& paths) {
    Outcome outcome;
    for (const QString& path : paths) {
        if (!isTrashablePath(path))
            continue;
        if (moveItem(path))
            ++outcome.moved;
        else
            outcome.failed.append(path);
    }
    return outcome;
}

int moveToTrash(const QStringList& paths) {
    return movePaths(paths).moved;
}

int moveToTrashWithFallback(const QStringList& paths, const Host& host) {
    const Outcome outcome = movePaths(paths);
    if (outcome.failed.isEmpty())
        return outcome.moved;

    const Command command = fallbackCommand(outcome.failed, host);
    QProcess process;
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.start(command.program, command.arguments);
    if (!process.waitForStarted(-1))
        return outcome.moved;
    process.waitForFinished(-1);
    const bool succeeded = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return outcome.moved + (succeeded ? static_cast<int>(outcome.failed.size()) : 0);
}

QString finderDeleteScript(const QStringList& paths) {
    QStringList items;
    items.reserve(paths.size());
    for (QString path : paths) {
        path.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
        path.replace(QLatin1Char('"'), QLatin1String("\\\""));
        items.append(QStringLiteral("POSIX file \"") + path + QLatin1Char('"'));
    }
    return QStringLiteral("tell application \"Finder\"\ndelete {") + items.join(QStringLiteral(", ")) +
           QStringLiteral("}\nend tell");
}

} // namespace lintbrook::trash
