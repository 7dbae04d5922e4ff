#include "CleanupFixture.h"
#include "cleanup/CleanupScanner.h"
#include "core/ByteCount.h"
#include "core/HomeBoundary.h"
#include "core/SafeList.h"
#include "core/TrashBin.h"
#include "core/UserDirs.h"
#include "orphans/OrphanFixture.h"
#include "support/ScanToEnd.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSemaphore>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QThreadPool>
#include <QUrl>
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
    std::shared_ptr<SafeList> safeList = std::make_shared<SafeList>(SafeList::directoryFor(system.home()));
    QString video;
    QString cache;
    QString download;
    QString brewCache;
    QString brew; // where the profile looks for brew first, as a path of the real system

    Profile profile;

    explicit Fixture(Profile profile = kPlatformProfile)
        : profile(profile) {
        copiedTool(system, QStringLiteral("/usr/bin/find"));
        fakeDiskUsage(system);
        // In the profile's videos folder: ~/Movies on macOS, ~/Videos on Linux.
        video = sparseFile(*UserDirs::of(host()).path(UserFolder::videos) + QStringLiteral("/Holiday.mp4"),
                           2000 * 1000 * 1000);
        cache = sizedFolder(system, QStringLiteral(".gradle/caches"), 300 * 1000);
        download = system.homeFile(QStringLiteral("Downloads/old.zip"), QByteArray(700, 'z'));
        setModified(download, QDateTime::currentDateTimeUtc().addDays(-90));
        // Homebrew's places are the profile's.
        const bool onLinux = profile == Profile::Linux;
        brewCache = sizedFolder(
            system, onLinux ? QStringLiteral(".cache/Homebrew") : QStringLiteral("Library/Caches/Homebrew"),
            5000);
        brew = onLinux ? QStringLiteral("/home/linuxbrew/.linuxbrew/bin/brew")
                       : QStringLiteral("/usr/local/bin/brew");
        system.fakeTool(brew, "printf 'a\\nb\\n'\n");
    }

    // The fake home under the fixture's profile.
    [[nodiscard]] Host host() const {
        Host host = system.host();
        host.setProfile(profile);
        return host;
    }
};

// What trash-list prints for the Trash of $HOME; a null string without trash-cli.
QString trashListed() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("trash-list"));
    if (program.isEmpty())
        return {};
    QProcess list;
    list.start(program, {});
    if (!list.waitForFinished(60000))
        return QStringLiteral("(trash-list did not finish)");
    return QString::fromUtf8(list.readAllStandardOutput());
}

// What trash-list prints about the Trash of `home` (its lines that name something in `home`);
// nullopt without trash-cli.
std::optional<QStringList> trashListedFor(const QString& home) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("trash-list"));
    if (program.isEmpty())
        return std::nullopt;
    QProcess list;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/.local/share"));
    list.setProcessEnvironment(environment);
    list.start(program, {});
    if (!list.waitForFinished(60000))
        return QStringList{QStringLiteral("(trash-list did not finish)")};
    QStringList lines;
    for (const QString& line : QString::fromUtf8(list.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.contains(home))
            lines.append(line);
    return lines;
}

// A Trash of three items in `home`, as a desktop's file manager leaves it: a file trashed 10 days
// ago; a folder trashed 40 days ago with a read-only folder inside and a link out of the Trash
// (its own line in directorysizes); and a link to a folder outside the home, trashed 2 days ago.
// `outside` holds what the links lead to.
struct FixtureTrash {
    QString trash;
    QString outside;

