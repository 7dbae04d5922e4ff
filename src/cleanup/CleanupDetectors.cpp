#include "cleanup/CleanupDetectors.h"

#include "core/Command.h"
#include "core/Host.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>
#include <sys/stat.h>

namespace lintbrook::cleanup {

namespace {

constexpr qint64 kOldAfterSeconds = 30LL * 24 * 60 * 60;
constexpr qint64 kSecondsPerDay = 24 * 60 * 60;
constexpr qint64 kDevCacheMinimum = 50LL * 1024 * 1024; // strictly more is listed

// The attributes of the item at `path` itself (a link is the link, as a directory listing
// shows it); nullopt when nothing is there.
std::optional<struct stat> ownAttributes(const QString& path) {
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

qint64 modifiedMilliseconds(const struct stat& info) {
#ifdef __APPLE__
    const struct timespec& time = info.st_mtimespec;
#else
    const struct timespec& time = info.st_mtim;
#endif
    return static_cast<qint64>(time.tv_sec) * 1000 + static_cast<qint64>(time.tv_nsec) / 1000000;
}

// What follows the last dot of the file name, lower-cased; "" without one. A dot that starts
// the name (".hidden") is not an extension's.
QString lowerExtension(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.mid(dot + 1).toLower() : QString();
}

// Measures every item's path with calcDirSize, several at a time.
void setSizes(QList<CleanupItem>& items, const Host& host) {
    QStringList paths;
    paths.reserve(items.size());
    for (const CleanupItem& item : items)
        paths.append(item.path);
    const QList<qint64> sizes = calcDirSizes(paths, host);
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i].size = sizes[i];
}

QStringList nonEmptyLines(const QString& text) {
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

const QStringList& personalFolders() {
    // On Linux the same names under the home folder; a "Videos" folder is not among them.
    static const QStringList folders{QStringLiteral("Downloads"), QStringLiteral("Documents"),
                                     QStringLiteral("Desktop"),   QStringLiteral("Movies"),
                                     QStringLiteral("Music"),     QStringLiteral("Pictures")};
    return folders;
}

const QList<DevCache>& devCaches() {
    static const QList<DevCache> caches{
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
    return caches;
}

QString largeFileDetail(const QString& path, const QString& folder) {
    const QString ext = lowerExtension(path);
    static const QStringList installers{QStringLiteral("dmg"), QStringLiteral("pkg"), QStringLiteral("iso")};
    static const QStringList archives{QStringLiteral("zip"), QStringLiteral("tar"), QStringLiteral("gz"),
                                      QStringLiteral("bz2"), QStringLiteral("rar"), QStringLiteral("7z")};
    static const QStringList videos{QStringLiteral("mov"), QStringLiteral("mp4"), QStringLiteral("avi"),
                                    QStringLiteral("mkv"), QStringLiteral("m4v")};
    if (installers.contains(ext))
        return QStringLiteral("Installer \u2014 probably safe to remove");
    if (archives.contains(ext))
        return QStringLiteral("Archive");
    if (videos.contains(ext))
        return QStringLiteral("Video file");
    if (ext == QLatin1String("app"))
        return QStringLiteral("Application in ~/") + folder;
    return QStringLiteral("Large file in ~/") + folder;
}

Items scanLargeFiles(const Host& host, std::stop_token stop) {
    Items items;
    const QString find = host.system(QStringLiteral("/usr/bin/find"));
    for (const QString& folder : personalFolders()) {
        if (stop.stop_requested())
            break;
        const QString dir = host.inHome(QLatin1Char('/') + folder);
        if (!QFileInfo::exists(dir))
            continue;
        // The tree walk and the size test are find's; its complaints about unreadable
        // subfolders go nowhere, and whatever it did print is used.
        const QString output = runCommandStandardOutput(
            find, {dir, QStringLiteral("-maxdepth"), QStringLiteral("5"), QStringLiteral("-size"),
                   QStringLiteral("+100M"), QStringLiteral("-type"), QStringLiteral("f")});
        // A folder whose name holds a line break splits one printed path in two, and the second
        // piece can name any file on the disk: only paths inside the scanned folder are taken.
        const QString inside = dir + QLatin1Char('/');
        for (const QString& path : nonEmptyLines(output)) {
            if (stop.stop_requested())
                break;
            if (!path.startsWith(inside))
                continue;
            const std::optional<struct stat> attributes = ownAttributes(path);
            if (!attributes || attributes->st_size < 1)
                continue;
            items.append({.name = QFileInfo(path).fileName(),
                          .path = path,
                          .category = kLargeFiles,
                          .detail = largeFileDetail(path, folder),
                          .size = static_cast<qint64>(attributes->st_size)});
        }
    }
    return items;
}

Items scanOldDownloads(const Host& host, std::stop_token stop) {
    return scanOldDownloads(host, QDateTime::currentDateTimeUtc(), stop);
}

Items scanOldDownloads(const Host& host, const QDateTime& now, std::stop_token stop) {
    const QString downloads = host.inHome(QStringLiteral("/Downloads"));
    const qint64 nowMs = now.toMSecsSinceEpoch();
    const qint64 cutoffMs = nowMs - kOldAfterSeconds * 1000;
    const QStringList names = QDir(downloads).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);

    Items items;
    for (const QString& name : names) {
        if (stop.stop_requested())
            break;
        if (name.startsWith(QLatin1Char('.')))
            continue;
        const QString path = downloads + QLatin1Char('/') + name;
        const std::optional<struct stat> attributes = ownAttributes(path);
        if (!attributes)
            continue;
        const qint64 modifiedMs = modifiedMilliseconds(*attributes);
        if (modifiedMs >= cutoffMs)
            continue;
        const qint64 days = (nowMs - modifiedMs) / (kSecondsPerDay * 1000);
        items.append({.name = name,
                      .path = path,
                      .category = kOldDownloads,
                      .detail = QString::number(days) + QStringLiteral(" days old"),
                      .size = 0});
    }
    // Measured once the old ones are known, several at a time.
    setSizes(items, host);
    return items;
}

Items scanDevCaches(const Host& host, std::stop_token stop) {
    Items present;
    for (const DevCache& cache : devCaches()) {
        const QString path = host.inHome(cache.suffix);
        if (QFileInfo::exists(path))
            present.append({.name = QFileInfo(path).fileName(),
                            .path = path,
                            .category = kDevCaches,
                            .detail = cache.label,
                            .size = 0});
    }
    if (stop.stop_requested())
        return {};
    setSizes(present, host);
    present.removeIf([](const CleanupItem& item) { return item.size <= kDevCacheMinimum; });
    return present;
}

Items scanHomebrew(const Host& host, std::stop_token stop) {
    QString brew = host.system(QStringLiteral("/opt/homebrew/bin/brew"));
    if (!QFileInfo::exists(brew))
        brew = host.system(QStringLiteral("/usr/local/bin/brew"));
    if (!QFileInfo::exists(brew) || stop.stop_requested())
        return {};
    const qsizetype pending =
        nonEmptyLines(runCommand(brew, {QStringLiteral("cleanup"), QStringLiteral("--dry-run")})).size();
    if (pending == 0 || stop.stop_requested())
        return {};
    // The whole cache folder is what the item stands for (and what goes to the Trash), not only
    // the part the dry run lists.
    const QString cache = host.inHome(QStringLiteral("/Library/Caches/Homebrew"));
    return {{.name = QStringLiteral("Homebrew Cache"),
             .path = cache,
             .category = kHomebrew,
             .detail = QString::number(pending) +
                       QStringLiteral(" old versions/downloads to clean \u2014 run `brew cleanup`"),
             .size = calcDirSize(cache, host)}};
}

} // namespace lintbrook::cleanup
