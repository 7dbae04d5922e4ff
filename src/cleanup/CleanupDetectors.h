#pragma once

#include "cleanup/CleanupItem.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <stop_token>

namespace lintbrook {
class Host;
}

// The four detectors of the cleanup scan. Each runs on the scan's background thread, reads only
// the file system and tool output (every tool and the home folder through `host`), changes
// nothing and returns its items in the order it found them, unsorted and unfiltered. Whatever
// cannot be read — a missing folder, a tool that cannot start or prints nothing — only means
// fewer items. Each returns what it has so far as soon as `stop` is requested.
namespace lintbrook::cleanup {

using Items = QList<CleanupItem>;

// Files over 100 MiB up to five levels below each personal folder, as `find` lists them.
[[nodiscard]] Items scanLargeFiles(const Host& host, std::stop_token stop = {});
// Entries directly in Downloads last changed more than 30 days before `now`.
[[nodiscard]] Items scanOldDownloads(const Host& host, std::stop_token stop = {});
[[nodiscard]] Items scanOldDownloads(const Host& host, const QDateTime& now, std::stop_token stop = {});
// Developer caches over 50 MiB.
[[nodiscard]] Items scanDevCaches(const Host& host, std::stop_token stop = {});
// The Homebrew cache, when `brew cleanup --dry-run` has anything to clean.
[[nodiscard]] Items scanHomebrew(const Host& host, std::stop_token stop = {});

// The personal folders scanLargeFiles looks in, in order.
[[nodiscard]] const QStringList& personalFolders();

// One developer cache: its path below the home folder and the detail its item shows.
struct DevCache {
    QString suffix;
    QString label;
};
[[nodiscard]] const QList<DevCache>& devCaches();

// The detail of a large file found in the personal folder `folder`, by its extension.
[[nodiscard]] QString largeFileDetail(const QString& path, const QString& folder);

// The category texts the detectors give their items.
inline const QString kLargeFiles = QStringLiteral("Large Files");
inline const QString kOldDownloads = QStringLiteral("Old Downloads");
inline const QString kDevCaches = QStringLiteral("Dev Caches");
inline const QString kHomebrew = QStringLiteral("Homebrew");

} // namespace lintbrook::cleanup
