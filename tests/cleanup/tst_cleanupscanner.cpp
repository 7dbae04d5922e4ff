#include "CleanupFixture.h"
#include "cleanup/CleanupScanner.h"
#include "core/ByteCount.h"
#include "core/HomeBoundary.h"
#include "core/SafeList.h"
#include "core/UserDirs.h"
#include "orphans/OrphanFixture.h"
#include "support/ScanToEnd.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <algorithm>
#include <memory>

using namespace lintbrook;
using namespace lintbrook::testing;
using namespace std::chrono_literals;

namespace {

constexpr qint64 kMiB = 1024 * 1024;

// The scanner with its list writable, for actions on rows no scan could produce (a path under
// /proc that no Trash takes).
class TestScanner : public CleanupScanner {
public:
    using CleanupScanner::CleanupScanner;
    using ListScanner<CleanupItem>::replaceItems;
};

CleanupItem item(const QString& path, qint64 size, const QString& category = QStringLiteral("Large Files")) {
    return {.name = QFileInfo(path).fileName(),
            .path = path,
            .category = category,
            .detail = QStringLiteral("detail"),
            .size = size,
            .identity = identityOf(path)}; // as the scan's end records it
}

QStringList paths(const QList<CleanupItem>& items) {
    QStringList list;
    for (const CleanupItem& item : items)
        list.append(item.path);
    return list;
}

// A home with something for every detector: a 2 GB video (large files), a 300 MB dev cache,
// an old download, the Homebrew cache with a dry run of two lines.
struct Fixture {
    FakeSystem system;
    SafeList safeList{SafeList::directoryFor(system.home())};
    QString video;
    QString cache;
    QString download;
    QString brewCache;

    Fixture() {
        copiedTool(system, QStringLiteral("/usr/bin/find"));
        fakeDiskUsage(system);
        // In the profile's videos folder: ~/Movies on macOS, ~/Videos on Linux.
        video =
            sparseFile(*UserDirs::of(system.host()).path(UserFolder::videos) + QStringLiteral("/Holiday.mp4"),
                       2000 * 1000 * 1000);
        cache = sizedFolder(system, QStringLiteral(".gradle/caches"), 300 * 1000);
        download = system.homeFile(QStringLiteral("Downloads/old.zip"), QByteArray(700, 'z'));
        setModified(download, QDateTime::currentDateTimeUtc().addDays(-90));
        brewCache = sizedFolder(system, QStringLiteral("Library/Caches/Homebrew"), 5000);
        system.fakeTool(QStringLiteral("/usr/local/bin/brew"), "printf 'a\\nb\\n'\n");
    }
};

} // namespace

class CleanupScannerTest : public QObject {
    Q_OBJECT

public:
    explicit CleanupScannerTest(QString trashHome)
        : m_trashHome(std::move(trashHome)) {}

private:
    QString m_trashHome;

private Q_SLOTS:
    void initialState() {
        CleanupScanner scanner(Host(), nullptr, {});
        QVERIFY(scanner.items().isEmpty());
        QVERIFY(!scanner.isScanning());
        QCOMPARE(scanner.statusText(), QStringLiteral("Ready to scan"));
        QCOMPARE(scanner.progress(), 0.0);
    }

