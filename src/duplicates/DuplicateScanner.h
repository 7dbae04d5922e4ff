#pragma once

#include "cleanup/CleanupItem.h"
#include "core/Host.h"
#include "core/Scanner.h"
#include "duplicates/DuplicateFolders.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace lintbrook {

class SafeList;

// The model behind the Duplicates tab. scan() looks for files with the same content in the
// folders the user chose, by default Downloads and Documents (on Linux where user-dirs.dirs puts
// them), on a background thread
// (DuplicateFinder) and publishes one CleanupItem per copy, the copies of one group sharing their `groupID`:
// the SHA-256 of their content in hexadecimal. Nothing is ticked: the user ticks the copies to delete. The
// actions run on the main thread.
//
// Every copy offered lies inside the home, reached without a link: Downloads or Documents, when
// it is a link, is walked where it leads only inside the home; otherwise it is not walked and
// the summary says so, as it says how many files changed during the scan and how many names
// that are not valid UTF-8 were skipped.
class DuplicateScanner : public ListScanner<CleanupItem> {
public:
    // One group of copies: its key and its items, in list order.
    struct Group {
        QString key;
        QList<CleanupItem> items;
    };

    // The process's home and the shared safe list.
    explicit DuplicateScanner(QObject* parent = nullptr);
    // For tests and tools: `safeList` nullptr is the shared one.
    DuplicateScanner(Host host, std::shared_ptr<SafeList> safeList, QObject* parent = nullptr);

    // Which copy of each group "Select Copies" keeps; every other copy is ticked.
    enum class KeepRule {
        oldest,           // the earliest modification time
        newest,           // the latest modification time
        shortestPath,     // the shortest path
        outsideDownloads, // the first copy that does not lie in Downloads
    };
    // The rules in the order the menu offers them, and each one's menu text ("Keep Oldest").
    [[nodiscard]] static const QList<KeepRule>& keepRules();
    [[nodiscard]] static QString keepRuleText(KeepRule rule);

    // Starts a scan. Not while isScanning() (the tab's button is disabled then).
    void scan() override;

    // Ticks, in every group, each copy but the one `rule` keeps, and unticks the kept one; ties
    // go to the copy listed first, and a group none of whose copies qualifies (every copy in
    // Downloads) keeps its first. A copy inside a reference folder is never ticked (and is
    // unticked). Nothing while a scan or a move runs.
    void selectCopies(KeepRule rule);

    // The folders a scan walks, in order, and those among them whose copies are always kept
    // (reference folders). Until set: the profile's Downloads and Documents, none kept.
    void setFolders(const QList<ChosenFolder>& folders);
    [[nodiscard]] QList<ChosenFolder> folders() const;

    // Folders whose copies are always kept: the selection rules never tick what lies below them.
    // setFolders sets them too.
    void setReferenceFolders(const QStringList& folders);
    [[nodiscard]] const QStringList& referenceFolders() const { return m_referenceFolders; }
    [[nodiscard]] bool isInReferenceFolder(const QString& path) const;

    // The modification time of the copy at `path` as the scan saw it; invalid when unknown.
    [[nodiscard]] QDateTime modified(const QString& path) const;

    // The bytes that keeping one copy of each group would free: each group's size times its
    // copies but one.
    [[nodiscard]] qint64 freeableSize() const;
    // How many groups have every copy listed ticked: a move now would leave none of them.
    [[nodiscard]] qsizetype groupsLosingEveryCopy() const;

    // What a copy's row shows after its verdict: its folder, preceded by its own name where that
    // differs from `groupName` (the group's, as its header shows it): "report (1).pdf — ~/Downloads".
    [[nodiscard]] static QString rowText(const CleanupItem& item, const QString& groupName);
    // A copy's modification date as its row shows it ("3 Mar 2026"); empty when unknown.
    [[nodiscard]] static QString dateText(const QDateTime& modified);

    // The items grouped by `groupID` (items without one left out), each group's items in list
    // order, groups by the size of their first item, largest first. Made anew on every call.
    [[nodiscard]] QList<Group> groups() const;
    // The same groups as rows of `items`, without copying an item: for figures over every group,
    // and for grouping a copy of the list away from the main thread.
    struct GroupRows {
        QString key;
        QList<int> rows;
    };
    [[nodiscard]] static QList<GroupRows> groupRowsOf(const QList<CleanupItem>& items);

    // Moves the ticked copies to the Trash and drops them all from the list, moved or not; the
    // status counts the moves that succeeded and the groups still listed.
    void trashSelected() override;
    // Adds the ticked copies' paths to the safe list and drops them from the list.
    void markSelectedSafe() override;

    // Whether a folder of the last scan lies on a file system that clones files, so that
    // "Share Storage" can free a copy's space without removing its path.
    [[nodiscard]] bool canShareStorage() const { return m_canShareStorage; }
    // The ticked copies that shareSelected() would replace: those whose group keeps a copy that
    // is not ticked.
    [[nodiscard]] qsizetype shareableCount() const;
    // Replaces each ticked copy by a clone of the first copy of its group that is not ticked, in
    // the background (see share::replaceWithClone): every path stays and stays editable on its
    // own. The copies shared leave the list; a copy that changed since the scan or could not be
    // replaced stays, ticked, and the status names the first such and why. Ticked copies of a group
    // whose every copy is ticked are left alone. Returns false and does nothing while a scan or a
    // move runs, or when no ticked copy has a copy to share with.
    bool shareSelected();

    // Folder names the walk never enters (compared exactly, letter case included).
    [[nodiscard]] static const QStringList& skippedFolderNames();
    // Names of files that mark a folder the walk never enters: a Python virtual environment's
    // "pyvenv.cfg".
    [[nodiscard]] static const QStringList& skippedFolderMarkers();

    // The scope hint: "Scans: ~/Downloads & ~/Documents", naming the folders a scan reads (by
    // default the profile's: "Scans: ~/Téléchargements & ~/Documents").
    [[nodiscard]] QString scopeText() const;

    // A copy's folder as the list shows it: the home folder at its start written "~".
    [[nodiscard]] static QString displayFolder(const QString& path, const QString& home);

private:
    // Each ticked copy that sharing would replace, with the copy it would share storage with: the
    // first copy of its group that is not ticked. Groups with every copy ticked give none.
    [[nodiscard]] QList<std::pair<CleanupItem, CleanupItem>> sharePairs() const;

    // What the last scan learnt of each copy beyond its item, by path.
    QHash<QString, QDateTime> m_modified;
    QString m_downloads; // the Downloads folder as walked; empty when none was
    QStringList m_referenceFolders;
    bool m_canShareStorage = false;
    std::optional<QList<ChosenFolder>> m_chosen; // nullopt: the profile's defaults
};

} // namespace lintbrook
