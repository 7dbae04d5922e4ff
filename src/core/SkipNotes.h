#pragma once

#include "core/HomeBoundary.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

namespace lintbrook {

// What a scan left out on purpose, for its summary to say instead of hiding it: folders it did
// not read because they lead out of the home, and entries whose names are not valid UTF-8 (a
// path the program can hold would not reach them again, and a row could not show them as they
// are).
struct SkipNotes {
    QStringList linkedAway;    // as the user knows them ("~/Downloads", "$XDG_CONFIG_HOME"), once each
    QSet<QString> undecodable; // their paths, invalid bytes replaced: one entry found twice counts once

    void addLinkedAway(const QString& shownFolder);
    void addUndecodable(const QString& path) { undecodable.insert(path); }
    void addUndecodable(const QString& folder, const QStringList& names);

    // What the summary appends: " — ~/Downloads links outside your home folder — not scanned",
    // then " — 2 items with names that are not valid UTF-8 were skipped"; "" when nothing was
    // skipped, so that the summary of an ordinary home stays as it always was.
    [[nodiscard]] QString summaryNote() const;
};

// scanFolderWithin for a fixed place a scan reads (~/Downloads, a cache, an XDG folder), telling
// the user about a refusal that hides something: when a link on the way, or a variable, leads to
// something that exists outside the home, `notes` (when given) gets `shownFolder` — or, when
// that is empty, the first link on the way as "~/Library/Developer". A folder that is missing,
// dangles or is a plain file is no news. A folder named outside the home whose real place lies
// inside it (a home reached through a link of its own, named the other way) is walked there.
[[nodiscard]] std::optional<ScanFolder> scanFolderNoting(const QString& home, const QString& folder,
                                                         SkipNotes* notes, const QString& shownFolder = {});

} // namespace lintbrook
