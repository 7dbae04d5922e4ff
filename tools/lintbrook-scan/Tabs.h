#pragma once

#include <QString>
#include <QStringList>

namespace lintbrook {
struct CleanupItem;
}

namespace lintbrook::scantool {

class JsonLine;

// What the command line asked for; the Host default has already been set from --home/--root.
struct Request {
    QString path;        // PATH argument (diskusage), empty when not given
    QStringList folders; // FOLDER arguments (duplicates), absolute; empty when none was given
};

// One function per tab: runs that tab's scanner to the end, prints its list and the summary
// line, returns the exit code. Each lives in the tab's own source file here.
int runOrphans(const Request&);
int runCleanup(const Request&);
int runDiskUsage(const Request&);
int runDuplicates(const Request&);
int runSecurity(const Request&);

// The fields the Cleanup and Duplicates tabs share (their record is the same).
[[nodiscard]] JsonLine cleanupItemLine(const CleanupItem& item);

} // namespace lintbrook::scantool
