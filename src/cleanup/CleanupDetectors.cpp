#include "cleanup/CleanupDetectors.h"

#include "core/BoundedWalk.h"
#include "core/Command.h"
#include "core/DiskSizer.h"
#include "core/FileAccess.h"
#include "core/HomeBoundary.h"
#include "core/Host.h"
#include "core/SkipNotes.h"
#include "core/TrashBin.h"
#include "core/UserDirs.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QtNumeric>
#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <limits>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace lintbrook::cleanup {

namespace {

constexpr qint64 kOldAfterSeconds = 30LL * 24 * 60 * 60;
constexpr qint64 kSecondsPerDay = 24 * 60 * 60;
constexpr qint64 kDevCacheMinimum = 50LL * 1024 * 1024; // strictly more is listed

// How long one tool run may take. find walks a whole personal folder and du a whole cache, which
// on a slow or huge disk takes minutes; brew may wait on the network. A run that takes longer is
// stopped and counts as a tool that failed, so a dead mount never holds the scan.
constexpr std::chrono::milliseconds kFindBound = std::chrono::minutes(10);
constexpr std::chrono::milliseconds kSizeBound = std::chrono::minutes(10);
constexpr std::chrono::milliseconds kBrewBound = std::chrono::minutes(2);

// The attributes of the entry at `path` itself (a link is the link, as a directory listing shows
// it), reached from `root` without following a link on the way; nullopt when it cannot be
// reached so, or nothing is there.
std::optional<struct stat> attributesBelow(const QString& root, const QString& path) {
    const std::optional<ReachedEntry> entry = reachBelow(root, path);
    struct stat info {};
    if (!entry || ::fstatat(entry->parent.get(), entry->name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return info;
}

// Milliseconds since the epoch, held at the ends of the range: a file system may store any
// 64-bit second count, which a thousand times over no longer fits.
qint64 modifiedMilliseconds(const struct stat& info) {
#ifdef __APPLE__
    const struct timespec& time = info.st_mtimespec;
#else
    const struct timespec& time = info.st_mtim;
#endif
    qint64 ms = 0;
    if (qMulOverflow<qint64>(time.tv_sec, 1000, &ms))
        return time.tv_sec < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    if (qAddOverflow<qint64>(ms, static_cast<qint64>(time.tv_nsec) / 1000000, &ms))
        return std::numeric_limits<qint64>::max();
    return ms;
}

// a - b, held at the ends of the range.
qint64 saturatedDifference(qint64 a, qint64 b) {
    qint64 difference = 0;
    if (qSubOverflow(a, b, &difference))
        return b < 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return difference;
}

// The path find printed, when its bytes are valid UTF-8 that a path the program holds reaches
// again; nullopt otherwise.
std::optional<QString> decodedPath(QByteArrayView raw) {
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString path = decoder(raw);
    if (decoder.hasError() || QFile::encodeName(path) != raw)
        return std::nullopt;
    return path;
}

// Where a fixed place of the home (~/.gradle/caches, the Homebrew cache) is to be read and
// offered: the real folder as scanFolderNoting judges it, or the entry itself when it is a plain
// file reached without a link. nullopt when it leads elsewhere (then noted) or cannot be reached.
std::optional<QString> placeWithinHome(const QString& home, const QString& path, SkipNotes* notes) {
    if (const std::optional<ScanFolder> folder = scanFolderNoting(home, path, notes))
        return folder->path;
    const std::optional<struct stat> own = attributesBelow(home, path);
    if (own && !S_ISLNK(own->st_mode))
        return path;
    return std::nullopt;
}

// What follows the last dot of the file name, lower-cased; "" without one. A dot that starts
// the name (".hidden") is not an extension's.
QString lowerExtension(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

// Measures every item's path with calcDirSize, several at a time.
void setSizes(QList<CleanupItem>& items, const Host& host, const ScanLimits& limits) {
    QStringList paths;
    paths.reserve(items.size());
    for (const CleanupItem& item : items)
        paths.append(item.path);
    const QList<qint64> sizes = calcDirSizes(paths, host, limits.forRun(kSizeBound));
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i].size = sizes[i];
}

// Counts the non-empty lines of a text handed over piece by piece, holding none of it.
class LineCounter {
public:
    void add(QByteArrayView piece) {
        for (qsizetype start = 0; start < piece.size();) {
            const qsizetype end = piece.indexOf('\n', start);
            if (end < 0) {
                m_inLine = true;
                return;
            }
            if (end > start || m_inLine)
                ++m_count;
            m_inLine = false;
            start = end + 1;
        }
    }
    [[nodiscard]] qsizetype count() const { return m_count + (m_inLine ? 1 : 0); }

private:
    qsizetype m_count = 0;
    bool m_inLine = false;
};

} // namespace

const QList<UserFolder>& personalFolders() {
    // Where each lies is the profile's (UserDirs): on Linux the user's own names for them, and
    // the videos folder is Videos, not Movies.
    static const QList<UserFolder> folders{UserFolder::downloads, UserFolder::documents,
                                           UserFolder::desktop,   UserFolder::videos,
                                           UserFolder::music,     UserFolder::pictures};
    return folders;
}

const QList<DevCache>& devCaches(Profile profile) {
    static const QList<DevCache> macCaches{
        {QStringLiteral("/Library/Developer/Xcode/DerivedData"),
         QStringLiteral("Xcode DerivedData \u2014 rebuild cache")},
        {QStringLiteral("/Library/Developer/Xcode/Archives"),
         QStringLiteral("Xcode Archives \u2014 old app builds")},
        {QStringLiteral("/Library/Developer/Xcode/iOS DeviceSupport"),
         QStringLiteral("Xcode iOS Device Support \u2014 old device symbols")},
        {QStringLiteral("/Library/Developer/CoreSimulator/Devices"), QStringLiteral("iOS Simulators")},
        {QStringLiteral("/Library/Caches/CocoaPods"), QStringLiteral("CocoaPods cache")},
        {QStringLiteral("/.gradle/caches"), QStringLiteral("Gradle cache")},
        {QStringLiteral("/.cargo/registry"), QStringLiteral("Rust cargo registry cache")},
        {QStringLiteral("/.npm/_cacache"), QStringLiteral("npm cache")},
        {QStringLiteral("/Library/Caches/Yarn"), QStringLiteral("Yarn cache")},
        {QStringLiteral("/.cache/pip"), QStringLiteral("pip cache")},
        {QStringLiteral("/Library/Caches/com.apple.dt.Xcode"), QStringLiteral("Xcode cache")},
    };
    // Each where the tool itself keeps it: a tool that follows the XDG convention below the cache
    // (or data) folder, the others at their fixed place in the home. Toolchains (~/.rustup, an
    // SDK, a virtual environment) are not caches: removing them breaks what is installed.
    constexpr CacheBase xdg = CacheBase::xdgCache;
    static const QList<DevCache> linuxCaches{
        {QStringLiteral("/pip"), QStringLiteral("pip cache"), QStringLiteral("pip"), xdg},
        {QStringLiteral("/.npm/_cacache"), QStringLiteral("npm cache"), QStringLiteral("npm")},
        {QStringLiteral("/yarn"), QStringLiteral("Yarn cache"), QStringLiteral("Yarn"), xdg},
        {QStringLiteral("/pnpm/store"), QStringLiteral("pnpm store \u2014 packages are fetched again"),
         QStringLiteral("pnpm store"), CacheBase::xdgData},
        {QStringLiteral("/pnpm"), QStringLiteral("pnpm cache"), QStringLiteral("pnpm"), xdg},
        {QStringLiteral("/go-build"), QStringLiteral("Go build cache \u2014 rebuild cache"),
         QStringLiteral("Go build cache"), xdg},
        {QStringLiteral("/go/pkg/mod"), QStringLiteral("Go module cache \u2014 modules download again"),
         QStringLiteral("Go modules")},
        {QStringLiteral("/.cargo/registry"), QStringLiteral("Rust cargo registry cache"),
         QStringLiteral("Cargo registry")},
        {QStringLiteral("/.cargo/git"), QStringLiteral("Rust cargo git checkouts"),
         QStringLiteral("Cargo git")},
        {QStringLiteral("/.m2/repository"), QStringLiteral("Maven repository \u2014 downloads again"),
         QStringLiteral("Maven")},
        {QStringLiteral("/.gradle/caches"), QStringLiteral("Gradle cache"), QStringLiteral("Gradle caches")},
        {QStringLiteral("/.gradle/wrapper/dists"), QStringLiteral("Gradle wrapper distributions"),
         QStringLiteral("Gradle wrappers")},
        {QStringLiteral("/ccache"), QStringLiteral("ccache compiler cache"), QStringLiteral("ccache"), xdg},
        {QStringLiteral("/.ccache"), QStringLiteral("ccache compiler cache"), QStringLiteral("ccache")},
        {QStringLiteral("/JetBrains"), QStringLiteral("JetBrains IDE caches"), QStringLiteral("JetBrains"),
         xdg},
        {QStringLiteral("/.conda/pkgs"), QStringLiteral("conda package cache"), QStringLiteral("conda")},
        {QStringLiteral("/miniconda3/pkgs"), QStringLiteral("conda package cache"),
         QStringLiteral("Miniconda")},
        {QStringLiteral("/anaconda3/pkgs"), QStringLiteral("conda package cache"),
         QStringLiteral("Anaconda")},
        {QStringLiteral("/.nvm/.cache"), QStringLiteral("nvm download cache"), QStringLiteral("nvm")},
        {QStringLiteral("/bazel"), QStringLiteral("Bazel cache"), QStringLiteral("Bazel"), xdg},
        {QStringLiteral("/huggingface/hub"),
         QStringLiteral("Hugging Face hub \u2014 models download again when next used"),
         QStringLiteral("Hugging Face"), xdg},
    };
    return profile == Profile::Linux ? linuxCaches : macCaches;
}

QString largeFileDetail(const QString& path, const QString& folder, Profile profile) {
    const QString ext = lowerExtension(path);
    struct Kinds {
        QStringList installers;
        QStringList archives;
        QStringList videos;
    };
    static const Kinds mac{
        {QStringLiteral("dmg"), QStringLiteral("pkg"), QStringLiteral("iso")},
        {QStringLiteral("zip"), QStringLiteral("tar"), QStringLiteral("gz"), QStringLiteral("bz2"),
         QStringLiteral("rar"), QStringLiteral("7z")},
        {QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("avi"), QStringLiteral("mkv"),
         QStringLiteral("m4v")},
    };
    // Linux adds its own package and bundle formats, the compressors its tarballs come in, and
    // the browsers' video format; the extension is compared lower-cased ("AppImage").
    static const Kinds linuxKinds{
        mac.installers + QStringList{QStringLiteral("deb"), QStringLiteral("rpm"), QStringLiteral("appimage"),
                                     QStringLiteral("flatpak"), QStringLiteral("flatpakref"),
                                     QStringLiteral("snap")},
        mac.archives + QStringList{QStringLiteral("xz"), QStringLiteral("zst"), QStringLiteral("tgz"),
                                   QStringLiteral("txz"), QStringLiteral("tbz2"), QStringLiteral("lz"),
                                   QStringLiteral("lzma")},
        mac.videos + QStringList{QStringLiteral("webm")},
    };
    const Kinds& kinds = profile == Profile::Linux ? linuxKinds : mac;
    if (kinds.installers.contains(ext))
        return QStringLiteral("Installer \u2014 probably safe to remove");
    if (kinds.archives.contains(ext))
        return QStringLiteral("Archive");
    if (kinds.videos.contains(ext))
        return QStringLiteral("Video file");
    if (ext == QLatin1String("app"))
        return QStringLiteral("Application in ~/") + folder;
    return QStringLiteral("Large file in ~/") + folder;
}

Items scanLargeFiles(const Host& host, const ScanLimits& limits, SkipNotes* notes) {
    Items items;
    const QString find = host.system(QStringLiteral("/usr/bin/find"));
    const UserDirs userDirs = UserDirs::of(host);
    QStringList walked; // two names for one folder are walked once
    for (const UserFolder personal : personalFolders()) {
        if (limits.stopped())
            break;
        const std::optional<QString>& place = userDirs.path(personal);
        if (!place || walked.contains(*place))
            continue;
        walked.append(*place);
        const QString folder = userDirs.relative(personal);
        const std::optional<ScanFolder> dir = scanFolderNoting(host.home(), *place, notes);
        if (!dir || !QFileInfo::exists(dir->path))
            continue;
        // The tree walk and the size test are find's (which never follows a link to a folder);
        // its complaints about unreadable subfolders go nowhere. Paths end at a NUL, the one byte
        // no name holds: a line break in a folder's name splits nothing.
        QList<QByteArray> printed;
        QByteArray pending;
        const bool finished = streamCommand(
            find,
            {dir->path, QStringLiteral("-maxdepth"), QStringLiteral("5"), QStringLiteral("-size"),
             QStringLiteral("+100M"), QStringLiteral("-type"), QStringLiteral("f"),
             QStringLiteral("-print0")},
            ToolOutput::standardOutput,
            [&](QByteArrayView piece) {
                for (qsizetype start = 0; start < piece.size();) {
                    const qsizetype end = piece.indexOf('\0', start);
                    if (end < 0) {
                        pending.append(piece.sliced(start));
                        break;
                    }
                    pending.append(piece.sliced(start, end - start));
                    if (!pending.isEmpty())
                        printed.append(std::exchange(pending, {}));
                    start = end + 1;
                }
            },
            limits.forRun(kFindBound));
        if (!finished)
            continue; // stopped or out of time: a tool that failed
        for (const QByteArray& raw : printed) {
            if (limits.stopped())
                break;
            const std::optional<QString> path = decodedPath(raw);
            if (!path) {
                if (notes)
                    notes->addUndecodable(QString::fromUtf8(raw));
                continue;
            }
            // Only what lies below the scanned folder, reached there without a link.
            const std::optional<struct stat> attributes = attributesBelow(dir->path, *path);
            if (!attributes || !S_ISREG(attributes->st_mode) || attributes->st_size < 1)
                continue;
            items.append({.name = fileNameOf(*path),
                          .path = *path,
                          .category = kLargeFiles,
                          .detail = largeFileDetail(*path, folder, host.profile()),
                          .size = static_cast<qint64>(attributes->st_size)});
        }
    }
    return items;
}

Items scanOldDownloads(const Host& host, const ScanLimits& limits, SkipNotes* notes) {
    return scanOldDownloads(host, QDateTime::currentDateTimeUtc(), limits, notes);
}

Items scanOldDownloads(const Host& host, const QDateTime& now, const ScanLimits& limits, SkipNotes* notes) {
    const std::optional<QString> place = UserDirs::of(host).path(UserFolder::downloads);
    if (!place)
        return {};
    const std::optional<ScanFolder> downloads = scanFolderNoting(host.home(), *place, notes);
    if (!downloads)
        return {};
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const qint64 cutoffMs = saturatedDifference(nowMs, kOldAfterSeconds * 1000);
    const FolderListing listing = listFolderEntries(downloads->path);
    if (notes)
        notes->addUndecodable(downloads->path, listing.undecodableNames);

    Items items;
    for (const QString& name : listing.names) {
        if (limits.stopped())
            break;
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString path = downloads->path + QLatin1Char('/') + name;
        const std::optional<struct stat> attributes = attributesBelow(downloads->path, path);
        if (!attributes)
            continue;
        const qint64 modifiedMs = modifiedMilliseconds(*attributes);
        if (modifiedMs >= cutoffMs)
            continue;
        const qint64 days = saturatedDifference(nowMs, modifiedMs) / (kSecondsPerDay * 1000);
        items.append({.name = name,
                      .path = path,
                      .category = kOldDownloads,
                      .detail = QString::number(days) + QStringLiteral(" days old"),
                      .size = 0});
    }
    // Measured once the old ones are known, several at a time.
    setSizes(items, host, limits);
    return items;
}

namespace {

// The folder a cache's suffix starts from.
QString cacheBase(const Host& host, CacheBase base) {
    switch (base) {
    case CacheBase::xdgCache:
        return host.xdgFolderInHome(QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("/.cache"));
    case CacheBase::xdgData:
        return host.xdgFolderInHome(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("/.local/share"));
    case CacheBase::home:
        break;
    }
    return host.home();
}

} // namespace

Items scanDevCaches(const Host& host, const ScanLimits& limits, SkipNotes* notes) {
    Items present;
    QStringList seen; // two rows that lead to one folder (through a link) list it once
    for (const DevCache& cache : devCaches(host.profile())) {
        // A cache that is a link into the home is offered where it really is, so that its size
        // and what goes to the Trash are the folder's, not the link's.
        const std::optional<QString> path =
            placeWithinHome(host.home(), cacheBase(host, cache.base) + cache.suffix, notes);
        if (!path || seen.contains(*path))
            continue;
        seen.append(*path);
        if (QFileInfo::exists(*path))
            present.append({.name = cache.name.isEmpty() ? fileNameOf(*path) : cache.name,
                            .path = *path,
                            .category = kDevCaches,
                            .detail = cache.label,
                            .size = 0});
    }
    if (limits.stopped())
        return {};
    setSizes(present, host, limits);
    present.removeIf([](const CleanupItem& item) { return item.size <= kDevCacheMinimum; });
    return present;
}

Items scanHomebrew(const Host& host, const ScanLimits& limits, SkipNotes* notes) {
    // On Linux brew lives in the shared prefix or, installed without administrator rights, in the
    // home; its cache follows the XDG convention.
    const QStringList brews =
        host.isLinux() ? QStringList{host.system(QStringLiteral("/home/linuxbrew/.linuxbrew/bin/brew")),
                                     host.inHome(QStringLiteral("/.linuxbrew/bin/brew"))}
                       : QStringList{host.system(QStringLiteral("/opt/homebrew/bin/brew")),
                                     host.system(QStringLiteral("/usr/local/bin/brew"))};
    const auto found =
        std::find_if(brews.begin(), brews.end(), [](const QString& brew) { return QFileInfo::exists(brew); });
    if (found == brews.end() || limits.stopped())
        return {};
    const QString& brew = *found;
    // The whole cache folder is what the item stands for (and what goes to the Trash), not only
    // the part the dry run lists; one that leads out of the home is not offered at all.
    const std::optional<QString> cache =
        placeWithinHome(host.home(),
                        host.isLinux() ? cacheBase(host, CacheBase::xdgCache) + QStringLiteral("/Homebrew")
                                       : host.inHome(QStringLiteral("/Library/Caches/Homebrew")),
                        notes);
    if (!cache)
        return {};
    // Only the count of lines is used, so they are counted as they stream by: a dry run that
    // prints hundreds of megabytes costs no more than one that prints three lines.
    LineCounter lines;
    if (!streamCommand(
            brew, {QStringLiteral("cleanup"), QStringLiteral("--dry-run")}, ToolOutput::merged,
            [&lines](QByteArrayView piece) { lines.add(piece); }, limits.forRun(kBrewBound)) ||
        lines.count() == 0 || limits.stopped())
        return {};
    return {{.name = QStringLiteral("Homebrew Cache"),
             .path = *cache,
             .category = kHomebrew,
             .detail = QString::number(lines.count()) +
                       QStringLiteral(" old versions/downloads to clean \u2014 run `brew cleanup`"),
             .size = calcDirSize(*cache, host, limits.forRun(kSizeBound))}};
}

Items scanTrash(const Host& host, const ScanLimits& limits, SkipNotes* notes) {
    return scanTrash(host, QDateTime::currentDateTimeUtc(), limits, notes);
}

Items scanTrash(const Host& host, const QDateTime& now, const ScanLimits& limits, SkipNotes*) {
    if (!host.isLinux() || limits.stopped())
        return {};
    const trashbin::Contents contents =
        trashbin::survey(trashbin::trashFolders(host, ::getuid()), host, limits);
    if (contents.items == 0 || limits.stopped())
        return {};
    QString detail = QString::number(contents.items) + QStringLiteral(" items");
    if (contents.oldestDeletion) {
        const qint64 days = std::max<qint64>(0, contents.oldestDeletion->secsTo(now) / kSecondsPerDay);
        detail +=
            QStringLiteral(", the oldest trashed ") + QString::number(days) + QStringLiteral(" days ago");
    }
    // The row stands for every Trash folder of the user; it is named by the home Trash, which is
    // where the user looks for it.
    return {{.name = QStringLiteral("Trash"),
             .path = host.xdgFolderInHome(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("/.local/share")) +
                     QStringLiteral("/Trash"),
             .category = kTrash,
             .detail = detail,
             .size = contents.size,
             .tickable = false}};
}

namespace {

// One kind of build output: the file that marks its project (empty: the output marks itself by
// `inside`), the folder beside it, and the command that makes it again.
struct BuildOutputKind {
    QString marker;
    QString output;
    QString rebuiltBy;
    QString inside = {};
};

const QList<BuildOutputKind>& buildOutputKinds() {
    static const QList<BuildOutputKind> kinds{
        {QStringLiteral("package.json"), QStringLiteral("node_modules"), QStringLiteral("npm install")},
        {QStringLiteral("Cargo.toml"), QStringLiteral("target"), QStringLiteral("cargo build")},
        {QStringLiteral("pom.xml"), QStringLiteral("target"), QStringLiteral("mvn package")},
        {QStringLiteral("build.gradle"), QStringLiteral("build"), QStringLiteral("gradle build")},
        {QStringLiteral("build.gradle"), QStringLiteral(".gradle"), QStringLiteral("gradle build")},
        {QStringLiteral("build.gradle.kts"), QStringLiteral("build"), QStringLiteral("gradle build")},
        {QStringLiteral("build.gradle.kts"), QStringLiteral(".gradle"), QStringLiteral("gradle build")},
        {QString(), QStringLiteral(".venv"), QStringLiteral("python -m venv"), QStringLiteral("pyvenv.cfg")},
        {QString(), QStringLiteral("venv"), QStringLiteral("python -m venv"), QStringLiteral("pyvenv.cfg")},
    };
    return kinds;
}

constexpr qint64 kUntouchedDays = 30;
constexpr int kProjectDepth = 6;
const WalkBounds kProjectWalk{.maxDepth = 32, .maxEntries = 200'000, .bound = std::chrono::minutes(2)};

// The newest change of anything in `project` but the folders `outputs` names (its first level);
// nullopt when the walk could not see all of it (then the project counts as in use).
std::optional<qint64> newestChangeMs(const QString& project, const QStringList& outputs,
                                     const ScanLimits& limits) {
    qint64 newest = std::numeric_limits<qint64>::min();
    const bool complete = walkFolders(
        project, kProjectWalk, limits, [&](const QString& folder, int depth, const FolderListing& listing) {
            if (depth == 1 && outputs.contains(fileNameOf(folder)))
                return WalkOn::skip; // the output itself changes whenever it is rebuilt
            if (listing.undecodable() > 0)
                newest = std::numeric_limits<qint64>::max(); // what cannot be named cannot be judged
            for (const QString& name : listing.names) {
                if (depth == 0 && outputs.contains(name))
                    continue;
                struct stat info {};
                if (::lstat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &info) == 0)
                    newest = std::max(newest, modifiedMilliseconds(info));
            }
            return WalkOn::descend;
        });
    if (!complete)
        return std::nullopt;
    return newest;
}

} // namespace

Items scanBuildOutput(const Host& host, const ScanLimits& limits, SkipNotes* notes) {
    return scanBuildOutput(host, QDateTime::currentDateTimeUtc(), limits, notes);
}

Items scanBuildOutput(const Host& host, const QDateTime& now, const ScanLimits& limits, SkipNotes* notes) {
    if (!host.isLinux())
        return {};
    QStringList starts;
    const UserDirs userDirs = UserDirs::of(host);
    for (const UserFolder personal : personalFolders())
        if (const std::optional<QString>& place = userDirs.path(personal))
            starts.append(*place);
    for (const char* code : {"/src", "/code", "/projects", "/git", "/dev", "/work"})
        starts.append(host.inHome(QString::fromLatin1(code)));

    const qint64 nowMs = now.toMSecsSinceEpoch();
    Items items;
    QStringList walked;
    for (const QString& start : starts) {
        if (limits.stopped())
            return items;
        const std::optional<ScanFolder> folder = scanFolderNoting(host.home(), start, notes);
        if (!folder || walked.contains(folder->path) || !isRealFolder(folder->path))
            continue;
        walked.append(folder->path);
        (void)walkFolders(folder->path, WalkBounds{.maxDepth = kProjectDepth}, limits,
                          [&](const QString& dir, int, const FolderListing& listing) {
                              QList<const BuildOutputKind*> found;
                              QStringList outputs;
                              for (const BuildOutputKind& kind : buildOutputKinds()) {
                                  const QString output = dir + QLatin1Char('/') + kind.output;
                                  if (outputs.contains(kind.output) || !listing.names.contains(kind.output) ||
                                      (!kind.marker.isEmpty() && !listing.names.contains(kind.marker)) ||
                                      !isRealFolder(output) ||
                                      (!kind.inside.isEmpty() &&
                                       !QFileInfo(output + QLatin1Char('/') + kind.inside).isFile()))
                                      continue;
                                  found.append(&kind);
                                  outputs.append(kind.output);
                              }
                              if (found.isEmpty())
                                  return WalkOn::descend; // not a project (yet): look further down
                              // A project: its outputs are offered only when the rest of it lies untouched.
                              const std::optional<qint64> newest = newestChangeMs(dir, outputs, limits);
                              if (!newest)
                                  return WalkOn::skip;
                              const qint64 days =
                                  saturatedDifference(nowMs, *newest) / (kSecondsPerDay * 1000);
                              if (days < kUntouchedDays)
                                  return WalkOn::skip;
                              for (const BuildOutputKind* kind : found) {
                                  const QString path = dir + QLatin1Char('/') + kind->output;
                                  items.append({.name = fileNameOf(dir) + QLatin1Char('/') + kind->output,
                                                .path = path,
                                                .category = kBuildOutput,
                                                .detail = QStringLiteral("Rebuilt by ") + kind->rebuiltBy +
                                                          QStringLiteral(" \u2014 project untouched for ") +
                                                          QString::number(days) + QStringLiteral(" days"),
                                                .size = 0});
                              }
                              return WalkOn::skip;
                          });
    }
    setSizes(items, host, limits);
    return items;
}

namespace {

// A disk cache worth a row: the thumbnails and browsers' caches are smaller than a toolchain's.
constexpr qint64 kCacheMinimum = 10LL * 1024 * 1024; // strictly more is listed

// Whether the process `pid` of this machine is running.
bool processRuns(qint64 pid) {
    return pid > 0 && pid <= INT_MAX && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// What the link at `path` holds; empty when it is no link.
QByteArray linkText(const QString& path) {
    char buffer[1024];
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    return length > 0 ? QByteArray(buffer, static_cast<qsizetype>(length)) : QByteArray();
}

// Whether a Firefox profile is open: its "lock" link names a running process ("<address>:+<pid>"),
// or another process holds the lock on its ".parentlock" (a lock the system drops when the
// browser ends, however it ends).
bool firefoxProfileOpen(const QString& profile) {
    const QByteArray lock = linkText(profile + QStringLiteral("/lock"));
    const qsizetype plus = lock.lastIndexOf(":+");
    if (plus >= 0 && processRuns(lock.mid(plus + 2).toLongLong()))
        return true;
    // Only a regular file is opened: a device or FIFO placed there is never touched.
    const QByteArray parentLock = QFile::encodeName(profile + QStringLiteral("/.parentlock"));
    struct stat info {};
    if (::lstat(parentLock.constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    const int fd = ::open(parentLock.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct flock probe {};
    probe.l_type = F_WRLCK;
    probe.l_whence = SEEK_SET;
    const bool locked = ::fcntl(fd, F_GETLK, &probe) == 0 && probe.l_type != F_UNLCK;
    ::close(fd);
    return locked;
}

// Whether a Chromium-family browser has its user data folder open: its "SingletonLock" link names
// "<host name>-<pid>". A lock of another machine (a home shared over the network) cannot be
// checked; the browser itself then takes the profile for one in use, and so does this.
bool chromiumProfileOpen(const QString& userData) {
    const QByteArray lock = linkText(userData + QStringLiteral("/SingletonLock"));
    const qsizetype dash = lock.lastIndexOf('-');
    if (dash < 0)
        return false;
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || lock.left(dash) != QByteArray(name))
        return true;
    return processRuns(lock.mid(dash + 1).toLongLong());
}

enum class BrowserFamily { firefox, chromium };

// One browser's disk cache: under `cacheRoot` one folder per profile holding the folders
// `caches`; the browser's own profile folder (the profile's, for Firefox; its user data folder,
// for the Chromium family) tells whether it is open.
struct BrowserCache {
    QString browser;
    BrowserFamily family;
    QString cacheRoot;
    QString profileRoot;
};

QList<BrowserCache> browserCaches(const Host& host) {
    const QString cache = cacheBase(host, CacheBase::xdgCache);
    const QString config =
        host.xdgFolderInHome(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/.config"));
    const QString snap = host.inHome(QStringLiteral("/snap/firefox/common"));
    const QString flatpak = host.inHome(QStringLiteral("/.var/app/org.mozilla.firefox"));
    using enum BrowserFamily;
    return {
        {QStringLiteral("Firefox"), firefox, cache + QStringLiteral("/mozilla/firefox"),
         host.inHome(QStringLiteral("/.mozilla/firefox"))},
        {QStringLiteral("Firefox"), firefox, snap + QStringLiteral("/.cache/mozilla/firefox"),
         snap + QStringLiteral("/.mozilla/firefox")},
        {QStringLiteral("Firefox"), firefox, flatpak + QStringLiteral("/cache/mozilla/firefox"),
         flatpak + QStringLiteral("/.mozilla/firefox")},
        {QStringLiteral("Chromium"), chromium, cache + QStringLiteral("/chromium"),
         config + QStringLiteral("/chromium")},
        {QStringLiteral("Chrome"), chromium, cache + QStringLiteral("/google-chrome"),
         config + QStringLiteral("/google-chrome")},
        {QStringLiteral("Brave"), chromium, cache + QStringLiteral("/BraveSoftware/Brave-Browser"),
         config + QStringLiteral("/BraveSoftware/Brave-Browser")},
    };
}

} // namespace

Items scanCaches(const Host& host, const ScanLimits& limits, SkipNotes* notes) {
    if (!host.isLinux())
        return {};
    Items items;
    QSet<QString> seen;
    const auto offer = [&](const QString& place, const QString& name, const QString& detail, bool open) {
        const std::optional<QString> path = placeWithinHome(host.home(), place, notes);
        if (!path || seen.contains(*path) || !isRealFolder(*path))
            return;
        seen.insert(*path);
        items.append({.name = name,
                      .path = *path,
                      .category = kCaches,
                      .detail = detail,
                      .size = 0,
                      .tickable = !open});
    };
    offer(cacheBase(host, CacheBase::xdgCache) + QStringLiteral("/thumbnails"), QStringLiteral("Thumbnails"),
          QStringLiteral("Thumbnail cache \u2014 made again as folders are viewed"), false);
    for (const BrowserCache& browser : browserCaches(host)) {
        if (limits.stopped())
            return {};
        const std::optional<ScanFolder> root = scanFolderNoting(host.home(), browser.cacheRoot, notes);
        if (!root || !isRealFolder(root->path))
            continue;
        QStringList profiles = listFolderEntries(root->path).names;
        std::sort(profiles.begin(), profiles.end());
        const bool firefox = browser.family == BrowserFamily::firefox;
        // The Chromium family locks its whole user data folder, so every profile is open at once.
        const bool allOpen = !firefox && chromiumProfileOpen(browser.profileRoot);
        for (const QString& profile : profiles) {
            const bool open =
                allOpen || (firefox && firefoxProfileOpen(browser.profileRoot + QLatin1Char('/') + profile));
            const QString shown = firefox || profile != QLatin1String("Default")
                                      ? QStringLiteral(" (") + profile + QLatin1Char(')')
                                      : QString();
            const QString detail =
                open ? browser.browser + QStringLiteral(" is open \u2014 close it to clean this cache")
                     : QStringLiteral("Browser cache \u2014 filled again as you browse");
            const QString folder = root->path + QLatin1Char('/') + profile;
            if (firefox) {
                offer(folder + QStringLiteral("/cache2"), browser.browser + QStringLiteral(" cache") + shown,
                      detail, open);
            } else {
                offer(folder + QStringLiteral("/Cache"), browser.browser + QStringLiteral(" cache") + shown,
                      detail, open);
                offer(folder + QStringLiteral("/Code Cache"),
                      browser.browser + QStringLiteral(" code cache") + shown, detail, open);
            }
        }
    }
    if (limits.stopped())
        return {};
    setSizes(items, host, limits);
    items.removeIf([](const CleanupItem& item) { return item.size <= kCacheMinimum; });
    return items;
}

namespace {

// What the package managers keep outside the home is worth a row from this size on.
constexpr qint64 kSystemCacheMinimum = 50LL * 1024 * 1024; // strictly more is listed

// The bytes the regular files of `folder` whose names end in `suffix` take, not descending.
qint64 filesSize(const QString& folder, const QString& suffix) {
    qint64 total = 0;
    for (const QString& name : listFolderEntries(folder).names) {
        struct stat info {};
        if (name.endsWith(suffix) &&
            ::lstat(QFile::encodeName(folder + QLatin1Char('/') + name).constData(), &info) == 0 &&
            S_ISREG(info.st_mode))
            total += static_cast<qint64>(info.st_size);
    }
    return total;
}

// What the installed Flatpak apps of `installations` run on: the runtimes they name
// ("<id>/<arch>/<branch>"), and the ids (theirs and their runtimes') extensions hang from. An app
// of one installation may run on a runtime of the other, so both are read before either is judged.
struct RuntimeUse {
    QSet<QString> runtimes;
    QStringList bases;
};

RuntimeUse runtimeUse(const QStringList& installations) {
    RuntimeUse use;
    for (const QString& installation : installations) {
        const QString apps = installation + QStringLiteral("/app");
        for (const QString& app : listFolderEntries(apps).names) {
            use.bases.append(app);
            const std::optional<FileBytes> metadata = readRegularFile(
                apps + QLatin1Char('/') + app + QStringLiteral("/current/active/metadata"), 1024 * 1024);
            if (!metadata)
                continue;
            for (const QByteArray& line : metadata->bytes.split('\n'))
                if (line.startsWith("runtime=")) {
                    const QString runtime = QString::fromUtf8(line.mid(8)).trimmed();
                    use.runtimes.insert(runtime);
                    use.bases.append(runtime.section(QLatin1Char('/'), 0, 0));
                }
        }
    }
    return use;
}

// The installed runtimes of `installation` that no app uses and that extend no runtime or app in
// use (a locale, a graphics driver, a compatibility tool): what "flatpak uninstall --unused"
// removes.
QStringList unusedRuntimes(const QString& installation, const RuntimeUse& use) {
    const QStringList& bases = use.bases;
    QStringList unused;
    const QString runtimes = installation + QStringLiteral("/runtime");
    QStringList ids = listFolderEntries(runtimes).names;
    std::sort(ids.begin(), ids.end());
    for (const QString& id : ids) {
        const bool extension = std::any_of(bases.begin(), bases.end(), [&id](const QString& base) {
            return id.startsWith(base + QLatin1Char('.'));
        });
        if (extension)
            continue;
        for (const QString& arch : listFolderEntries(runtimes + QLatin1Char('/') + id).names)
            for (const QString& branch :
                 listFolderEntries(runtimes + QLatin1Char('/') + id + QLatin1Char('/') + arch).names) {
                const QString ref = id + QLatin1Char('/') + arch + QLatin1Char('/') + branch;
                if (!use.runtimes.contains(ref))
                    unused.append(ref);
            }
    }
    return unused;
}

} // namespace

Items scanSystemCaches(const Host& host, const ScanLimits& limits, SkipNotes*) {
    if (!host.isLinux())
        return {};
    // Rows that only inform: what lies outside the home is not the program's to move, so each
    // says the command that cleans it, which only the user runs.
    const auto row = [](const QString& name, const QString& path, const QString& detail, qint64 size) {
        return CleanupItem{.name = name,
                           .path = path,
                           .category = kSystemCaches,
                           .detail = detail,
                           .size = size,
                           .tickable = false};
    };
    Items items;
    const QString archives = host.system(QStringLiteral("/var/cache/apt/archives"));
    items.append(row(QStringLiteral("APT downloads"), archives,
                     QStringLiteral("Downloaded packages \u2014 run `sudo apt-get clean`"),
                     filesSize(archives, QStringLiteral(".deb"))));
    const QString journal = host.system(QStringLiteral("/var/log/journal"));
    if (QFileInfo(journal).isDir() && !limits.stopped())
        items.append(row(QStringLiteral("System journal"), journal,
                         QStringLiteral("Old log entries \u2014 run `sudo journalctl --vacuum-time=2weeks`"),
                         calcDirSize(journal, host, limits.forRun(kSizeBound))));

    const QStringList installations{
        host.xdgFolderInHome(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("/.local/share")) +
            QStringLiteral("/flatpak"),
        host.system(QStringLiteral("/var/lib/flatpak"))};
    const RuntimeUse use = runtimeUse(installations);
    for (const QString& installation : installations) {
        if (limits.stopped())
            return {};
        const QStringList unused = unusedRuntimes(installation, use);
        if (unused.isEmpty())
            continue;
        QStringList paths;
        for (const QString& ref : unused)
            paths.append(installation + QStringLiteral("/runtime/") + ref);
        qint64 size = 0;
        for (const qint64 part : calcDirSizes(paths, host, limits.forRun(kSizeBound)))
            size += part;
        items.append(row(QStringLiteral("Unused Flatpak runtimes"), installation + QStringLiteral("/runtime"),
                         QString::number(unused.size()) +
                             QStringLiteral(" runtimes no app uses \u2014 run `flatpak uninstall --unused`"),
                         size));
    }

    // A snap keeps its earlier revisions (refresh.retain, two by default) beside the current one,
    // each as the package file it was installed from.
    const QString snaps = host.system(QStringLiteral("/var/lib/snapd/snaps"));
    QStringList files = listFolderEntries(snaps).names;
    std::sort(files.begin(), files.end());
    for (const QString& file : files) {
        const qsizetype underscore = file.lastIndexOf(QLatin1Char('_'));
        if (!file.endsWith(QLatin1String(".snap")) || underscore <= 0)
            continue;
        const QString name = file.left(underscore);
        const QString revision = file.mid(underscore + 1).chopped(5);
        const QByteArray current =
            linkText(host.system(QStringLiteral("/snap/") + name + QStringLiteral("/current")));
        struct stat info {};
        static const QRegularExpression snapName(QStringLiteral("^[a-z0-9][a-z0-9-]*$"));
        static const QRegularExpression snapRevision(QStringLiteral("^x?[0-9]+$"));
        if (!snapName.match(name).hasMatch() || !snapRevision.match(revision).hasMatch() ||
            current.isEmpty() || QString::fromUtf8(current) == revision ||
            ::lstat(QFile::encodeName(snaps + QLatin1Char('/') + file).constData(), &info) != 0 ||
            !S_ISREG(info.st_mode))
            continue;
        items.append(row(name + QStringLiteral(" revision ") + revision, snaps + QLatin1Char('/') + file,
                         QStringLiteral("Old snap revision \u2014 run `sudo snap remove ") + name +
                             QStringLiteral(" --revision ") + revision + QLatin1Char('`'),
                         static_cast<qint64>(info.st_size)));
    }
    items.removeIf([](const CleanupItem& item) { return item.size <= kSystemCacheMinimum; });
    return items;
}

} // namespace lintbrook::cleanup