    // The four steps in order with their texts and fractions; every detector's items, largest
    // first whichever detector found them; the summary last.
    void scanRunsTheFourStepsAndSortsBySize() {
        Fixture fixture;
        CleanupScanner scanner(fixture.system.host(), &fixture.safeList);
        QList<double> progress;
        const QStringList statuses = scanToEnd(scanner, &progress);

        QCOMPARE(paths(scanner.items()),
                 (QStringList{fixture.video, fixture.cache, fixture.brewCache, fixture.download}));
        const qint64 total = 2000LL * 1000 * 1000 + 300 * 1000 * 1024LL + 5000 * 1024 + 700;
        QCOMPARE(
            statuses,
            (QStringList{QStringLiteral("Starting cleanup scan..."), QStringLiteral("Finding large files..."),
                         QStringLiteral("Finding old downloads..."), QStringLiteral("Checking dev caches..."),
                         QStringLiteral("Checking Homebrew..."),
                         QStringLiteral("Found 4 items (") + formatByteCount(total) +
                             QStringLiteral(" reclaimable)")}));
        QCOMPARE(statuses.last(), QStringLiteral("Found 4 items (2.31 GB reclaimable)"));
        QCOMPARE(progress, (QList<double>{0, 0.1, 0.3, 0.5, 0.7, 1.0}));
        QStringList categories;
        for (const CleanupItem& found : scanner.items())
            categories.append(found.category);
        QCOMPARE(categories, (QStringList{QStringLiteral("Large Files"), QStringLiteral("Dev Caches"),
                                          QStringLiteral("Homebrew"), QStringLiteral("Old Downloads")}));
    }

    // Two new ids for the same file in two scans; the list is replaced, not appended to.
    void eachScanMakesNewItems() {
        Fixture fixture;
        CleanupScanner scanner(fixture.system.host(), &fixture.safeList);
        scanToEnd(scanner);
        const QUuid first = scanner.items().first().id;
        scanToEnd(scanner);
        QCOMPARE(scanner.items().size(), 4);
        QCOMPARE(scanner.items().first().path, fixture.video);
        QVERIFY(scanner.items().first().id != first);
    }

    void safeListedPathsAreDropped() {
        Fixture fixture;
        fixture.safeList.markSafe(fixture.video);
        fixture.safeList.markSafe(fixture.cache + QLatin1Char('/')); // not the same path
        CleanupScanner scanner(fixture.system.host(), &fixture.safeList);
        const QStringList statuses = scanToEnd(scanner);
        QCOMPARE(paths(scanner.items()), (QStringList{fixture.cache, fixture.brewCache, fixture.download}));
        const qint64 total = 300 * 1000 * 1024LL + 5000 * 1024 + 700;
        QCOMPARE(statuses.last(), QStringLiteral("Found 3 items (") + formatByteCount(total) +
                                      QStringLiteral(" reclaimable)"));
    }

    // No find, no du, no brew, no folders: every detector finds nothing and the scan still
    // reaches its summary.
    void scanOfAnEmptySystem() {
        FakeSystem system;
        sparseFile(system.home() + QStringLiteral("/Downloads/big.iso"), 200 * kMiB); // no find to list it
        SafeList safeList(system.home() + QStringLiteral("/list"));
        CleanupScanner scanner(system.host(), &safeList);
        const QStringList statuses = scanToEnd(scanner);
        QVERIFY(scanner.items().isEmpty());
        QCOMPARE(statuses.last(), QStringLiteral("Found 0 items (Zero KB reclaimable)"));
        QCOMPARE(scanner.progress(), 1.0);
    }

