#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace lintbrook {

class Host;

// Runs the tool at the absolute path `executable` with `arguments` (no shell, no PATH search),
// waits for it to exit and returns what it wrote to stdout and stderr, interleaved as written.
// Returns "" when the tool cannot be started (missing, not executable, relative path). Output
// that is not valid UTF-8 is decoded with replacement characters rather than dropped. Blocks:
// call from a background thread only.
[[nodiscard]] QString runCommand(const QString& executable, const QStringList& arguments);

// Size in bytes of the file or directory tree at `path`: a file's size from its own attributes (a
// link to a file counts as the link); a directory (a link to one included) measured as `du -sk`
// measures it, times 1024. With the platform's own du that figure is measured in process
// (measureDiskUsage), and du runs only where the in-process walk ran short; a host whose du is
// a stand-in (a test's fake tool) has that tool run.
// Returns 0 when nothing is at `path`, the tool cannot run or its output does not parse.
[[nodiscard]] qint64 calcDirSize(const QString& path, const Host& host);

// calcDirSize of every path, in the same order, measured side by side on the machine's cores;
// the figures are exactly those calcDirSize gives one at a time.
[[nodiscard]] QList<qint64> calcDirSizes(const QStringList& paths, const Host& host);

// The kibibyte figure `du -sk` printed ("128\t/some/path\n"), times 1024; 0 if it does not parse.
[[nodiscard]] qint64 parseDiskUsageOutput(const QString& output);

} // namespace lintbrook
