#pragma once

#include "core/HomeBoundary.h"
#include "core/Trash.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>
#include <algorithm>
#include <functional>
#include <numeric>
#include <utility>
#include <vector>

// A move to the Trash as a list tab runs it: what a scan records of each row for the move (the
// home boundary, applied as the scan finishes), and the background part of the move itself. The
// scanner side (ticked rows in, rows out, status) is ListScanner::trashSelectedWith.
namespace lintbrook {

// The elevated attempt of a move to the Trash: called once, after the plain moves, with every
// item whose plain move failed, in order; returns how many of them it moved.
using TrashFallback = std::function<int(const QList<trash::Item>& failed)>;

// Which of the rows a move to the Trash took leave the list when it ends.
enum class TrashedRows {
    all,  // every one, moved or not
    gone, // those whose path names nothing afterwards (moved, or never a file: a pseudo-path)
};

namespace detail {
// What the background part of a move to the Trash did.
struct TrashMoves {
    int moved = 0;
    QList<bool> gone; // per path, with TrashedRows::gone only: whether it names nothing now
};
// Moves `items` to the Trash one by one, in order (the plain variant; each only while it is still
// the file its scan below `home` recorded), then tries `fallback`, if set, once with every item
// that failed. Calls `status(text, fraction)` now and then so a view can show how far it got.
// Never stops half-way: each item ends in the Trash or where it was. Blocks (the fallback may
// wait for a password): background threads only.
TrashMoves moveToTrash(const QList<trash::Item>& items, const QString& home, const TrashFallback& fallback,
                       TrashedRows leaving, const std::function<void(const QString&, double)>& status);

// For tests: when set, called on the move's thread after the items are taken and before the
// first is moved, so that a test can swap a path exactly between a scan and its move.
extern void (*beforeTrashMoves)(const QList<trash::Item>& items);
// The ids of the rows that leave the list after `moves` (the rows moved were `ids`, in order).
[[nodiscard]] QSet<QUuid> leavingIds(const QList<QUuid>& ids, const TrashMoves& moves, TrashedRows leaving);

// "Moving <n> items to Trash...", shown while a move runs.
QString movingText(qsizetype count);

template <class Record>
concept MovableRecord = requires(Record& record) {
    record.path;
    record.identity;
};

// The one home boundary for every scan's result, applied in the job as the scan finishes: each
// record's path is judged against `home` and its identity recorded for the move. A record outside
// the home, or reached through a link below it, is dropped. A record type that declares
// `kMayLieOutsideHome` (the Security findings: launch daemons, units, /etc/cron.d files) keeps
// those outside the home with their identity as reached through their parent's own path. A
// finding reached through a link below the home (a start-up entry under a linked ~/.config) is
// still reported, with no identity, so it is never moved; so is a pseudo-path (not absolute).
// A row that only informs (`tickable` false: the package managers' caches) is never moved
// either: it stays wherever it lies, with no identity.
template <MovableRecord Record> void keepWithinHome(QList<Record>& records, const QString& home) {
    constexpr bool outsideAllowed = requires {
        Record::kMayLieOutsideHome;
    };
    OfferJudge judge(home);
    const auto keep = [&judge](Record& record) {
        // A row that only informs is never moved, ticked or marked: it may name any place.
        if constexpr (requires { record.tickable; }) {
            if (!record.tickable)
                return true;
        }
        if constexpr (outsideAllowed) {
            if (!record.path.startsWith(QLatin1Char('/')))
                return true;
        }
        switch (judge.judge(record.path, &record.identity)) {
        case Offer::inside:
            return true;
        case Offer::linked:
            return outsideAllowed; // reported, never moved: its identity stays unknown
        case Offer::outside:
            break;
        }
        if constexpr (outsideAllowed)
            record.identity = trash::itemAt(record.path).identity;
        return outsideAllowed;
    };
    // Judged in path order, so that rows of one folder share the walk to it; kept in list order.
    std::vector<qsizetype> order(static_cast<std::size_t>(records.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    std::sort(order.begin(), order.end(),
              [&](qsizetype a, qsizetype b) { return records.at(a).path < records.at(b).path; });
    std::vector<char> kept(order.size(), 0);
    for (const qsizetype i : order)
        kept[static_cast<std::size_t>(i)] = keep(records[i]) ? 1 : 0;
    // In place: a second list of a hundred thousand rows would be held at once with the first.
    qsizetype next = 0;
    for (qsizetype i = 0; i < records.size(); ++i) {
        if (!kept[static_cast<std::size_t>(i)])
            continue;
        if (next != i)
            records[next] = std::move(records[i]);
        ++next;
    }
    records.erase(records.begin() + next, records.end());
}
// Any other result (a summary text, a tree) has nothing to judge.
template <class Result> void keepWithinHome(Result&, const QString&) {}
} // namespace detail

} // namespace lintbrook
