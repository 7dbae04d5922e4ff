#include "duplicates/DuplicateScanner.h"

#include "core/ByteCount.h"
#include "core/FileAccess.h"
#include "core/SafeList.h"
#include "core/ScanSteps.h"
#include "core/SkipNotes.h"
#include "core/UserDirs.h"
#include "duplicates/DuplicateFinder.h"
#include "duplicates/ShareStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <algorithm>

namespace lintbrook {

namespace {

const QString kCategory = QStringLiteral("Duplicates");

// Whether `path` is `folder` or lies below it.
bool liesIn(const QString& path, const QString& folder) {
    if (folder.isEmpty())
        return false;
    if (folder == QStringLiteral("/"))
        return path.startsWith(folder);
    return path == folder || path.startsWith(folder + QLatin1Char('/'));
}

// `size` as the finder's last look at the file saw it.
CleanupItem makeItem(const QString& path, const QString& key, qint64 size, const QString& home) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return CleanupItem{
        .name = path.mid(slash + 1),
        .path = path,
        .category = kCategory,
        .detail = DuplicateScanner::displayFolder(path.left(std::max<qsizetype>(slash, 1)), home),
        .size = size,
        .selected = false,
        .groupID = key,
    };
}

// A folder a scan walks, with the status shown while it is indexed and its name in notes.
struct ScannedFolder {
    QString path;
    QString status;
    double progress;
    QString shown; // "~/Downloads"
};

// The folders a scan walks, in order: those the user chose, else the profile's Downloads and
// Documents (UserDirs: on Linux the user's own names for them), each once. The bar moves from
// 0.2 to 0.5 while they are indexed.
QList<ScannedFolder> scannedFolders(const Host& host, const std::optional<QList<ChosenFolder>>& chosen) {
    const UserDirs userDirs = UserDirs::of(host);
    const QList<ChosenFolder> folders = chosen ? *chosen : DuplicateFolders::defaults(host);
    QList<ScannedFolder> scanned;
    for (const ChosenFolder& folder : folders) {
        if (std::any_of(scanned.cbegin(), scanned.cend(),
                        [&](const ScannedFolder& known) { return known.path == folder.path; }))
            continue;
        QString status = QStringLiteral("Indexing ") + fileNameOf(folder.path) + QStringLiteral("...");
        if (folder.path == userDirs.path(UserFolder::downloads))
            status = QStringLiteral("Indexing Downloads...");
        else if (folder.path == userDirs.path(UserFolder::documents))
            status = QStringLiteral("Indexing Documents...");
        scanned.append({folder.path, status, 0, DuplicateScanner::displayFolder(folder.path, host.home())});
    }
    for (qsizetype i = 0; i < scanned.size(); ++i)
        scanned[i].progress = 0.2 + 0.3 * static_cast<double>(i) / std::max<qsizetype>(1, scanned.size() - 1);
    return scanned;
}

qsizetype groupCount(const QList<CleanupItem>& items) {
    QSet<QString> keys;
    for (const CleanupItem& item : items)
        if (item.groupID)
            keys.insert(*item.groupID);
    return keys.size();
}

} // namespace

DuplicateScanner::DuplicateScanner(QObject* parent)
    : DuplicateScanner(Host(), nullptr, parent) {}

DuplicateScanner::DuplicateScanner(Host host, std::shared_ptr<SafeList> safeList, QObject* parent)
    : ListScanner<CleanupItem>(std::move(host), std::move(safeList), parent) {}

const QStringList& DuplicateScanner::skippedFolderNames() {
    // Bulky or private folders of tools: version control, package managers, build output.
    // Those that begin with "." are hidden and skipped anyway; they are listed for clarity.
    static const QStringList names{
        QStringLiteral(".Trash"),      QStringLiteral(".git"),   QStringLiteral("node_modules"),
        QStringLiteral(".npm"),        QStringLiteral(".cargo"), QStringLiteral(".gradle"),
        QStringLiteral("DerivedData"),
    };
    return names;
}

const QStringList& DuplicateScanner::skippedFolderMarkers() {
    static const QStringList names{QStringLiteral("pyvenv.cfg")};
    return names;
}

QString DuplicateScanner::scopeText() const {
    QStringList shown;
    for (const ScannedFolder& folder : scannedFolders(host(), m_chosen))
        shown.append(folder.shown);
    if (shown.isEmpty())
        return QStringLiteral("Scans: no personal folder");
    return QStringLiteral("Scans: ") + shown.join(QStringLiteral(" & "));
}

