#include "core/Command.h"

#include "core/Host.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <sys/stat.h>

namespace lintbrook {

namespace {

// QProcess buffers everything the child writes, so a tool that prints more than a pipe holds
// never stalls; waitForFinished(-1) returns once it has exited and the pipes are drained.
QByteArray runAndCollect(QProcess& process, const QString& executable, const QStringList& arguments) {
    if (!QDir::isAbsolutePath(executable))
        return {};
    process.setProgram(executable);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(-1))
        return {};
    process.waitForFinished(-1);
    return process.readAll();
}

} // namespace

QString runCommand(const QString& executable, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    return QString::fromUtf8(runAndCollect(process, executable, arguments));
}

qint64 parseDiskUsageOutput(const QString& output) {
    const QStringList pieces = output.trimmed().split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return 0;
    bool ok = false;
    const qint64 kibibytes = pieces.first().toLongLong(&ok);
    if (!ok || kibibytes < 0)
        return 0;
    return kibibytes * 1024;
}

qint64 calcDirSize(const QString& path, const Host& host) {
    const QFileInfo info(path); // follows a link at `path` itself
    if (!info.exists())
        return 0;
    if (!info.isDir()) {
        // A file's own attributes: a link to a file is the link itself, not what it points to
        // (trashing the link frees only the link).
        struct stat own {};
        if (::lstat(QFile::encodeName(path).constData(), &own) != 0)
            return 0;
        return std::max<qint64>(own.st_size, 0);
    }

    QProcess process;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    const QByteArray out =
        runAndCollect(process, host.system(QStringLiteral("/usr/bin/du")), {QStringLiteral("-sk"), path});
    return parseDiskUsageOutput(QString::fromUtf8(out));
}

} // namespace lintbrook
