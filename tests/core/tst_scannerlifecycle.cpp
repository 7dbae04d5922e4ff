#include "cleanup/CleanupScanner.h"
#include "core/SafeList.h"
#include "core/Scanner.h"
#include "diskusage/DiskUsageScanner.h"
#include "duplicates/DuplicateScanner.h"
#include "orphans/OrphanScanner.h"
#include "security/SecurityScanner.h"
#include "support/Fixture.h"
#include "support/ScanToEnd.h"

#include <QFile>
#include <QMutex>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>

using namespace lintbrook;
using namespace std::chrono_literals;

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

// Every warning written while one exists (tool runs warn from pool threads), passed on as well.
class WarningLog {
public:
    WarningLog() { s_previous = qInstallMessageHandler(&WarningLog::handle); }
    ~WarningLog() { qInstallMessageHandler(s_previous); }
    WarningLog(const WarningLog&) = delete;
    WarningLog& operator=(const WarningLog&) = delete;

    // The warnings that name `text`, in order.
    [[nodiscard]] static QStringList naming(const QString& text) {
        const QMutexLocker lock(&s_mutex);
        return s_lines.filter(text);
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (type == QtWarningMsg) {
            const QMutexLocker lock(&s_mutex);
            s_lines.append(message);
        }
        s_previous(type, context, message);
    }

    static inline QMutex s_mutex;
    static inline QStringList s_lines;
    static inline QtMessageHandler s_previous = nullptr;
};

// A scanner of one tab over `system`, with what starts its scan.
struct TabScan {
    std::unique_ptr<Scanner> scanner;
    std::function<void()> start;
};

