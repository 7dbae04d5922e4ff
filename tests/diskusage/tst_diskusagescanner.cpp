#include "diskusage/DiskUsageScanner.h"
#include "support/Fixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace lintbrook;
using namespace lintbrook::testing;

namespace {

QString mkdir(const QString& path) {
    QDir().mkpath(path);
    return path;
}

// The rules of the macOS profile, on any platform.
Host macHost() {
    Host host;
    host.setProfile(Profile::macOS);
    return host;
}

// The Linux profile's whole-tree walk over the fake home `home`.
Host linuxHost(const QString& home) {
    Host host(home, QString());
    host.setProfile(Profile::Linux);
    return host;
}

QStringList names(const QList<DiskNode>& nodes) {
    QStringList result;
    for (const DiskNode& n : nodes)
        result.append(n.name);
    return result;
}

} // namespace

class DiskUsageScannerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void hiddenEmptyAndOrder() {
        QTemporaryDir dir;
        const QString top = dir.path();
        writeFile(top + QStringLiteral("/ten"), QByteArray(10, 'x'));
        writeFile(top + QStringLiteral("/nine/x"), QByteArray(9, 'x'));
        writeFile(top + QStringLiteral("/zero"), {});
        mkdir(top + QStringLiteral("/empty"));
        writeFile(top + QStringLiteral("/.hidden"), QByteArray(1000, 'h'));
        writeFile(top + QStringLiteral("/nine/.hidden"), QByteArray(1000, 'h'));
        const DiskNode root = DiskUsageScanner::buildTree(top, 0, 2);
        QCOMPARE(names(root.children), (QStringList{QStringLiteral("ten"), QStringLiteral("nine")}));
        QCOMPARE(root.size, 19);
        QVERIFY(root.isDirectory);
        QVERIFY(!root.children[0].isDirectory);
        QVERIFY(root.children[1].isDirectory);
        QCOMPARE(root.children[1].children.size(), 1);

