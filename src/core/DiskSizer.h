#pragma once

#include "core/Command.h"
#include "core/Host.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <chrono>
#include <optional>

namespace lintbrook {

// Measures folders in this process the way `du -sk` does, so that sizing a folder costs no
// child process: the allocated blocks of every entry (sparse holes are free, preallocated space
// counts), the folder itself and every folder below it included, each hard-linked file counted
// once per measured folder, links counted as themselves and never followed (a link given as
// the path is measured as the link), other file systems entered. What cannot be listed or
// examined is left out, as du leaves it out; the total is rounded up to whole kibibytes.
//
// The folders are measured side by side on the machine's cores, and the folders inside one
// large folder as well.
//
// Returns one entry per path, in order: the size in bytes (a multiple of 1024; 0 when nothing
// is at the path). nullopt where the walk ran out of something du does not need (file
// descriptors, memory, path length) and so could not see all that du would: the caller asks du.
// When `limits.stop` is requested the walk ends at once and every entry is 0. `limits.bound`
// applies to the whole call, as to one tool run: once it passes, every path not yet measured
// to the end gets 0 and one warning line naming it, as a tool that ran out of time does. The
// call returns then even if a thread of the walk is held in a call that never returns (a dead
// network mount); that thread ends whenever the call does.
[[nodiscard]] QList<std::optional<qint64>> measureDiskUsage(const QStringList& paths,
                                                            const ToolLimits& limits = {});

// The same for paths given by their exact bytes: a path through a name that is not valid UTF-8
// has no text that reaches it, yet du counts what it names.
[[nodiscard]] QList<std::optional<qint64>> measureDiskUsage(const QList<QByteArray>& paths,
                                                            const ToolLimits& limits = {});

// Size in bytes of the file or directory tree at `path`: a file's size from its own attributes (a
// link to a file counts as the link); a directory (a link to one included) measured as `du -sk`
// measures it, times 1024. With the platform's own du that figure is measured in process
// (measureDiskUsage, under `limits` like one tool run), and du runs only where the in-process walk
// ran short; a host whose du is a stand-in (a test's fake tool) has that tool run.
// Returns 0 when nothing is at `path`, the tool cannot run, `limits` ended it or its output does
// not parse.
[[nodiscard]] qint64 calcDirSize(const QString& path, const Host& host, const ToolLimits& limits = {});

// calcDirSize of every path, in the same order, measured side by side on the machine's cores;
// the figures are exactly those calcDirSize gives one at a time. `limits.bound` applies to each run,
// the in-process measure of all the folders counting as one (a folder it gave up on is 0, and is
// not handed to du, which would wait on the same mount); once `limits.stop` is requested every run
// still going is killed and the remaining paths count 0.
[[nodiscard]] QList<qint64> calcDirSizes(const QStringList& paths, const Host& host,
                                         const ToolLimits& limits = {});

// The kibibyte figure `du -sk` printed ("128\t/some/path\n"), times 1024; 0 if it does not parse.
[[nodiscard]] qint64 parseDiskUsageOutput(const QString& output);

// When a walk bounded by `bound` must stop: `bound` from now, now for a negative bound, the end of
// time when it is too long to add.
[[nodiscard]] std::chrono::steady_clock::time_point deadlineAfter(std::chrono::milliseconds bound);

} // namespace lintbrook
