#include "cleanup/CleanupScanner.h"

#include "cleanup/CleanupDetectors.h"
#include "core/ByteCount.h"
#include "core/SafeList.h"
#include "core/SkipNotes.h"

#include <algorithm>

namespace lintbrook {

namespace {

qint64 totalSize(const QList<CleanupItem>& items) {
    qint64 total = 0;
    for (const CleanupItem& item : items)
        total += item.size;
    return total;
}

} // namespace

CleanupScanner::CleanupScanner(QObject* parent)
    : CleanupScanner(Host(), nullptr, standardSteps(), parent) {}

CleanupScanner::CleanupScanner(Host host, SafeList* safeList, QList<CleanupStep> steps, QObject* parent)
    : ListScanner<CleanupItem>(std::move(host), safeList, parent)
    , m_steps(std::move(steps)) {}

QList<CleanupStep> CleanupScanner::standardSteps() {
    using Detector = QList<CleanupItem> (*)(const Host&, const ScanLimits&, SkipNotes*);
    const auto step = [](const char* statusText, double progress, Detector detector) {
        return CleanupStep{QString::fromUtf8(statusText), progress,
                           [detector](const Host& host, const ScanLimits& limits, SkipNotes& notes) {
                               return detector(host, limits, &notes);
                           }};
    };
    return {
        step("Finding large files...", 0.1, cleanup::scanLargeFiles),
        step("Finding old downloads...", 0.3, cleanup::scanOldDownloads),
        step("Checking dev caches...", 0.5, cleanup::scanDevCaches),
        step("Checking Homebrew...", 0.7, cleanup::scanHomebrew),
    };
}

void CleanupScanner::scan() {
    if (!beginScan(QStringLiteral("Starting cleanup scan...")))
        return;

    startJob(this,
             [host = host(), list = &safeList(), steps = m_steps](const ScanLink<CleanupScanner>& link) {
                 const ScanLimits limits = link.limits();
                 QList<CleanupItem> found;
                 SkipNotes notes;
                 if (!runSteps(link, steps, found, host, limits, notes))
                     return; // the tab is gone; nothing would be shown
                 found.removeIf([list](const CleanupItem& item) { return list->isSafe(item.path); });
                 std::stable_sort(found.begin(), found.end(),
                                  [](const CleanupItem& a, const CleanupItem& b) { return a.size > b.size; });
                 // What was left out (a folder linked out of the home, a name that is not valid
                 // UTF-8) is said rather than hidden; an ordinary home's summary is unchanged.
                 const QString summary = QStringLiteral("Found ") + QString::number(found.size()) +
                                         QStringLiteral(" items (") + formatByteCount(totalSize(found)) +
                                         QStringLiteral(" reclaimable)") + notes.summaryNote();
                 link.finish(std::move(found), summary);
             });
}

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
