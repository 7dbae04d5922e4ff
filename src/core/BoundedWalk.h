#pragma once

#include "core/Command.h"
#include "core/FileAccess.h"

#include <QString>
#include <chrono>
#include <functional>

namespace lintbrook {

// How far a walk may go: levels below its start, entries seen in all, and time.
struct WalkBounds {
    int maxDepth = 6;
    qsizetype maxEntries = 2'000'000;
    std::chrono::milliseconds bound = std::chrono::minutes(10);
};

// What a walk does with a folder it visited.
enum class WalkOn { descend, skip };

// Walks the folders below `start` (a real folder the caller reached without links), depth first:
// `visit(folder, depth, listing)` sees each folder (the start at depth 0) with its entries and
// says whether to go into its subfolders. A link is never followed (a link to a folder is not a
// subfolder), nor a folder deeper than `bounds.maxDepth`. Returns false when the walk was cut
// short: the scan stopped, or the entries or the time of `bounds` ran out.
[[nodiscard]] bool walkFolders(
    const QString& start, const WalkBounds& bounds, const ScanLimits& limits,
    const std::function<WalkOn(const QString& folder, int depth, const FolderListing& listing)>& visit);

// Whether `path` is a folder itself, not a link to one.
[[nodiscard]] bool isRealFolder(const QString& path);

} // namespace lintbrook
