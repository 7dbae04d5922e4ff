#include "duplicates/DuplicateScanner.h"

#include "core/ByteCount.h"
#include "core/SafeList.h"
#include "core/ScanSteps.h"
#include "core/SkipNotes.h"
#include "core/UserDirs.h"
#include "duplicates/DuplicateFinder.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <sys/stat.h>

namespace lintbrook {

namespace {

const QString kCategory = QStringLiteral("Duplicates");

// The size attribute of `path` itself (a link is not followed); 0 when it cannot be read.
qint64 sizeAttribute(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? static_cast<qint64>(st.st_size) : 0;
}

CleanupItem makeItem(const QString& path, const QString& key, const QString& home) {
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return CleanupItem{
        .name = path.mid(slash + 1),
        .path = path,
        .category = kCategory,
        .detail = DuplicateScanner::displayFolder(path.left(std::max<qsizetype>(slash, 1)), home),
        .size = sizeAttribute(path),
        .selected = false,
        .groupID = key,
    };
}

// The folders a scan walks, in order, with the status shown while each is indexed. Where each
// lies is the profile's (UserDirs): on Linux the user's own names for them.
struct ScannedFolder {
    UserFolder folder;
    QString status;
    double progress;
};

const QList<ScannedFolder>& scannedFolders() {
    static const QList<ScannedFolder> folders{
        {UserFolder::downloads, QStringLiteral("Indexing Downloads..."), 0.2},
        {UserFolder::documents, QStringLiteral("Indexing Documents..."), 0.5},
    };
    return folders;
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

DuplicateScanner::DuplicateScanner(Host host, SafeList* safeList, QObject* parent)
    : ListScanner<CleanupItem>(std::move(host), safeList, parent) {}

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

QString DuplicateScanner::scopeText() const {
    const UserDirs userDirs = UserDirs::of(host());
    QStringList shown;
    for (const ScannedFolder& folder : scannedFolders())
        if (const QString name = userDirs.shown(folder.folder); !name.isEmpty() && !shown.contains(name))
            shown.append(name);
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

    SafeList* list = &safeList();
    startJob(this, [host = host(), list](const ScanLink<DuplicateScanner>& link) {
        // Every entry walked and every file read checks the scan's stop signal.
        DuplicateFinder finder(skippedFolderNames(), link.limits().stop);
        SkipNotes notes;
        const UserDirs userDirs = UserDirs::of(host);
        QStringList indexed; // two names for one folder are indexed once
        QList<ScanStep<void>> steps;
        for (const ScannedFolder& folder : scannedFolders())
            steps.append({folder.status, folder.progress, [&, folder] {
                              const std::optional<QString>& path = userDirs.path(folder.folder);
                              if (!path || indexed.contains(*path))
                                  return;
                              indexed.append(*path);
                              // A folder that is a link is walked where it leads only inside the
                              // home; nothing below it is reached through a link (the finder never
                              // follows one).
                              if (const std::optional<ScanFolder> walked = scanFolderNoting(
                                      host.home(), *path, &notes, userDirs.shown(folder.folder)))
                                  finder.index(walked->path);
                          }});
        if (!runSteps(link, steps))
            return;
        link.status(QStringLiteral("Comparing files..."), 0.7);
        // Reading can take long (large copies are read whole): the bar moves on from 0.7.
        const QList<DuplicateSet> sets = finder.findDuplicates([&link](double fraction) {
            link.post([fraction](DuplicateScanner& self) { self.setProgress(0.7 + 0.29 * fraction); });
        });
        if (link.abandoned())
            return;

        QList<CleanupItem> items;
        qint64 total = 0;
        for (const DuplicateSet& set : sets) {
            for (const QString& path : set.paths) {
                if (list->isSafe(path))
                    continue;
                items.append(makeItem(path, set.digest, host.home()));
                total += items.constLast().size;
            }
        }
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

QList<DuplicateScanner::Group> DuplicateScanner::groups() const {
    QList<Group> groups;
    QHash<QString, qsizetype> indexOfKey;
    for (const CleanupItem& item : items()) {
        if (!item.groupID)
            continue;
        auto found = indexOfKey.constFind(*item.groupID);
        if (found == indexOfKey.cend()) {
            found = indexOfKey.insert(*item.groupID, groups.size());
            groups.append(Group{*item.groupID, {}});
        }
        groups[*found].items.append(item);
    }
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        return a.items.constFirst().size > b.items.constFirst().size;
    });
    return groups;
}

void DuplicateScanner::trashSelected() {
    trashSelectedWith([](int moved, const QList<CleanupItem>& left) {
        return QStringLiteral("Trashed ") + QString::number(moved) + QStringLiteral(" files \u2014 ") +
               QString::number(groupCount(left)) + QStringLiteral(" groups remaining");
    });
}

void DuplicateScanner::markSelectedSafe() {
    markSelectedSafeWith([](qsizetype marked) {
        return QStringLiteral("Marked ") + QString::number(marked) + QStringLiteral(" items as safe");
    });
}

} // namespace lintbrook