        QTemporaryDir hiddenOnly;
        writeFile(hiddenOnly.path() + QStringLiteral("/.a"), QByteArray(100, 'a'));
        writeFile(hiddenOnly.path() + QStringLiteral("/.b/c"), QByteArray(100, 'c'));
        const DiskNode hidden = DiskUsageScanner::buildTree(hiddenOnly.path(), 0, 2);
        QCOMPARE(hidden.size, 0);
        QVERIFY(hidden.children.isEmpty());
    }

    void fileMissingAndNames_data() {
        QTest::addColumn<QString>("relative");
        QTest::addColumn<QString>("name");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("isDirectory");
        QTest::newRow("regular file as root")
            << QStringLiteral("/file.bin") << QStringLiteral("file.bin") << qint64(1234) << false;
        QTest::newRow("missing") << QStringLiteral("/missing") << QStringLiteral("missing") << qint64(0)
                                 << false;
        QTest::newRow("trailing slash")
            << QStringLiteral("/sub/") << QStringLiteral("sub") << qint64(5) << true;
    }
    void fileMissingAndNames() {
        QFETCH(QString, relative);
        QTemporaryDir dir;
        writeFile(dir.path() + QStringLiteral("/file.bin"), QByteArray(1234, 'f'));
        writeFile(dir.path() + QStringLiteral("/sub/five"), "12345");
        const DiskNode node = DiskUsageScanner::buildTree(dir.path() + relative, 0, 2);
        QTEST(node.name, "name");
        QTEST(node.size, "size");
        QTEST(node.isDirectory, "isDirectory");
        QCOMPARE(node.path, dir.path() + relative);
        if (!node.isDirectory)
            QVERIFY(node.children.isEmpty());
        else // a path ending in "/" gives child paths with a double slash
            QCOMPARE(node.children.first().path, dir.path() + QStringLiteral("/sub//five"));
        std::stop_source stopped; // the name is all this wants, not a measure of the whole disk
        stopped.request_stop();
        QCOMPARE(
            DiskUsageScanner::buildTree(QStringLiteral("/"), 0, 0, Host(), ToolLimits{stopped.get_token()})
                .name,
            QStringLiteral("/"));
    }

    // "/" listed one level, its folders measured by a stand-in du that answers at once.
    void rootChildrenStartWithTwoSlashes() {
        FakeSystem system;
        system.fakeTool(QStringLiteral("/usr/bin/du"), "printf '1\\t%s\\n' \"$2\"");
        const DiskNode root = DiskUsageScanner::buildTree(QStringLiteral("/"), 0, 1, system.host());
        QVERIFY(!root.children.isEmpty());
        for (const DiskNode& child : root.children)
            QVERIFY2(child.path.startsWith(QStringLiteral("//")), qPrintable(child.path));
    }

    // The folded folders two levels down carry du's own figure: hard links, holes, links and
    // hidden entries below them included.
    void foldedFoldersMatchDu() {
        QTemporaryDir dir;
        const QString top = dir.path();
        writeFile(top + QStringLiteral("/a/deep/x/file"), QByteArray(70000, 'x'));
        writeFile(top + QStringLiteral("/a/deep/.hidden/file"), QByteArray(9000, 'h'));
        ::link(QFile::encodeName(top + QStringLiteral("/a/deep/x/file")).constData(),
               QFile::encodeName(top + QStringLiteral("/a/deep/twin")).constData());
        writeFile(top + QStringLiteral("/a/other/sparse"), {});
        QFile sparse(top + QStringLiteral("/a/other/sparse"));
        QVERIFY(sparse.open(QIODevice::ReadWrite) && sparse.resize(20'000'000));
        sparse.close();
        mkdir(top + QStringLiteral("/b/empty"));
        QFile::link(top + QStringLiteral("/a/deep"), top + QStringLiteral("/b/link-to-folder"));
        writeFile(top + QStringLiteral("/b/file"), QByteArray(3, 'b'));
        const DiskNode root = DiskUsageScanner::buildTree(top, 0, 2);
        int folded = 0;
        for (const DiskNode& child : root.children) {
            for (const DiskNode& grandchild : child.children) {
                QVERIFY(grandchild.children.isEmpty());
                if (grandchild.isDirectory) {
                    QCOMPARE(grandchild.size, realDiskUsage(grandchild.path));
                    ++folded;
                }
            }
        }
        QVERIFY(folded >= 3); // deep, other, empty (one block on ext4), link-to-folder (the link)
    }

    // A name that is not valid UTF-8 cannot be listed faithfully: its text would name the
    // look-alike named with U+FFFD beside it. It is not listed, but what it holds counts in its
    // folder's size as du counts it, and the status says how many were not shown. A link to a
    // folder below the scanned one is never followed.
    void namesNotValidUtf8CountButAreNotListed() {
        QTemporaryDir dir;
        const QString top = dir.path() + QStringLiteral("/top");
        const QByteArray exact = QFile::encodeName(top);
        const auto removeExactNames = qScopeGuard([&] {
            QProcess::execute(QStringLiteral("/bin/rm"), {QStringLiteral("-rf"), top});
        });
        writeFile(top + QStringLiteral("/sub/ok"), QByteArray(20, 'o'));
        writeFile(top + QStringLiteral("/\uFFFD"), QByteArray(7, 'd')); // the look-alike, a real name
        writeFile(dir.path() + QStringLiteral("/elsewhere/big"), QByteArray(900000, 'e'));
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/elsewhere"), top + QStringLiteral("/link")));
        const auto rawFile = [](const QByteArray& path, qsizetype bytes) {
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
            return fd >= 0 && ::write(fd, QByteArray(bytes, 'x').constData(), size_t(bytes)) == bytes &&
                   ::close(fd) == 0;
        };
        QVERIFY(rawFile(exact + "/file\xff", 5000));
        QVERIFY(rawFile(exact + "/sub/inner\xfe", 300));
        QVERIFY(::mkdir((exact + "/\xff-folder").constData(), 0755) == 0);
        QVERIFY(rawFile(exact + "/\xff-folder/data", 100000));
        // du reached through the shell's glob, which hands it the exact bytes.
        QProcess du;
        du.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("du -sk \"$0\"/*-folder"), top});
        QVERIFY(du.waitForFinished(30000));
        const qint64 folder = du.readAllStandardOutput().split('\t').first().toLongLong() * 1024;
        QVERIFY(folder >= 100000);

        DiskUsageScanner scanner(nullptr, macHost());
        scanner.scanPath(top);
        QTRY_VERIFY(!scanner.isScanning());
        DiskNode root = *scanner.rootNode();
        // The link is the link: its own block where its target needs one (du counts that too),
        // never what it leads to.
        qint64 link = 0;
        for (const DiskNode& child : std::as_const(root.children)) {
            if (child.name == QLatin1String("link")) {
                QVERIFY(child.children.isEmpty());
                QVERIFY(child.size <= 4096);
                link = child.size;
            }
        }
        root.children.removeIf([](const DiskNode& child) { return child.name == QLatin1String("link"); });
        QCOMPARE(names(root.children), (QStringList{QStringLiteral("sub"), QStringLiteral("\uFFFD")}));
        QCOMPARE(root.children[0].size, 320);
        QCOMPARE(root.children[0].unlisted, 1);
        QCOMPARE(root.children[1].size, 7);
        QCOMPARE(root.size, 320 + 7 + 5000 + folder + link);
        QCOMPARE(root.unlisted, 3);
        QCOMPARE(scanner.statusText(),
                 QStringLiteral("top \u2014 ") + root.formattedSize() +
                     QStringLiteral(" \u2014 3 items with names that are not valid UTF-8 "
                                    "are counted but not shown"));
        scanner.drillInto(root.children[0]);
        QCOMPARE(scanner.statusText(),
                 QStringLiteral("sub \u2014 320 bytes \u2014 1 items with names that are "
                                "not valid UTF-8 are counted but not shown"));
    }

    void navigation() {
        QTemporaryDir dir;
        const QString top = dir.path() + QStringLiteral("/top");
        writeFile(top + QStringLiteral("/f"), QByteArray(5000, 'f'));
        writeFile(top + QStringLiteral("/a/b/c/file"), QByteArray(300000, 'c'));
        DiskUsageScanner scanner(nullptr, macHost());
        QCOMPARE(scanner.statusText(), QStringLiteral("Select a folder to scan"));
        scanner.goToRoot();
        QCOMPARE(scanner.statusText(), QStringLiteral("Select a folder to scan"));
        QVERIFY(!scanner.currentNode());

        scanner.scanPath(top);
        QVERIFY(scanner.isScanning());
        QCOMPARE(scanner.statusText(), QStringLiteral("Scanning..."));
        scanner.scanPath(dir.path()); // one measurement at a time
        QTRY_VERIFY(!scanner.isScanning());
        QCOMPARE(scanner.rootNode()->path, top);
        const DiskNode root = *scanner.rootNode();
        QCOMPARE(scanner.statusText(), QStringLiteral("top \u2014 ") + root.formattedSize());
        QCOMPARE(scanner.currentNode()->id, root.id);

        // goBack with nothing to go back to changes nothing at all
        QSignalSpy state(&scanner, &Scanner::stateChanged);
        QSignalSpy items(&scanner, &Scanner::itemsChanged);
        scanner.goBack();
        QCOMPARE(state.count() + items.count(), 0);

        // a file: nothing
        const DiskNode file = root.children.last();
        QCOMPARE(file.name, QStringLiteral("f"));
        scanner.drillInto(file);
        QVERIFY(scanner.navigationStack().isEmpty());
        QCOMPARE(state.count(), 0);

        // a folder with children: pushed, nothing measured
        const DiskNode a = root.children.first();
        scanner.drillInto(a);
        QVERIFY(!scanner.isScanning());
        QCOMPARE(scanner.navigationStack().size(), 1);
        QCOMPARE(scanner.currentNode()->id, a.id);
        QCOMPARE(scanner.statusText(), QStringLiteral("a \u2014 ") + a.formattedSize());

        // a folded folder: measured two levels deep, then pushed
        const DiskNode b = a.children.first();
        QVERIFY(b.isDirectory && b.children.isEmpty());
        scanner.drillInto(b);
        QVERIFY(scanner.isScanning());
        QCOMPARE(scanner.statusText(), QStringLiteral("Scanning b..."));
        QCOMPARE(scanner.navigationStack().size(), 1);
        QTRY_VERIFY(!scanner.isScanning());
        QCOMPARE(scanner.navigationStack().size(), 2);
        const DiskNode sub = *scanner.currentNode();
        QCOMPARE(sub.path, b.path);
        QCOMPARE(names(sub.children), QStringList{QStringLiteral("c")});
        QCOMPARE(sub.children.first().children.size(), 1);
        QCOMPARE(scanner.statusText(), QStringLiteral("b \u2014 ") + sub.formattedSize());

        scanner.goBack();
        QCOMPARE(scanner.currentNode()->id, a.id);
        QCOMPARE(scanner.statusText(), QStringLiteral("a \u2014 ") + a.formattedSize());
        scanner.drillInto(a.children.first()); // measured again, a new node
        QTRY_VERIFY(!scanner.isScanning());
        QVERIFY(scanner.currentNode()->id != sub.id);
        scanner.goToRoot();
        QVERIFY(scanner.navigationStack().isEmpty());
        QCOMPARE(scanner.statusText(), QStringLiteral("top \u2014 ") + root.formattedSize());

        // A new scan empties the stack at once and keeps the old root on screen meanwhile.
        scanner.drillInto(a);
        scanner.scanPath(dir.path() + QStringLiteral("/missing"));
        QVERIFY(scanner.navigationStack().isEmpty());
        QCOMPARE(scanner.rootNode()->id, root.id);
        QTRY_VERIFY(!scanner.isScanning());
        QCOMPARE(scanner.rootNode()->size, 0);
        QCOMPARE(scanner.statusText(), QStringLiteral("missing \u2014 Zero KB"));
    }

    // The Linux profile: hidden entries listed, every figure du's, every level read from the one
    // walk (no "Scanning" between), the largest files from the tree, a move to the Trash and a
    // folder walked again change the figures above them at once.
    void wholeTreeScan() {
        QTemporaryDir dir;
        const QString home = dir.path() + QStringLiteral("/home");
        writeFile(home + QStringLiteral("/.cache/big"), QByteArray(900'000, 'c'));
        writeFile(home + QStringLiteral("/docs/a/b/deep"), QByteArray(300'000, 'd'));
        writeFile(home + QStringLiteral("/docs/note"), QByteArray(10, 'n'));
        writeFile(home + QStringLiteral("/Downloads/film"), QByteArray(500'000, 'f'));
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", QFile::encodeName(home));
        qunsetenv("XDG_DATA_HOME");
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            if (!oldData.isNull())
                qputenv("XDG_DATA_HOME", oldData);
        });

        DiskUsageScanner scanner(nullptr, linuxHost(home));
        QVERIFY(scanner.walksWholeTree());
        scanner.scanPath(home);
        QTRY_VERIFY(!scanner.isScanning());
        DiskNode root = *scanner.rootNode();
        QCOMPARE(names(root.children), (QStringList{QStringLiteral(".cache"), QStringLiteral("Downloads"),
                                                    QStringLiteral("docs")}));
        QCOMPARE(root.size, realDiskUsage(home));
        for (const DiskNode& child : root.children)
            QCOMPARE(child.size, realDiskUsage(child.path));
        QCOMPARE(scanner.statusText(), QStringLiteral("home \u2014 ") + root.formattedSize());

        // Down two levels and further: read from the tree, never measured again.
        QStringList seen; // every state the scanner announces while the user moves about
        const QMetaObject::Connection watch = connect(&scanner, &Scanner::stateChanged, this, [&] {
            seen.append(scanner.isScanning() ? QStringLiteral("busy") : scanner.statusText());
        });
        const DiskNode docs = root.children[2];
        scanner.drillInto(docs);
        const DiskNode a = scanner.currentNode()->children.first();
        QCOMPARE(a.name, QStringLiteral("a"));
        QCOMPARE(a.children.size(), 1); // b, two levels below docs
        scanner.drillInto(a.children.first());
        QCOMPARE(scanner.navigationStack().size(), 2);
        QCOMPARE(scanner.currentNode()->size, realDiskUsage(home + QStringLiteral("/docs/a/b")));
        QCOMPARE(names(scanner.currentNode()->children), QStringList{QStringLiteral("deep")});
        scanner.goBack();
        scanner.goToRoot();
        disconnect(watch);
        QCOMPARE(seen.size(), 4);
        for (const QString& state : seen)
            QVERIFY2(state != QStringLiteral("busy") && !state.startsWith(QStringLiteral("Scanning")),
                     qPrintable(state));

        // Hidden entries out of the list, still in the figures; no new walk.
        scanner.setShowHidden(false);
        QVERIFY(!scanner.isScanning());
        QCOMPARE(names(scanner.rootNode()->children),
                 (QStringList{QStringLiteral("Downloads"), QStringLiteral("docs")}));
        QCOMPARE(scanner.rootNode()->size, root.size);
        scanner.setShowHidden(true);

        QCOMPARE(scanner.largestFiles(*scanner.rootNode(), 2).first().name, QStringLiteral("big"));
        QCOMPARE(scanner.largestFiles(*scanner.rootNode(), 2).size(), 2);

        // To the Trash: gone from the disk and the tree; every figure above drops at once.
        const DiskNode downloads = scanner.rootNode()->children[1];
        const DiskNode film = scanner.largestFiles(downloads, 50).first();
        QCOMPARE(film.name, QStringLiteral("film"));
        QVERIFY(scanner.trashNode(film));
        QTRY_VERIFY(!scanner.isScanning());
        QVERIFY(!QFile::exists(film.path));
        QVERIFY(QFile::exists(home + QStringLiteral("/.local/share/Trash/files/film")));
        QCOMPARE(scanner.rootNode()->size, root.size - film.size);
        QCOMPARE(scanner.rootNode()->children.last().name, QStringLiteral("Downloads"));
        QCOMPARE(scanner.rootNode()->children.last().size, downloads.size - film.size);
        // Nothing outside the home is moved.
        DiskNode outside = film;
        outside.path = dir.path() + QStringLiteral("/elsewhere");
        writeFile(outside.path, QByteArray(10, 'x'));
        QVERIFY(!scanner.trashNode(outside));
        QVERIFY(QFile::exists(outside.path));

        // A file added outside the program: the refreshed folder and its root take it in.
        writeFile(home + QStringLiteral("/docs/new"), QByteArray(700'000, 'w'));
        const DiskNode docsNow = scanner.rootNode()->children.last().name == QStringLiteral("docs")
                                     ? scanner.rootNode()->children.last()
                                     : scanner.rootNode()->children[1];
        const qint64 rootBefore = scanner.rootNode()->size;
        QVERIFY(scanner.refreshNode(docsNow));
        QTRY_VERIFY(!scanner.isScanning());
        QCOMPARE(scanner.rootNode()->children[0].name, QStringLiteral("docs")); // now the largest
        const qint64 docsAfter = scanner.rootNode()->children[0].size;
        QCOMPARE(docsAfter, realDiskUsage(home + QStringLiteral("/docs")));
        QVERIFY(docsAfter > docsNow.size);
        // The Trash (in the home, walked again only with its folder) is all du counts beside it.
        QCOMPARE(scanner.rootNode()->size, rootBefore + docsAfter - docsNow.size);
        QCOMPARE(scanner.rootNode()->size,
                 realDiskUsage(home) - realDiskUsage(home + QStringLiteral("/.local")));
    }

    // The walk's life, many times over at varied moments (run under ThreadSanitizer too): the
    // scan stopped mid-walk, the scanner dropped mid-walk (the tab left), a refresh asked for
    // while a refresh runs, a refresh stopped or its scanner dropped mid-walk. Nothing late
    // reaches a scanner that is gone; a stopped scan says so and holds no more than the disk; a
    // stopped refresh keeps the figures it had; whatever ends complete is du's.
    void walkLifecycle_data() {
        QTest::addColumn<QString>("step");
        for (const char* step :
             {"stop the scan", "drop the scanner", "refresh twice", "stop the refresh", "drop mid-refresh"})
            QTest::newRow(step) << QString::fromLatin1(step);
    }
    void walkLifecycle() {
        QFETCH(QString, step);
        QTemporaryDir dir;
        const QString home = dir.path() + QStringLiteral("/home");
        // Enough folders for a walk to be caught in the middle.
        for (int a = 0; a < 20; ++a)
            for (int b = 0; b < 15; ++b)
                for (int f = 0; f < 10; ++f)
                    QVERIFY(writeFile(home + QStringLiteral("/a%1/b%2/f%3").arg(a).arg(b).arg(f),
                                      QByteArray(700 * (f + 1), 'x')));
        const bool refreshes = step.contains(QLatin1String("refresh"));
        for (int round = 0; round < 30; ++round) {
            auto scanner = std::make_unique<DiskUsageScanner>(nullptr, linuxHost(home));
            // At once (before the walk has read anything), after a while, or once the walk has
            // said how far it got (so it is under way, and mostly caught in the middle).
            const auto pause = [round, &scanner] {
                if (round % 3 == 1)
                    QThread::usleep(QRandomGenerator::global()->bounded(60'000));
                if (round % 3 == 2) {
                    const QDeadlineTimer deadline(30'000);
                    while (scanner->isScanning() &&
                           !scanner->statusText().contains(QLatin1String(" items \u2014 ")) &&
                           !deadline.hasExpired()) {
                        QCoreApplication::processEvents();
                        QThread::usleep(100);
                    }
                }
            };
            scanner->scanPath(home);
            if (!refreshes) {
                pause();
                if (step == QLatin1String("drop the scanner")) {
                    scanner.reset();
                    continue;
                }
                scanner->stopWalk();
                QTRY_VERIFY(!scanner->isScanning());
                const bool stopped = !scanner->tree()->complete();
                QCOMPARE(scanner->statusText().contains(QLatin1String("stopped")), stopped);
                if (stopped)
                    QVERIFY(scanner->rootNode()->size <= realDiskUsage(home));
                else
                    QCOMPARE(scanner->rootNode()->size, realDiskUsage(home));
                continue;
            }
            QTRY_VERIFY(!scanner->isScanning());
            // Something new in the folder refreshed, so a refresh that ended shows.
            QVERIFY(writeFile(home + QStringLiteral("/a0/new%1").arg(round), QByteArray(5000 + round, 'n')));
            const QList<DiskNode>& top = scanner->rootNode()->children;
            const auto a0 = std::find_if(top.cbegin(), top.cend(),
                                         [](const DiskNode& n) { return n.name == QLatin1String("a0"); });
            QVERIFY(a0 != top.cend());
            const DiskNode folder = *a0;
            const qint64 before = scanner->rootNode()->size;
            QVERIFY(scanner->refreshNode(folder));
            if (step == QLatin1String("refresh twice")) {
                // The first cannot have ended: its end is delivered on this thread.
                QVERIFY(!scanner->refreshNode(folder));
                QVERIFY(!scanner->refreshNode(*scanner->rootNode()));
            }
            pause();
            if (step == QLatin1String("drop mid-refresh")) {
                scanner.reset();
                continue;
            }
            if (step == QLatin1String("refresh twice")) {
                // Refused while the first runs, a refresh of its own once it has ended.
                const bool idle = !scanner->isScanning();
                QCOMPARE(scanner->refreshNode(folder), idle);
            } else {
                scanner->stopWalk();
            }
            QTRY_VERIFY(!scanner->isScanning());
            const qint64 after = scanner->rootNode()->size;
            if (step == QLatin1String("refresh twice"))
                QCOMPARE(after, realDiskUsage(home));
            else
                QVERIFY2(after == before || after == realDiskUsage(home), qPrintable(QString::number(after)));
        }
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        QCoreApplication::processEvents(); // whatever a dropped scanner's walk posts goes to nobody
    }

    // The command-line tool: --profile linux gives du's figures with hidden entries, --profile
    // macos the text's tree.
    void scanToolProfiles() {
        QTemporaryDir dir;
        writeFile(dir.path() + QStringLiteral("/top/.hidden/big"), QByteArray(50'000, 'h'));
        writeFile(dir.path() + QStringLiteral("/top/small"), QByteArray(20, 's'));
        const auto run = [&](const QString& profile) {
            QProcess tool;
            tool.start(QStringLiteral(SCAN_TOOL), {QStringLiteral("diskusage"), QStringLiteral("--profile"),
                                                   profile, dir.path() + QStringLiteral("/top")});
            tool.waitForFinished(60000);
            QStringList seen;
            for (const QByteArray& line : tool.readAllStandardOutput().split('\n')) {
                const QJsonObject object = QJsonDocument::fromJson(line).object();
                if (object.contains(QStringLiteral("depth")))
                    seen.append(QStringLiteral("%1 %2")
                                    .arg(object.value(QStringLiteral("name")).toString())
                                    .arg(object.value(QStringLiteral("size")).toInteger()));
            }
            return seen;
        };
        QCOMPARE(run(QStringLiteral("macos")),
                 (QStringList{QStringLiteral("top 20"), QStringLiteral("small 20")}));
        const QString top = dir.path() + QStringLiteral("/top");
        QCOMPARE(
            run(QStringLiteral("linux")),
            (QStringList{QStringLiteral("top %1").arg(realDiskUsage(top)),
                         QStringLiteral(".hidden %1").arg(realDiskUsage(top + QStringLiteral("/.hidden"))),
                         QStringLiteral("big %1").arg(realDiskUsage(top + QStringLiteral("/.hidden/big"))),
                         QStringLiteral("small %1").arg(realDiskUsage(top + QStringLiteral("/small")))}));
    }

    // Folders drilled into while a new scan runs belong to the old tree: the new root replaces them.
    void newRootEmptiesTheStack() {
        QTemporaryDir dir;
        writeFile(dir.path() + QStringLiteral("/a/b/c"), QByteArray(100, 'c'));
        DiskUsageScanner scanner(nullptr, macHost());
        scanner.scanPath(dir.path());
        QTRY_VERIFY(!scanner.isScanning());
        const DiskNode a = scanner.rootNode()->children.first();
        scanner.scanPath(dir.path());
        scanner.drillInto(a);
        QCOMPARE(scanner.navigationStack().size(), 1);
        QTRY_VERIFY(!scanner.isScanning());
        QVERIFY(scanner.navigationStack().isEmpty());
        QCOMPARE(scanner.currentNode()->id, scanner.rootNode()->id);
    }

    // The command-line tool end to end: the tree in pre-order, then the summary.
    void scanToolPrintsTheTree() {
        QTemporaryDir dir;
        writeFile(dir.path() + QStringLiteral("/top/big"), QByteArray(3000, 'b'));
        writeFile(dir.path() + QStringLiteral("/top/sub/small"), QByteArray(20, 's'));
        QProcess tool;
        tool.start(QStringLiteral(SCAN_TOOL), {QStringLiteral("diskusage"), QStringLiteral("--profile"),
                                               QStringLiteral("macos"), dir.path() + QStringLiteral("/top")});
        QVERIFY(tool.waitForFinished(60000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        QList<QByteArray> lines = tool.readAllStandardOutput().split('\n');
        QCOMPARE(lines.takeLast(), QByteArray());
        QCOMPARE(lines.size(), 5);
        QStringList seen;
        for (qsizetype i = 0; i < 4; ++i) {
            const QJsonObject line = QJsonDocument::fromJson(lines[i]).object();
            seen.append(QStringLiteral("%1 %2 %3")
                            .arg(line.value(QStringLiteral("depth")).toInt())
                            .arg(line.value(QStringLiteral("name")).toString())
                            .arg(line.value(QStringLiteral("size")).toInteger()));
        }
        QCOMPARE(seen, (QStringList{QStringLiteral("0 top 3020"), QStringLiteral("1 big 3000"),
                                    QStringLiteral("1 sub 20"), QStringLiteral("2 small 20")}));
        const QJsonObject summary = QJsonDocument::fromJson(lines.last()).object();
        QCOMPARE(summary.value(QStringLiteral("statusText")).toString(), QStringLiteral("top \u2014 3 KB"));
        QCOMPARE(summary.value(QStringLiteral("count")).toInt(), 4);
    }
};

QTEST_GUILESS_MAIN(DiskUsageScannerTest)
#include "tst_diskusagescanner.moc"
