#pragma once

#include "core/Host.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <shared_mutex>

namespace lintbrook {

// The user's list of paths that are never offered for removal again, kept as a JSON array of
// strings: on macOS in "Library/Application Support/Lintbrook/safelist.json", on Linux in
// "$XDG_CONFIG_HOME/lintbrook/safelist.json" (placeFor). Paths are compared exactly: no link
// resolving, no trailing-slash handling, case-sensitive.
//
// The tab each path was marked in is kept beside it, in "safelist-tabs.json" (a JSON object of
// path → tab title), so that the list file keeps the shape every earlier version reads. The tabs
// only describe the marks: a path is safe whether or not its tab is known.
//
// isSafe() may be called from any thread while the main thread marks paths. Every change is
// saved at once; a failed save is reported (false, with saveError()) and the in-memory list still
// applies until the program ends.
class SafeList : public QObject {
    Q_OBJECT

public:
    // Where a list is kept.
    struct Place {
        QString directory{}; // where the list is read and saved
        QString home{};      // the folder it must stay inside once links are followed; empty: any
        // A list an earlier version kept elsewhere: its paths are read with the list at every
        // start (and so saved into it with the next mark), but the file is never changed.
        QString oldDirectory{};
        // Whether the folder is made at once (as on macOS) or only by the first save, so that a
        // scan that marks nothing leaves nothing behind.
        bool createAtStart = true;
    };

    // The one list of the running program, for the default Host's home folder and profile. It
    // lives to the process's end; scanners and their jobs share it like any other list.
    static const std::shared_ptr<SafeList>& shared();

    // Where `host`'s profile keeps the list. macOS: the Library folder (directoryFor), made at
    // start. Linux: "lintbrook" in $XDG_CONFIG_HOME (~/.config unless the variable names an
    // absolute folder inside the home), made by the first save, with the Library folder read as
    // the old list; nothing is ever created below ~/Library there.
    [[nodiscard]] static Place placeFor(const Host& host);
    explicit SafeList(Place place);

    // A list stored in `directory` (created at once if missing), loaded at once; tests make
    // their own. With a `home`, the folder is used only while it stays inside that home once
    // links are followed: a folder linked elsewhere is neither read, created through nor written
    // to (nor is an old list's folder read then).
    explicit SafeList(const QString& directory, const QString& home = {});

    [[nodiscard]] bool isSafe(const QString& path) const;
    // Each changes the list, then saves it; false when the save failed.
    bool markSafe(const QString& path);
    bool markSafe(const QStringList& paths);
    // The same, remembering `tab` (a tab's title) as where they were marked.
    bool markSafe(const QStringList& paths, const QString& tab);
    bool unmark(const QString& path);
    // Takes `paths` off the list and saves it. When the save fails they are put back and false
    // is returned (saveError() says why): the file still holds them, so dropping them only for
    // this run would have the next start hide them again without a word.
    bool unmark(const QStringList& paths);

    // Replaces the list with the file's content; leaves it unchanged when the file is missing,
    // unreadable (a FIFO or device is not opened) or not a JSON array. Elements that are not
    // strings are dropped and the strings kept; such a file is still kept aside before the next
    // save. While there is no usable list of our own, adds the strings of the old list, if any
    // (one that cannot be read adds none).
    void load();
    // Writes the whole list atomically. A file that failed to load is first kept aside as
    // "safelist.json.corrupt" (".corrupt.1", ".corrupt.2"... when that name is taken), so nothing
    // the user once marked is silently lost. Returns false when the file could not be written
    // (read-only folder, full disk); saveError() then says why and the old file is untouched.
    bool save();
    // Why the last save failed, in words for the status line; empty after a good save.
    [[nodiscard]] const QString& saveError() const { return m_saveError; }

    // The paths a safe-list file holds: nullopt when it is not a JSON array; `complete` (when
    // given) says whether every element was a string.
    [[nodiscard]] static std::optional<QSet<QString>> parse(const QByteArray& bytes,
                                                            bool* complete = nullptr);

    [[nodiscard]] QSet<QString> safePaths() const;
    // The title of the tab `path` was marked in; empty when that is not known (marked by an
    // earlier version, or the tabs file could not be read or written).
    [[nodiscard]] QString tabOf(const QString& path) const;
    [[nodiscard]] const QString& fileURL() const { return m_file; }

    // The Library folder below `home` ("Library/Application Support/Lintbrook"): the list's folder
    // on macOS, and where an earlier version kept it on Linux.
    [[nodiscard]] static QString directoryFor(const QString& home);
    // The file of the old list that is read as well; empty when there is none.
    [[nodiscard]] const QString& oldFileURL() const { return m_oldFile; }

Q_SIGNALS:
    void safePathsChanged();

private:
    // A standard lock rather than Qt's, whose futexes ThreadSanitizer cannot see.
    mutable std::shared_mutex m_lock;
    QSet<QString> m_paths;
    QHash<QString, QString> m_tabs; // path → tab, only for paths on the list
    [[nodiscard]] bool folderUsable() const;
    [[nodiscard]] QSet<QString> readOldList() const;
    [[nodiscard]] bool makeFolder();
    [[nodiscard]] QString tabsFile() const;
    void loadTabs();
    void saveTabs();

    QString m_file;
    QString m_home;
    QString m_oldFile;
    bool m_createAtStart = true;
    QString m_saveError;
    bool m_keepAsideBeforeSave = false;
};

} // namespace lintbrook