    // Homes built to lead the scan astray. Whatever they hold, every path offered lies inside the
    // home, reached without a link, and what was left out is told after the usual summary.
    void hostileHomes_data() {
        QTest::addColumn<QByteArrayList>("home");    // buildHome's lines
        QTest::addColumn<QByteArrayList>("offered"); // as buildHome writes paths
        QTest::addColumn<QString>("note");           // what follows "Found ... reclaimable)"
        const QString away =
            QString::fromUtf8(" \u2014 %1 links outside your home folder \u2014 not scanned");
        QTest::newRow("Downloads links outside")
            << QByteArrayList{"big /usr/old.iso", "old /usr/old.iso", "dir /usr/local", "old /usr/local",
                              "link ~/Downloads /usr"}
            << QByteArrayList{} << away.arg(QStringLiteral("~/Downloads"));
        QTest::newRow("Library/Developer links outside")
            << QByteArrayList{"cache /dev/Xcode/DerivedData", "cache /dev/Xcode/Archives",
                              "link ~/Library/Developer /dev"}
            << QByteArrayList{} << away.arg(QStringLiteral("~/Library/Developer"));
        QTest::newRow("links that stay inside the home are followed once")
            << QByteArrayList{"cache ~/elsewhere/pip", "link ~/.cache/pip ~/elsewhere/pip",
                              "big ~/stash/in.iso", "link ~/Downloads ~/stash"}
            << QByteArrayList{"~/elsewhere/pip", "~/stash/in.iso"} << QString();
        QTest::newRow("a folder named with a line break, and a link")
            << QByteArrayList{"big ~/Downloads/x\n/big.bin", "big /etc/passwd", "link ~/Downloads/d /etc"}
            << QByteArrayList{"~/Downloads/x\n/big.bin"} << QString();
        QTest::newRow("a line break in a large file's name")
            << QByteArrayList{"big ~/Downloads/big\nfile.bin", "small ~/Downloads/big"}
            << QByteArrayList{"~/Downloads/big\nfile.bin"} << QString();
        QTest::newRow("a name that is not UTF-8, old and large") // told once, not by each detector
            << QByteArrayList{"big ~/Downloads/\xff.bin", "old ~/Downloads/\xff.bin"} << QByteArrayList{}
            << QString::fromUtf8(" \u2014 1 items with names that are not valid UTF-8 were skipped");
    }
    void hostileHomes() {
        QFETCH(QByteArrayList, home);
        QFETCH(QByteArrayList, offered);
        QFETCH(QString, note);
        FakeSystem system;
        copiedTool(system, QStringLiteral("/usr/bin/find"));
        fakeDiskUsage(system);
        QVERIFY(buildHome(system, home));
        SafeList safeList(system.home() + QStringLiteral("/list"));
        CleanupScanner scanner(system.host(), &safeList);
        const QStringList statuses = scanToEnd(scanner);

        QStringList expected;
        for (const QByteArray& path : offered)
            expected.append(QFile::decodeName(fixturePath(system, path)));
        expected.sort();
        QStringList found = paths(scanner.items());
        found.sort();
        QCOMPARE(found, expected);
        qint64 total = 0;
        for (const CleanupItem& found : scanner.items()) {
            QVERIFY2(identityBelow(system.home(), found.path).isKnown(), qPrintable(found.path));
            total += found.size;
        }
        QCOMPARE(statuses.last(), QStringLiteral("Found %1 items (%2 reclaimable)")
                                          .arg(scanner.items().size())
                                          .arg(formatByteCount(total)) +
                                      note);
    }

    // A second scan() while one runs changes nothing and starts nothing.
    void secondScanWhileScanningIsRefused() {
        auto release = std::make_shared<QSemaphore>();
        auto runs = std::make_shared<std::atomic<int>>(0);
        FakeSystem system;
        QList<CleanupStep> steps{{QStringLiteral("Held..."), 0.5,
                                  [release, runs, x = system.home() + QStringLiteral("/x")](
                                      const Host&, const ScanLimits&, SkipNotes&) {
                                      runs->fetch_add(1);
                                      release->acquire();
                                      return QList<CleanupItem>{item(x, 1)};
                                  }}};
        SafeList safeList(system.home());
        CleanupScanner scanner(system.host(), &safeList, steps);
        scanner.scan();
        QTRY_COMPARE(scanner.statusText(), QStringLiteral("Held..."));
        scanner.scan();
        QCOMPARE(scanner.statusText(), QStringLiteral("Held..."));
        release->release();
        QTRY_VERIFY(!scanner.isScanning());
        QVERIFY(QThreadPool::globalInstance()->waitForDone(10000));
        QCOMPARE(runs->load(), 1);
        QCOMPARE(scanner.items().size(), 1);
    }

