#pragma once

#include "core/Command.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The pieces of a bounded tool run, for the few places in core that keep several runs going
// side by side; everything else uses the calls in Command.h.

namespace lintbrook {

// One tool run under ToolLimits. The tool gets a process group of its own, so that ending the
// group also ends whatever it started itself (a script's `sleep`, a helper holding the pipe).
struct ToolRun {
    QProcess process;
    QDeadlineTimer deadline;
};

// Starts the tool at the absolute path `executable` (a relative one is never started, so no
// PATH search can happen) with stdin on the null device, in a process group of its own.
void startTool(ToolRun& run, const QString& executable, const QStringList& arguments,
               const ToolLimits& limits);

// Kills the tool's whole process group at once and reaps the tool.
void killTool(ToolRun& run);

// Waits for a tool started by startTool and hands everything it writes to `consume` as it
// arrives; false if it never started, was stopped, or ran out of time (then one warning line
// names it).
bool pumpOutput(ToolRun& run, const ToolLimits& limits, const std::function<void(QByteArrayView)>& consume);

// All a tool started by startTool wrote; nullopt when pumpOutput fails.
std::optional<QByteArray> collectOutput(ToolRun& run, const ToolLimits& limits);

} // namespace lintbrook
