#include "orphans/OrphanScanner.h"

#include "core/ByteCount.h"
#include "core/Command.h"
#include "core/DiskSizer.h"
#include "core/FileAccess.h"
#include "core/SafeList.h"
#include "core/ScanSteps.h"
#include "core/SkipNotes.h"
#include "orphans/Characters.h"
#include "orphans/LeftoverContents.h"

#include <QFileInfo>
#include <QSet>
#include <algorithm>

namespace lintbrook {

namespace {

QStringList lowerCased(const QStringList& list) {
    QStringList lower;
    lower.reserve(list.size());
    for (const QString& s : list)
        lower.append(s.toLower());
    return lower;
}

bool hasSystemPrefix(const QString& lowerName) {
    static const QStringList prefixes = lowerCased(OrphanScanner::systemPrefixes());
    for (const QString& prefix : prefixes)
        if (lowerName.startsWith(prefix))
            return true;
    return false;
}

// Where this program keeps its own data (the safe list): the profile's folder, the Library folder
// (on Linux where an earlier version kept the list, still read), and the one the given list
// really lives in. It is running, so it is installed, whatever the inventory says; offering the
// folder would invite the user to trash the safe list itself.
QStringList ownDataFolders(const SafeList& safeList, const Host& host) {
    return {SafeList::directoryFor(host.home()), SafeList::placeFor(host).directory,
            QFileInfo(safeList.fileURL()).path()};
}

} // namespace

OrphanScanner::OrphanScanner(QObject* parent)
    : OrphanScanner(Host(), nullptr, parent) {}

OrphanScanner::OrphanScanner(Host host, std::shared_ptr<SafeList> safeList, QObject* parent)
    : ListScanner<OrphanItem>(std::move(host), std::move(safeList), parent) {}

const QList<OrphanLocation>& OrphanScanner::locations(Profile profile) {
    // The scan's own order, which differs from the display order of the table: the Library's
    // eight on macOS, the seven Linux locations on Linux (a Linux home has no Library).
    using enum OrphanLocation;
    static const QList<OrphanLocation> macOrder{applicationSupport, preferences,     caches,
                                                containers,         groupContainers, launchAgents,
                                                savedAppState,      httpStorages};
    static const QList<OrphanLocation> linuxOrder(kLinuxLocations.begin(), kLinuxLocations.end());
    return profile == Profile::Linux ? linuxOrder : macOrder;
}

const QStringList& OrphanScanner::systemPrefixes() {
    static const QStringList prefixes{
        QStringLiteral("com.apple."),         QStringLiteral("com.microsoft."),
        QStringLiteral("group.com.apple."),   QStringLiteral("com.crowdstrike."),
        QStringLiteral("com.docker."),        QStringLiteral("com.anthropic."),
        QStringLiteral("com.google."),        QStringLiteral("org.mozilla."),
        QStringLiteral(".GlobalPreferences"), QStringLiteral(".com.apple."),
    };
    return prefixes;
}

const QStringList& OrphanScanner::systemFolders() {
    static const QStringList folders{
        QStringLiteral("Apple"),
        QStringLiteral("AddressBook"),
        QStringLiteral("Accounts"),
        QStringLiteral("AMSDataMigratorTool"),
        QStringLiteral("ARFileCache"),
        QStringLiteral("Animoji"),
        QStringLiteral("AssistantServices"),
        QStringLiteral("AvatarKit"),
        QStringLiteral("BiomeAgent"),
        QStringLiteral("CallHistoryDB"),
        QStringLiteral("CallHistoryTransactions"),
        QStringLiteral("CloudDocs"),
        QStringLiteral("CloudKit"),
        QStringLiteral("CloudKitDemoBrowser"),
        QStringLiteral("ColorSync"),
        QStringLiteral("CoreData"),
        QStringLiteral("CrashReporter"),
        QStringLiteral("DataDeliveryServices"),
        QStringLiteral("DiskImages"),
        QStringLiteral("Dock"),
        QStringLiteral("EnergyKit"),
        QStringLiteral("FTP"),
        QStringLiteral("FaceTime"),
        QStringLiteral("FamilyCircle"),
        QStringLiteral("FileProvider"),
        QStringLiteral("Fonts"),
        QStringLiteral("GameCenter"),
        QStringLiteral("GameKit"),
        QStringLiteral("GeoServices"),
        QStringLiteral("Google"),
        QStringLiteral("iCloud"),
        QStringLiteral("icloudmailagent"),
        QStringLiteral("JetPackCache"),
        QStringLiteral("Keyboard"),
        QStringLiteral("Knowledge"),
        QStringLiteral("LSMImageCache"),
        QStringLiteral("LanguageModeling"),
        QStringLiteral("MiniLauncher"),
        QStringLiteral("Mail"),
        QStringLiteral("Maps"),
        QStringLiteral("Messages"),
        QStringLiteral("Metadata"),
        QStringLiteral("MobileDeviceUpdater"),
        QStringLiteral("Mozilla"),
        QStringLiteral("NotificationCenter"),
        QStringLiteral("PassKit"),
        QStringLiteral("Photos"),
        QStringLiteral("Quick Look"),
        QStringLiteral("QuickLook"),
        QStringLiteral("Safari"),
        QStringLiteral("SharedImageCache"),
        QStringLiteral("Siri"),
        QStringLiteral("SiriAnalytics"),
        QStringLiteral("Speech"),
        QStringLiteral("Spotlight"),
        QStringLiteral("StatusKit"),
        QStringLiteral("Suggestions"),
        QStringLiteral("SyncServices"),
        QStringLiteral("SentryCrash"),
        QStringLiteral("TextInput"),
        QStringLiteral("TrickPlay"),
        QStringLiteral("Wallpaper"),
        QStringLiteral("WebKit"),
        QStringLiteral("Widgets"),
        QStringLiteral("familycircled"),
        QStringLiteral("typescript"),
        QStringLiteral("tvapp_bag"),
        QStringLiteral("features_config"),
        QStringLiteral("telemetrysignalcache"),
        QStringLiteral("menkaure.enabled"),
        QStringLiteral("menkaure"),
        QStringLiteral("askpermissiond"),
        QStringLiteral("nsurlsessiond"),
        QStringLiteral("AAProfilePicture"),
        QStringLiteral("com.apple.TCC"),
        QStringLiteral("com.apple.sharedfilelist"),
        QStringLiteral("com.apple.IntlTexInputMenu"),
        QStringLiteral("claude-cli-nodejs"),
    };
    return folders;
}

bool OrphanScanner::isSystemFolder(const QString& name) {
    static const QSet<QString> lower = [] {
        const QStringList list = lowerCased(systemFolders());
        return QSet<QString>(list.cbegin(), list.cend());
    }();
    return lower.contains(name.toLower());
}

bool OrphanScanner::isLikelyDaemon(const QString& name) {
    const QString lower = name.toLower();
    if (name != lower)
        return false; // every rule wants an all-lower-case name
    const bool hasDot = name.contains(QLatin1Char('.'));
    const bool hasSpace = name.contains(QLatin1Char(' '));

    if (!hasSpace && !hasDot && !name.contains(QLatin1Char('-'))) {
        // An all-lower-case name can still start with an upper-case character: one that has no
        // lower-case form (U+2102 "ℂ"). Only short names of that kind count.
        if (characters::startsWithUppercase(name))
            return characters::count(name) <= 4;
        return true;
    }
    if (lower.endsWith(QLatin1Char('d')) && !hasDot && !hasSpace)
        return true;
    if (name.contains(QLatin1Char('_')) && !hasDot)
        return true;
    if (hasDot) {
        static const QSet<QString> kDataSuffixes{QStringLiteral("enabled"), QStringLiteral("disabled"),
                                                 QStringLiteral("cache"),   QStringLiteral("data"),
                                                 QStringLiteral("config"),  QStringLiteral("binarycookies")};
        const QStringList pieces = name.split(QLatin1Char('.'), Qt::SkipEmptyParts);
        if (pieces.size() == 2 && kDataSuffixes.contains(pieces[1]))
            return true;
    }
    return false;
}

namespace {

// The entries of `path` that `skip` leaves, in listing order, sized only now: one measure per
// entry that passed every rule, several at a time. A folder that leads out of the home is not
// listed (one that leads to "/" or to someone's papers would offer everything there) and is
// noted as `shownFolder` (empty: as its first link); one that leads into the home through a link
// is listed at its real place, so that every path offered is reached without a link.
// Which entries of a folder are a location's: the visible ones of a data folder, the hidden ones
// of the home itself.
enum class Entries { visible, hiddenInHome };

template <typename Skip>
QList<OrphanItem> collectLeftovers(const QString& path, const QString& shownFolder, const QString& location,
                                   const SafeList& safeList, const Host& host, const ToolLimits& limits,
                                   SkipNotes* notes, Skip skip, Entries entries = Entries::visible) {
    const std::optional<ScanFolder> folder = scanFolderNoting(host.home(), path, notes, shownFolder);
    // A variable that names the home itself (XDG_CACHE_HOME=$HOME) would offer every folder of the
    // user's own as one program's leftovers: the home is no leftover location, only its hidden
    // entries are.
    const bool isHome = folder && identityOf(folder->path) == identityOf(host.home());
    if (!folder || isHome != (entries == Entries::hiddenInHome))
        return {};
    const FolderListing listing = listFolderEntries(folder->path);
    if (notes)
        notes->addUndecodable(folder->path, listing.undecodableNames);
    const SafetyRating safety = safetyRatingForLocation(location);
    const QStringList ownData = ownDataFolders(safeList, host);
    // Also by what they are: a Library folder that links elsewhere in the home lists its entries
    // under their real path, which is not the path the safe list was opened with.
    QList<FileIdentity> ownIdentities;
    for (const QString& own : ownData)
        if (const FileIdentity identity = identityOf(own); identity.isKnown())
            ownIdentities.append(identity);

    QList<OrphanItem> items;
    for (const QString& name : listing.names) {
        if (name.startsWith(QLatin1Char('.')) != (entries == Entries::hiddenInHome))
            continue;
        const QString fullPath = folder->path + QLatin1Char('/') + name;
        if (skip(name, fullPath) || safeList.isSafe(fullPath) || ownData.contains(fullPath) ||
            ownIdentities.contains(identityOf(fullPath)))
            continue;
        OrphanItem item;
        item.name = name;
        item.path = fullPath;
        item.location = location;
        item.safety = safety;
        items.append(std::move(item));
    }
    QStringList paths;
    paths.reserve(items.size());
    for (const OrphanItem& item : items)
        paths.append(item.path);
    const QList<qint64> sizes = calcDirSizes(paths, host, limits);
    for (qsizetype i = 0; i < items.size(); ++i)
        items[i].size = sizes[i];
    return items;
}

} // namespace

QList<OrphanItem> OrphanScanner::scanDir(const QString& path, const QString& location,
                                         const SafeList& safeList, const AppInventory& inventory,
                                         const Host& host, const ToolLimits& limits, SkipNotes* notes) {
    const bool daemonRuleApplies =
        location == QLatin1String("Caches") || location == QLatin1String("HTTPStorages");
    return collectLeftovers(
        path, QString(), location, safeList, host, limits, notes, [&](const QString& name, const QString&) {
            return isSystemFolder(name) || hasSystemPrefix(name.toLower()) ||
                   (daemonRuleApplies && isLikelyDaemon(name)) || inventory.matchesInstalled(name);
        });
}

QList<OrphanItem> OrphanScanner::scanLinuxDir(OrphanLocation location, const SafeList& safeList,
                                              const LinuxInventory& inventory, const Host& host,
                                              const ToolLimits& limits, SkipNotes* notes) {
    // An XDG variable may move a folder anywhere, but only inside the home is it one program's
    // leftovers: XDG_CONFIG_HOME=/etc would offer the system's settings, XDG_CACHE_HOME=/ the whole
    // disk. A folder the variable names elsewhere is told by the variable's name.
    const QString variable = xdgVariable(location);
    const QString shown =
        !variable.isEmpty() && host.hasXdgVariable(variable) ? QLatin1Char('$') + variable : QString();
    // In the home, the folders of the other locations (wherever the variables put them) and those
    // that hold them are no one program's leftovers, nor are those holding this program's data.
    QList<FileIdentity> holders;
    if (location == OrphanLocation::homeFolders) {
        QStringList inside;
        for (OrphanLocation other : kLinuxLocations)
            if (other != OrphanLocation::homeFolders)
                inside.append(folder(other, host));
        inside.append(ownDataFolders(safeList, host));
        for (const QString& held : std::as_const(inside))
            for (QString at = held; isInside(at, host.home()) && at != host.home();
                 at = at.section(QLatin1Char('/'), 0, -2))
                if (const FileIdentity identity = identityOf(at); identity.isKnown())
                    holders.append(identity);
    }
    // The never-offered names are decided on the name alone, before anything looks at the entry:
    // ~/.cache/doc is a FUSE mount that can hang whoever enters it.
    QList<OrphanItem> items = collectLeftovers(
        folder(location, host), shown, rawValue(location), safeList, host, limits, notes,
        [&](const QString& name, const QString& path) {
            return LinuxInventory::neverOfferedReason(location, name).has_value() ||
                   inventory.claims(location, name) ||
                   (!holders.isEmpty() && holders.contains(identityOf(path)));
        },
        location == OrphanLocation::homeFolders ? Entries::hiddenInHome : Entries::visible);
    // What a leftover holds may keep it (a secret store) or ask for a look first (personal data);
    // a cache holds neither by its nature, and is not walked.
    if (location == OrphanLocation::xdgCache)
        return items;
    QList<OrphanItem> kept;
    kept.reserve(items.size());
    for (OrphanItem& item : items) {
        const std::optional<LeftoverHolding> holding = inspectLeftover(item.path, item.name, limits.stop);
        if (holding && holding->secret)
            continue;
        if (holding) {
            item.safety = SafetyRating::reviewFirst;
            item.detail = holding->reason;
        }
        kept.append(std::move(item));
    }
    items = std::move(kept);
    return items;
}

QList<OrphanItem> OrphanScanner::removedPackageRows(const LinuxInventory& inventory) {
    QList<OrphanItem> rows;
    for (const LinuxInventory::RemovedPackage& package : inventory.removedPackages()) {
        OrphanItem row;
        row.name = package.name;
        row.path = package.folder.isEmpty() ? QStringLiteral("/etc") : package.folder;
        row.location = rawValue(OrphanLocation::removedPackages);
        row.size = package.settingsSize;
        row.detail =
            QStringLiteral("Settings left in /etc \u2014 to remove them: sudo apt purge ") + package.name;
        row.tickable = false;
        rows.append(std::move(row));
    }
    return rows;
}

void OrphanScanner::scan() {
    if (!beginScan(QStringLiteral("Gathering installed apps...")))
        return;
    std::shared_ptr<const SafeList> list = safeList();
    startJob(this, [host = host(), list, inventory = m_inventory,
                    linuxInventory = m_linuxInventory](const ScanLink<OrphanScanner>& link) {
        inventory->gatherInstalledApps(host);
        if (host.isLinux())
            linuxInventory->gather(host, link.limits().stop);

        // One step per location, the bar moving on by one share each.
        const QList<OrphanLocation>& all = locations(host.profile());
        const ToolLimits sizing = link.limits().forRun(kSizingBound);
        QList<OrphanItem> found;
        SkipNotes notes;
        QList<ScanStep<QList<OrphanItem>>> steps;
        for (qsizetype i = 0; i < all.size(); ++i)
            steps.append({QStringLiteral("Scanning ") + rawValue(all[i]) + QStringLiteral("..."),
                          static_cast<double>(i) / static_cast<double>(all.size()), [&, location = all[i]] {
                              return isLinuxLocation(location)
                                         ? scanLinuxDir(location, *list, *linuxInventory, host, sizing,
                                                        &notes)
                                         : scanDir(folder(location, host), rawValue(location), *list,
                                                   *inventory, host, sizing, &notes);
                          }});
        if (!runSteps(link, steps, found))
            return; // the tab is gone; nothing would be shown

        std::stable_sort(found.begin(), found.end(),
                         [](const OrphanItem& a, const OrphanItem& b) { return a.size > b.size; });
        qint64 total = 0;
        for (const OrphanItem& item : found)
            total += item.size;
        const qsizetype offered = found.size();
        // Told after the offers, never counted with them.
        if (host.isLinux())
            found.append(removedPackageRows(*linuxInventory));

        QString summary = QStringLiteral("Found ") + QString::number(offered) + QStringLiteral(" orphans (") +
                          formatByteCount(total) + QLatin1Char(')');
        // Settings of removed packages lie in /etc, where only the administrator may remove them
        // ("apt purge"): told, never offered.
        if (host.isLinux() && linuxInventory->removedWithSettings() > 0)
            summary += QStringLiteral(" \u00b7 ") + QString::number(linuxInventory->removedWithSettings()) +
                       QStringLiteral(" removed packages left settings in /etc");
        // Folders that lead out of the home, and names that are not valid UTF-8 (a path the program
        // can hold would not reach them again), are said to be skipped rather than skipped
        // without a word.
        summary += notes.summaryNote();
        link.finish(std::move(found), summary);
    });
}

void OrphanScanner::selectAll(const std::optional<QString>& location) {
    selectWhere([location](const OrphanItem& item) { return !location || item.location == *location; }, true);
}

void OrphanScanner::deselectAll(const std::optional<QString>& location) {
    selectWhere([location](const OrphanItem& item) { return !location || item.location == *location; },
                false);
}

void OrphanScanner::selectAllSafe() {
    selectWhere([](const OrphanItem& item) { return item.safety == SafetyRating::safe; }, true);
}

void OrphanScanner::markSelectedSafe() {
    markSelectedSafeWith([](qsizetype marked) {
        return QStringLiteral("Marked ") + QString::number(marked) +
               QStringLiteral(" items as safe \u2014 they won't appear again");
    });
}

void OrphanScanner::trashSelected() {
    trashSelectedWith([](int moved, const QList<OrphanItem>&) {
        return QStringLiteral("Moved ") + QString::number(moved) + QStringLiteral(" items to Trash");
    });
}

} // namespace lintbrook