    // Every tool stuck at once: find, du and brew each end at their bound, and the scan still
    // reaches its summary with what needed no tool (an old download that is a plain file).
    void stuckToolsEndAtTheirBound() {
        Fixture fixture;
        QStringList tools;
        for (const char* tool : {"/usr/bin/find", "/usr/bin/du", "/usr/local/bin/brew"})
            tools.append(fixture.system.hangingTool(QString::fromLatin1(tool)));
        CleanupScanner scanner(fixture.system.host(), &fixture.safeList);
        scanner.setToolBoundCap(300ms);
        const QStringList statuses = scanToEnd(scanner);
        QCOMPARE(paths(scanner.items()), QStringList{fixture.download});
        QCOMPARE(statuses.last(), QStringLiteral("Found 1 items (700 bytes reclaimable)"));
        for (const QString& tool : tools) {
            const QList<qint64> pids = toolProcessIds(tool);
            QVERIFY2(!pids.isEmpty(), qPrintable(tool));
            QTRY_VERIFY(std::all_of(pids.cbegin(), pids.cend(), processHasEnded));
        }
    }

    void markSelectedSafe() {
        FakeSystem system;
        SafeList safeList(system.home() + QStringLiteral("/list"));
        TestScanner scanner(system.host(), &safeList, {});
        scanner.replaceItems(
            {item(QStringLiteral("/a"), 30), item(QStringLiteral("/b"), 20), item(QStringLiteral("/c"), 10)});
        scanner.setSelected(0, true);
        scanner.setSelected(2, true);
        scanner.markSelectedSafe();
        QCOMPARE(scanner.statusText(), QStringLiteral("Marked 2 items as safe"));
        QCOMPARE(paths(scanner.items()), QStringList{QStringLiteral("/b")});
        QVERIFY(safeList.isSafe(QStringLiteral("/a")));
        QVERIFY(safeList.isSafe(QStringLiteral("/c")));
        QVERIFY(!safeList.isSafe(QStringLiteral("/b")));
        SafeList reloaded(system.home() + QStringLiteral("/list")); // saved at once
        QVERIFY(reloaded.isSafe(QStringLiteral("/c")));
    }

    // Nothing selected: the safe list is still asked (and saves), the status says 0.
    void markSafeWithNothingSelected() {
        FakeSystem system;
        SafeList safeList(system.home() + QStringLiteral("/list"));
        TestScanner scanner(system.host(), &safeList, {});
        scanner.replaceItems({item(QStringLiteral("/a"), 30)});
        QSignalSpy changed(&safeList, &SafeList::safePathsChanged);
        scanner.markSelectedSafe();
        QCOMPARE(changed.count(), 1);
        QVERIFY(QFile::exists(safeList.fileURL()));
        QCOMPARE(scanner.statusText(), QStringLiteral("Marked 0 items as safe"));
        QCOMPARE(scanner.items().size(), 1);
    }

    // One of two selected moves fails (/proc/version exists but no Trash takes it): both rows
    // go, the count says 1, and what remains is sized from the unselected rows only.
    void trashSelectedWithOneFailure() {
        FakeSystem system;
        SafeList safeList(system.home() + QStringLiteral("/list"));
        TestScanner scanner(system.host(), &safeList, {});
        const QString movable = system.homeFile(QStringLiteral("Downloads/old.dmg"), "data");
        scanner.replaceItems({item(QStringLiteral("/keep/one"), 300 * 1000 * 1000), item(movable, 5000),
                              item(QStringLiteral("/proc/version"), 2000 * 1000 * 1000),
                              item(QStringLiteral("/keep/two"), 1500 * 1000)});
        scanner.setSelected(1, true);
        scanner.setSelected(2, true);
        const double progressBefore = scanner.progress();

        QCOMPARE(trashToEnd(scanner), (QStringList{QStringLiteral("Moving 2 items to Trash..."),
                                                   QString::fromUtf8("Moved 1 items to Trash \xE2\x80\x94 ") +
                                                       formatByteCount(300 * 1000 * 1000 + 1500 * 1000) +
                                                       QStringLiteral(" remaining")}));
        QCOMPARE(scanner.statusText(),
                 QString::fromUtf8("Moved 1 items to Trash \xE2\x80\x94 301.5 MB remaining"));
        QCOMPARE(paths(scanner.items()),
                 (QStringList{QStringLiteral("/keep/one"), QStringLiteral("/keep/two")}));
        QVERIFY(!QFile::exists(movable));
        QVERIFY(QFile::exists(m_trashHome + QStringLiteral("/.local/share/Trash/files/old.dmg")));
        QVERIFY(QFile::exists(QStringLiteral("/proc/version")));
        QCOMPARE(scanner.progress(), progressBefore);

        trashToEnd(scanner); // nothing selected: runs all the same, with 0
        QCOMPARE(scanner.statusText(),
                 QString::fromUtf8("Moved 0 items to Trash \xE2\x80\x94 301.5 MB remaining"));
        QCOMPARE(scanner.items().size(), 2);
    }

