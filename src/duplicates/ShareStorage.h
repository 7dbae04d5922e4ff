#pragma once

#include "core/PathReach.h"

#include <QString>
#include <cstdint>
#include <string>

namespace lintbrook::share {

// Freeing the space of a duplicate without losing its path: the copy is replaced by a clone of
// the copy kept, a file of its own that shares the kept copy's storage until either is changed.
// Only where the file system clones files (Btrfs, XFS made with reflinks, bcachefs).

// Whether files in `folder` can be cloned: two unnamed files made there clone one another. Leaves
// nothing behind; false where the folder cannot be opened or the platform has no clones.
[[nodiscard]] bool clonesSupported(const QString& folder);

// One file as the scan saw it.
struct File {
    QString path;
    FileIdentity identity;
    std::int64_t size = -1;
    std::int64_t modifiedSeconds = -1; // the modification time, whole seconds since the epoch; -1: unchecked
};

enum class Outcome {
    shared,  // the copy is now a clone of the kept file
    changed, // either file is no longer what the scan saw: both left as they are
    failed,  // a step failed (named in `reason`): the copy is left as it was
};

struct Result {
    Outcome outcome = Outcome::failed;
    QString reason; // empty when shared
};

// Replaces `copy` by a clone of `kept`. The clone is made beside the copy under a temporary name,
// compared byte for byte with both files, given the copy's owner, mode, extended attributes and
// times, and only then renamed over the copy. Any step failing removes the clone and leaves the
// copy untouched. Both files are reached below `home` without following a link and must still be
// the files the scan recorded; the copy must lie inside the home and have no other hard link (a
// rename would leave the other name holding the old storage).
[[nodiscard]] Result replaceWithClone(const std::string& home, const File& kept, const File& copy);

} // namespace lintbrook::share
