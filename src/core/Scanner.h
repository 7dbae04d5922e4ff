#pragma once

#include "core/Command.h"
#include "core/DistinctSize.h"
#include "core/Host.h"
#include "core/TrashJob.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <algorithm>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace lintbrook {

class SafeList;

namespace detail {
// Runs `task` on the main thread, later, in the order posted; callable from any thread. The
// hand-over goes through a std::mutex (not only Qt's event queue) so that ThreadSanitizer sees
// the synchronisation and the stress tests stay meaningful.
void postToMainThread(std::function<void()> task);
// Runs `job` once on the global thread pool.
void runInBackground(std::function<void()> job);
} // namespace detail

// The lifecycle every scanner shares. A subclass's scan() is three lines of protocol around its
// own work:
//
//     void MyScanner::scan() {
//         if (!beginScan(QStringLiteral("Starting...")))
//             return;                                  // one scan at a time
//         startJob(this, [host = host()](const ScanLink<MyScanner>& link) {
//             ...                                      // link.status(text, fraction) per step;
//             ...                                      // steps get link.limits()
//             link.finish(found, summaryText);         // list, summary, progress 1, not scanning
//         });
//     }
//
// A move to the Trash runs as a job as well (ListScanner::trashSelectedWith); the scanner is busy
// meanwhile exactly as during a scan: isScanning() is true, so the header shows the progress,
// the buttons are disabled and a scan, a second move or "Mark Safe" are refused.
//
// Published state (isScanning, progress, statusText and the
// result list of a subclass) is written on the main thread only and announced by the signals
// below. A scan's work runs as one job on the global thread pool; the job never touches the
// scanner object. It posts each step and its result through a ScanLink, whose lambdas run on the
// main thread and are dropped there if the scanner has been destroyed meanwhile (a tab switched
// away mid-scan). Destroying the scanner also requests its stop: every tool the job runs with
// the link's limits is killed at once, so the pool thread is free again within one wait slice.
class Scanner : public QObject {
    Q_OBJECT

public:
    ~Scanner() override;

    // True while a scan or a move to the Trash runs.
    [[nodiscard]] bool isScanning() const { return m_isScanning; }
    [[nodiscard]] double progress() const { return m_progress; }
    [[nodiscard]] const QString& statusText() const { return m_statusText; }

    // Caps the bound of every tool this scanner's jobs run (each call site has its own, in
    // minutes for sizing a huge folder). Tests use a short cap to see a stuck tool end; the
    // program never sets one.
    void setToolBoundCap(std::chrono::milliseconds cap) { m_toolBoundCap = cap; }

    // The home and system tree this scanner reads.
    [[nodiscard]] const Host& host() const { return m_host; }

    // The title of the tab this scanner serves, kept with each path it marks safe so that the
    // safe list can show where a mark came from. Empty (unknown) unless a window sets it.
    void setSafeListTab(const QString& tab) { m_safeListTab = tab; }
    [[nodiscard]] const QString& safeListTab() const { return m_safeListTab; }

Q_SIGNALS:
    // isScanning, progress or statusText changed.
    void stateChanged();
    // The result list was replaced or rows were removed.
    void itemsChanged();
    // The `selected` flag of `row` changed; -1 when several rows may have changed.
    void selectionChanged(int row);

protected:
    // `safeList` nullptr: the shared list, reached only when first used (so merely opening a tab
    // writes nothing). Jobs hold the list they filter through, so it outlives any of them.
    explicit Scanner(Host host = Host(), std::shared_ptr<SafeList> safeList = nullptr,
                     QObject* parent = nullptr);

    // Starts a scan's published state: scanning, progress 0, `firstStatus`. Returns false and
    // changes nothing while a scan runs, so a second scan() never starts a second job.
    [[nodiscard]] bool beginScan(const QString& firstStatus);
    // Ends it: not scanning, `progress` (a scan's 1, or what it was before a move), `summary`.
    void finishScan(const QString& summary, double progress = 1.0);

    [[nodiscard]] std::shared_ptr<SafeList> safeList() const;
    // Adds `paths` to the safe list and saves it; false with the reason in `error` when the save
    // failed (the paths still apply until the program ends).
    [[nodiscard]] bool markPathsSafe(const QStringList& paths, QString* error) const;

