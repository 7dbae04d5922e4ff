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

std::atomic<int> g_jobsFinished{0};

// The smallest real scanner: a few steps with a pause each, then a list of `count` rows.
class StepScanner : public ListScanner<Row> {
public:
    void scan(int count, int pauseMicroseconds) {
        setScanning(true);
        replaceItems({});
        setStatus(QStringLiteral("Starting..."), 0);
        startJob(this, [count, pauseMicroseconds](const ScanLink<StepScanner>& link) {
            QList<Row> rows;
            for (int step = 0; step < 4; ++step) {
                link.status(QStringLiteral("Step %1...").arg(step), step / 4.0);
                QThread::usleep(pauseMicroseconds);
                for (int i = 0; i < count; ++i)
                    rows.append(Row{step * count + i, false});
            }
            link.post([rows](StepScanner& self) {
                self.replaceItems(rows);
                self.setScanning(false);
                self.setStatus(QStringLiteral("Found %1").arg(rows.size()), 1.0);
            });
            g_jobsFinished.fetch_add(1);
        });
    }

    void selectEven() {
        selectWhere([](const Row& row) { return row.value % 2 == 0; }, true);
    }
    qsizetype dropSelected() {
        return removeWhere([](const Row& row) { return row.selected; });
    }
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
        QCOMPARE(seen, (QStringList{QStringLiteral("Ready to scan"), QStringLiteral("Starting..."),
                                    QStringLiteral("Step 0..."), QStringLiteral("Step 1..."),
                                    QStringLiteral("Step 2..."), QStringLiteral("Step 3..."),
                                    QStringLiteral("Found 12")}));
        QCOMPARE(scanner.items().size(), 12);
        QCOMPARE(scanner.progress(), 1.0);
    }

    void selectionIsAnnouncedPerRow() {
        StepScanner scanner;
        scanner.scan(2, 0);
        QTRY_VERIFY(!scanner.isScanning());
        QSignalSpy selection(&scanner, &Scanner::selectionChanged);
        QSignalSpy items(&scanner, &Scanner::itemsChanged);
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
    }

    // Tabs are switched away mid-scan: the scanner dies while its job runs. Late posts must be
    // dropped on the main thread, never touch freed memory, and never race (run under ASan/TSan).
    void destroyedMidScanManyTimes() {
        g_jobsFinished = 0;
        int started = 0;
        for (int round = 0; round < 300; ++round) {
            auto* scanner = new StepScanner;
            scanner->scan(20, QRandomGenerator::global()->bounded(300));
            ++started;
            const int spins = QRandomGenerator::global()->bounded(4);
            for (int i = 0; i < spins; ++i)
                QCoreApplication::processEvents();
            if (round % 3 == 0)
                QThread::usleep(QRandomGenerator::global()->bounded(400));
            delete scanner;
        }
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        QCoreApplication::processEvents(); // deliver every late post to nobody
        QVERIFY(g_jobsFinished.load() <= started);
    }
};

QTEST_GUILESS_MAIN(ScannerLifecycleTest)
#include "tst_scannerlifecycle.moc"
