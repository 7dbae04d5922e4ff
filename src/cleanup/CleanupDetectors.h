#pragma once

#include "cleanup/CleanupItem.h"
#include "core/Command.h"
#include "core/Host.h"
#include "core/UserDirs.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace lintbrook {
struct SkipNotes;
} // namespace lintbrook

// The detectors of the cleanup scan. Each runs on the scan's background thread, reads only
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
// The Homebrew cache, when `brew cleanup --dry-run` has anything to clean: on macOS brew in
// /opt/homebrew or /usr/local and ~/Library/Caches/Homebrew, on Linux brew in
// /home/linuxbrew/.linuxbrew or ~/.linuxbrew and the Homebrew folder of the XDG cache folder.
[[nodiscard]] Items scanHomebrew(const Host& host, const ScanLimits& limits = {}, SkipNotes* notes = nullptr);

// The user's Trash (Linux): one row for all of its folders (the home Trash and those of the
// mounted file systems), "<n> items, the oldest trashed <days> days ago", sized as a whole; none
// when it is empty or on macOS. The row cannot be ticked: its own button empties it.
[[nodiscard]] Items scanTrash(const Host& host, const ScanLimits& limits = {}, SkipNotes* notes = nullptr);
[[nodiscard]] Items scanTrash(const Host& host, const QDateTime& now, const ScanLimits& limits = {},
                              SkipNotes* notes = nullptr);

// Build output that its tool makes again (Linux): node_modules beside package.json, target beside
// Cargo.toml or pom.xml, build and .gradle beside build.gradle(.kts), a .venv or venv holding
// pyvenv.cfg — in the personal folders and ~/src, ~/code, ~/projects, ~/git, ~/dev, ~/work, up to
// six levels down; each offered only when nothing else in its project changed in the 30 days
// before `now`.
[[nodiscard]] Items scanBuildOutput(const Host& host, const ScanLimits& limits = {},
                                    SkipNotes* notes = nullptr);
[[nodiscard]] Items scanBuildOutput(const Host& host, const QDateTime& now, const ScanLimits& limits = {},
                                    SkipNotes* notes = nullptr);

// The thumbnail cache and the disk caches of Firefox and Chromium, Chrome and Brave profiles
// (Linux; those of the Snap and Flatpak Firefox too), each over 10 MiB: their cache folders
// only, never the profile. The cache of a browser that is open is listed but cannot be ticked;
// its detail says to close the browser.
[[nodiscard]] Items scanCaches(const Host& host, const ScanLimits& limits = {}, SkipNotes* notes = nullptr);

// What the package managers and the journal keep outside the home (Linux), each over 50 MiB: the
// downloaded APT packages, the systemd journal, Flatpak runtimes no app uses, old snap revisions.
// Rows that only inform, with the command that cleans them; the program never runs it.
[[nodiscard]] Items scanSystemCaches(const Host& host, const ScanLimits& limits = {},
                                     SkipNotes* notes = nullptr);

// The personal folders scanLargeFiles looks in, in order.
[[nodiscard]] const QList<UserFolder>& personalFolders();

// Where a developer cache's suffix starts.
enum class CacheBase {
    home,     // the home folder
    xdgCache, // $XDG_CACHE_HOME when it lies inside the home, else ~/.cache
    xdgData,  // $XDG_DATA_HOME when it lies inside the home, else ~/.local/share
};

// One developer cache: its path (`suffix` below `base`), the row's title (empty: the folder's
// own name) and the detail its item shows. Only what the tool fetches or builds again by itself
// is listed; an installed toolchain, SDK or environment in use never is.
struct DevCache {
    QString suffix;
    QString label;
    QString name = {};
    CacheBase base = CacheBase::home;
};
// The caches of `profile`, in the order they are listed.
[[nodiscard]] const QList<DevCache>& devCaches(Profile profile = Profile::macOS);

// The detail of a large file found in the personal folder `folder` (below the home, as
// "Downloads"), by its extension; the Linux profile knows its own installers and archives too.
[[nodiscard]] QString largeFileDetail(const QString& path, const QString& folder,
                                      Profile profile = Profile::macOS);

// The category texts the detectors give their items.
inline const QString kLargeFiles = QStringLiteral("Large Files");
inline const QString kOldDownloads = QStringLiteral("Old Downloads");
inline const QString kDevCaches = QStringLiteral("Dev Caches");
inline const QString kHomebrew = QStringLiteral("Homebrew");
inline const QString kTrash = QStringLiteral("Trash");
inline const QString kBuildOutput = QStringLiteral("Build Output");
inline const QString kCaches = QStringLiteral("Caches");
inline const QString kSystemCaches = QStringLiteral("System Caches");

} // namespace lintbrook::cleanup
