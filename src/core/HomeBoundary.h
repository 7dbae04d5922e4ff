#pragma once

#include "core/PathReach.h"

#include <QString>
#include <optional>

// The program's one promise about where it acts: everything it offers lies inside the home (or a
// folder the user chose), reached without following a link below that root, and a move acts on
// the very file the scan looked at. Every scanner and every move goes through these functions, so
// a link planted in the home, a variable naming a system folder or a path swapped between scan and
// move cannot lead anywhere else.
namespace lintbrook {

// The identity of what `path` names, a final link itself rather than what it leads to; unknown
// when nothing is there.
[[nodiscard]] FileIdentity identityOf(const QString& path);

// Where an entry lies, opened without following any link below `root`: the descriptor of its
// parent folder and its own name (its exact bytes), so that a rename relative to the parent acts
// on it and nothing else.
struct ReachedEntry {
    UniqueFd parent;
    QByteArray name;
    FileIdentity identity;
};

// Opens the way to `path` from `root` one component at a time, never following a link at a
// component below `root` (`root` itself may be reached through links: it is the user's own home
// or a folder they chose). The final component is not followed either: a link there is the entry.
// `path` must be `root` followed by clean components; nullopt when it is not, when a component on
// the way is a link or not a folder, or when the entry does not exist.
[[nodiscard]] std::optional<ReachedEntry> reachBelow(const QString& root, const QString& path);

// Whether `path` lies below `root` as reachBelow judges it (no link followed on the way), and its
// identity then; unknown when it does not.
[[nodiscard]] FileIdentity identityBelow(const QString& root, const QString& path);

// The entry a scan offered at `path` with `recorded` as its identity, reached as the scan reached
// it: below `home` without following a link when it lies inside the home, through its parent
// folder's own path otherwise (system files a Security finding names). nullopt when it cannot be
// reached so, when `recorded` is unknown, or when what the path names now is another file than
// the recorded one: a move then leaves it where it is.
[[nodiscard]] std::optional<ReachedEntry> reachRecorded(const QString& home, const QString& path,
                                                        const FileIdentity& recorded);

// How a scan's offered path stands against the home boundary when the scan ends.
enum class Offer {
    inside,  // inside `home`, reached without a link below it (or not there at all)
    linked,  // inside `home` as text, but reached through a link below it
    outside, // not inside `home`
};
// Judges `path` and gives its identity (unknown when nothing is there or it is not inside).
[[nodiscard]] Offer judgeOffer(const QString& home, const QString& path, FileIdentity* identity);

// judgeOffer for many paths below one home: the folders on their way are opened once for all the
// paths that share them (reach::Walker), so that judging a scan's hundred thousand rows costs one
// look per row, not a walk from the home per row. Paths judged in sorted order share the most.
class OfferJudge {
public:
    explicit OfferJudge(QString home);
    [[nodiscard]] Offer judge(const QString& path, FileIdentity* identity);

private:
    QString m_home;
    reach::Walker m_walker;
};

// A folder a scan reads (~/Downloads, ~/Library/Caches, an XDG folder) as it is to be walked.
// The folder may itself be a link, or lie below one: it is followed once when what it leads to
// lies inside `home`, and the walk then starts at that real folder. nullopt when it leads outside
// the home, dangles or leads to something that is not a folder, or when `folder` is not inside
// `home` at all (an XDG variable naming /etc): the caller skips it and says so. A folder that does
// not exist (and no link on its way) is returned as it is: there is simply nothing to walk.
struct ScanFolder {
    QString path;            // the real folder to walk, below `home` without links
    bool linkedAway = false; // `folder` was reached through a link
};
[[nodiscard]] std::optional<ScanFolder> scanFolderWithin(const QString& home, const QString& folder);

// "~/Downloads links outside your home folder — not scanned": the summary note for a folder
// scanFolderWithin refused. `shownFolder` is the folder as the user knows it ("~/Downloads").
[[nodiscard]] QString linksOutsideText(const QString& shownFolder);

} // namespace lintbrook
