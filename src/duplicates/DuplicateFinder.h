#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <stop_token>

namespace lintbrook {

// Files with the same content: each path names a different file (device and inode).
struct DuplicateSet {
    QString digest;    // SHA-256 of the whole content, lower-case hexadecimal
    qint64 size = 0;   // bytes; the same for every file of the set
    QStringList paths; // in the order the walk found them
};

// Finds files with exactly the same content below a few folders.
//
// index() walks a folder: hidden entries and folders with one of the skipped names are not
// entered, links to folders are followed but no folder is entered twice (by device and inode, so
// a link cycle ends), and every regular file that is not empty goes into a size index. Two paths
// that reach one file (a hard link, a link to a file, a folder reached twice) are one file: the
// path found first stands for it.
//
// findDuplicates() then reads only what it must: nothing of a file whose size no other file
// has, the first 16 KiB of the rest, a 16 KiB sample from the end of large files whose starts
// agree, and the whole content only of files that still agree. A set is confirmed by the SHA-256
// of the whole content, so files that differ anywhere are never in one set. Files are read and
// hashed on several threads; memory grows with the number of files, never with their size.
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

    explicit DuplicateFinder(QStringList skippedFolderNames, std::stop_token stop = {});
    ~DuplicateFinder();
    DuplicateFinder(const DuplicateFinder&) = delete;
    DuplicateFinder& operator=(const DuplicateFinder&) = delete;

    // Threads that read and hash; 0 (the default) means one per core.
    void setThreadCount(int count);

    // Adds the files below `root` to the size index. A root that cannot be listed adds nothing.
    void index(const QString& root);

    // The sets of two or more files with equal content among everything indexed, largest files
    // first, then in the order the walk found them. `progress`, if given, is called on this thread
    // now and then with the fraction of the reading done so far (0 to 1).
    [[nodiscard]] QList<DuplicateSet> findDuplicates(const std::function<void(double)>& progress = {});

    [[nodiscard]] Stats stats() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace lintbrook
