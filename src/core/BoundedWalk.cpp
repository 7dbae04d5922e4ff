/*
 * Walks a folder tree depth first with its own stack instead of recursion, handing each listing to
 * visit. A stop, the deadline or too many entries ends it with false; reaching the depth limit
 * does not.
 */
#include "core/BoundedWalk.h"

#include <QFile>
#include <sys/stat.h>

namespace lintbrook {

bool isRealFolder(const QString& path) {
    struct stat info {};
    // lstat() does not follow links, so a link to a folder is not entered and cannot lead the walk
    // in a circle.
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool walkFolders(const QString& start, const WalkBounds& bounds, const ScanLimits& limits,
                 const std::function<WalkOn(const QString&, int, const FolderListing&)>& visit) {
    const auto deadline = std::chrono::steady_clock::now() + std::min(bounds.bound, limits.cap);
    qsizetype seen = 0;
    struct Pending {
        QString folder;
        int depth;
    };
    QList<Pending> pending{{start, 0}};
    while (!pending.isEmpty()) {
        if (limits.stopped() || std::chrono::steady_clock::now() > deadline)
            return false;
        const Pending next = pending.takeLast();
        const FolderListing listing = listFolderEntries(next.folder);
        seen += listing.names.size() + listing.undecodable();
        // Checked before the visit: with a maximum of 100, 90 seen and 20 more here, this folder
        // is never handed over.
        if (seen > bounds.maxEntries)
            return false;
        if (visit(next.folder, next.depth, listing) == WalkOn::skip || next.depth >= bounds.maxDepth)
            continue;
        // Pushed in reverse so that the folders are visited in listing order.
        for (qsizetype i = listing.names.size() - 1; i >= 0; --i) {
            const QString path = next.folder + QLatin1Char('/') + listing.names[i];
            if (isRealFolder(path))
                pending.append({path, next.depth + 1});
        }
    }
    return true;
}

} // namespace lintbrook