    void setProgress(double progress);
    void setStatusText(const QString& text);
    // Status and progress in one announcement.
    void setStatus(const QString& text, double progress);

    template <class Self> class ScanLink;

    // Runs `job(link)` on the global thread pool, `link` being a ScanLink<Self> for `self`. A job
    // that has not started when the scanner is destroyed never runs.
    template <class Self, class Job> void startJob(Self* self, Job job);
    // The same for work the user confirmed and that must not be left half-done (a move to the
    // Trash): it runs to its end even when the scanner is destroyed first; only its posts are
    // dropped then.
    template <class Self, class Job> void startJobToTheEnd(Self* self, Job job);

private:
    template <class Self> [[nodiscard]] ScanLink<Self> linkFor(Self* self) const {
        return ScanLink<Self>(self, m_stop.get_token(), m_toolBoundCap, m_host.home());
    }

    Host m_host;
    std::shared_ptr<SafeList> m_safeList;
    QString m_safeListTab;
    std::stop_source m_stop;
    std::chrono::milliseconds m_toolBoundCap = std::chrono::milliseconds::max();
    bool m_isScanning = false;
    double m_progress = 0;
    QString m_statusText = QStringLiteral("Ready to scan");
};

// A background job's only way back to its scanner. Copyable, usable from any thread.
template <class Self> class Scanner::ScanLink {
public:
    ScanLink(Self* scanner, std::stop_token stop, std::chrono::milliseconds boundCap, QString home)
        : m_scanner(scanner)
        , m_stop(std::move(stop))
        , m_boundCap(boundCap)
        , m_home(std::move(home)) {}

    // True once the scanner is gone; a job may stop early, as nothing it posts will be shown.
    [[nodiscard]] bool abandoned() const { return m_stop.stop_requested(); }

    // What bounds this job's work: its stop signal (requested once the scanner is gone; passed to
    // every tool run and checked per entry of a long walk) and the scanner's cap on every tool
    // run (limits().forRun(bound) for one run). Hand it to every step of the job.
    [[nodiscard]] ScanLimits limits() const { return {m_stop, m_boundCap}; }

    // Runs `apply(Self&)` on the main thread, later, if the scanner still exists then.
    template <class Apply> void post(Apply apply) const {
        detail::postToMainThread([scanner = m_scanner, apply = std::move(apply)]() mutable {
            if (scanner)
                apply(*scanner);
        });
    }

    // Posts a step's status text and progress.
    void status(const QString& text, double progress) const {
        post([text, progress](Self& scanner) { scanner.setStatus(text, progress); });
    }

    // Posts the end of the scan: `results` (as finishScan takes them) and the summary. A list of
    // records that can be moved passes the home boundary first, here in the job: records outside
    // the home or reached through a link below it are dropped, and each keeps the identity of the
    // file it names, which its move checks (detail::keepWithinHome).
    template <class... Results> void finish(Results... results) const {
        (detail::keepWithinHome(results, m_home), ...);
        post([... results = std::move(results)](Self& scanner) mutable {
            scanner.finishScan(std::move(results)...);
        });
    }

private:
    QPointer<Self> m_scanner;
    std::stop_token m_stop;
    std::chrono::milliseconds m_boundCap;
    QString m_home;
};

template <class Self, class Job> void Scanner::startJob(Self* self, Job job) {
    detail::runInBackground([link = linkFor(self), job = std::move(job)]() mutable {
        if (link.abandoned())
            return;
        job(link);
    });
}

template <class Self, class Job> void Scanner::startJobToTheEnd(Self* self, Job job) {
    detail::runInBackground([link = linkFor(self), job = std::move(job)]() mutable { job(link); });
}

namespace detail {
template <class Record>
concept HasSize = requires(const Record& record) {
    static_cast<qint64>(record.size);
};
// Whether a record's row can be ticked: every row, except one that only informs (a record with
// `tickable` false, as the Trash's row), which is never ticked, moved or marked.
template <class Record> bool canTick(const Record& record) {
    if constexpr (requires { record.tickable; })
        return record.tickable;
    else
        return true;
}
// What the safe list keeps for a record: its own key where several records share one path
// (every cron job is "crontab"), otherwise its path.
template <class Record> QString safeListKeyOf(const Record& record) {
    if constexpr (requires { record.safeListKey(); })
        return record.safeListKey();
    else
        return record.path;
}
} // namespace detail

