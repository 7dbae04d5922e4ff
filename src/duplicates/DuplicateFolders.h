#pragma once

#include "core/Host.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <optional>

namespace lintbrook {

// One folder the Duplicates tab scans, as the user chose it.
struct ChosenFolder {
    QString path;           // absolute and clean
    bool reference = false; // "Keep": its copies are never ticked by a selection rule

    friend bool operator==(const ChosenFolder&, const ChosenFolder&) = default;
};

// The folders the Duplicates tab scans, kept in "duplicate-folders.json" beside the safe list:
// on Linux in $XDG_CONFIG_HOME/lintbrook, on macOS in the Library folder. The file is a JSON
// object {"folders": [{"path": "/home/me/Downloads", "keep": false}, ...]}.
//
// Without a usable file the tab scans the profile's Downloads and Documents. A file that cannot
// be read as such a list is kept aside as "duplicate-folders.json.corrupt" (".corrupt.1"... when
// that name is taken) by the next save, never overwritten: nothing the user chose is lost.
class DuplicateFolders {
public:
    // The profile's Downloads and Documents (on Linux where user-dirs.dirs puts them), those
    // that are set, once each; none a reference folder.
    [[nodiscard]] static QList<ChosenFolder> defaults(const Host& host);
    // Where `host`'s profile keeps the list.
    [[nodiscard]] static QString fileFor(const Host& host);

    // The list in `bytes`; nullopt when they are not such a list. Entries without an absolute
    // path are dropped, paths are cleaned, a folder named twice is kept once (the first).
    [[nodiscard]] static std::optional<QList<ChosenFolder>> parse(const QByteArray& bytes);
    [[nodiscard]] static QByteArray serialize(const QList<ChosenFolder>& folders);

    // The list kept in `file`; `host`'s defaults when the file is missing or unusable (and
    // `usable`, when given, says which).
    [[nodiscard]] static QList<ChosenFolder> load(const QString& file, const Host& host,
                                                  bool* usable = nullptr);
    // Replaces the file's list with `folders`, atomically, making its folder (private to the
    // user) when missing, inside `host`'s home only. A file there that does not hold a usable
    // list is kept aside first. False with the reason in `error` when nothing was written.
    [[nodiscard]] static bool save(const QString& file, const Host& host, const QList<ChosenFolder>& folders,
                                   QString* error = nullptr);
};

} // namespace lintbrook