    FixtureTrash(const FakeSystem& system, const QDateTime& now) {
        trash = system.homeDir(QStringLiteral(".local/share/Trash"));
        outside = outsideOf(system);
        writeFile(outside + QStringLiteral("/keep/precious.txt"), "keep me");
        const auto record = [&](const QString& name, int daysAgo) {
            writeFile(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"),
                      "[Trash Info]\nPath=" +
                          QUrl::toPercentEncoding(system.home() + QLatin1Char('/') + name, "/") +
                          "\nDeletionDate=" +
                          now.addDays(-daysAgo).toLocalTime().toString(Qt::ISODate).toUtf8() + "\n");
        };
        writeFile(trash + QStringLiteral("/files/report.pdf"), QByteArray(5000, 'r'));
        record(QStringLiteral("report.pdf"), 10);
        writeFile(trash + QStringLiteral("/files/my project/src/main.c"), "int main;");
        QFile::link(outside + QStringLiteral("/keep"), trash + QStringLiteral("/files/my project/escape"));
        QFile::setPermissions(trash + QStringLiteral("/files/my project/src"),
                              QFile::ReadOwner | QFile::ExeOwner);
        record(QStringLiteral("my project"), 40);
        QFile::link(outside + QStringLiteral("/keep"), trash + QStringLiteral("/files/shortcut"));
        record(QStringLiteral("shortcut"), 2);
        writeFile(trash + QStringLiteral("/directorysizes"),
                  "4096 1700000000 my%20project\n8192 1700000000 elsewhere\n");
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

    // The steps in order with their texts and fractions (the four of macOS; on Linux browser
    // caches, build output, system caches and the Trash, which find nothing in this home); every detector's
    // items, largest first whichever detector found them; the summary last.
    void scanRunsTheStepsAndSortsBySize_data() {
        QTest::addColumn<Profile>("profile");
        QTest::newRow("macOS") << Profile::macOS;
        QTest::newRow("Linux") << Profile::Linux;
    }
    void scanRunsTheStepsAndSortsBySize() {
        QFETCH(Profile, profile);
        Fixture fixture(profile);
        CleanupScanner scanner(fixture.host(), fixture.safeList);
        QList<double> progress;
        const QStringList statuses = scanToEnd(scanner, &progress);

        QCOMPARE(paths(scanner.items()),
                 (QStringList{fixture.video, fixture.cache, fixture.brewCache, fixture.download}));
        const qint64 total = 2000LL * 1000 * 1000 + 300 * 1000 * 1024LL + 5000 * 1024 + 700;
        QStringList steps{QStringLiteral("Starting cleanup scan..."),
                          QStringLiteral("Finding large files..."),
                          QStringLiteral("Finding old downloads..."),
                          QStringLiteral("Checking dev caches..."), QStringLiteral("Checking Homebrew...")};
        QList<double> fractions{0, 0.1, 0.3, 0.5, 0.7};
        if (profile == Profile::Linux) {
            steps.append(
                {QStringLiteral("Checking browser caches..."), QStringLiteral("Finding build output..."),
                 QStringLiteral("Checking system caches..."), QStringLiteral("Checking the Trash...")});
            fractions.append({0.75, 0.8, 0.85, 0.9});
        }
        QCOMPARE(statuses, steps + QStringList{QStringLiteral("Found 4 items (") + formatByteCount(total) +
                                               QStringLiteral(" reclaimable)")});
        QCOMPARE(statuses.last(), QStringLiteral("Found 4 items (2.31 GB reclaimable)"));
        QCOMPARE(progress, fractions + QList<double>{1.0});
        QStringList categories;
        for (const CleanupItem& found : scanner.items())
            categories.append(found.category);
        QCOMPARE(categories, (QStringList{QStringLiteral("Large Files"), QStringLiteral("Dev Caches"),
                                          QStringLiteral("Homebrew"), QStringLiteral("Old Downloads")}));
    }

    // A file that is both large and an old download is two rows, and one file: the summary and
    // the selection count its bytes once (the largest figure of its rows), however its rows are
    // ticked.
    void aFileUnderTwoCategoriesCountsOnce() {
        Fixture fixture;
        const QString both =
            sparseFile(fixture.system.home() + QStringLiteral("/Downloads/Setup.iso"), 300 * kMiB);
        setModified(both, QDateTime::currentDateTimeUtc().addDays(-60));
        CleanupScanner scanner(fixture.system.host(), fixture.safeList);
        const QStringList statuses = scanToEnd(scanner);

        QList<int> bothRows;
        QHash<QString, qint64> largestByPath;
        for (int row = 0; row < scanner.items().size(); ++row) {
            const CleanupItem& found = scanner.items()[row];
            if (found.path == both)
                bothRows.append(row);
            largestByPath[found.path] = std::max(largestByPath.value(found.path), found.size);
        }
        QCOMPARE(bothRows.size(), 2); // the rows stay as listed
        QCOMPARE(scanner.items().size(), 6);
        qint64 expected = 0;
        for (const qint64 size : std::as_const(largestByPath))
            expected += size;
        QCOMPARE(statuses.last(), QStringLiteral("Found 6 items (") + formatByteCount(expected) +
                                      QStringLiteral(" reclaimable)"));

        const qint64 fileSize = largestByPath.value(both);
        QCOMPARE(fileSize, 300 * kMiB);
        const int videoRow = 0;
        QCOMPARE(scanner.items()[videoRow].path, fixture.video);
        const qint64 videoSize = scanner.items()[videoRow].size;
        // Both rows of the file, the small figure first and then the large one, and back.
        for (const QList<int>& order : {bothRows, QList<int>{bothRows[1], bothRows[0]}}) {
            scanner.setSelected(order[0], true);
            scanner.setSelected(order[1], true);
            QCOMPARE(scanner.selectedCount(), 2);
            QCOMPARE(scanner.selectedSize(), fileSize);
            scanner.setSelected(videoRow, true);
            QCOMPARE(scanner.selectedSize(), fileSize + videoSize);
            scanner.setSelected(order[0], false);
            QCOMPARE(scanner.selectedSize(), fileSize + videoSize);
            scanner.setSelected(order[1], false);
            QCOMPARE(scanner.selectedSize(), videoSize);
            scanner.deselectAll();
            QCOMPARE(scanner.selectedSize(), 0);
        }
    }

    // Rows that only inform reach the list wherever they lie (APT's downloads outside the home,
    // the cache of an open browser in it), cannot be ticked or marked safe, and count toward no
    // total; the rest of the scan is unchanged.
    void informationRowsAreShownNeverCounted() {
        Fixture fixture(Profile::Linux);
        const QString debs = fixture.system.root() + QStringLiteral("/var/cache/apt/archives");
        QVERIFY(!sparseFile(debs + QStringLiteral("/big_1_amd64.deb"), 300 * kMiB).isEmpty());
        const QString cache =
            sizedFolder(fixture.system, QStringLiteral(".cache/chromium/Default/Cache"), 60000);
        QDir().mkpath(fixture.system.home() + QStringLiteral("/.config/chromium"));
        char name[256] = {};
        ::gethostname(name, sizeof name - 1);
        QCOMPARE(::symlink((QByteArray(name) + '-' + QByteArray::number(::getpid())).constData(),
                           QFile::encodeName(fixture.system.home() +
                                             QStringLiteral("/.config/chromium/SingletonLock"))
                               .constData()),
                 0);
        CleanupScanner scanner(fixture.host(), fixture.safeList);
        const QStringList statuses = scanToEnd(scanner);

        QCOMPARE(paths(scanner.items()), (QStringList{fixture.video, debs, fixture.cache, cache,
                                                      fixture.brewCache, fixture.download}));
        const qint64 total = 2000LL * 1000 * 1000 + 300 * 1000 * 1024LL + 5000 * 1024 + 700;
        QCOMPARE(statuses.last(), QStringLiteral("Found 6 items (") + formatByteCount(total) +
                                      QStringLiteral(" reclaimable)"));
        for (int row = 0; row < scanner.items().size(); ++row)
            scanner.setSelected(row, true);
        QCOMPARE(scanner.selectedCount(), 4);
        QCOMPARE(scanner.selectedSize(), total);
        scanner.markSelectedSafe();
        QCOMPARE(paths(scanner.items()), (QStringList{debs, cache}));
        QVERIFY(!fixture.safeList->isSafe(debs));
        QVERIFY(!fixture.safeList->isSafe(cache));
    }

    // Two new ids for the same file in two scans; the list is replaced, not appended to.
    void eachScanMakesNewItems() {
        Fixture fixture;
        CleanupScanner scanner(fixture.system.host(), fixture.safeList);
        scanToEnd(scanner);
        const QUuid first = scanner.items().first().id;
        scanToEnd(scanner);
        QCOMPARE(scanner.items().size(), 4);
        QCOMPARE(scanner.items().first().path, fixture.video);
        QVERIFY(scanner.items().first().id != first);
    }

    void safeListedPathsAreDropped() {
        Fixture fixture;
        fixture.safeList->markSafe(fixture.video);
        fixture.safeList->markSafe(fixture.cache + QLatin1Char('/')); // not the same path
        CleanupScanner scanner(fixture.system.host(), fixture.safeList);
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
        const auto safeList = std::make_shared<SafeList>(system.home() + QStringLiteral("/list"));
        CleanupScanner scanner(system.host(), safeList);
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
        QTest::addColumn<Profile>("profile");
        const QString away =
            QString::fromUtf8(" \u2014 %1 links outside your home folder \u2014 not scanned");
        QTest::newRow("Downloads links outside")
            << QByteArrayList{"big /usr/old.iso", "old /usr/old.iso", "dir /usr/local", "old /usr/local",
                              "link ~/Downloads /usr"}
            << QByteArrayList{} << away.arg(QStringLiteral("~/Downloads")) << Profile::Linux;
        QTest::newRow("Library/Developer links outside")
            << QByteArrayList{"cache /dev/Xcode/DerivedData", "cache /dev/Xcode/Archives",
                              "link ~/Library/Developer /dev"}
            << QByteArrayList{} << away.arg(QStringLiteral("~/Library/Developer")) << Profile::macOS;
        QTest::newRow("links that stay inside the home are followed once")
            << QByteArrayList{"cache ~/elsewhere/pip", "link ~/.cache/pip ~/elsewhere/pip",
                              "big ~/stash/in.iso", "link ~/Downloads ~/stash"}
            << QByteArrayList{"~/elsewhere/pip", "~/stash/in.iso"} << QString() << Profile::Linux;
        QTest::newRow("a folder named with a line break, and a link")
            << QByteArrayList{"big ~/Downloads/x\n/big.bin", "big /etc/passwd", "link ~/Downloads/d /etc"}
            << QByteArrayList{"~/Downloads/x\n/big.bin"} << QString() << Profile::Linux;
        QTest::newRow("a line break in a large file's name")
            << QByteArrayList{"big ~/Downloads/big\nfile.bin", "small ~/Downloads/big"}
            << QByteArrayList{"~/Downloads/big\nfile.bin"} << QString() << Profile::Linux;
        QTest::newRow("a name that is not UTF-8, old and large") // told once, not by each detector
            << QByteArrayList{"big ~/Downloads/\xff.bin", "old ~/Downloads/\xff.bin"} << QByteArrayList{}
            << QString::fromUtf8(" \u2014 1 items with names that are not valid UTF-8 were skipped")
            << Profile::Linux;
        QTest::newRow("~/.cache links outside")
            << QByteArrayList{"cache /c/pip", "cache /c/go-build", "link ~/.cache /c",
                              "cache ~/.npm/_cacache"}
            << QByteArrayList{"~/.npm/_cacache"} << away.arg(QStringLiteral("~/.cache")) << Profile::Linux;
        QTest::newRow("the Go module cache links outside")
            << QByteArrayList{"cache /gopath/pkg/mod", "link ~/go /gopath"} << QByteArrayList{}
            << away.arg(QStringLiteral("~/go")) << Profile::Linux;
    }

    void hostileHomes() {
        QFETCH(QByteArrayList, home);
        QFETCH(QByteArrayList, offered);
        QFETCH(QString, note);
        QFETCH(Profile, profile);
        FakeSystem system;
        copiedTool(system, QStringLiteral("/usr/bin/find"));
        fakeDiskUsage(system);
        QVERIFY(buildHome(system, home));
        const auto safeList = std::make_shared<SafeList>(system.home() + QStringLiteral("/list"));
        Host host = system.host();
        host.setProfile(profile);
        CleanupScanner scanner(host, safeList);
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
        const auto safeList = std::make_shared<SafeList>(system.home());
        CleanupScanner scanner(system.host(), safeList, steps);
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
        for (const QString& tool :
             {QStringLiteral("/usr/bin/find"), QStringLiteral("/usr/bin/du"), fixture.brew})
            tools.append(fixture.system.hangingTool(tool));
        CleanupScanner scanner(fixture.system.host(), fixture.safeList);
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
        const auto safeList = std::make_shared<SafeList>(system.home() + QStringLiteral("/list"));
        TestScanner scanner(system.host(), safeList, {});
        scanner.replaceItems(
            {item(QStringLiteral("/a"), 30), item(QStringLiteral("/b"), 20), item(QStringLiteral("/c"), 10)});
        scanner.setSelected(0, true);
        scanner.setSelected(2, true);
        scanner.markSelectedSafe();
        QCOMPARE(scanner.statusText(), QStringLiteral("Marked 2 items as safe"));
        QCOMPARE(paths(scanner.items()), QStringList{QStringLiteral("/b")});
        QVERIFY(safeList->isSafe(QStringLiteral("/a")));
        QVERIFY(safeList->isSafe(QStringLiteral("/c")));
        QVERIFY(!safeList->isSafe(QStringLiteral("/b")));
        SafeList reloaded(system.home() + QStringLiteral("/list")); // saved at once
        QVERIFY(reloaded.isSafe(QStringLiteral("/c")));
    }

    // A list that arrives with thousands of ticks has its selected size summed in the background
    // (a path in two rows counted once, at its larger size); a tick meanwhile is not lost, and the
    // sum, once back, is announced.
    void thousandsOfTicksAreSummedInTheBackground() {
        FakeSystem system;
        const auto safeList = std::make_shared<SafeList>(system.home() + QStringLiteral("/list"));
        TestScanner scanner(system.host(), safeList, {});
        constexpr int kRows = 6000;
        QList<CleanupItem> rows;
        qint64 total = 0;
        for (int i = 0; i < kRows; ++i) {
            rows.append(item(QStringLiteral("/x/%1").arg(i), 10 + i));
            total += 10 + i;
        }
        rows.append(
            item(QStringLiteral("/x/5"), 1000, QStringLiteral("Old Downloads"))); // /x/5 again, larger
        total += 1000 - 15;
        for (CleanupItem& row : rows)
            row.selected = true;
        QSignalSpy announced(&scanner, &Scanner::selectionChanged);
        scanner.replaceItems(rows);
        QCOMPARE(scanner.selectedCount(), kRows + 1);
        QTRY_COMPARE(scanner.selectedSize(), total);
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.first().at(0).toInt(), -1);

        // Unticked while the sum runs: the sum starts over without it.
        scanner.replaceItems(rows);
        scanner.setSelected(0, false);
        scanner.setSelected(kRows, false); // the larger /x/5: the smaller one counts now
        QCOMPARE(scanner.selectedCount(), kRows - 1);
        QTRY_COMPARE(scanner.selectedSize(), total - 10 - 1000 + 15);
        // Single ticks afterwards count as ever.
        scanner.setSelected(0, true);
        QCOMPARE(scanner.selectedSize(), total - 1000 + 15);
        scanner.deselectAll();
        QCOMPARE(scanner.selectedCount(), 0);
        QCOMPARE(scanner.selectedSize(), 0);
    }