QString DuplicateScanner::displayFolder(const QString& path, const QString& home) {
    if (!home.isEmpty() && (path == home || path.startsWith(home + QLatin1Char('/'))))
        return QLatin1Char('~') + path.mid(home.size());
    return path;
}

void DuplicateScanner::scan() {
    if (!beginScan(QStringLiteral("Scanning for duplicates...")))
        return;
    m_modified.clear();
    m_downloads.clear();
    m_canShareStorage = false;

    std::shared_ptr<const SafeList> list = safeList();
    startJob(this, [host = host(), list,
                    folders = scannedFolders(host(), m_chosen)](const ScanLink<DuplicateScanner>& link) {
        // Every entry walked and every file read checks the scan's stop signal.
        DuplicateFinder finder(skippedFolderNames(), link.limits().stop);
        finder.setSkippedFolderMarkers(skippedFolderMarkers());
        SkipNotes notes;
        QString downloads;
        const UserDirs userDirs = UserDirs::of(host);
        QStringList indexed; // two names for one folder are indexed once
        bool clones = false;
        QList<ScanStep<void>> steps;
        for (const ScannedFolder& folder : folders)
            steps.append({folder.status, folder.progress, [&, folder] {
                              if (indexed.contains(folder.path))
                                  return;
                              indexed.append(folder.path);
                              // A folder that is a link is walked where it leads only inside the
                              // home; nothing below it is reached through a link (the finder never
                              // follows one).
                              if (const std::optional<ScanFolder> walked =
                                      scanFolderNoting(host.home(), folder.path, &notes, folder.shown)) {
                                  finder.index(walked->path);
                                  clones = clones || share::clonesSupported(walked->path);
                                  if (folder.path == userDirs.path(UserFolder::downloads))
                                      downloads = walked->path;
                              }
                          }});
        if (!runSteps(link, steps))
            return;
        link.status(QStringLiteral("Comparing files..."), 0.7);
        // Reading can take long (large copies are read whole): the bar moves on from 0.7.
        QList<DuplicateSet> sets = finder.findDuplicates([&link](double fraction) {
            link.post([fraction](DuplicateScanner& self) { self.setProgress(0.7 + 0.29 * fraction); });
        });
        if (link.abandoned())
            return;

        QList<CleanupItem> items;
        QHash<QString, QDateTime> modified;
        qint64 total = 0;
        for (const DuplicateSet& set : sets) {
            for (qsizetype i = 0; i < set.paths.size(); ++i) {
                const QString& path = set.paths[i];
                if (list->isSafe(path))
                    continue;
                items.append(makeItem(path, set.digest, set.size, host.home()));
                total += set.size;
                // Whole seconds are the same field on every platform, and finer than any date shown.
                modified.insert(path, QDateTime::fromSecsSinceEpoch(set.modified[i]));
            }
        }
        sets.clear(); // the rows share their paths; the rest can go
        // Posted before the list, so that the rows have their dates when they first show.
        link.post([modified = std::move(modified), downloads, clones](DuplicateScanner& self) mutable {
            self.m_modified = std::move(modified);
            self.m_downloads = downloads;
            self.m_canShareStorage = clones;
        });
        QString summary = QString::number(groupCount(items)) + QStringLiteral(" duplicate groups, ") +
                          QString::number(items.size()) + QStringLiteral(" files (") +
                          formatByteCount(total) + QLatin1Char(')');
        // What was left out is said, not passed over: a folder that leads out of the home, files
        // that changed while they were compared, and names that cannot be shown as the path that
        // reaches them.
        const DuplicateFinder::Skipped skipped = finder.skipped();
        notes.changedFiles = skipped.changedFiles;
        notes.undecodableCount = skipped.undecodableNames;
        link.finish(std::move(items), summary + notes.summaryNote());
    });
}

QList<DuplicateScanner::GroupRows> DuplicateScanner::groupRowsOf(const QList<CleanupItem>& items) {
    QList<GroupRows> groups;
    QHash<QString, qsizetype> indexOfKey;
    for (int row = 0; row < items.size(); ++row) {
        const CleanupItem& item = items[row];
        if (!item.groupID)
            continue;
        auto found = indexOfKey.constFind(*item.groupID);
        if (found == indexOfKey.cend()) {
            found = indexOfKey.insert(*item.groupID, groups.size());
            groups.append(GroupRows{*item.groupID, {}});
        }
        groups[*found].rows.append(row);
    }
    std::stable_sort(groups.begin(), groups.end(), [&items](const GroupRows& a, const GroupRows& b) {
        return items[a.rows.constFirst()].size > items[b.rows.constFirst()].size;
    });
    return groups;
}

