#pragma once

#include "core/Command.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <stop_token>
#include <utility>

namespace lintbrook {

namespace detail {
// Runs `task` on the main thread, later, in the order posted; callable from any thread. The
// hand-over goes through a std::mutex (not only Qt's event queue) so that ThreadSanitizer sees
// the synchronisation and the stress tests stay meaningful.
void postToMainThread(std::function<void()> task);
// Runs `job` once on the global thread pool.
void runInBackground(std::function<void()> job);
} // namespace detail

// The lifecycle every scanner shares. Published state (isScanning, progress, statusText and the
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

    [[nodiscard]] bool isScanning() const { return m_isScanning; }
    [[nodiscard]] double progress() const { return m_progress; }
    [[nodiscard]] const QString& statusText() const { return m_statusText; }

    // Caps the bound of every tool this scanner's jobs run (each call site has its own, in
    // minutes for sizing a huge folder). Tests use a short cap to see a stuck tool end; the
    // program never sets one.
    void setToolBoundCap(std::chrono::milliseconds cap) { m_toolBoundCap = cap; }

Q_SIGNALS:
    // isScanning, progress or statusText changed.
    void stateChanged();
    // The result list was replaced or rows were removed.
    void itemsChanged();
    // The `selected` flag of `row` changed; -1 when several rows may have changed.
    void selectionChanged(int row);

protected:
    explicit Scanner(QObject* parent = nullptr);

    void setScanning(bool scanning);
    void setProgress(double progress);
    void setStatusText(const QString& text);
    // Status and progress in one announcement.
    void setStatus(const QString& text, double progress);

    template <class Self> class ScanLink;

    // Runs `job(link)` on the global thread pool, `link` being a ScanLink<Self> for `self`.
    template <class Self, class Job> void startJob(Self* self, Job job);

private:
    std::stop_source m_stop;
    std::chrono::milliseconds m_toolBoundCap = std::chrono::milliseconds::max();
    bool m_isScanning = false;
    double m_progress = 0;
    QString m_statusText = QStringLiteral("Ready to scan");
};

// A background job's only way back to its scanner. Copyable, usable from any thread.
template <class Self> class Scanner::ScanLink {
public:
    ScanLink(Self* scanner, std::stop_token stop, std::chrono::milliseconds boundCap)
        : m_scanner(scanner)
        , m_stop(std::move(stop))
        , m_boundCap(boundCap) {}

    // Requested once the scanner is gone. Pass it to every tool run and check it per entry of a
    // long walk: nothing the job posts afterwards will be shown.
    [[nodiscard]] std::stop_token stopToken() const { return m_stop; }
    // True once the scanner is gone; a job may stop early, as nothing it posts will be shown.
    [[nodiscard]] bool abandoned() const { return m_stop.stop_requested(); }

    // The limits for one tool run of this job: its stop signal, and `bound` (the call site's
    // own, generous) unless the scanner caps it lower.
    [[nodiscard]] ToolLimits limits(std::chrono::milliseconds bound) const {
        return {m_stop, std::min(bound, m_boundCap)};
    }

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

private:
    QPointer<Self> m_scanner;
    std::stop_token m_stop;
    std::chrono::milliseconds m_boundCap;
};

template <class Self, class Job> void Scanner::startJob(Self* self, Job job) {
    ScanLink<Self> link(self, m_stop.get_token(), m_toolBoundCap);
    detail::runInBackground([link = std::move(link), job = std::move(job)]() mutable {
        if (link.abandoned())
            return;
        job(link);
    });
}

// A scanner whose result is a list of records with a `path` and a `selected` flag. Selection changes are
// announced per row, so a view repaints one row for one tick.
template <class Record> class ListScanner : public Scanner {
public:
    [[nodiscard]] const QList<Record>& items() const { return m_items; }

    // Ticks or unticks one row (no-op for a row out of range).
    void setSelected(int row, bool selected) {
        if (row < 0 || row >= m_items.size() || m_items[row].selected == selected)
            return;
        m_items[row].selected = selected;
        Q_EMIT selectionChanged(row);
    }

    [[nodiscard]] int selectedCount() const {
        int count = 0;
        for (const Record& item : m_items)
            count += item.selected ? 1 : 0;
        return count;
    }

protected:
    using Scanner::Scanner;

    void replaceItems(QList<Record> items) {
        m_items = std::move(items);
        Q_EMIT itemsChanged();
    }

    // Sets `selected` on every record for which `matches(record)` holds.
    template <class Predicate> void selectWhere(Predicate matches, bool selected) {
        bool changed = false;
        for (Record& item : m_items) {
            if (matches(std::as_const(item)) && item.selected != selected) {
                item.selected = selected;
                changed = true;
            }
        }
        if (changed)
            Q_EMIT selectionChanged(-1);
    }

    // The paths of the ticked records, in list order (what "Mark Safe" and the Trash act on).
    [[nodiscard]] QStringList selectedPaths() const {
        QStringList paths;
        for (const Record& item : m_items)
            if (item.selected)
                paths.append(item.path);
        return paths;
    }

    // Removes every record for which `matches(record)` holds; returns how many went.
    template <class Predicate> qsizetype removeWhere(Predicate matches) {
        const qsizetype removed = m_items.removeIf(matches);
        if (removed > 0)
            Q_EMIT itemsChanged();
        return removed;
    }

    QList<Record>& mutableItems() { return m_items; }

private:
    QList<Record> m_items;
};

} // namespace lintbrook
