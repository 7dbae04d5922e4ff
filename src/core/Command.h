#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>

namespace lintbrook {

class Host;

// How long a tool may run and when to give up on it. The child and its whole process group are
// killed at once when `stop` is requested or `bound` passes; the call then returns what a failed
// tool returns ("" / 0), and a tool that hit its bound writes one warning line naming the tool.
// A tool stuck on a dead network mount or an unreachable share would otherwise hold its scan,
// and the pool thread running it, forever.
struct ToolLimits {
    std::stop_token stop;                                      // the scan's stop signal
    std::chrono::milliseconds bound = std::chrono::minutes(5); // generous; set per call site
};

// What bounds one scan's work, handed to every step of it (detector, check, walk): the scan's
// stop signal, checked per entry of a walk and passed to every tool run, and the most any one run
// may take (the scanner's cap; none unless a test sets one). Each call site bounds its own runs
// below that with forRun.
struct ScanLimits {
    std::stop_token stop;
    std::chrono::milliseconds cap = std::chrono::milliseconds::max();

    [[nodiscard]] bool stopped() const { return stop.stop_requested(); }
    // The limits of one tool run: the scan's stop, and `bound` (the call site's own, generous)
    // unless the cap is lower.
    [[nodiscard]] ToolLimits forRun(std::chrono::milliseconds bound) const {
        return {stop, std::min(bound, cap)};
    }
};

// Runs the tool at the absolute path `executable` with `arguments` (no shell, no PATH search),
// waits for it to exit and returns what it wrote to stdout and stderr, interleaved as written.
// Returns "" when the tool cannot be started (missing, not executable, relative path). Output
// that is not valid UTF-8 is decoded with replacement characters rather than dropped. Returns ""
// as well when `limits` ended the run (stopped, or out of time). Blocks: call from a background
// thread only.
[[nodiscard]] QString runCommand(const QString& executable, const QStringList& arguments,
                                 const ToolLimits& limits = {});

// Like runCommand, but returns only what the tool wrote to stdout; its stderr (messages about
// unreadable folders, say) is discarded. Returns "" when the tool cannot be started or `limits`
// ended it.
[[nodiscard]] QString runCommandStandardOutput(const QString& executable, const QStringList& arguments,
                                               const ToolLimits& limits = {});

// Which of a tool's outputs streamCommand hands on.
enum class ToolOutput {
    merged,         // stdout and stderr together, interleaved as written (as runCommand)
    standardOutput, // stdout alone; stderr is discarded (as runCommandStandardOutput)
};

// Runs the tool like runCommand and hands what it writes to `consume`, piece by piece as it
// arrives, keeping none of it: a tool that prints gigabytes costs about one pipe's worth of
// memory, where the other runners hold all of it (and its text) at once. Returns false when the
// tool cannot be started or `limits` ended the run; `consume` may then have seen part of the
// output, which the caller drops as it would a failed tool's. Blocks: call from a background
// thread only.
[[nodiscard]] bool streamCommand(const QString& executable, const QStringList& arguments, ToolOutput output,
                                 const std::function<void(QByteArrayView)>& consume,
                                 const ToolLimits& limits = {});

// Runs the tool like runCommand with its output discarded and returns its exit status; nullopt
// when it cannot be started, did not exit normally, or `limits` ended it (its process group
// killed). For a tool whose answer is its status: an elevated helper waiting for a password is
// bounded by nothing but `limits.stop`.
[[nodiscard]] std::optional<int> runCommandStatus(const QString& executable, const QStringList& arguments,
                                                  const ToolLimits& limits = {});

} // namespace lintbrook