QList<DuplicateScanner::Group> DuplicateScanner::groups() const {
    const QList<CleanupItem>& all = items();
    QList<Group> groups;
    for (const GroupRows& group : groupRowsOf(all)) {
        Group copies{group.key, {}};
        copies.items.reserve(group.rows.size());
        for (const int row : group.rows)
            copies.items.append(all[row]);
        groups.append(std::move(copies));
    }
    return groups;
}

const QList<DuplicateScanner::KeepRule>& DuplicateScanner::keepRules() {
    static const QList<KeepRule> rules{KeepRule::oldest, KeepRule::newest, KeepRule::shortestPath,
                                       KeepRule::outsideDownloads};
    return rules;
}

QString DuplicateScanner::keepRuleText(KeepRule rule) {
    switch (rule) {
    case KeepRule::oldest:
        return QStringLiteral("Keep Oldest");
    case KeepRule::newest:
        return QStringLiteral("Keep Newest");
    case KeepRule::shortestPath:
        return QStringLiteral("Keep Shortest Path");
    case KeepRule::outsideDownloads:
        return QStringLiteral("Keep Copy Outside Downloads");
    }
    return {};
}

void DuplicateScanner::selectCopies(KeepRule rule) {
    if (isScanning())
        return;
    // Whether copy `a` is a better one to keep than `b`, listed after it (ties keep `b`).
    const auto better = [&](const CleanupItem& a, const CleanupItem& b) {
        switch (rule) {
        case KeepRule::oldest:
        case KeepRule::newest: {
            const QDateTime ta = modified(a.path);
            const QDateTime tb = modified(b.path);
            if (!ta.isValid())
                return false; // an unknown date never wins over a known one
            if (!tb.isValid())
                return true;
            return rule == KeepRule::oldest ? ta < tb : ta > tb;
        }
        case KeepRule::shortestPath:
            return a.path.size() < b.path.size();
        case KeepRule::outsideDownloads:
            return liesIn(b.path, m_downloads) && !liesIn(a.path, m_downloads);
        }
        return false;
    };
    QSet<QUuid> ticks;
    for (const Group& group : groups()) {
        const CleanupItem* kept = &group.items.constFirst();
        for (const CleanupItem& item : group.items)
            if (better(item, *kept))
                kept = &item;
        for (const CleanupItem& item : group.items)
            if (item.id != kept->id && !isInReferenceFolder(item.path))
                ticks.insert(item.id);
    }
    // Only copies of a group are touched; the two passes announce at most two changes.
    selectWhere([ticks](const CleanupItem& item) { return item.groupID && !ticks.contains(item.id); }, false);
    selectWhere([ticks](const CleanupItem& item) { return ticks.contains(item.id); }, true);
}

void DuplicateScanner::setFolders(const QList<ChosenFolder>& folders) {
    m_chosen = folders;
    QStringList references;
    for (const ChosenFolder& folder : folders)
        if (folder.reference)
            references.append(folder.path);
    setReferenceFolders(references);
}

QList<ChosenFolder> DuplicateScanner::folders() const {
    return m_chosen ? *m_chosen : DuplicateFolders::defaults(host());
}

void DuplicateScanner::setReferenceFolders(const QStringList& folders) {
    m_referenceFolders.clear();
    for (const QString& folder : folders)
        if (!folder.isEmpty())
            m_referenceFolders.append(QDir::cleanPath(folder));
    Q_EMIT selectionChanged(-1); // the rows' locks change
}

bool DuplicateScanner::isInReferenceFolder(const QString& path) const {
    return std::any_of(m_referenceFolders.cbegin(), m_referenceFolders.cend(),
                       [&](const QString& folder) { return liesIn(path, folder); });
}

QDateTime DuplicateScanner::modified(const QString& path) const {
    return m_modified.value(path);
}

qint64 DuplicateScanner::freeableSize() const {
    const QList<CleanupItem>& all = items();
    qint64 bytes = 0;
    for (const GroupRows& group : groupRowsOf(all))
        bytes += all[group.rows.constFirst()].size * (group.rows.size() - 1);
    return bytes;
}

qsizetype DuplicateScanner::groupsLosingEveryCopy() const {
    const QList<CleanupItem>& all = items();
    const QList<GroupRows> groups = groupRowsOf(all);
    return std::count_if(groups.cbegin(), groups.cend(), [&all](const GroupRows& group) {
        return std::all_of(group.rows.cbegin(), group.rows.cend(),
                           [&all](int row) { return all[row].selected; });
    });
}

