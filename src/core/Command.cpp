#include "core/Command.h"

#include "core/DiskSizer.h"
#include "core/Host.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>

namespace lintbrook {

namespace {

// Starts the tool at the absolute path `executable` (a relative one is never started, so no
// PATH search can happen) with stdin on the null device.
void startTool(QProcess& process, const QString& executable, const QStringList& arguments) {
    process.setProgram(executable);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    if (QDir::isAbsolutePath(executable))
        process.start(QIODevice::ReadOnly);
}

// Waits for a tool started by startTool and returns all it wrote; empty if it never started.
// QProcess buffers everything the child writes, so a tool that prints more than a pipe holds
// never stalls; waitForFinished(-1) returns once it has exited and the pipes are drained.
QByteArray collectOutput(QProcess& process) {
    if (!process.waitForStarted(-1))
        return {};
    process.waitForFinished(-1);
    return process.readAll();
}

} // namespace

QString runCommand(const QString& executable, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    startTool(process, executable, arguments);
    return QString::fromUtf8(collectOutput(process));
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

namespace {

// The size of `path` when no tool is needed: 0 when nothing is there, a file's own size (a link
// to a file is the link itself — trashing it frees only the link). nullopt for a directory, a
// link to one included, which du measures.
std::optional<qint64> sizeWithoutTool(const QString& path) {
    const QFileInfo info(path); // follows a link at `path` itself
    if (!info.exists())
        return 0;
    if (info.isDir())
        return std::nullopt;
    struct stat own {};
    if (::lstat(QFile::encodeName(path).constData(), &own) != 0)
        return 0;
    return std::max<qint64>(own.st_size, 0);
}

// Starts `du -sk path`; its messages (unreadable subfolders) are discarded.
void startDiskUsage(QProcess& process, const QString& path, const Host& host) {
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardErrorFile(QProcess::nullDevice());
    startTool(process, host.system(QStringLiteral("/usr/bin/du")), {QStringLiteral("-sk"), path});
}

qint64 finishDiskUsage(QProcess& process) {
    return parseDiskUsageOutput(QString::fromUtf8(collectOutput(process)));
}

} // namespace

namespace {

// Whether the host's du is the platform's own (the same file, or a copy of it), which the
// in-process measure stands in for. A stand-in tool (a test's fake system) is run as it is.
bool measuredInProcess(const Host& host) {
    if (host.root().isEmpty())
        return true;
    const QString tool = QFileInfo(host.system(QStringLiteral("/usr/bin/du"))).canonicalFilePath();
    static std::mutex mutex;
    static QHash<QString, bool> known;
    const std::lock_guard lock(mutex);
    if (const auto found = known.constFind(tool); found != known.constEnd())
        return *found;
    const QString own = QFileInfo(QStringLiteral("/usr/bin/du")).canonicalFilePath();
    bool same = !own.isEmpty() && !tool.isEmpty();
    if (same && tool != own) {
        QFile a(tool);
        QFile b(own);
        same = a.size() == b.size() && a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) &&
               a.readAll() == b.readAll();
    }
    known.insert(tool, same);
    return same;
}

} // namespace

qint64 calcDirSize(const QString& path, const Host& host) {
    return calcDirSizes({path}, host).value(0);
}

QList<qint64> calcDirSizes(const QStringList& paths, const Host& host) {
    QList<qint64> sizes(paths.size(), 0);
    QList<qsizetype> folders;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (const std::optional<qint64> size = sizeWithoutTool(paths[i]))
            sizes[i] = *size;
        else
            folders.append(i);
    }
    if (measuredInProcess(host)) {
        QStringList folderPaths;
        for (qsizetype i : folders)
            folderPaths.append(paths[i]);
        const QList<std::optional<qint64>> measured = measureDiskUsage(folderPaths);
        QList<qsizetype> unmeasured;
        for (qsizetype k = 0; k < folders.size(); ++k) {
            if (measured[k])
                sizes[folders[k]] = *measured[k];
            else
                unmeasured.append(folders[k]); // du can go where the walk ran short
        }
        folders = unmeasured;
    }

    // du spends most of its time starting up and waiting on the disk, so a few run side by
    // side; each one's output is a single short line, far below what a pipe holds.
    const int parallel = std::clamp(QThread::idealThreadCount(), 1, 8);
    std::deque<std::pair<qsizetype, std::unique_ptr<QProcess>>> running;
    const auto finishOldest = [&] {
        sizes[running.front().first] = finishDiskUsage(*running.front().second);
        running.pop_front();
    };
    for (qsizetype i : folders) {
        if (static_cast<int>(running.size()) >= parallel)
            finishOldest();
        auto process = std::make_unique<QProcess>();
        startDiskUsage(*process, paths[i], host);
        running.emplace_back(i, std::move(process));
    }
    while (!running.empty())
        finishOldest();
    return sizes;
}

} // namespace lintbrook
