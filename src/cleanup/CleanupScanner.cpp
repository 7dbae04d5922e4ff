#include "cleanup/CleanupScanner.h"

#include "cleanup/CleanupDetectors.h"
#include "core/ByteCount.h"
#include "core/SafeList.h"
#include "core/Trash.h"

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
    : ListScanner<CleanupItem>(parent)
    , m_host(std::move(host))
    , m_safeList(safeList)
    , m_steps(std::move(steps)) {}

QList<CleanupStep> CleanupScanner::standardSteps() {
    return {
        {QStringLiteral("Finding large files..."), 0.1,
         [](const Host& host, std::stop_token stop) { return cleanup::scanLargeFiles(host, stop); }},
        {QStringLiteral("Finding old downloads..."), 0.3,
         [](const Host& host, std::stop_token stop) { return cleanup::scanOldDownloads(host, stop); }},
        {QStringLiteral("Checking dev caches..."), 0.5, cleanup::scanDevCaches},
        {QStringLiteral("Checking Homebrew..."), 0.7, cleanup::scanHomebrew},
    };
}

SafeList& CleanupScanner::safeList() const {
    return m_safeList ? *m_safeList : SafeList::shared();
}

void CleanupScanner::scan() {
    if (isScanning())
        return;
    setScanning(true);
    replaceItems({});
    setStatus(QStringLiteral("Starting cleanup scan..."), 0);

    startJob(this,
             [host = m_host, list = &safeList(), steps = m_steps](const ScanLink<CleanupScanner>& link) {
                 QList<CleanupItem> found;
                 for (const CleanupStep& step : steps) {
                     if (link.abandoned())
                         return; // the tab is gone; nothing would be shown
                     link.status(step.statusText, step.progress);
                     found.append(step.run(host, {}));
                 }
                 found.removeIf([list](const CleanupItem& item) { return list->isSafe(item.path); });
                 std::stable_sort(found.begin(), found.end(),
                                  [](const CleanupItem& a, const CleanupItem& b) { return a.size > b.size; });
                 const QString summary = QStringLiteral("Found ") + QString::number(found.size()) +
                                         QStringLiteral(" items (") + formatByteCount(totalSize(found)) +
                                         QStringLiteral(" reclaimable)");
                 link.post([found = std::move(found), summary](CleanupScanner& self) {
                     self.replaceItems(found);
                     self.setScanning(false);
                     self.setStatus(summary, 1.0);
                 });
             });
}

void CleanupScanner::trashSelected() {
    const int moved = trash::moveToTrash(selectedPaths());
    removeWhere([](const CleanupItem& item) { return item.selected; });
    setStatusText(QStringLiteral("Moved ") + QString::number(moved) +
                  QStringLiteral(" items to Trash \u2014 ") + formatByteCount(totalSize(items())) +
                  QStringLiteral(" remaining"));
}

void CleanupScanner::markSelectedSafe() {
    const QStringList paths = selectedPaths();
    safeList().markSafe(paths);
    removeWhere([](const CleanupItem& item) { return item.selected; });
    setStatusText(QStringLiteral("Marked ") + QString::number(paths.size()) +
                  QStringLiteral(" items as safe"));
}

void CleanupScanner::deselectAll() {
    selectWhere([](const CleanupItem&) { return true; }, false);
}

qint64 CleanupScanner::selectedSize() const {
    qint64 total = 0;
    for (const CleanupItem& item : items())
        total += item.selected ? item.size : 0;
    return total;
}

} // namespace lintbrook
