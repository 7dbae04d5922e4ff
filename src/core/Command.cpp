#include "core/Command.h"

#include "core/ToolRun.h"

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

} // namespace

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

} // namespace lintbrook
