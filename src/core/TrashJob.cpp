#include "core/TrashJob.h"

#include <QElapsedTimer>

namespace lintbrook::detail {

QString movingText(qsizetype count) {
    return QStringLiteral("Moving ") + QString::number(count) + QStringLiteral(" items to Trash...");
}

void (*beforeTrashMoves)(const QList<trash::Item>& items) = nullptr;

TrashMoves moveToTrash(const QList<trash::Item>& items, const QString& home, const TrashFallback& fallback,
                       TrashedRows leaving, const std::function<void(const QString&, double)>& status) {
    if (beforeTrashMoves)
        beforeTrashMoves(items);
    // Progress goes to the main thread a few times a second, not once per item: thousands of
    // repaints would cost more than the moves.
    constexpr qint64 kProgressIntervalMs = 50;
    const QString moving = movingText(items.size());
    QElapsedTimer sinceReport;
    sinceReport.start();
    TrashMoves moves;
    QList<trash::Item> failed;
    for (qsizetype i = 0; i < items.size(); ++i) {
        // An item that is no longer the one offered (a path swapped since the scan) stays where it
        // is, is not counted and is not handed to the fallback either.
        switch (trash::moveItem(items[i], home)) {
        case trash::Result::moved:
            ++moves.moved;
            break;
        case trash::Result::failed:
            failed.append(items[i]);
            break;
        case trash::Result::refused:
            break;
        }
        if (sinceReport.elapsed() >= kProgressIntervalMs) {
            status(moving, double(i + 1) / double(items.size()));
            sinceReport.restart();
        }
    }
    if (fallback && !failed.isEmpty()) {
        // The fallback may ask for a password; say what the prompt is for.
        status(QStringLiteral("Asking for permission to move ") + QString::number(failed.size()) +
                   QStringLiteral(" items to Trash..."),
               1.0);
        moves.moved += fallback(failed);
    }
    if (leaving == TrashedRows::gone) {
        moves.gone.reserve(items.size());
        for (const trash::Item& item : items)
            moves.gone.append(!trash::isTrashablePath(item.path));
    }
    return moves;
}

QSet<QUuid> leavingIds(const QList<QUuid>& ids, const TrashMoves& moves, TrashedRows leaving) {
    QSet<QUuid> leavingIds;
    for (qsizetype i = 0; i < ids.size(); ++i)
        if (leaving == TrashedRows::all || moves.gone.value(i))
            leavingIds.insert(ids[i]);
    return leavingIds;
}

} // namespace lintbrook::detail
