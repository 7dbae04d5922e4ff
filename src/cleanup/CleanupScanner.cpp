/*
 * Runs the cleanup detectors one after another on a background job, then filters, sorts and totals
 * what they found before handing it to the scanner. A second kind of job empties the Trash and
 * swaps its row for a fresh one. Both jobs work on copies of the scanner's state and hand their
 * results back through the link. A scan has to come first: it supplies the Trash row that emptying
 * requires and the start time that emptying passes on as its bound.
 */
#include "cleanup/CleanupScanner.h"

#include "cleanup/CleanupDetectors.h"
#include "cleanup/ProgramsInUse.h"
#include "core/ByteCount.h"
#include "core/DistinctSize.h"
#include "core/SafeList.h"
#include "core/SkipNotes.h"
#include "core/TrashBin.h"

#include <algorithm>
#include <unistd.h>

namespace lintbrook {

namespace {

// What the items would free: a file listed under two categories frees its bytes once, and the
// Trash's row, which no move frees, not at all.
qint64 totalSize(const QList<CleanupItem>& items) {
    // Filtering works on a copy, so the caller's list keeps its Trash row.
    QList<CleanupItem> movable = items;
    movable.removeIf([](const CleanupItem& item) { return !item.tickable; });
    return distinctPathTotal(movable);
}

} // namespace

CleanupScanner::CleanupScanner(QObject* parent)
    : CleanupScanner(Host(), nullptr, standardSteps(Host().profile()), parent) {}

// The host is copied, not moved, because its profile is read in the same argument list and the
// order of evaluation is not fixed.
CleanupScanner::CleanupScanner(Host host, std::shared_ptr<SafeList> safeList)
    : CleanupScanner(host, std::move(safeList), standardSteps(host.profile())) {}

CleanupScanner::CleanupScanner(Host host, std::shared_ptr<SafeList> safeList, QList<CleanupStep> steps,
                               QObject* parent)
    : ListScanner<CleanupItem>(std::move(host), std::move(safeList), parent)
    , m_steps(std::move(steps)) {}

QList<CleanupStep> CleanupScanner::standardSteps(Profile profile) {
    using Detector = QList<CleanupItem> (*)(const Host&, const ScanLimits&, SkipNotes*);
    // Converting a detector's name to the `Detector` pointer type picks the overload without `now`
    // where there are two, as with scanOldDownloads. Default arguments do not apply through a
    // pointer, so the wrapper passes the limits and notes itself.
    const auto step = [](const char* statusText, double progress, Detector detector) {
        return CleanupStep{QString::fromUtf8(statusText), progress,
                           [detector](const Host& host, const ScanLimits& limits, SkipNotes& notes) {
                               return detector(host, limits, &notes);
                           }};
    };
    QList<CleanupStep> steps{
        step("Finding large files...", 0.1, cleanup::scanLargeFiles),
        step("Finding old downloads...", 0.3, cleanup::scanOldDownloads),
        step("Checking dev caches...", 0.5, cleanup::scanDevCaches),
        step("Checking Homebrew...", 0.7, cleanup::scanHomebrew),
    };
    // These detectors cover Linux locations only. Their progress values continue upward from 0.7,
    // so the bar does not run backwards.
    if (profile == Profile::Linux) {
        steps.append(step("Checking browser caches...", 0.75, cleanup::scanCaches));
        steps.append(step("Finding build output...", 0.8, cleanup::scanBuildOutput));
        steps.append(step("Checking system caches...", 0.85, cleanup::scanSystemCaches));
        steps.append(step("Checking the Trash...", 0.9, cleanup::scanTrash));
    }
    return steps;
}

// Null before a scan has listed the Trash, or when it was empty. Use the pointer before the list
// next changes, since emptying removes this row.
const CleanupItem* CleanupScanner::trashRow() const {
    for (const CleanupItem& item : items())
        if (!item.tickable &&
            item.category == cleanup::kTrash) // the cheap test first: it runs over every row
            return &item;
    return nullptr;
}

// True means only that the job was started; the outcome arrives later as the status text.
bool CleanupScanner::emptyTrash() {
    if (isScanning() || !trashRow())
        return false;
    // Saved because the deletion reports its own fraction as progress; the finish puts this value
    // back.
    const double progressBefore = progress();
    (void)Scanner::beginScan(QStringLiteral("Emptying the Trash..."));
    startJobToTheEnd(this, [host = host(), progressBefore,
                            trashedBy = m_scanStarted](const ScanLink<CleanupScanner>& link) {
        const QStringList trashes = trashbin::trashFolders(host, ::getuid());
        const trashbin::Emptied emptied = trashbin::empty(
            trashes,
            [&link](qsizetype done, qsizetype total) {
                // Abandoning the link silences the reports but does not stop the deletion. With 3
                // of 12 done the progress is 0.25; a total of zero gives 1.0 instead of a division
                // by zero.
                if (!link.abandoned())
                    link.status(QStringLiteral("Deleting ") + QString::number(done) + QStringLiteral(" of ") +
                                    QString::number(total) + QStringLiteral(" items..."),
                                total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0);
            },
            trashedBy);
        if (link.abandoned())
            return;
        // What could not be deleted, or went in since the scan, is still in the Trash: its row says so.
        const QList<CleanupItem> left = cleanup::scanTrash(host, link.limits());
        QString status = QStringLiteral("Deleted ") + QString::number(emptied.deleted) +
                         QStringLiteral(" items from the Trash");
        // Only the first failure is spelled out: with three, the text names one and adds "(and 2
        // more)".
        if (!emptied.failures.isEmpty()) {
            status += QStringLiteral(" \u2014 could not delete ") + emptied.failures.first();
            if (emptied.failures.size() > 1)
                status += QStringLiteral(" (and ") + QString::number(emptied.failures.size() - 1) +
                          QStringLiteral(" more)");
        }
        // The old row goes first, so a Trash that still holds something is not listed twice.
        link.post([left, status, progressBefore](CleanupScanner& self) {
            self.removeWhere(
                [](const CleanupItem& item) { return item.category == cleanup::kTrash && !item.tickable; });
            // scanTrash returns at most one row, so the first is the whole result. Its size has
            // usually shrunk, hence the new sort: a row that fell from 5 GiB to 1 MiB moves down
            // below larger files.
            if (!left.isEmpty()) {
                QList<CleanupItem> items = self.items();
                items.append(left.first());
                std::stable_sort(items.begin(), items.end(),
                                 [](const CleanupItem& a, const CleanupItem& b) { return a.size > b.size; });
                self.replaceItems(std::move(items));
            }
            self.Scanner::finishScan(status, progressBefore);
        });
    });
    return true;
}

void CleanupScanner::scan() {
    if (!beginScan(QStringLiteral("Starting cleanup scan...")))
        return;
    // Whole seconds, as the Trash's records give the time.
    m_scanStarted = QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());