// What every list tab does with its scanner, whatever its records: the frame a tab is built in
// wires its buttons to these once, for all tabs.
class SelectionScanner : public Scanner {
public:
    // Starts a scan; does nothing while a scan or a move runs.
    virtual void scan() = 0;
    // Adds the ticked rows to the safe list and drops them from the list.
    virtual void markSelectedSafe() = 0;
    // Moves the ticked rows to the Trash in the background (asked for by the view first).
    virtual void trashSelected() = 0;
    // Unticks every row.
    virtual void deselectAll() = 0;

    [[nodiscard]] virtual qsizetype itemCount() const = 0;
    [[nodiscard]] int selectedCount() const { return m_selectedCount; }
    // The total size of the ticked rows, a path ticked in two rows (one file under two
    // categories) counted once; 0 for records that carry no size.
    [[nodiscard]] qint64 selectedSize() const { return m_selectedSize; }

protected:
    using Scanner::Scanner;

    int m_selectedCount = 0;
    qint64 m_selectedSize = 0;
};

// A scanner whose result is a list of records with a `path` and a `selected` flag. Selection
// changes are announced per row, so a view repaints one row for one tick; the selected count and
// size are kept as ticks change, never recounted over the whole list (the size over distinct
// paths, as DistinctPathSize keeps it). Only where thousands of rows change at once (a whole list
// ticked, a list with its ticks) is the size summed again, away from the main thread: until that
// sum is back (announced as a selection change) selectedSize() is the one before.
//
// Over a long list (kBackgroundChangeFrom rows or more) a change of many rows at once — ticks by a
// rule (selectWhere), the moved rows leaving (removeThen) — is made away from the main thread as
// well: a copy of the list with the change, its ticked count and size is prepared there and swapped
// in whole, so the window never stops for a pass over every row. Until it is back, the list, the
// count and the size are the ones before; single ticks meanwhile are kept and carried over onto
// it. Such changes run one after another, in the order asked.
template <class Record> class ListScanner : public SelectionScanner {
public:
    [[nodiscard]] const QList<Record>& items() const { return m_items; }
    [[nodiscard]] qsizetype itemCount() const final { return m_items.size(); }

    // Ticks or unticks one row (no-op for a row out of range or one that cannot be ticked).
    void setSelected(int row, bool selected) {
        if (row < 0 || row >= m_items.size() || m_items[row].selected == selected ||
            (selected && !detail::canTick(m_items[row])))
            return;
        setTick(m_items[row], selected);
        if (m_changeRunning != 0)
            m_ticksMeanwhile.append({row, selected});
        recountIfStale();
        Q_EMIT selectionChanged(row);
    }

    // Unticks every row; order, list and status stay as they are.
    void deselectAll() override {
        selectWhere([](const Record&) { return true; }, false);
    }

protected:
    using Scanner::finishScan;
    using SelectionScanner::SelectionScanner;

    // beginScan that also empties the list.
    [[nodiscard]] bool beginScan(const QString& firstStatus) {
        if (!Scanner::beginScan(firstStatus))
            return false;
        replaceItems({});
        return true;
    }
    // finishScan that publishes `items` first.
    void finishScan(QList<Record> items, const QString& summary) {
        replaceItems(std::move(items));
        Scanner::finishScan(summary);
    }

    void replaceItems(QList<Record> items) {
        dropChanges();
        ++m_listVersion;
        m_items = std::move(items);
        m_selectedCount = 0;
        m_selectedSize = 0;
        m_selectedPaths.clear();
        m_recount = 0;
        for (Record& item : m_items) {
            item.selected = item.selected && detail::canTick(item);
            m_selectedCount += item.selected ? 1 : 0;
        }
        if (m_selectedCount >= kRecountFrom) {
            recountSelectedSize();
        } else {
            m_selectedCount = 0;
            for (const Record& item : std::as_const(m_items))
                count(item, item.selected ? 1 : 0);
        }
        Q_EMIT itemsChanged();
    }

    // Sets `selected` on every record for which `matches(record)` holds. Over a long list (or after
    // a change still being made) this happens in the background: `matches` is kept and runs on
    // another thread, so it captures by value and reads nothing but the record.
    template <class Predicate> void selectWhere(Predicate matches, bool selected) {
        if (m_items.size() >= kBackgroundChangeFrom || !m_changes.empty()) {
            queueChange({std::function<bool(const Record&)>(std::move(matches)),
                         selected ? Change::tick : Change::untick,
                         {}});
            return;
        }
        QList<int> changed;
        for (int row = 0; row < m_items.size(); ++row) {
            const Record& item = std::as_const(m_items)[row];
            if (matches(item) && item.selected != selected && (!selected || detail::canTick(item)))
                changed.append(row);
        }
        if (changed.isEmpty())
            return;
        if (changed.size() >= kRecountFrom) {
            for (int row : std::as_const(changed))
                m_items[row].selected = selected;
            m_selectedCount += static_cast<int>(selected ? changed.size() : -changed.size());
            recountSelectedSize();
        } else {
            for (int row : std::as_const(changed))
                setTick(m_items[row], selected);
            recountIfStale();
        }
        Q_EMIT selectionChanged(-1);
    }

    // Removes every record for which `matches(record)` holds; returns how many went.
    template <class Predicate> qsizetype removeWhere(Predicate matches) {
        ++m_listVersion; // a change being made in the background is made again over what is left
        QList<std::pair<QString, qint64>> unticked; // the ticked rows that go
        const qsizetype removed = m_items.removeIf([&](const Record& item) {
            if (!matches(item))
                return false;
            if (item.selected) {
                --m_selectedCount;
                if constexpr (detail::HasSize<Record>)
                    unticked.append({item.path, static_cast<qint64>(item.size)});
            }
            return true;
        });
        if (m_recount != 0 && !unticked.isEmpty()) {
            m_recountAgain = true;
        } else if (unticked.size() >= kRecountFrom) {
            recountSelectedSize();
        } else if (!unticked.isEmpty()) {
            for (const auto& [path, size] : std::as_const(unticked))
                m_selectedPaths.remove(path, size);
            m_selectedSize = m_selectedPaths.total();
        }
        recountIfStale();
        if (removed > 0)
            Q_EMIT itemsChanged();
        return removed;
    }

    // Removes every record for which `matches(record)` holds, then runs `then()`: at once over a
    // short list, in the background over a long one (as selectWhere; `matches` captures by value).
    template <class Predicate> void removeThen(Predicate matches, std::function<void()> then) {
        if (m_items.size() >= kBackgroundChangeFrom || !m_changes.empty()) {
            queueChange(
                {std::function<bool(const Record&)>(std::move(matches)), Change::remove, std::move(then)});
            return;
        }
        removeWhere(matches);
        if (then)
            then();
    }

    // Puts `replacement` in the place of the record `id` (keeping that id and its tick), or removes
    // that record when there is none; nothing when no record has that id.
    void replaceItem(const QUuid& id, std::optional<Record> replacement) {
        const auto found =
            std::find_if(m_items.begin(), m_items.end(), [&id](const Record& item) { return item.id == id; });
        if (found == m_items.end())
            return;
        if (!replacement) {
            removeWhere([&id](const Record& item) { return item.id == id; });
            return;
        }
        ++m_listVersion;
        count(*found, found->selected ? -1 : 0);
        replacement->id = id;
        replacement->selected = found->selected;
        *found = std::move(*replacement);
        count(*found, found->selected ? 1 : 0);
        recountIfStale();
        Q_EMIT itemsChanged();
    }

    // "Mark Safe" written once: adds the ticked rows' paths to the safe list, drops those rows and
    // sets the status to `marked(count)`. When the list cannot be saved the rows stay (the user
    // sees they are not safe yet) and the status says why. Returns whether the list was saved;
    // false without doing anything while a scan or a move runs.
    template <class Text> bool markSelectedSafeWith(Text marked) {
        if (isScanning())
            return false;
        QStringList paths;
        paths.reserve(m_selectedCount);
        for (const Record& item : m_items)
            if (item.selected)
                paths.append(detail::safeListKeyOf(item));
        QString error;
        if (!markPathsSafe(paths, &error)) {
            setStatusText(QStringLiteral("Could not save the safe list: ") + error);
            return false;
        }
        removeWhere([](const Record& item) { return item.selected; });
        setStatusText(marked(paths.size()));
        return true;
    }

    // "Move to Trash" written once. Moves the ticked rows' paths to the Trash as one background
    // job, so the window stays responsive (and a password prompt of `fallback` blocks nothing);
    // each only while it is still the file the scan recorded (a row whose path was swapped since
    // stays where it is and is not counted). The scanner is busy meanwhile, with "Moving <n>
    // items to Trash..." and the progress. The
    // rows taken are those ticked now, known by their id: ticks changed during the move neither
    // add nor remove a row. When it ends, the rows `leaving` names leave the list and the status
    // becomes `done(moved, rowsLeft)`; the progress returns to what it was. A ticked row for which
    // `stays(row)` holds is never handed to the move: it keeps its place and its tick. Returns
    // false and does nothing while a scan or a move runs.
    //
    // Once started the move is never stopped: a scanner destroyed meanwhile (a tab switched away)
    // only drops the result, and every path still ends either in the Trash or where it was.
    template <class Done, class Stays = bool (*)(const Record&)>
    bool trashSelectedWith(
        Done done, TrashedRows leaving = TrashedRows::all, TrashFallback fallback = {},
        Stays stays = [](const Record&) { return false; }) {
        if (isScanning())
            return false;
        const double progressBefore = progress();
        QList<QUuid> ids;
        QList<trash::Item> items;
        ids.reserve(m_selectedCount);
        items.reserve(m_selectedCount);
        for (const Record& item : m_items) {
            if (item.selected && !stays(item)) {
                ids.append(item.id);
                items.append(trash::Item{item.path, recordedIdentity(item)});
            }
        }
        (void)Scanner::beginScan(detail::movingText(items.size()));
        startJobToTheEnd(this, [ids = std::move(ids), items = std::move(items), home = host().home(), leaving,
                                fallback = std::move(fallback), done = std::move(done),
                                progressBefore](const ScanLink<ListScanner>& link) {
            detail::TrashMoves moves = detail::moveToTrash(items, home, fallback, leaving,
                                                           [&link](const QString& text, double fraction) {
                                                               if (!link.abandoned())
                                                                   link.status(text, fraction);
                                                           });
            if (link.abandoned())
                return;
            link.post([leavingRows = detail::leavingIds(ids, moves, leaving), moved = moves.moved, done,
                       progressBefore](ListScanner& self) {
                // What the status says of the rows left (a sum over all of them, for some tabs)
                // is made in the background too; the move ends once it is there.
                self.removeThen([leavingRows](const Record& item) { return leavingRows.contains(item.id); },
                                [scanner = QPointer<ListScanner>(&self), done, moved, progressBefore] {
                                    if (!scanner)
                                        return;
                                    detail::runInBackground(
                                        [scanner, left = scanner->m_items, done, moved, progressBefore] {
                                            QString status = done(moved, left);
                                            detail::postToMainThread(
                                                [scanner, status = std::move(status), progressBefore] {
                                                    if (scanner)
                                                        scanner->Scanner::finishScan(status, progressBefore);
                                                });
                                        });
                                });
            });
        });
        return true;
    }

private:
    template <class> friend class Scanner::ScanLink;

    // What the scan recorded for `item`; unknown for a record that records nothing, so that it is
    // never moved.
    static FileIdentity recordedIdentity(const Record& item) {
        if constexpr (detail::MovableRecord<Record>)
            return item.identity;
        else
            return {};
    }

    // From this many rows ticked or unticked at once, the selected size is summed again in the
    // background rather than row by row here.
    static constexpr qsizetype kRecountFrom = 5000;
    // From this many rows on, changes of many rows are made in the background (a pass over 20,000
    // records takes a few milliseconds; over 200,000, longer than a frame).
    static constexpr qsizetype kBackgroundChangeFrom = 20000;

    // A change of many rows, made on a copy of the list away from the main thread.
    struct Change {
        std::function<bool(const Record&)> matches;
        enum Kind { tick, untick, remove } kind;
        std::function<void()> then; // on the main thread, once the change is in
    };
    // What a change made: the new list, where each row went (a removal only; -1: gone) and the
    // ticked count and size over it.
    struct Prepared {
        QList<Record> items;
        QList<int> newRow;
        qsizetype changed = 0;
        int selectedCount = 0;
        DistinctPathSize selectedPaths;
    };

    static void prepare(Prepared& out, QList<Record> snapshot, const Change& change) {
        const QList<Record>& before = snapshot;
        if (change.kind == Change::remove) {
            out.newRow.resize(before.size());
            out.items.reserve(before.size());
            for (qsizetype row = 0; row < before.size(); ++row) {
                if (change.matches(before[row])) {
                    out.newRow[row] = -1;
                    ++out.changed;
                } else {
                    out.newRow[row] = static_cast<int>(out.items.size());
                    out.items.append(before[row]);
                }
            }
        } else {
            out.items = QList<Record>(before.cbegin(), before.cend()); // a copy of its own
        }
        // The list's own copy is given back as soon as possible: a tick on the main thread while
        // it is held would copy the whole list there.
        snapshot = QList<Record>();
        if (change.kind != Change::remove) {
            const bool selected = change.kind == Change::tick;
            for (Record& item : out.items) {
                if (item.selected != selected && (!selected || detail::canTick(item)) &&
                    change.matches(item)) {
                    item.selected = selected;
                    ++out.changed;
                }
            }
        }
        if (out.changed == 0) {
            out.items = QList<Record>();
            return;
        }
        for (const Record& item : std::as_const(out.items)) {
            if (!item.selected)
                continue;
            ++out.selectedCount;
            if constexpr (detail::HasSize<Record>)
                out.selectedPaths.add(item.path, static_cast<qint64>(item.size));
        }
    }

    void queueChange(Change change) {
        m_changes.push_back(std::move(change));
        runNextChange();
    }

    void runNextChange() {
        if (m_changeRunning != 0 || m_changes.empty())
            return;
        const quint64 running = m_changeRunning = ++m_changesStarted;
        m_ticksMeanwhile.clear();
        detail::runInBackground([self = QPointer<ListScanner>(this), snapshot = m_items,
                                 matches = m_changes.front().matches, kind = m_changes.front().kind, running,
                                 version = m_listVersion]() mutable {
            auto prepared = std::make_shared<Prepared>();
            prepare(*prepared, std::move(snapshot), Change{std::move(matches), kind, {}});
            detail::postToMainThread([self, running, version, prepared]() mutable {
                if (self)
                    self->changeMade(running, version, std::move(prepared));
                else
                    disposeOf(std::move(prepared));
            });
        });
    }

    void changeMade(quint64 running, quint64 version, std::shared_ptr<Prepared> prepared) {
        if (running != m_changeRunning) { // a new list dropped it
            disposeOf(std::move(prepared));
            return;
        }
        m_changeRunning = 0;
        if (version != m_listVersion) {
            // Rows left meanwhile: the same change, over the list as it is now.
            disposeOf(std::move(prepared));
            runNextChange();
            return;
        }
        const Change change = std::move(m_changes.front());
        m_changes.pop_front();
        if (prepared->changed > 0) {
            Prepared& made = *prepared;
            // Ticks made meanwhile, on the rows as they were.
            for (const auto& [row, selected] : std::as_const(m_ticksMeanwhile)) {
                const int to = made.newRow.isEmpty() ? row : made.newRow.value(row, -1);
                if (to < 0 || to >= made.items.size())
                    continue;
                Record& item = made.items[to];
                if (item.selected == selected || (selected && !detail::canTick(item)))
                    continue;
                item.selected = selected;
                made.selectedCount += selected ? 1 : -1;
                if constexpr (detail::HasSize<Record>) {
                    if (selected)
                        made.selectedPaths.add(item.path, static_cast<qint64>(item.size));
                    else
                        made.selectedPaths.remove(item.path, static_cast<qint64>(item.size));
                }
            }
            detail::runInBackground([old = std::move(m_items)] {});
            m_items = std::move(made.items);
            ++m_listVersion;
            m_selectedCount = made.selectedCount;
            m_recount = 0; // a sum under way counts the list before
            m_recountAgain = false;
            disposeOfSelectedPaths();
            m_selectedPaths = std::move(made.selectedPaths);
            m_selectedSize = m_selectedPaths.total();
        }
        m_ticksMeanwhile.clear();
        const bool changed = prepared->changed > 0;
        disposeOf(std::move(prepared));
        if (changed) {
            if (change.kind == Change::remove)
                Q_EMIT itemsChanged();
            else
                Q_EMIT selectionChanged(-1);
        }
        if (change.then)
            change.then();
        runNextChange();
    }

    // A new list: changes asked of the old one are dropped; what was to follow them still runs.
    void dropChanges() {
        for (Change& change : m_changes)
            if (change.then)
                detail::postToMainThread(std::move(change.then));
        m_changes.clear();
        m_changeRunning = 0;
        m_ticksMeanwhile.clear();
    }

    // Frees what a change made (a list of every row) away from the main thread.
    static void disposeOf(std::shared_ptr<Prepared> prepared) {
        if (prepared && prepared.use_count() == 1)
            detail::runInBackground([prepared = std::move(prepared)] {});
    }

    void setTick(Record& item, bool selected) {
        item.selected = selected;
        count(item, selected ? 1 : -1);
    }
    void count(const Record& item, int direction) {
        m_selectedCount += direction;
        if constexpr (detail::HasSize<Record>) {
            if (m_recount != 0) {
                m_recountAgain = true; // the sum under way misses this change: it starts over
                return;
            }
            if (direction > 0)
                m_selectedPaths.add(item.path, static_cast<qint64>(item.size));
            else if (direction < 0)
                m_selectedPaths.remove(item.path, static_cast<qint64>(item.size));
            m_selectedSize = m_selectedPaths.total();
        }
    }

    // Sums the selected size over the ticked rows away from the main thread; a tick meanwhile
    // starts it over (recountIfStale), a new list drops it.
    void recountSelectedSize() {
        if constexpr (detail::HasSize<Record>) {
            if (m_selectedCount == 0) { // nothing to sum
                m_recount = 0;
                m_recountAgain = false;
                disposeOfSelectedPaths();
                m_selectedSize = 0;
                return;
            }
            const quint64 recount = m_recount = ++m_recountsStarted;
            m_recountAgain = false;
            detail::runInBackground([self = QPointer<ListScanner>(this), snapshot = m_items,
                                     tickedCount = m_selectedCount, recount]() mutable {
                // The ticked rows first, and the list's copy given back (a tick on the main
                // thread while it is held would copy the whole list there).
                QList<std::pair<QString, qint64>> ticked;
                ticked.reserve(tickedCount);
                for (const Record& item : std::as_const(snapshot))
                    if (item.selected)
                        ticked.append({item.path, static_cast<qint64>(item.size)});
                snapshot = QList<Record>();
                auto paths = std::make_shared<DistinctPathSize>();
                paths->reserve(ticked.size());
                for (const auto& [path, size] : ticked)
                    paths->add(path, size);
                detail::postToMainThread([self, recount, paths] {
                    if (!self || self->m_recount != recount)
                        return;
                    self->m_recount = 0;
                    self->disposeOfSelectedPaths();
                    self->m_selectedPaths = std::move(*paths);
                    self->m_selectedSize = self->m_selectedPaths.total();
                    Q_EMIT self->selectionChanged(-1);
                });
            });
        }
    }
    // Empties the table of ticked paths; one of thousands of paths is freed in the background.
    void disposeOfSelectedPaths() {
        if (m_selectedPaths.pathCount() >= kRecountFrom)
            detail::runInBackground(
                [old = std::make_shared<DistinctPathSize>(std::move(m_selectedPaths))] {});
        m_selectedPaths = DistinctPathSize();
    }
    void recountIfStale() {
        if (m_recountAgain)
            recountSelectedSize();
    }

    QList<Record> m_items;
    DistinctPathSize m_selectedPaths;
    // Changes asked of a long list, the first being made (m_changeRunning: its number, 0 when
    // none runs), the single ticks made since it started, and a number that every change of rows
    // made here moves on, so that a change made over rows that changed meanwhile is made again.
    std::deque<Change> m_changes;
    quint64 m_changeRunning = 0;
    quint64 m_changesStarted = 0;
    quint64 m_listVersion = 0;
    QList<std::pair<int, bool>> m_ticksMeanwhile;
    // The background sum awaited (0: none) and whether ticks changed since it started.
    quint64 m_recount = 0;
    quint64 m_recountsStarted = 0;
    bool m_recountAgain = false;
};

} // namespace lintbrook