    // Over a long list "Deselect" is made in the background: until it is back the ticks, count and
    // size are those before; ticks made meanwhile are carried over onto it, and rows removed
    // meanwhile make it run again over what is left.
    void longListChangesInTheBackground() {
        FakeSystem system;
        const auto safeList = std::make_shared<SafeList>(system.home() + QStringLiteral("/list"));
        TestScanner scanner(system.host(), safeList, {});
        constexpr int kRows = 25000;
        QList<CleanupItem> rows;
        for (int i = 0; i < kRows; ++i) {
            rows.append(item(QStringLiteral("/x/%1").arg(i), 10));
            rows.last().selected = true;
        }
        scanner.replaceItems(rows);
        QTRY_COMPARE(scanner.selectedSize(), 10LL * kRows);

        QSignalSpy announced(&scanner, &Scanner::selectionChanged);
        scanner.deselectAll();
        QCOMPARE(scanner.selectedCount(), kRows);
        QVERIFY(scanner.items()[3].selected);
        scanner.setSelected(7, false); // meanwhile: unticked, then ticked again
        scanner.setSelected(7, true);
        scanner.setSelected(9, false);
        QTRY_COMPARE(scanner.selectedCount(), 1);
        QCOMPARE(scanner.selectedSize(), 10);
        QVERIFY(scanner.items()[7].selected);
        QVERIFY(!scanner.items()[3].selected && !scanner.items()[9].selected);
        QCOMPARE(announced.last().at(0).toInt(), -1);

        // Rows removed while it runs: the change is made over the rows left.
        scanner.replaceItems(rows);
        QTRY_COMPARE(scanner.selectedSize(), 10LL * kRows);
        scanner.deselectAll();
        scanner.setSelected(0, false);
        scanner.setSelected(1, false);
        scanner.markSelectedSafe(); // removes the kRows - 2 rows still ticked, at once
        QCOMPARE(scanner.items().size(), 2);
        QTRY_COMPARE(scanner.selectedCount(), 0);
        QCOMPARE(scanner.items().size(), 2);
        QCOMPARE(scanner.selectedSize(), 0);
    }