    // While a move runs the scanner is busy: a scan, a second move and "Mark Safe" change nothing,
    // and ticks changed meanwhile neither add rows to the move nor save rows it took. (The result
    // reaches the scanner only through the event loop, so it is still busy right after the call.)
    void busyDuringAMove() {
        FakeSystem system;
        SafeList safeList(system.home() + QStringLiteral("/list"));
        TestScanner scanner(system.host(), &safeList, {});
        QStringList files;
        for (const char* name : {"a", "b", "c", "d"})
            files.append(system.homeFile(QStringLiteral("Downloads/") + QLatin1String(name), "data"));
        scanner.replaceItems({item(files[0], 1), item(files[1], 2), item(files[2], 4), item(files[3], 8)});
        scanner.setSelected(0, true);
        scanner.setSelected(1, true);

        scanner.trashSelected();
        QVERIFY(scanner.isScanning());
        QCOMPARE(scanner.statusText(), QStringLiteral("Moving 2 items to Trash..."));
        QSignalSpy state(&scanner, &Scanner::stateChanged);
        QSignalSpy items(&scanner, &Scanner::itemsChanged);
        scanner.scan();
        scanner.trashSelected();
        scanner.setSelected(1, false); // taken by the move all the same
        scanner.setSelected(2, true);  // not taken: it stays, ticked
        scanner.markSelectedSafe();
        QCOMPARE(state.count(), 0);
        QCOMPARE(items.count(), 0);
        QVERIFY(!QFile::exists(safeList.fileURL()));

        QTRY_VERIFY(!scanner.isScanning());
        QCOMPARE(scanner.statusText(), QString::fromUtf8("Moved 2 items to Trash \xE2\x80\x94 ") +
                                           formatByteCount(12) + QStringLiteral(" remaining"));
        QCOMPARE(paths(scanner.items()), (QStringList{files[2], files[3]}));
        QCOMPARE(scanner.items()[0].selected, true);
        QCOMPARE(scanner.selectedCount(), 1);
        QCOMPARE(scanner.selectedSize(), 4);
        QVERIFY(!QFile::exists(files[0]) && !QFile::exists(files[1]));
        QVERIFY(QFile::exists(files[2]) && QFile::exists(files[3]));
    }

    // The tab is switched away right after "Move to Trash", before the pool even starts the job
    // (its threads are all held busy here): the move the user confirmed still happens, whole,
    // and nothing reaches the destroyed scanner.
    void destroyedMidMoveStillMovesEverything() {
        FakeSystem system;
        SafeList safeList(system.home() + QStringLiteral("/list"));
        auto* scanner = new TestScanner(system.host(), &safeList, {});
        QList<CleanupItem> rows;
        QStringList files;
        for (int i = 0; i < 500; ++i) {
            files.append(system.homeFile(QStringLiteral("Downloads/many/file %1.bin").arg(i), "data"));
            rows.append(item(files.last(), 4));
        }
        scanner->replaceItems(rows);
        for (int row = 0; row < rows.size(); ++row)
            scanner->setSelected(row, true);
        QSignalSpy state(scanner, &Scanner::stateChanged);

        QThreadPool* pool = QThreadPool::globalInstance();
        QSemaphore release;
        for (int i = 0; i < pool->maxThreadCount(); ++i)
            detail::runInBackground([&release] { release.acquire(); });
        scanner->trashSelected();
        delete scanner;
        release.release(pool->maxThreadCount());
        QVERIFY(pool->waitForDone(60000));
        QCoreApplication::processEvents();

        QCOMPARE(state.count(), 1); // "Moving ..." only, before the scanner went
        QCOMPARE(QDir(system.home() + QStringLiteral("/Downloads/many")).entryList(QDir::Files),
                 QStringList());
        const QDir trashFiles(m_trashHome + QStringLiteral("/.local/share/Trash/files"));
        for (const QString& file : files)
            QVERIFY2(trashFiles.exists(QFileInfo(file).fileName()), qPrintable(file));
    }