    // The job shares ownership of the safe list, so the list outlives the job's use of it, and
    // sees it as const.
    startJob(this, [host = host(), list = std::shared_ptr<const SafeList>(safeList()),
                    steps = m_steps](const ScanLink<CleanupScanner>& link) {
        const ScanLimits limits = link.limits();
        QList<CleanupItem> found;
        SkipNotes notes;
        if (!runSteps(link, steps, found, host, limits, notes))
            return; // the tab is gone; nothing would be shown
        // Filtering comes before the summary, so safe items add neither to the count nor to the
        // total. The test is by path, so a file found under two categories loses both rows.
        found.removeIf([list](const CleanupItem& item) { return list->isSafe(item.path); });
        // What the session starts stays where it is, whatever its size or age.
        found = cleanup::withoutProgramsInUse(std::move(found), cleanup::programsInUse(host, limits));
        // Largest first; rows of equal size keep the order in which the steps found them.
        std::stable_sort(found.begin(), found.end(),
                         [](const CleanupItem& a, const CleanupItem& b) { return a.size > b.size; });
        // What was left out (a folder linked out of the home, a name that is not valid
        // UTF-8) is said rather than hidden; an ordinary home's summary is unchanged.
        const QString summary = QStringLiteral("Found ") + QString::number(found.size()) +
                                QStringLiteral(" items (") + formatByteCount(totalSize(found)) +
                                QStringLiteral(" reclaimable)") + notes.summaryNote();
        // The summary has to be complete before this call moves the list away. Its count is of
        // rows, its total of bytes: one 300 MiB file under two categories plus the Trash row reads
        // as 3 items but 300 MiB.
        link.finish(std::move(found), summary);
    });
}

// The callback only words the result; "remaining" follows the same rule as the scan's total,
// leaving out the Trash row.
void CleanupScanner::trashSelected() {
    trashSelectedWith([](int moved, const QList<CleanupItem>& left) {
        return QStringLiteral("Moved ") + QString::number(moved) + QStringLiteral(" items to Trash \u2014 ") +
               formatByteCount(totalSize(left)) + QStringLiteral(" remaining");
    });
}

void CleanupScanner::markSelectedSafe() {
    markSelectedSafeWith([](qsizetype marked) {
        return QStringLiteral("Marked ") + QString::number(marked) + QStringLiteral(" items as safe");
    });
}

} // namespace lintbrook
