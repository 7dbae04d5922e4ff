#pragma once

#include "core/HomeBoundary.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stop_token>

namespace lintbrook {

// Files with the same content: each path names a different file (device and inode).
struct DuplicateSet {
    QString digest;                 // SHA-256 of the whole content, lower-case hexadecimal
    qint64 size = 0;                // bytes; the same for every file of the set
    QStringList paths;              // in the order the walk found them
    QList<FileIdentity> identities; // of each path's file, as it was read
    QList<qint64> modified;         // of each path's file, seconds since the epoch, as last seen
};

// Finds files with exactly the same content below a few folders.
//
// index() walks a folder: hidden entries, folders with one of the skipped names and folders
// holding a marker entry (setSkippedFolderMarkers) are not entered, and links are never
// followed, neither to folders nor to files: every path found lies below the folder without a
// link on its way, so it cannot lead out of it. A link is not a copy either; what it leads to is
// found where it lies, if it lies below. A folder reached twice (a bind mount) is entered once.
// Every regular file that is not empty goes into a size index. Two paths that reach one file (a
// hard link) are one file: the path found first stands for it. A name that is not valid UTF-8 is
// left out (a folder with all it holds) and counted: its path could not be written down so that
// it names that file and no other.
//
// findDuplicates() then reads only what it must: nothing of a file whose size no other file
// has, the first 16 KiB of the rest, a 16 KiB sample from the end of large files whose starts
// agree, and the whole content only of files that still agree. A set is confirmed by the SHA-256
// of the whole content, so files that differ anywhere are never in one set. Files are read and
// hashed on several threads, the starts from the walk on: once a second file of a size is found,
// the other cores read both while the walk goes on; memory grows with the number of files, never with their
// size.
//
// A file is compared as it is when it is read, at the size it has then, not the one the walk
// indexed. A file whose size, modification or change time, device or inode differ between its
// first read and its last look (after all reading, through its path from the walked folder, no
// link followed), or that no longer is the file the walk found, is left out and counted.
//
// Entries that cannot be listed, examined or read are left out silently. Everything stops soon
// after `stop` is requested; what was found so far is then incomplete and should be dropped.
class DuplicateFinder {
public:
    // What the finder read to reach its answer (for tests and benchmarks).
    struct Stats {
        qint64 filesIndexed = 0; // files in the size index
        qint64 filesOpened = 0;  // opens for reading, counted once per stage
        qint64 bytesRead = 0;
    };

    // What the finder left out that the user should hear about.
    struct Skipped {
        qsizetype undecodableNames = 0; // files and folders whose names are not valid UTF-8
        qsizetype changedFiles = 0;     // files that changed while they were compared
    };

    explicit DuplicateFinder(QStringList skippedFolderNames, std::stop_token stop = {});
    ~DuplicateFinder();
    DuplicateFinder(const DuplicateFinder&) = delete;
    DuplicateFinder& operator=(const DuplicateFinder&) = delete;

    // Names of entries that mark a folder as not the user's own files: a folder below a walked
    // folder that holds an entry of one of these names (of any kind, hidden or not) is not
    // entered, as a folder of a skipped name is not.
    void setSkippedFolderMarkers(const QStringList& names);

    // Threads that read and hash; 0 (the default) means one per core.
    void setThreadCount(int count);

    // Adds the files below `root` to the size index. `root` itself may be reached through links
    // (the caller chose it); nothing below it is. A root that cannot be listed adds nothing.
    void index(const QString& root);

    // The sets of two or more files with equal content among everything indexed, largest files
    // first, then in the order the walk found them. `progress`, if given, is called on this thread
    // now and then with the fraction of the reading done so far (0 to 1), and with 1 once every
    // file is read, before the last look at them. Once it has answered, the index is let go (a
    // finder answers once); stats() and skipped() still tell what it did.
    [[nodiscard]] QList<DuplicateSet> findDuplicates(const std::function<void(double)>& progress = {});

    [[nodiscard]] Stats stats() const;
    [[nodiscard]] Skipped skipped() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace lintbrook
