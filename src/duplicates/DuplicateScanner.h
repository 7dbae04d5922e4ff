#pragma once

#include "cleanup/CleanupItem.h"
#include "core/Host.h"
#include "core/Scanner.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace lintbrook {

class SafeList;

// The model behind the Duplicates tab. scan() looks for files with the same content in the
// user's Downloads and Documents (on Linux where user-dirs.dirs puts them) on a background thread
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
    // For tests and tools: `safeList` (nullptr: the shared one) must outlive every scan this
    // scanner starts.
    DuplicateScanner(Host host, SafeList* safeList, QObject* parent = nullptr);

    // Starts a scan. Not while isScanning() (the tab's button is disabled then).
    void scan() override;

    // The items grouped by `groupID` (items without one left out), each group's items in list
    // order, groups by the size of their first item, largest first. Made anew on every call.
    [[nodiscard]] QList<Group> groups() const;

    // Moves the ticked copies to the Trash and drops them all from the list, moved or not; the
    // status counts the moves that succeeded and the groups still listed.
    void trashSelected() override;
    // Adds the ticked copies' paths to the safe list and drops them from the list.
    void markSelectedSafe() override;

    // Folder names the walk never enters (compared exactly, letter case included).
    [[nodiscard]] static const QStringList& skippedFolderNames();

    // The scope hint: "Scans: ~/Downloads & ~/Documents", naming the folders a scan reads under
    // the host's profile ("Scans: ~/Téléchargements & ~/Documents").
    [[nodiscard]] QString scopeText() const;

    // A copy's folder as the list shows it: the home folder at its start written "~".
    [[nodiscard]] static QString displayFolder(const QString& path, const QString& home);
};

} // namespace lintbrook
