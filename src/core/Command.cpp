#include "core/Command.h"

#include "core/DiskSizer.h"
#include "core/Host.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace lintbrook {

namespace {

// How often a waiting run looks at its stop signal and its clock.
constexpr std::chrono::milliseconds kSlice{50};

// One tool run under ToolLimits. The tool gets a process group of its own, so that ending the
// group also ends whatever it started itself (a script's `sleep`, a helper holding the pipe).
struct ToolRun {
    QProcess process;
    QDeadlineTimer deadline;
};

// Starts the tool at the absolute path `executable` (a relative one is never started, so no
// PATH search can happen) with stdin on the null device, in a process group of its own.
void startTool(ToolRun& run, const QString& executable, const QStringList& arguments,
               const ToolLimits& limits) {
    run.process.setProgram(executable);
    run.process.setArguments(arguments);
    run.process.setStandardInputFile(QProcess::nullDevice());
    run.process.setChildProcessModifier([] { ::setpgid(0, 0); });
    run.deadline = QDeadlineTimer(limits.bound);
    if (QDir::isAbsolutePath(executable) && !limits.stop.stop_requested())
        run.process.start(QIODevice::ReadOnly);
}

// Kills the tool's whole process group at once and reaps the tool.
void killTool(ToolRun& run) {
    const qint64 pid = run.process.processId();
    if (pid > 0)
        ::kill(-static_cast<pid_t>(pid), SIGKILL);
    run.process.kill();
    run.process.waitForFinished(-1);
}

// Waits for a tool started by startTool and hands everything it writes to `consume` as it
// arrives; false if it never started, was stopped, or ran out of time (then one warning line
// names it). Each wait lasts one short slice at most, so that a stop request is seen within one
// slice, and what arrived is handed on at once: QProcess keeps only what one wait read.
bool pumpOutput(ToolRun& run, const ToolLimits& limits, const std::function<void(QByteArrayView)>& consume) {
    QProcess& process = run.process;
    if (process.state() == QProcess::NotRunning || !process.waitForStarted(-1))
        return false;
    const auto handOn = [&] {
        const QByteArray piece = process.readAll();
        if (!piece.isEmpty())
            consume(piece);
    };
    for (;;) {
        const qint64 remaining = run.deadline.isForever() ? kSlice.count() : run.deadline.remainingTime();
        const auto slice = std::min<qint64>(kSlice.count(), std::max<qint64>(remaining, 0));
        process.waitForReadyRead(static_cast<int>(slice));
        handOn();
        if (process.state() == QProcess::NotRunning)
            break;
        if (limits.stop.stop_requested()) {
            killTool(run);
            return false;
        }
        // A tool whose wait began only after its bound (it ran beside a slower one) may have
        // ended long ago, unnoticed: that is an end, not a tool that ran over.
        if (run.deadline.hasExpired() && process.waitForFinished(0))
            break;
        if (run.deadline.hasExpired()) {
            qWarning().noquote().nospace()
                << "lintbrook: " << process.program() << " did not finish within "
                << QString::number(static_cast<double>(limits.bound.count()) / 1000.0)
                << " s and was stopped";
            killTool(run);
            return false;
        }
    }
    handOn(); // what arrived with the tool's end
    return true;
}

// All a tool started by startTool wrote; nullopt when pumpOutput fails.
std::optional<QByteArray> collectOutput(ToolRun& run, const ToolLimits& limits) {
    QByteArray all;
    if (!pumpOutput(run, limits, [&all](QByteArrayView piece) { all.append(piece); }))
        return std::nullopt;
    return all;
}

} // namespace

QString runCommand(const QString& executable, const QStringList& arguments, const ToolLimits& limits) {
    ToolRun run;
    run.process.setProcessChannelMode(QProcess::MergedChannels);
    startTool(run, executable, arguments, limits);
    return QString::fromUtf8(collectOutput(run, limits).value_or(QByteArray()));
}

QString runCommandStandardOutput(const QString& executable, const QStringList& arguments,
                                 const ToolLimits& limits) {
    ToolRun run;
    run.process.setProcessChannelMode(QProcess::SeparateChannels);
    run.process.setStandardErrorFile(QProcess::nullDevice());
    startTool(run, executable, arguments, limits);
    return QString::fromUtf8(collectOutput(run, limits).value_or(QByteArray()));
}

bool streamCommand(const QString& executable, const QStringList& arguments, ToolOutput output,
                   const std::function<void(QByteArrayView)>& consume, const ToolLimits& limits) {
    ToolRun run;
    if (output == ToolOutput::merged) {
        run.process.setProcessChannelMode(QProcess::MergedChannels);
    } else {
        run.process.setProcessChannelMode(QProcess::SeparateChannels);
        run.process.setStandardErrorFile(QProcess::nullDevice());
    }
    startTool(run, executable, arguments, limits);
    return pumpOutput(run, limits, consume);
}

std::optional<int> runCommandStatus(const QString& executable, const QStringList& arguments,
                                    const ToolLimits& limits) {
    // Its output is read and dropped (a pipe rather than the null device, so that each wait
    // sleeps on the pipe and the tool's end alike).
    ToolRun run;
    run.process.setProcessChannelMode(QProcess::MergedChannels);
    startTool(run, executable, arguments, limits);
    if (!pumpOutput(run, limits, [](QByteArrayView) {}) || run.process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    return run.process.exitCode();
}

qint64 parseDiskUsageOutput(const QString& output) {
    const QStringList pieces = output.trimmed().split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return 0;
    bool ok = false;
    const qint64 kibibytes = pieces.first().toLongLong(&ok);
    // A figure that does not fit in bytes is no more a size than text is.
    if (!ok || kibibytes < 0 || kibibytes > std::numeric_limits<qint64>::max() / 1024)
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
void startDiskUsage(ToolRun& run, const QString& path, const Host& host, const ToolLimits& limits) {
    run.process.setProcessChannelMode(QProcess::SeparateChannels);
    run.process.setStandardErrorFile(QProcess::nullDevice());
    startTool(run, host.system(QStringLiteral("/usr/bin/du")), {QStringLiteral("-sk"), path}, limits);
}

qint64 finishDiskUsage(ToolRun& run, const ToolLimits& limits) {
    return parseDiskUsageOutput(QString::fromUtf8(collectOutput(run, limits).value_or(QByteArray())));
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

qint64 calcDirSize(const QString& path, const Host& host, const ToolLimits& limits) {
    return calcDirSizes({path}, host, limits).value(0);
}

QList<qint64> calcDirSizes(const QStringList& paths, const Host& host, const ToolLimits& limits) {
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
        const QList<std::optional<qint64>> measured = measureDiskUsage(folderPaths, limits);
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
    std::deque<std::pair<qsizetype, std::unique_ptr<ToolRun>>> running;
    const auto finishOldest = [&] {
        sizes[running.front().first] = finishDiskUsage(*running.front().second, limits);
        running.pop_front();
    };
    for (qsizetype i : folders) {
        if (limits.stop.stop_requested())
            break;
        if (static_cast<int>(running.size()) >= parallel)
            finishOldest();
        auto run = std::make_unique<ToolRun>();
        startDiskUsage(*run, paths[i], host, limits);
        running.emplace_back(i, std::move(run));
    }
    // After a stop, the first wait kills its run and every later one is killed without waiting.
    while (!running.empty())
        finishOldest();
    return sizes;
}

} // namespace lintbrook
