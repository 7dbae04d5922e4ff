#include "core/Scanner.h"

#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <atomic>

using namespace lintbrook;

namespace {

struct Row {
    int value = 0;
    bool selected = false;
};

std::atomic<int> g_jobsRun{0};
std::atomic<int> g_jobsFinished{0};
// What reached the main thread, in order: +id when a scanner died, -id when a result was applied.
QList<int> g_events;

// The smallest real scanner: a few steps with a pause each, then a list of `count` rows.
class StepScanner : public ListScanner<Row> {
public:
    explicit StepScanner(int id = 0)
        : m_id(id) {}
    ~StepScanner() override { g_events.append(m_id); }

    void scan() override { scan(1, 0); }
    void markSelectedSafe() override {}
    void trashSelected() override {}

    void scan(int count, int pauseMicroseconds) {
        if (!beginScan(QStringLiteral("Starting...")))
            return;
        startJob(this, [count, pauseMicroseconds](const ScanLink<StepScanner>& link) {
            g_jobsRun.fetch_add(1);
            QList<Row> rows;
            for (int step = 0; step < 4; ++step) {
                if (link.abandoned())
                    return;
                link.status(QStringLiteral("Step %1...").arg(step), step / 4.0);
                QThread::usleep(pauseMicroseconds);
                for (int i = 0; i < count; ++i)
                    rows.append(Row{step * count + i, false});
            }
            link.post([](StepScanner& self) { g_events.append(-self.m_id); });
            link.finish(rows, QStringLiteral("Found %1").arg(rows.size()));
            g_jobsFinished.fetch_add(1);
        });
    }

    void selectEven() {
        selectWhere([](const Row& row) { return row.value % 2 == 0; }, true);
    }
    qsizetype dropSelected() {
        return removeWhere([](const Row& row) { return row.selected; });
    }

private:
    int m_id;
};

} // namespace

class ScannerLifecycleTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stepsArriveInOrderThenResult() {
        StepScanner scanner;
        QCOMPARE(scanner.statusText(), QStringLiteral("Ready to scan"));
        QStringList seen;
        connect(&scanner, &Scanner::stateChanged, this, [&] {
            if (seen.isEmpty() || seen.last() != scanner.statusText())
                seen.append(scanner.statusText());
        });
        scanner.scan(3, 1000);
        QVERIFY(scanner.isScanning());
        QVERIFY(scanner.items().isEmpty());
        QTRY_VERIFY(!scanner.isScanning());
        QCOMPARE(seen, (QStringList{QStringLiteral("Starting..."), QStringLiteral("Step 0..."),
                                    QStringLiteral("Step 1..."), QStringLiteral("Step 2..."),
                                    QStringLiteral("Step 3..."), QStringLiteral("Found 12")}));
        QCOMPARE(scanner.items().size(), 12);
        QCOMPARE(scanner.progress(), 1.0);
    }

    void selectionIsAnnouncedPerRow() {
        StepScanner scanner;
        scanner.scan(2, 0);
        QTRY_VERIFY(!scanner.isScanning());
        QSignalSpy selection(&scanner, &Scanner::selectionChanged);
        QSignalSpy items(&scanner, &Scanner::itemsChanged);
        QCOMPARE(scanner.selectedCount(), 0);
        scanner.setSelected(3, true);
        scanner.setSelected(3, true);  // no change, no signal
        scanner.setSelected(99, true); // out of range, ignored
        QCOMPARE(selection.count(), 1);
        QCOMPARE(selection.first().first().toInt(), 3);
        scanner.selectEven();
        QCOMPARE(selection.last().first().toInt(), -1);
        QCOMPARE(scanner.selectedCount(), 5);
        QCOMPARE(scanner.dropSelected(), 5);
        QCOMPARE(items.count(), 1);
        QCOMPARE(scanner.items().size(), 3);
        QCOMPARE(scanner.selectedCount(), 0); // the count follows removals
        scanner.setSelected(0, true);
        QCOMPARE(scanner.selectedCount(), 1);
        scanner.scan(1, 0); // and a new list
        QCOMPARE(scanner.selectedCount(), 0);
        QTRY_VERIFY(!scanner.isScanning());
    }

    // One scan at a time: a second scan() while one runs changes nothing and starts no job.
    void secondScanWhileScanningIsRefused() {
        g_jobsRun = 0;
        StepScanner scanner;
        scanner.scan(2, 20000);
        QSignalSpy state(&scanner, &Scanner::stateChanged);
        QSignalSpy items(&scanner, &Scanner::itemsChanged);
        scanner.scan(5, 0);
        QCOMPARE(state.count(), 0);
        QCOMPARE(items.count(), 0);
        QTRY_VERIFY(!scanner.isScanning());
        QCOMPARE(g_jobsRun.load(), 1);
        QCOMPARE(scanner.items().size(), 8); // the first scan's result
    }

    // A job whose scanner is gone sees it and returns, instead of running to its end.
    void abandonedJobStopsEarly() {
        g_jobsRun = 0;
        g_jobsFinished = 0;
        auto* scanner = new StepScanner;
        scanner->scan(1, 200000); // 4 steps of 0.2 s
        QTRY_COMPARE(g_jobsRun.load(), 1);
        delete scanner;
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        QCOMPARE(g_jobsFinished.load(), 0);
    }

    // Tabs are switched away mid-scan: the scanner dies while its job runs. Late posts must be
    // dropped on the main thread, never touch freed memory, and never race (run under ASan/TSan).
    void destroyedMidScanManyTimes() {
        g_jobsFinished = 0;
        g_events.clear();
        for (int round = 1; round <= 300; ++round) {
            auto* scanner = new StepScanner(round);
            scanner->scan(20, QRandomGenerator::global()->bounded(300));
            const int spins = QRandomGenerator::global()->bounded(4);
            for (int i = 0; i < spins; ++i)
                QCoreApplication::processEvents();
            if (round % 3 == 0)
                QThread::usleep(QRandomGenerator::global()->bounded(400));
            delete scanner;
        }
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        QCoreApplication::processEvents(); // deliver every late post to nobody
        // No result reached a scanner after its end: each id died, and any result it got came
        // before.
        for (int id = 1; id <= 300; ++id) {
            const qsizetype died = g_events.indexOf(id);
            QVERIFY(died >= 0);
            QVERIFY(!g_events.mid(died).contains(-id));
        }
    }
};

QTEST_GUILESS_MAIN(ScannerLifecycleTest)
#include "tst_scannerlifecycle.moc"
