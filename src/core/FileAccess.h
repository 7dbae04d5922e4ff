#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

// Reading what lies on disk without trusting it: every file a scan reads and every folder it
// lists or creates may have been placed there by someone else.
namespace lintbrook {

// The bytes of `path` when it is a regular file (a link to one included), at most `limit` of
// them. A FIFO, device, socket or folder is never opened, so nothing blocks on it; a missing or
// unreadable file is nullopt as well. `complete` says whether the whole file fit in `limit`.
struct FileBytes {
    QByteArray bytes;
    bool complete = true;
};
[[nodiscard]] std::optional<FileBytes> readRegularFile(const QString& path, qint64 limit);

// The same, for readers that need the whole file (a property list, a JSON document): a file
// larger than `limit` counts as unreadable.
[[nodiscard]] std::optional<QByteArray> readWholeRegularFile(const QString& path, qint64 limit);

// Whether `path` is `folder` or lies below it, judged on the text alone: no link is followed.
// Both are clean absolute paths.
[[nodiscard]] bool isInside(const QString& path, const QString& folder);

// The last component of `path`: "/usr/bin/vim" → "vim", "vim" → "vim".
[[nodiscard]] QString fileNameOf(const QString& path);

// Whether `path`, once every link on the way is followed, still lies inside `folder` (or is it).
// A path that does not exist yet is judged by its nearest existing ancestor, so that a folder
// about to be created is never created through a link that leads out of `folder`; a dangling
// link on the way counts as leading out.
[[nodiscard]] bool staysInside(const QString& path, const QString& folder);

// Makes `directory` and every missing folder on its way, private to the user as the XDG
// convention asks for the program's own data; false when one could not be made. A link on the
// way is left as it is, never replaced by a folder.
[[nodiscard]] bool makePrivateFolders(const QString& directory);

// The text of a file name's bytes when they are valid UTF-8 that turns back into exactly those
// bytes; nullopt otherwise. A name that fails cannot be held as a path that reaches the file
// again: its text, invalid bytes replaced, may well name another file.
[[nodiscard]] std::optional<QString> decodedFileName(QByteArrayView raw);

// The entry names of `folder` in the order the file system returns them, hidden ones included,
// not recursive; empty when it cannot be listed. Names that are not valid UTF-8 cannot be turned
// into a path that reaches the file again, so they are left out of `names` and counted in
// `undecodable` (with their text, invalid bytes replaced, in `undecodableNames`, and their exact
// bytes, which still reach the file relative to `folder`, in `undecodableBytes`), for the caller
// to report.
struct FolderListing {
    QStringList names;
    QStringList undecodableNames;
    QList<QByteArray> undecodableBytes; // in the order of undecodableNames
    [[nodiscard]] qsizetype undecodable() const { return undecodableNames.size(); }
};
[[nodiscard]] FolderListing listFolderEntries(const QString& folder);

// The same as readRegularFile for the entry `name` of `folder`, named by its exact bytes (as
// FolderListing::undecodableBytes gives them): a name that is not valid UTF-8 has no path the
// program can hold, yet what it names can still be read. nullopt as well when `name` is not a
// single component.
[[nodiscard]] std::optional<FileBytes> readRegularFileAt(const QString& folder, const QByteArray& name,
                                                         qint64 limit);

// A file name that is not valid UTF-8, shown byte for byte: its valid parts as they are, every
// other byte and every control character as \xNN, a backslash as \\ ("updater\xff.desktop").
// Unlike a replacement character (U+FFFD), the text never reads as another name that may lie
// beside it, and two different names never read alike.
[[nodiscard]] QString escapedFileName(QByteArrayView name);

// Whether `name` is valid UTF-8, and so text that names the file again (QFile::encodeName gives
// back the same bytes).
[[nodiscard]] bool isValidUtf8(QByteArrayView name);

} // namespace lintbrook