QString DuplicateScanner::rowText(const CleanupItem& item, const QString& groupName) {
    if (item.name == groupName)
        return item.detail;
    return item.name + QStringLiteral(" \u2014 ") + item.detail;
}

QString DuplicateScanner::dateText(const QDateTime& modified) {
    if (!modified.isValid())
        return {};
    return QLocale().toString(modified.toLocalTime().date(), QStringLiteral("d MMM yyyy"));
}

void DuplicateScanner::trashSelected() {
    trashSelectedWith([](int moved, const QList<CleanupItem>& left) {
        return QStringLiteral("Trashed ") + QString::number(moved) + QStringLiteral(" files \u2014 ") +
               QString::number(groupCount(left)) + QStringLiteral(" groups remaining");
    });
}

namespace {

// One ticked copy and the copy of its group it is to share storage with.
struct SharePair {
    QUuid id;
    share::File kept;
    share::File copy;
    QString name; // the copy's file name, for the status
};

share::File sharedFile(const CleanupItem& item, const QDateTime& modified) {
    return {item.path, item.identity, item.size, modified.isValid() ? modified.toSecsSinceEpoch() : -1};
}

} // namespace

QList<std::pair<CleanupItem, CleanupItem>> DuplicateScanner::sharePairs() const {
    QList<std::pair<CleanupItem, CleanupItem>> pairs;
    for (const Group& group : groups()) {
        const auto kept = std::find_if(group.items.cbegin(), group.items.cend(),
                                       [](const CleanupItem& item) { return !item.selected; });
        if (kept == group.items.cend())
            continue;
        for (const CleanupItem& item : group.items)
            if (item.selected)
                pairs.append({*kept, item});
    }
    return pairs;
}

qsizetype DuplicateScanner::shareableCount() const {
    return sharePairs().size();
}

bool DuplicateScanner::shareSelected() {
    if (isScanning())
        return false;
    QList<SharePair> pairs;
    for (const auto& [kept, copy] : sharePairs())
        pairs.append({copy.id, sharedFile(kept, modified(kept.path)), sharedFile(copy, modified(copy.path)),
                      copy.name});
    if (pairs.isEmpty())
        return false;
    const double progressBefore = progress();
    (void)Scanner::beginScan(QStringLiteral("Sharing storage of ") + QString::number(pairs.size()) +
                             QStringLiteral(" copies..."));
    // Like a move to the Trash, once confirmed it runs to its end: every copy ends either shared
    // or exactly as it was.
    startJobToTheEnd(this, [pairs = std::move(pairs), home = host().home().toStdString(),
                            progressBefore](const ScanLink<DuplicateScanner>& link) {
        QSet<QUuid> shared;
        qint64 freed = 0;
        int untouched = 0;
        QString firstProblem;
        for (qsizetype i = 0; i < pairs.size(); ++i) {
            const SharePair& pair = pairs.at(i);
            if (!link.abandoned())
                link.status(QStringLiteral("Sharing storage of ") + pair.name + QStringLiteral("..."),
                            static_cast<double>(i) / static_cast<double>(pairs.size()));
            const share::Result result = share::replaceWithClone(home, pair.kept, pair.copy);
            if (result.outcome == share::Outcome::shared) {
                shared.insert(pair.id);
                freed += pair.copy.size;
                continue;
            }
            if (untouched++ == 0)
                firstProblem = pair.name + QStringLiteral(": ") + result.reason;
        }
        if (link.abandoned())
            return;
        link.post([shared = std::move(shared), freed, untouched, firstProblem,
                   progressBefore](DuplicateScanner& self) {
            self.removeWhere([&](const CleanupItem& item) { return shared.contains(item.id); });
            QString summary = QStringLiteral("Shared storage of ") + QString::number(shared.size()) +
                              QStringLiteral(" copies \u2014 ") + formatByteCount(freed) +
                              QStringLiteral(" freed");
            if (untouched > 0)
                summary += QStringLiteral("; ") + QString::number(untouched) +
                           QStringLiteral(" left as they were (") + firstProblem + QLatin1Char(')');
            self.Scanner::finishScan(summary, progressBefore);
        });
    });
    return true;
}

void DuplicateScanner::markSelectedSafe() {
    markSelectedSafeWith([](qsizetype marked) {
        return QStringLiteral("Marked ") + QString::number(marked) + QStringLiteral(" items as safe");
    });
}

} // namespace lintbrook