// The tab `tab`'s scanner over `system` as a Mac, whose home holds something for that scanner to
// find and what makes it run its tools.
TabScan tabScan(const QString& tab, const testing::FakeSystem& system,
                const std::shared_ptr<SafeList>& safeList) {
    Host host = system.host();
    host.setProfile(Profile::macOS);
    if (tab == QLatin1String("orphans")) {
        system.homeFile(QStringLiteral("Library/Caches/com.gone.Tool/cache.db"), "cache");
        auto scanner = std::make_unique<OrphanScanner>(host, safeList);
        auto* raw = scanner.get();
        return {std::move(scanner), [raw] { raw->scan(); }};
    }
    if (tab == QLatin1String("cleanup")) {
        system.homeFile(QStringLiteral("Documents/report.txt"), "report");
        system.homeFile(QStringLiteral("Downloads/setup.dmg"), "installer");
        auto scanner = std::make_unique<CleanupScanner>(host, safeList);
        auto* raw = scanner.get();
        return {std::move(scanner), [raw] { raw->scan(); }};
    }
    if (tab == QLatin1String("duplicates")) {
        for (int i = 0; i < 40; ++i) {
            const QByteArray content = QByteArray::number(i % 10).repeated(64);
            system.homeFile(QStringLiteral("Downloads/copy-%1.bin").arg(i), content);
            system.homeFile(QStringLiteral("Documents/copy-%1.bin").arg(i), content);
        }
        auto scanner = std::make_unique<DuplicateScanner>(host, safeList);
        auto* raw = scanner.get();
        return {std::move(scanner), [raw] { raw->scan(); }};
    }
    if (tab == QLatin1String("diskusage")) {
        system.homeFile(QStringLiteral("Music/Albums/One/track.flac"), "track"); // measured whole
        for (int i = 0; i < 50; ++i)
            system.homeFile(QStringLiteral("Projects/d%1/e/f/g").arg(i), QByteArray(i + 1, 'g'));
        auto scanner = std::make_unique<DiskUsageScanner>(nullptr, host);
        auto* raw = scanner.get();
        return {std::move(scanner), [raw, home = system.home()] { raw->scanPath(home); }};
    }
    // The macOS audit, which runs every tool: an executable for the signing tool to look at, a
    // consent database to query.
    const QString executable = system.rootFile(QStringLiteral("/tmp/dropped"), "#!/bin/sh\n");
    QFile::setPermissions(executable, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    system.homeFile(QStringLiteral("Library/Application Support/com.apple.TCC/TCC.db"), "not a database");
    auto scanner =
        std::make_unique<SecurityScanner>(host, safeList, SecurityScanner::standardChecks(Profile::macOS));
    auto* raw = scanner.get();
    return {std::move(scanner), [raw] { raw->scan(); }};
}

// Every tool a tab runs, each as a row: the tool hangs and the other tools are missing. The
// Duplicates tab runs no tool: it reads the files itself.
void stuckToolRows() {
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("tool");
    QTest::newRow("orphans: du") << "orphans"
                                 << "/usr/bin/du";
    QTest::newRow("cleanup: find") << "cleanup"
                                   << "/usr/bin/find";
    QTest::newRow("cleanup: brew") << "cleanup"
                                   << "/usr/local/bin/brew";
    QTest::newRow("disk usage: du") << "diskusage"
                                    << "/usr/bin/du";
    QTest::newRow("security: crontab") << "security"
                                       << "/usr/bin/crontab";
    QTest::newRow("security: signing tool") << "security"
                                            << "/usr/bin/codesign";
    QTest::newRow("security: socket listing") << "security"
                                              << "/usr/sbin/lsof";
    QTest::newRow("security: consent database query") << "security"
                                                      << "/usr/bin/sqlite3";
}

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

    // The scanner's cap on tool runs holds in every tab that runs tools, whatever bound the call
    // site sets: a tool that never exits is stopped at the cap (its warning names the cap, not
    // the call site's own bound of seconds or minutes), its processes end, and the scan reaches
    // its end.
    void toolBoundCapEndsEveryStuckTool_data() { stuckToolRows(); }
    void toolBoundCapEndsEveryStuckTool() {
        QFETCH(QString, tab);
        QFETCH(QString, tool);
        const WarningLog warnings;
        testing::FakeSystem system;
        const QString hanging = system.hangingTool(tool);
        const auto safeList = std::make_shared<SafeList>(system.home() + QStringLiteral("/.safe"));
        const TabScan scan = tabScan(tab, system, safeList);
        scan.scanner->setToolBoundCap(300ms);
        testing::runToEnd(*scan.scanner, scan.start);
        QVERIFY(!scan.scanner->isScanning());
        const QStringList stopped = WarningLog::naming(hanging);
        QVERIFY2(!stopped.isEmpty(), "the tool never ran, or was not stopped at a bound");
        for (const QString& warning : stopped)
            QVERIFY2(warning.contains(QLatin1String(" within 0.3 s ")), qPrintable(warning));
        const QList<qint64> pids = testing::toolProcessIds(hanging);
        QVERIFY(!pids.isEmpty());
        QTRY_VERIFY(std::all_of(pids.cbegin(), pids.cend(), testing::processHasEnded));
    }

    // The tab is switched away while one of its tools hangs: the scanner's end kills the tool and
    // its children at once (far below any tool's own bound), the pool thread is free again, and
    // nothing the dead scan would still have run is started.
    void destroyedScannerKillsItsTool_data() { stuckToolRows(); }
    void destroyedScannerKillsItsTool() {
        QFETCH(QString, tab);
        QFETCH(QString, tool);
        testing::FakeSystem system;
        const QString hanging = system.hangingTool(tool);
        const auto safeList = std::make_shared<SafeList>(system.home() + QStringLiteral("/.safe"));
        TabScan scan = tabScan(tab, system, safeList);
        scan.start();
        QTRY_VERIFY_WITH_TIMEOUT(testing::toolProcessIds(hanging).size() >= 2, 30000);
        scan.scanner.reset();
        QVERIFY(QThreadPool::globalInstance()->waitForDone(30000));
        const QList<qint64> pids = testing::toolProcessIds(hanging);
        QTRY_VERIFY(std::all_of(pids.cbegin(), pids.cend(), testing::processHasEnded));
        QTest::qWait(200);
        QCOMPARE(testing::toolProcessIds(hanging).size(), pids.size());
    }

    // Each tab's scanner dropped at a different moment of its scan: whatever its job posts late
    // is dropped on the main thread and never reaches freed memory (run under ASan and TSan).
    void destroyedMidScan_data() {
        QTest::addColumn<QString>("tab");
        for (const char* tab : {"orphans", "cleanup", "duplicates", "diskusage", "security"})
            QTest::newRow(tab) << QString::fromLatin1(tab);
    }
    void destroyedMidScan() {
        QFETCH(QString, tab);
        testing::FakeSystem system;
        const auto safeList = std::make_shared<SafeList>(system.home() + QStringLiteral("/.safe"));
        for (int round = 0; round < 12; ++round) {
            TabScan scan = tabScan(tab, system, safeList);
            scan.start();
            for (int i = 0; i < round % 4; ++i)
                QCoreApplication::processEvents();
            if (round % 3 == 2)
                QThread::usleep(QRandomGenerator::global()->bounded(2000));
            scan.scanner.reset();
        }
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        QCoreApplication::processEvents();
    }
};

QTEST_GUILESS_MAIN(ScannerLifecycleTest)
#include "tst_scannerlifecycle.moc"
