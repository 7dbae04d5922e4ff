#pragma once

#include "core/PathReach.h"

#include <QString>
#include <QUuid>
#include <optional>

namespace lintbrook {

// One thing the user could reclaim: a large file, an old download, a developer cache, the
// Homebrew cache, the Trash — and, in the Duplicates tab, one copy of a duplicated file. Identity is `id`:
// the same path found by two scans is two different items. Built with designated initialisers
// (`{.name = ..., .path = ..., ...}`), so that each of its texts is named where it is given.
struct CleanupItem {
    QUuid id = QUuid::createUuid();
    QString name;     // the row's title: a file or folder name, or a fixed label
    QString path;     // what the safe list keys on and what goes to the Trash
    QString category; // "Large Files", "Old Downloads", "Dev Caches", "Homebrew", "Trash", "Duplicates"
    QString detail;   // one line of explanation under the name
    qint64 size = 0;  // bytes, measured at scan time
    bool selected = false;
    // False for a row that only informs (the Trash, emptied by its own button): it has no tick
    // box, is never moved or marked safe and counts toward no "reclaimable" total.
    bool tickable = true;
    // The key shared by every copy of one duplicate group; absent on every cleanup finding.
    std::optional<QString> groupID = std::nullopt;
    // Carried for callers that want to remember where a copy came from; nothing sets it yet.
    std::optional<QString> originalPath = std::nullopt;
    // What `path` named when the scan ended; its move checks it (set by the scan's end).
    FileIdentity identity{};

    [[nodiscard]] QString formattedSize() const;
};

} // namespace lintbrook
