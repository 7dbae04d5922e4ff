#pragma once

#include "cleanup/CleanupItem.h"
#include "core/Command.h"
#include "core/UserDirs.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace lintbrook {
class Host;
struct SkipNotes;
} // namespace lintbrook

// The four detectors of the cleanup scan. Each runs on the scan's background thread, reads only
// the file system and tool output (every tool and the home folder through `host`), changes
// nothing and returns its items in the order it found them, unsorted and unfiltered. Whatever
// cannot be read — a missing folder, a tool that cannot start or prints nothing, a tool stopped
// at its bound — only means fewer items. Each returns what it has so far as soon as the scan's
// stop is requested.
//
// Everything offered lies inside the home, reached without following a link below it: a folder
// the detector reads that is itself a link (or lies below one) is read only where it leads into
// the home, and a walk never follows a link to a folder. What is left out for that reason, and
// what has a name that is not valid UTF-8, goes to `notes` (when given) for the summary.
namespace lintbrook::cleanup {

using Items = QList<CleanupItem>;

// Files over 100 MiB up to five levels below each personal folder, as `find` lists them.
[[nodiscard]] Items scanLargeFiles(const Host& host, const ScanLimits& limits = {},
                                   SkipNotes* notes = nullptr);
// Entries directly in Downloads last changed more than 30 days before `now`.
[[nodiscard]] Items scanOldDownloads(const Host& host, const ScanLimits& limits = {},
                                     SkipNotes* notes = nullptr);
[[nodiscard]] Items scanOldDownloads(const Host& host, const QDateTime& now, const ScanLimits& limits = {},
                                     SkipNotes* notes = nullptr);
// Developer caches over 50 MiB.
[[nodiscard]] Items scanDevCaches(const Host& host, const ScanLimits& limits = {},
                                  SkipNotes* notes = nullptr);
// The Homebrew cache, when `brew cleanup --dry-run` has anything to clean.
[[nodiscard]] Items scanHomebrew(const Host& host, const ScanLimits& limits = {}, SkipNotes* notes = nullptr);

// The personal folders scanLargeFiles looks in, in order.
[[nodiscard]] const QList<UserFolder>& personalFolders();

// One developer cache: its path below the home folder and the detail its item shows.
struct DevCache {
    QString suffix;
    QString label;
};
[[nodiscard]] const QList<DevCache>& devCaches();

// The detail of a large file found in the personal folder `folder` (below the home, as
// "Downloads"), by its extension.
[[nodiscard]] QString largeFileDetail(const QString& path, const QString& folder);

// The category texts the detectors give their items.
inline const QString kLargeFiles = QStringLiteral("Large Files");
inline const QString kOldDownloads = QStringLiteral("Old Downloads");
inline const QString kDevCaches = QStringLiteral("Dev Caches");
inline const QString kHomebrew = QStringLiteral("Homebrew");

} // namespace lintbrook::cleanup