    // Nothing selected: the safe list is still asked (and saves), the status says 0.
    void markSafeWithNothingSelected() {
        FakeSystem system;
        const auto safeList = std::make_shared<SafeList>(system.home() + QStringLiteral("/list"));
        TestScanner scanner(system.host(), safeList, {});
        scanner.replaceItems({item(QStringLiteral("/a"), 30)});
        QSignalSpy changed(safeList.get(), &SafeList::safePathsChanged);
        scanner.markSelectedSafe();
        QCOMPARE(changed.count(), 1);
        QVERIFY(QFile::exists(safeList->fileURL()));
        QCOMPARE(scanner.statusText(), QStringLiteral("Marked 0 items as safe"));
        QCOMPARE(scanner.items().size(), 1);
    }

    // One of two selected moves fails (/proc/version exists but no Trash takes it): both rows
    // go, the count says 1, and what remains is sized from the unselected rows only.
    void trashSelectedWithOneFailure() {
        FakeSystem system;
        const auto safeList = std::make_shared<SafeList>(system.home() + QStringLiteral("/list"));
        TestScanner scanner(system.host(), safeList, {});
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

    // Go leaves its module cache read-only (folders 0555, files 0444), so that nothing edits a
    // downloaded module by accident. The whole cache still goes to the Trash in one move, as
    // found, and the Trash's own tools list it there.
    void readOnlyGoModuleCacheMovesToTheTrash() {
        FakeSystem system;
        fakeDiskUsage(system);
        const QString mod = sizedFolder(system, QStringLiteral("go/pkg/mod"), 80 * 1024);
        const QString module = system.homeDir(QStringLiteral("go/pkg/mod/example.com/lib@v1.2.3"));
        const QString source =
            system.homeFile(QStringLiteral("go/pkg/mod/example.com/lib@v1.2.3/lib.go"), "package lib\n");
        QVERIFY(QFile::setPermissions(source, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        const QFile::Permissions readOnlyFolder = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                                  QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        QVERIFY(QFile::setPermissions(module, readOnlyFolder));
        QVERIFY(QFile::setPermissions(QFileInfo(module).path(), readOnlyFolder));
        Host host = system.host();
        host.setProfile(Profile::Linux);
        const auto safeList = std::make_shared<SafeList>(system.home() + QStringLiteral("/list"));
        const QList<CleanupStep> devCachesOnly{CleanupScanner::standardSteps()[2]};
        CleanupScanner scanner(host, safeList, devCachesOnly);
        scanToEnd(scanner);
        QCOMPARE(paths(scanner.items()), QStringList{mod});
        scanner.setSelected(0, true);

        QCOMPARE(trashToEnd(scanner).last(),
                 QString::fromUtf8("Moved 1 items to Trash \u2014 Zero KB remaining"));
        QVERIFY(!QFileInfo::exists(mod));
        const QString trashed = m_trashHome + QStringLiteral("/.local/share/Trash/files/mod");
        QCOMPARE(readFile(trashed + QStringLiteral("/example.com/lib@v1.2.3/lib.go")),
                 QByteArray("package lib\n"));
        QVERIFY(QFileInfo::exists(m_trashHome + QStringLiteral("/.local/share/Trash/info/mod.trashinfo")));
        const QString listing = trashListed();
        if (!listing.isNull())
            QVERIFY2(listing.contains(mod), qPrintable(listing));
        // The test's Trash is thrown away with its home: let the folders be removed again.
        QFile::setPermissions(trashed + QStringLiteral("/example.com"), readOnlyFolder | QFile::WriteOwner);
        QFile::setPermissions(trashed + QStringLiteral("/example.com/lib@v1.2.3"),
                              readOnlyFolder | QFile::WriteOwner);
    }

    // The Trash is one row that cannot be ticked and frees nothing a move would; "Empty Trash"
    // deletes its three items for good, each with its record and its directorysizes line, and
    // nothing a link in it leads to. The Trash's own tools see it empty afterwards.
    void trashRowAndEmptyingIt() {
        FakeSystem system;
        const QDateTime now = QDateTime::currentDateTimeUtc();
        fakeDiskUsage(system);
        const FixtureTrash fixture(system, now);
        Host host = system.host();
        host.setProfile(Profile::Linux);
        const auto safeList = std::make_shared<SafeList>(system.home() + QStringLiteral("/list"));
        CleanupScanner scanner(host, safeList);
        const std::optional<QStringList> listedBefore = trashListedFor(system.home());
        if (listedBefore)
            QCOMPARE(listedBefore->size(), 3);

        const QStringList statuses = scanToEnd(scanner);
        QCOMPARE(statuses.mid(statuses.size() - 2),
                 (QStringList{QStringLiteral("Checking the Trash..."),
                              QStringLiteral("Found 1 items (Zero KB reclaimable)")}));
        QCOMPARE(scanner.items().size(), 1);
        const CleanupItem& row = scanner.items().first();
        QCOMPARE(row.name, QStringLiteral("Trash"));
        QCOMPARE(row.category, QStringLiteral("Trash"));
        QCOMPARE(row.path, fixture.trash);
        QCOMPARE(row.detail, QStringLiteral("3 items, the oldest trashed 40 days ago"));
        QCOMPARE(row.size, 5000 + 2 * 4 * 1024); // the file, then a folder and a link du measures
        QVERIFY(!row.tickable);
        scanner.setSelected(0, true);
        scanner.deselectAll();
        QCOMPARE(scanner.selectedCount(), 0);

        // Trashed after the scan counted the Trash: not what the user is asked to delete.
        writeFile(fixture.trash + QStringLiteral("/files/late.txt"), "late");
        writeFile(fixture.trash + QStringLiteral("/info/late.txt.trashinfo"),
                  "[Trash Info]\nPath=" + QFile::encodeName(system.home()) + "/late.txt\nDeletionDate=" +
                      QDateTime::currentDateTime().addSecs(5).toString(Qt::ISODate).toUtf8() + "\n");

        const QStringList emptying = runToEnd(scanner, [&] { QVERIFY(scanner.emptyTrash()); });
        QCOMPARE(emptying.first(), QStringLiteral("Emptying the Trash..."));
        QVERIFY2(emptying.contains(QStringLiteral("Deleting 3 of 3 items...")),
                 qPrintable(emptying.join('|')));
        QCOMPARE(emptying.last(), QStringLiteral("Deleted 3 items from the Trash"));
        QCOMPARE(treeOf(fixture.trash + QStringLiteral("/files")), QStringList{QStringLiteral("late.txt")});
        QCOMPARE(treeOf(fixture.trash + QStringLiteral("/info")),
                 QStringList{QStringLiteral("late.txt.trashinfo")});
        QCOMPARE(scanner.items().size(), 1); // the Trash's row, for what is left
        QCOMPARE(scanner.items().first().detail, QStringLiteral("1 items, the oldest trashed 0 days ago"));
        QCOMPARE(readFile(fixture.trash + QStringLiteral("/directorysizes")),
                 QByteArray("8192 1700000000 elsewhere\n"));
        QCOMPARE(readFile(fixture.outside + QStringLiteral("/keep/precious.txt")), QByteArray("keep me"));
        if (const std::optional<QStringList> listed = trashListedFor(system.home())) {
            QCOMPARE(listed->size(), 1);
            QVERIFY2(listed->first().endsWith(system.home() + QStringLiteral("/late.txt")),
                     qPrintable(listed->first()));
        }
    }

    // An item that cannot be deleted is named in the status and stays, with its record; the others
    // go all the same, and the row says what is left.
    void emptyingGoesOnPastAFailure() {
        FakeSystem system;
        const FixtureTrash fixture(system, QDateTime::currentDateTimeUtc());
        const QString stuck = fixture.trash + QStringLiteral("/files/report.pdf");
        const QString chattr = QStandardPaths::findExecutable(QStringLiteral("chattr"));
        if (chattr.isEmpty() || QProcess::execute(chattr, {QStringLiteral("+i"), stuck}) != 0)
            QSKIP("no immutable files here to make a deletion fail");
        Host host = system.host();
        host.setProfile(Profile::Linux);
        const auto safeList = std::make_shared<SafeList>(system.home() + QStringLiteral("/list"));
        CleanupScanner scanner(host, safeList);
        scanToEnd(scanner);
        const QStringList emptying = runToEnd(scanner, [&] { QVERIFY(scanner.emptyTrash()); });
        QProcess::execute(chattr, {QStringLiteral("-i"), stuck});
        QVERIFY2(
            emptying.last().startsWith(QString::fromUtf8("Deleted 2 items from the Trash \u2014 could not "
                                                         "delete report.pdf: ")),
            qPrintable(emptying.last()));
        QCOMPARE(treeOf(fixture.trash + QStringLiteral("/files")), QStringList{QStringLiteral("report.pdf")});
        QCOMPARE(treeOf(fixture.trash + QStringLiteral("/info")),
                 QStringList{QStringLiteral("report.pdf.trashinfo")});
        QCOMPARE(scanner.items().size(), 1);
        QCOMPARE(scanner.items().first().detail, QStringLiteral("1 items, the oldest trashed 10 days ago"));
    }

    // The Trash folders of the mounted file systems are the user's when they are: .Trash-<uid>,
    // and .Trash/<uid> only where .Trash is sticky. Links and other users' folders are not.
    void trashFoldersOfMounts() {
        FakeSystem system;
        const QString uid = QString::number(::getuid());
        system.rootFile(QStringLiteral("/proc/self/mounts"), "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
                                                             "/dev/sdc1 /mnt/shared ext4 rw 0 0\n"
                                                             "/dev/sdd1 /mnt/plain ext4 rw 0 0\n"
                                                             "/dev/sde1 /mnt/linked ext4 rw 0 0\n"
                                                             "server:/x /mnt/nfs nfs4 rw 0 0\n"
                                                             "proc /proc proc rw 0 0\n");
        const QString usb =
            system.rootDir(QStringLiteral("/media/usb stick/.Trash-") + uid + QStringLiteral("/files"));
        system.rootDir(QStringLiteral("/mnt/shared/.Trash/") + uid + QStringLiteral("/files"));
        QVERIFY(::chmod(QFile::encodeName(system.root() + QStringLiteral("/mnt/shared/.Trash")).constData(),
                        01777) == 0);
        system.rootDir(QStringLiteral("/mnt/plain/.Trash/") + uid + QStringLiteral("/files")); // not sticky
        system.rootDir(QStringLiteral("/elsewhere/files"));
        system.rootDir(QStringLiteral("/mnt/linked"));
        QVERIFY(QFile::link(system.root() + QStringLiteral("/elsewhere"),
                            system.root() + QStringLiteral("/mnt/linked/.Trash-") + uid));
        system.rootDir(QStringLiteral("/mnt/nfs/.Trash-") + uid + QStringLiteral("/files"));
        system.homeDir(QStringLiteral(".local/share/Trash/files"));

        QCOMPARE(trashbin::trashFolders(system.host(), ::getuid()),
                 (QStringList{system.home() + QStringLiteral("/.local/share/Trash"), QFileInfo(usb).path(),
                              system.root() + QStringLiteral("/mnt/shared/.Trash/") + uid}));
    }

    // What the session starts is in use: never offered, however large or old, nor the folder
    // that holds it. Each row writes one file ("~" is the home; "-> target" makes a link) and
    // names what it starts; the other large old downloads are offered as ever.
    void whatTheSessionStartsIsNotOffered_data() {
        QTest::addColumn<QStringList>("files"); // "path|content", the last is the link or file
        QTest::addColumn<QString>("inUse");
        QTest::newRow("autostart entry")
            << QStringList{QStringLiteral(
                   ".config/autostart/agent.desktop|[Desktop Entry]\nType=Application\n"
                   "Exec=~/Downloads/agent.bin --quiet\n")}
            << QStringLiteral("Downloads/agent.bin");
        QTest::newRow("desktop entry's TryExec, inside an old folder")
            << QStringList{QStringLiteral(
                   ".local/share/applications/app.desktop|[Desktop Entry]\nType=Application\n"
                   "Exec=run %U\nTryExec=~/Downloads/app/run\n")}
            << QStringLiteral("Downloads/app");
        QTest::newRow("desktop entry's Exec")
            << QStringList{QStringLiteral(
                   ".local/share/applications/ed.desktop|[Desktop Entry]\nType=Application\n"
                   "Exec=env LANG=C \"~/Downloads/Editor.AppImage\" %F\n")}
            << QStringLiteral("Downloads/Editor.AppImage");
        QTest::newRow("user systemd unit")
            << QStringList{QStringLiteral(
                               ".config/systemd/user/sync.service|[Service]\nExecStart=-~/Downloads/sync.bin "
                               "--daemon\n"),
                           QStringLiteral(".config/systemd/user/default.target.wants/sync.service|-> "
                                          "~/.config/systemd/user/sync.service")}
            << QStringLiteral("Downloads/sync.bin");
        QTest::newRow("link in ~/.local/bin")
            << QStringList{QStringLiteral(".local/bin/editor|-> ~/Downloads/Editor.AppImage")}
            << QStringLiteral("Downloads/Editor.AppImage");
        QTest::newRow("link in ~/bin") << QStringList{QStringLiteral("bin/sync|-> ~/Downloads/sync.bin")}
                                       << QStringLiteral("Downloads/sync.bin");
    }
    void whatTheSessionStartsIsNotOffered() {
        QFETCH(QStringList, files);
        QFETCH(QString, inUse);
        FakeSystem system;
        copiedTool(system, QStringLiteral("/usr/bin/find"));
        fakeDiskUsage(system);
        QVERIFY(buildHome(system, {"big ~/Downloads/agent.bin", "old ~/Downloads/agent.bin",
                                   "big ~/Downloads/app/run", "old ~/Downloads/app",
                                   "big ~/Downloads/Editor.AppImage", "old ~/Downloads/Editor.AppImage",
                                   "big ~/Downloads/sync.bin", "old ~/Downloads/sync.bin",
                                   "big ~/Downloads/free.iso", "old ~/Downloads/free.iso"}));
        const QString home = system.home();
        for (const QString& file : files) {
            const QString path = home + QLatin1Char('/') + file.section(QLatin1Char('|'), 0, 0);
            QString content = file.section(QLatin1Char('|'), 1);
            content.replace(QLatin1Char('~'), home);
            QDir().mkpath(QFileInfo(path).path());
            if (content.startsWith(QStringLiteral("-> ")))
                QVERIFY(QFile::link(content.mid(3), path));
            else
                QVERIFY(writeFile(path, content.toUtf8()));
        }
        Host host = system.host();
        host.setProfile(Profile::Linux);
        const auto safeList = std::make_shared<SafeList>(home + QStringLiteral("/list"));
        CleanupScanner scanner(host, safeList);
        scanToEnd(scanner);

        QSet<QString> offered;
        for (const CleanupItem& found : scanner.items())
            offered.insert(found.path.mid(home.size() + 1));
        const QString inUseFile =
            inUse == QLatin1String("Downloads/app") ? inUse + QStringLiteral("/run") : inUse;
        QVERIFY2(!offered.contains(inUse) && !offered.contains(inUseFile),
                 qPrintable(QStringList(offered.values()).join(' ')));
        for (const QString& other :
             {QStringLiteral("Downloads/agent.bin"), QStringLiteral("Downloads/app"),
              QStringLiteral("Downloads/app/run"), QStringLiteral("Downloads/Editor.AppImage"),
              QStringLiteral("Downloads/sync.bin"), QStringLiteral("Downloads/free.iso")})
            if (other != inUse && other != inUseFile)
                QVERIFY2(offered.contains(other), qPrintable(other));
    }

    // While a move runs the scanner is busy: a scan, a second move and "Mark Safe" change nothing,
    // and ticks changed meanwhile neither add rows to the move nor save rows it took. (The result
    // reaches the scanner only through the event loop, so it is still busy right after the call.)
    void busyDuringAMove() {
        FakeSystem system;
        const auto safeList = std::make_shared<SafeList>(system.home() + QStringLiteral("/list"));
        TestScanner scanner(system.host(), safeList, {});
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
        QVERIFY(!QFile::exists(safeList->fileURL()));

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
        const auto safeList = std::make_shared<SafeList>(system.home() + QStringLiteral("/list"));
        auto* scanner = new TestScanner(system.host(), safeList, {});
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
        CleanupScanner scanner(fixture.system.host(), fixture.safeList);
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