    void deselectAllKeepsOrderAndStatus() {
        Fixture fixture;
        CleanupScanner scanner(fixture.system.host(), &fixture.safeList);
        scanToEnd(scanner);
        const QStringList order = paths(scanner.items());
        const QString status = scanner.statusText();
        scanner.setSelected(0, true);
        scanner.setSelected(3, true);
        QCOMPARE(scanner.selectedCount(), 2);
        QCOMPARE(scanner.selectedSize(), scanner.items()[0].size + scanner.items()[3].size);
        QSignalSpy selection(&scanner, &Scanner::selectionChanged);
        scanner.deselectAll();
        QCOMPARE(selection.count(), 1);
        QCOMPARE(scanner.selectedCount(), 0);
        QCOMPARE(scanner.selectedSize(), 0);
        QCOMPARE(paths(scanner.items()), order);
        QCOMPARE(scanner.statusText(), status);
        QCOMPARE(scanner.progress(), 1.0);
    }

    // The command-line tool end to end: one line per item, largest first, then the summary.
    void scanToolPrintsOneLinePerItem() {
        Fixture fixture;
        QProcess tool;
        tool.start(QStringLiteral(SCAN_TOOL),
                   {QStringLiteral("cleanup"), QStringLiteral("--home"), fixture.system.home(),
                    QStringLiteral("--root"), fixture.system.root()});
        QVERIFY(tool.waitForFinished(60000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        QList<QByteArray> lines = tool.readAllStandardOutput().split('\n');
        QCOMPARE(lines.takeLast(), QByteArray());
        const QJsonObject summary = QJsonDocument::fromJson(lines.takeLast()).object();
        QCOMPARE(summary.value(QStringLiteral("count")).toInt(), 4);
        QCOMPARE(summary.value(QStringLiteral("statusText")).toString(),
                 QStringLiteral("Found 4 items (2.31 GB reclaimable)"));
        QStringList printed;
        for (const QByteArray& line : lines) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            QCOMPARE(object.keys().size(), 5);
            printed.append(object.value(QStringLiteral("path")).toString());
        }
        QCOMPARE(printed, (QStringList{fixture.video, fixture.cache, fixture.brewCache, fixture.download}));
        const QJsonObject first = QJsonDocument::fromJson(lines.first()).object();
        QCOMPARE(first.value(QStringLiteral("name")).toString(), QStringLiteral("Holiday.mp4"));
        QCOMPARE(first.value(QStringLiteral("category")).toString(), QStringLiteral("Large Files"));
        QCOMPARE(first.value(QStringLiteral("detail")).toString(), QStringLiteral("Video file"));
        QCOMPARE(first.value(QStringLiteral("size")).toInteger(), 2000LL * 1000 * 1000);
        QVERIFY(lines.first().startsWith("{\"name\":"));
    }
};

int main(int argc, char** argv) {
    // Trashing in these tests goes to a throw-away home, never the user's own Trash.
    const ThrowAwayHome home;
    QCoreApplication app(argc, argv);
    CleanupScannerTest test(home.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cleanupscanner.moc"
