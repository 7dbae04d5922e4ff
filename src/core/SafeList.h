#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>
#include <shared_mutex>

namespace lintbrook {

// The user's list of paths that are never offered for removal again, kept as a JSON array of
// strings in "Library/Application Support/Lintbrook/safelist.json". Paths are compared exactly:
// no link resolving, no trailing-slash handling, case-sensitive.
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
    // The one list of the running program, for the platform's home folder.
    static SafeList& shared();

    // A list stored in `directory` (created if missing), loaded at once. shared() uses the
    // default location; tests and lintbrook-scan --home make their own. With a `home`, the
    // folder is used only while it stays inside that home once links are followed: a Library
    // folder linked elsewhere is neither read, created through nor written to.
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
    // save.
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

    // The folder the list lives in, below `home`.
    [[nodiscard]] static QString directoryFor(const QString& home);

Q_SIGNALS:
    void safePathsChanged();

private:
    // A standard lock rather than Qt's, whose futexes ThreadSanitizer cannot see.
    mutable std::shared_mutex m_lock;
    QSet<QString> m_paths;
    QHash<QString, QString> m_tabs; // path → tab, only for paths on the list
    [[nodiscard]] bool folderUsable() const;
    [[nodiscard]] QString tabsFile() const;
    void loadTabs();
    void saveTabs();

    QString m_file;
    QString m_home;
    QString m_saveError;
    bool m_keepAsideBeforeSave = false;
};

} // namespace lintbrook
