#include "core/Command.h"
#include "core/DiskSizer.h"
#include "core/Host.h"
#include "support/Fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace lintbrook;
using namespace lintbrook::testing;

namespace {

void sparseFile(const QString& path, qint64 length) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.resize(length));
    file.close();
    // a few real blocks in the middle of the hole
    QVERIFY(file.open(QIODevice::ReadWrite));
    file.seek(length / 2);
    file.write(QByteArray(10000, 'z'));
}

void fallocatedFile(const QString& path, off_t length) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::posix_fallocate(fd, 0, length), 0);
    ::close(fd);
}

// A tree with everything that makes a size differ between a naive sum and du's figure.
struct HardTree {
    QTemporaryDir dir;
    QString top;

    HardTree() {
        top = dir.path() + QStringLiteral("/top");
        const auto file = [&](const QString& relative, qsizetype bytes) {
            return writeFile(top + QLatin1Char('/') + relative, QByteArray(bytes, 'x'));
        };
        file(QStringLiteral("plain/small"), 10);
        file(QStringLiteral("plain/page"), 4096);
        file(QStringLiteral("plain/odd"), 12345);
        file(QStringLiteral("plain/empty"), 0);
        QDir().mkpath(top + QStringLiteral("/empty-folder"));
        QDir().mkpath(top + QStringLiteral("/nested/empty/deeper"));
        file(QStringLiteral("nested/.hidden/secret"), 70000);
        // Hard links: twice inside one folder, once across two folders, once to a file outside.
        file(QStringLiteral("links/original"), 200000);
        ::link(QFile::encodeName(top + QStringLiteral("/links/original")).constData(),
               QFile::encodeName(top + QStringLiteral("/links/second")).constData());
        QDir().mkpath(top + QStringLiteral("/other"));
        ::link(QFile::encodeName(top + QStringLiteral("/links/original")).constData(),
               QFile::encodeName(top + QStringLiteral("/other/third")).constData());
        writeFile(dir.path() + QStringLiteral("/outside"), QByteArray(50000, 'o'));
        ::link(QFile::encodeName(dir.path() + QStringLiteral("/outside")).constData(),
               QFile::encodeName(top + QStringLiteral("/other/from-outside")).constData());
        QDir().mkpath(top + QStringLiteral("/holes"));
        sparseFile(top + QStringLiteral("/holes/sparse"), 50'000'000);
        fallocatedFile(top + QStringLiteral("/holes/fallocated"), 3'000'000);
        // Links are counted as themselves: to a file, to a folder, dangling, and one whose
        // long target needs a block of its own.
        QDir().mkpath(top + QStringLiteral("/symlinks"));
        QFile::link(top + QStringLiteral("/holes/fallocated"), top + QStringLiteral("/symlinks/to-file"));
        QFile::link(top + QStringLiteral("/links"), top + QStringLiteral("/symlinks/to-folder"));
        QFile::link(top + QStringLiteral("/nowhere"), top + QStringLiteral("/symlinks/dangling"));
        QFile::link(QString(300, QLatin1Char('l')), top + QStringLiteral("/symlinks/long-target"));
        ::mkfifo(QFile::encodeName(top + QStringLiteral("/symlinks/fifo")).constData(), 0600);
        // Unreadable and unsearchable folders (as root both are read anyway, like du reads them).
        file(QStringLiteral("locked/inside"), 30000);
        ::chmod(QFile::encodeName(top + QStringLiteral("/locked")).constData(), 0);
        file(QStringLiteral("listonly/inside"), 30000);
        ::chmod(QFile::encodeName(top + QStringLiteral("/listonly")).constData(), 0444);
        // Deep enough that folders are handed between threads by path, and wide enough that
        // several threads share one measured folder.
        QString deep = top + QStringLiteral("/deep");
        for (int level = 0; level < 45; ++level) {
            deep += QStringLiteral("/level%1").arg(level);
            file(deep.mid(top.size() + 1) + QStringLiteral("/f"), level * 100);
        }
        for (int i = 0; i < 60; ++i)
            file(QStringLiteral("wide/d%1/sub/f%2").arg(i % 20).arg(i), i * 1000 + 1);
    }

    ~HardTree() {
        ::chmod(QFile::encodeName(top + QStringLiteral("/locked")).constData(), 0755);
        ::chmod(QFile::encodeName(top + QStringLiteral("/listonly")).constData(), 0755);
    }
};

} // namespace

class DiskSizerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Every path of the tree, each measured on its own and all in one call, gets du's figure.
    void matchesDuEverywhere() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("did not finish")));
        HardTree tree;
        QStringList paths{tree.top};
        for (const QString& name :
             QDir(tree.top).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            paths.append(tree.top + QLatin1Char('/') + name);
        paths << tree.top + QStringLiteral("/symlinks/to-folder")
              << tree.top + QStringLiteral("/symlinks/to-file") << tree.top + QStringLiteral("/links/")
              << tree.top + QStringLiteral("/holes/sparse") << tree.top + QStringLiteral("/empty-folder")
              << tree.top + QStringLiteral("/nested/.hidden") << tree.top + QStringLiteral("/missing");
        const QList<std::optional<qint64>> together = measureDiskUsage(paths);
        QCOMPARE(together.size(), paths.size());
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const qint64 expected = std::max<qint64>(realDiskUsage(paths[i]), 0);
            QVERIFY2(together[i].has_value(), qPrintable(paths[i]));
            QCOMPARE(*together[i], expected);
            const QList<std::optional<qint64>> alone = measureDiskUsage({paths[i]});
            QCOMPARE(alone.value(0).value_or(-1), expected);
        }
        // The tree really holds what it should: the links and holes change the figure.
        qint64 apparent = 0;
        for (const QString& name : {QStringLiteral("links/original"), QStringLiteral("links/second")})
            apparent += QFileInfo(tree.top + QLatin1Char('/') + name).size();
        QVERIFY(*measureDiskUsage({tree.top + QStringLiteral("/links")}).first() < apparent);
        QVERIFY(*measureDiskUsage({tree.top + QStringLiteral("/holes/sparse")}).first() < 1'000'000);
        QVERIFY(*measureDiskUsage({tree.top + QStringLiteral("/holes/fallocated")}).first() >= 3'000'000);
    }

    // Too deep to name by path: the in-process walk says so, and calcDirSize asks du instead.
    void pathTooLongFallsBackToDu() {
        QTemporaryDir dir;
        const QString top = dir.path() + QStringLiteral("/long");
        QVERIFY(QDir().mkpath(top));
        int fd = ::open(QFile::encodeName(top).constData(), O_RDONLY | O_DIRECTORY);
        const QByteArray name(200, 'n');
        for (int level = 0; level < 40; ++level) {
            QCOMPARE(::mkdirat(fd, name.constData(), 0755), 0);
            const int next = ::openat(fd, name.constData(), O_RDONLY | O_DIRECTORY);
            ::close(fd);
            fd = next;
            QVERIFY(fd >= 0);
            const int file = ::openat(fd, "data", O_WRONLY | O_CREAT, 0644);
            QCOMPARE(::write(file, QByteArray(5000, 'd').constData(), 5000), 5000);
            ::close(file);
        }
        ::close(fd);
        QVERIFY(!measureDiskUsage({top}).first().has_value());
        const qint64 expected = realDiskUsage(top);
        QVERIFY(expected > 40 * 4096);
        QCOMPARE(calcDirSize(top, Host()), expected);
        QCOMPARE(calcDirSizes({top, dir.path()}, Host()),
                 (QList<qint64>{expected, realDiskUsage(dir.path())}));
        // QTemporaryDir cannot remove paths this long; rm can.
        QProcess::execute(QStringLiteral("/bin/rm"), {QStringLiteral("-rf"), top});
    }

    // A stopped measure gives 0, as a stopped du gives nothing: never the part it had counted.
    void stopsWhenAsked_data() {
        QTest::addColumn<int>("files");
        QTest::newRow("before the walk") << 0;
        // Stopped while the walk lists a folder far larger than the time it takes to stop.
        QTest::newRow("midway through a large folder") << 20000;
    }
    void stopsWhenAsked() {
        QFETCH(int, files);
        HardTree tree;
        const QString many = tree.top + QStringLiteral("/many");
        QVERIFY(QDir().mkpath(many));
        for (int i = 0; i < files; ++i) // every tenth file takes a block, so a part is less than the whole
            QVERIFY(writeFile(many + QStringLiteral("/f%1").arg(i), i % 10 ? QByteArray() : QByteArray("x")));
        const QStringList paths{tree.top, tree.top + QStringLiteral("/wide")};
        const QList<std::optional<qint64>> whole = measureDiskUsage(paths);
        std::stop_source stop;
        if (files == 0) {
            stop.request_stop();
            QCOMPARE(measureDiskUsage(paths, ToolLimits{stop.get_token()}),
                     (QList<std::optional<qint64>>{qint64(0), qint64(0)}));
            return;
        }
        // The stop comes as soon as the walk opens the large folder, which the kernel tells.
        const int opened = ::inotify_init1(IN_CLOEXEC);
        QVERIFY(opened >= 0);
        QVERIFY(::inotify_add_watch(opened, QFile::encodeName(many).constData(), IN_OPEN) >= 0);
        QList<std::optional<qint64>> sizes;
        std::thread walk([&] { sizes = measureDiskUsage(paths, ToolLimits{stop.get_token()}); });
        pollfd event{opened, POLLIN, 0};
        ::poll(&event, 1, 60000); // it always comes, unless something else is broken
        stop.request_stop();
        walk.join();
        ::close(opened);
        // Had the walk ended before the stop, each figure would be whole; never is it a part.
        for (qsizetype i = 0; i < paths.size(); ++i)
            QVERIFY2(sizes[i] == qint64(0) || sizes[i] == whole[i],
                     qPrintable(QStringLiteral("%1: %2 of %3")
                                    .arg(paths[i])
                                    .arg(sizes[i].value_or(-1))
                                    .arg(whole[i].value_or(-1))));
    }

    // A measure that outlasts its bound gives what a stopped du gives, 0, and says what it was
    // measuring; a path measured to the end within the bound keeps its figure.
    void givesUpWhenOutOfTime_data() {
        QTest::addColumn<int>("files");
        QTest::addColumn<int>("boundMs");
        QTest::addColumn<QStringList>("within");
        // Out of time before anything is examined: files, folders and missing paths alike.
        QTest::newRow("no time at all")
            << 0 << 0
            << QStringList{QStringLiteral("wide"), QStringLiteral("wide/d0/sub/f0"),
                           QStringLiteral("symlinks"), QStringLiteral("missing")};
        // Out of time in the middle of a folder far larger than a millisecond can list.
        QTest::newRow("midway through a large folder") << 20000 << 1 << QStringList{QStringLiteral("many")};
    }

    void givesUpWhenOutOfTime() {
        QFETCH(int, files);
        QFETCH(int, boundMs);
        QFETCH(QStringList, within);
        HardTree tree;
        const QString many = tree.top + QStringLiteral("/many");
        QVERIFY(QDir().mkpath(many));
        for (int i = 0; i < files; ++i)
            QVERIFY(QFile(many + QStringLiteral("/f%1").arg(i)).open(QIODevice::WriteOnly));
        QStringList paths;
        for (const QString& relative : within) {
            paths.append(tree.top + QLatin1Char('/') + relative);
            QTest::ignoreMessage(
                QtWarningMsg, qPrintable(QStringLiteral("lintbrook: measuring %1 did not finish within %2 s "
                                                        "and was stopped")
                                             .arg(paths.last(), QString::number(boundMs / 1000.0))));
        }
        const QList<std::optional<qint64>> sizes =
            measureDiskUsage(paths, ToolLimits{{}, std::chrono::milliseconds(boundMs)});
        QCOMPARE(sizes, QList<std::optional<qint64>>(paths.size(), qint64(0)));
    }

    // calcDirSizes gives a folder whose measure ran out of time 0 without asking du (which would
    // only hang on the same mount); a file is sized from its own attributes and needs no time.
    void calcDirSizesOutOfTimeSkipsDu() {
        QTest::failOnWarning(QRegularExpression(QStringLiteral("du did not finish")));
        HardTree tree;
        const QString folder = tree.top + QStringLiteral("/plain");
        QTest::ignoreMessage(
            QtWarningMsg, qPrintable(QStringLiteral("lintbrook: measuring %1 did not finish within 0 s and "
                                                    "was stopped")
                                         .arg(folder)));
        QCOMPARE(calcDirSizes({folder, folder + QStringLiteral("/odd")}, Host(),
                              ToolLimits{{}, std::chrono::milliseconds(0)}),
                 (QList<qint64>{0, 12345}));
    }
};

QTEST_GUILESS_MAIN(DiskSizerTest)
#include "tst_disksizer.moc"
