#pragma once

#include "cleanup/CleanupDetectors.h"
#include "cleanup/CleanupItem.h"
#include "core/Host.h"
#include "core/ScanSteps.h"
#include "core/Scanner.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>

namespace lintbrook {

class SafeList;
struct SkipNotes;

// One step of the cleanup scan: the status text and progress shown before it runs, and the
// detector, which notes in its SkipNotes what it left out for the summary to say.
using CleanupStep = ScanStep<QList<CleanupItem>, const Host&, const ScanLimits&, SkipNotes&>;

// The model behind the Cleanup tab: runs the detectors one after another on one
// background job, drops what the safe list holds, lists the rest largest first, and offers the
// selection, mark-safe and Trash actions (main thread).
class CleanupScanner : public ListScanner<CleanupItem> {
public:
    // The process's home, system root and shared safe list (first touched by a scan or an
    // action, so opening the tab writes nothing).
    explicit CleanupScanner(QObject* parent = nullptr);
    // For tests and tools: `safeList` nullptr is the shared one.
    // The first runs the standard steps of the host's profile.
    CleanupScanner(Host host, std::shared_ptr<SafeList> safeList);
    CleanupScanner(Host host, std::shared_ptr<SafeList> safeList, QList<CleanupStep> steps,
                   QObject* parent = nullptr);

    // The detectors in the order they run: the four of macOS; on Linux build output, then the
    // Trash.
    [[nodiscard]] static QList<CleanupStep> standardSteps(Profile profile = Profile::macOS);

    // Starts a scan and returns at once; does nothing while one runs.
    void scan() override;
    // Moves the selected items to the Trash and drops them all from the list, moved or not; the
    // status counts only the moves that succeeded and sizes what is left.
    void trashSelected() override;
    // Adds the selected items' paths to the safe list and drops them from the list.
    void markSelectedSafe() override;

    // The Trash's row, when the scan listed one; nullptr otherwise.
    [[nodiscard]] const CleanupItem* trashRow() const;
    // Deletes for good, in the background, what the user's Trash held when the scan counted it
    // (what was trashed since stays), the scanner busy meanwhile with the progress in its status
    // ("Deleting 2 of 3 items..."). When it ends the Trash's row goes, or says what is left, and
    // the status names the first item that could not be deleted. Returns false and does nothing while a scan
    // or a move runs or when no Trash row is listed. Like a move, once started it runs to its end.
    bool emptyTrash();

private:
    QList<CleanupStep> m_steps;
    // When the last scan started: what was trashed after it is not what its Trash row counted.
    QDateTime m_scanStarted;
};

} // namespace lintbrook
