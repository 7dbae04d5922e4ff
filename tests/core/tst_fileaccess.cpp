#include "core/FileAccess.h"
#include "core/HomeBoundary.h"
#include "core/Scanner.h"
#include "support/Fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace lintbrook;

namespace {

// A record any tab offers, and one the Security tab offers.
struct Record {
    QString path;
    FileIdentity identity{};
};
struct Finding {
    QString path;
    FileIdentity identity{};
    static constexpr bool kMayLieOutsideHome = true;
};

} // namespace

class FileAccessTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void read_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<bool>("read");
        QTest::newRow("empty file") << "file" << qint64(0) << true;
        QTest::newRow("exactly the bound") << "file" << qint64(100) << true;
        QTest::newRow("one byte over") << "file" << qint64(101) << false;
        QTest::newRow("far over, past one buffer") << "file" << qint64(300 * 1024) << false;
        QTest::newRow("link to a file") << "link" << qint64(10) << true;
        QTest::newRow("link to nothing") << "dangling" << qint64(0) << false;
        QTest::newRow("FIFO: no hang") << "fifo" << qint64(0) << false;
        QTest::newRow("folder") << "folder" << qint64(0) << false;
        QTest::newRow("device") << "device" << qint64(0) << false;
        QTest::newRow("missing") << "missing" << qint64(0) << false;
    }
    void read() {
        QFETCH(QString, kind);
        QFETCH(qint64, size);
        QFETCH(bool, read);
        QTemporaryDir dir;
        QString path = dir.path() + QStringLiteral("/entry");
        const QByteArray content(size, 'x');
        if (kind == QLatin1String("file"))
            QVERIFY(testing::writeFile(path, content));
        else if (kind == QLatin1String("link")) {
            QVERIFY(testing::writeFile(dir.path() + QStringLiteral("/target"), content));
            QVERIFY(QFile::link(dir.path() + QStringLiteral("/target"), path));
        } else if (kind == QLatin1String("dangling"))
            QVERIFY(QFile::link(dir.path() + QStringLiteral("/nothing"), path));
        else if (kind == QLatin1String("fifo"))
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkpath(path));
        else if (kind == QLatin1String("device"))
            path = QStringLiteral("/dev/zero"); // endless: only a bound on reading would stop it
        const std::optional<QByteArray> expected = read ? std::optional(content) : std::nullopt;
        QCOMPARE(readWholeRegularFile(path, 100), expected);
        // The same through the folder and the entry's exact name.
        const std::optional<FileBytes> at =
            readRegularFileAt(QFileInfo(path).path(), QFile::encodeName(QFileInfo(path).fileName()), 100);
        QCOMPARE(at && at->complete ? std::optional(at->bytes) : std::nullopt, expected);
    }

    // A name that is not valid UTF-8 is shown byte for byte, never as a look-alike, and two such
    // names never read alike.
    void escapedFileNames_data() {
        QTest::addColumn<QByteArray>("name");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("valid");
        QTest::newRow("a stray byte") << QByteArray("updater\xff.desktop") << "updater\\xff.desktop" << false;
        QTest::newRow("valid parts kept") << QByteArray("caf\xc3\xa9\xfe") << "caf\u00e9\\xfe" << false;
        QTest::newRow("a backslash beside a stray byte")
            << QByteArray("a\\xff\xff") << "a\\\\xff\\xff" << false;
        QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << "\\xc0\\xaf" << false;
        QTest::newRow("surrogate") << QByteArray("\xed\xa0\x80") << "\\xed\\xa0\\x80" << false;
        QTest::newRow("cut short") << QByteArray("x\xe2\x82") << "x\\xe2\\x82" << false;
        QTest::newRow("a new line") << QByteArray("a\nb\xff") << "a\\x0ab\\xff" << false;
        QTest::newRow("the replacement character itself is valid")
            << QByteArray("\xef\xbf\xbd") << "\ufffd" << true;
    }
    void escapedFileNames() {
        QFETCH(QByteArray, name);
        QFETCH(bool, valid);
        QCOMPARE(isValidUtf8(name), valid);
        if (!valid)
            QTEST(escapedFileName(name), "shown");
    }

    // Links on the way are followed; a folder that merely shares the home's name as a prefix is
    // outside, and a path not there yet is judged by the folder it would be made in.
    void staysInside() {
        QTemporaryDir dir;
        const QString home = dir.path() + QStringLiteral("/home");
        QVERIFY(QDir().mkpath(home + QStringLiteral("/inside")));
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/homesick")));
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/homesick"), home + QStringLiteral("/out")));
        QVERIFY(QFile::link(home + QStringLiteral("/inside"), home + QStringLiteral("/in")));
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/nothing"), home + QStringLiteral("/dangling")));
        QVERIFY(lintbrook::staysInside(home, home));
        QVERIFY(lintbrook::staysInside(home + QStringLiteral("/in"), home));
        QVERIFY(lintbrook::staysInside(home + QStringLiteral("/in/not-yet"), home));
        QVERIFY(!lintbrook::staysInside(home + QStringLiteral("/out"), home));
        QVERIFY(!lintbrook::staysInside(home + QStringLiteral("/out/not-yet"), home));
        QVERIFY(!lintbrook::staysInside(dir.path() + QStringLiteral("/homesick"), home));
        QVERIFY(!lintbrook::staysInside(home + QStringLiteral("/dangling/x"), home));
    }
    // The home boundary over one hostile home: a link anywhere below the root stops the way, the
    // root's own links are trusted, a folder that is a link is followed once only into the home.
    void boundary_data() {
        QTest::addColumn<QString>("path");   // below the home
        QTest::addColumn<bool>("reached");   // reachBelow finds it
        QTest::addColumn<QString>("walked"); // scanFolderWithin: the folder walked, "-" refused
        QTest::newRow("plain folder") << "real" << true << "real";
        QTest::newRow("file in it") << "real/file" << true << "-";
        QTest::newRow("the home itself") << "" << true << "";
        QTest::newRow("link out, itself") << "out" << true << "-";
        QTest::newRow("through a link out") << "out/passwd" << false << "-";
        QTest::newRow("link in, itself") << "in" << true << "real";
        QTest::newRow("through a link in") << "in/file" << false << "-";
        QTest::newRow("link to the home") << "self" << true << "-";
        QTest::newRow("dangling link") << "dangling" << true << "-";
        QTest::newRow("missing") << "nothing/here" << false << "nothing/here";
        QTest::newRow("dot-dot") << "real/../../etc" << false << "-";
    }
    void boundary() {
        QFETCH(QString, path);
        QFETCH(bool, reached);
        QFETCH(QString, walked);
        QTemporaryDir dir;
        // The home reached through a link of its own, as /home is on some systems.
        const QString realHome = dir.path() + QStringLiteral("/data/ada");
        const QString home = dir.path() + QStringLiteral("/ada");
        QVERIFY(QDir().mkpath(realHome + QStringLiteral("/real")));
        QVERIFY(QFile::link(realHome, home));
        QVERIFY(testing::writeFile(realHome + QStringLiteral("/real/file"), "x"));
        QVERIFY(QDir().mkpath(dir.path() + QStringLiteral("/etc")));
        QVERIFY(testing::writeFile(dir.path() + QStringLiteral("/etc/passwd"), "root"));
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/etc"), realHome + QStringLiteral("/out")));
        QVERIFY(QFile::link(realHome + QStringLiteral("/real"), realHome + QStringLiteral("/in")));
        QVERIFY(QFile::link(home, realHome + QStringLiteral("/self")));
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/nothing"), realHome + QStringLiteral("/dangling")));

        const QString full = path.isEmpty() ? home : home + QLatin1Char('/') + path;
        const std::optional<ReachedEntry> entry = reachBelow(home, full);
        QCOMPARE(entry.has_value(), reached);
        // The home's own link is trusted: the home itself is the folder it leads to.
        if (reached)
            QCOMPARE(entry->identity, identityOf(path.isEmpty() ? realHome : full));
        QCOMPARE(identityBelow(home, full).isKnown(), reached);

        const std::optional<ScanFolder> folder = scanFolderWithin(home, full);
        if (walked == QLatin1String("-"))
            QVERIFY(!folder);
        else {
            QVERIFY(folder);
            QCOMPARE(folder->path, walked.isEmpty() ? home : home + QLatin1Char('/') + walked);
        }
        // Whatever the home holds, a folder outside it is never a scan folder.
        QVERIFY(!scanFolderWithin(home, dir.path() + QStringLiteral("/etc")));
        QVERIFY(!scanFolderWithin(home, QStringLiteral("/")));
    }

    // Every scan's result passes the home boundary as it ends, in one place: what a record offers
    // lies inside the home, reached without a link below it. Security findings may also name
    // system files outside the home (kept, with their identity through their folder's own path)
    // and pseudo-paths (kept, never moved).
    void scanEndKeepsOffersWithinHome_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("kept");          // any record
        QTest::addColumn<bool>("keptAsFinding"); // a record that may lie outside the home
        QTest::addColumn<bool>("known");         // its identity recorded when kept
        QTest::newRow("inside") << "home/real/file" << true << true << true;
        QTest::newRow("not there (nothing to move)") << "home/real/gone" << true << true << false;
        // A finding there is still reported, but never moved.
        QTest::newRow("through a link below the home") << "home/in/file" << false << true << false;
        QTest::newRow("outside") << "etc/passwd" << false << true << true;
        QTest::newRow("outside, a link in its folder's path") << "lib/passwd" << false << true << true;
        QTest::newRow("a pseudo-path") << "crontab" << false << true << false;
    }
    void scanEndKeepsOffersWithinHome() {
        QFETCH(QString, path);
        QFETCH(bool, kept);
        QFETCH(bool, keptAsFinding);
        QFETCH(bool, known);
        QTemporaryDir dir;
        const QString home = dir.path() + QStringLiteral("/home");
        QVERIFY(testing::writeFile(home + QStringLiteral("/real/file"), "x"));
        QVERIFY(QFile::link(home + QStringLiteral("/real"), home + QStringLiteral("/in")));
        QVERIFY(testing::writeFile(dir.path() + QStringLiteral("/etc/passwd"), "root"));
        QVERIFY(QFile::link(dir.path() + QStringLiteral("/etc"), dir.path() + QStringLiteral("/lib")));
        const QString full = path == QStringLiteral("crontab") ? path : dir.path() + QLatin1Char('/') + path;

        QList<Record> records{{full}};
        detail::keepWithinHome(records, home);
        QList<Finding> findings{{full}};
        detail::keepWithinHome(findings, home);
        QCOMPARE(records.size(), kept ? 1 : 0);
        QCOMPARE(findings.size(), keptAsFinding ? 1 : 0);
        if (keptAsFinding) {
            QCOMPARE(findings.first().identity.isKnown(), known);
            if (known)
                QCOMPARE(findings.first().identity, identityOf(full));
        }
    }

    // A scan's whole list is judged at once, the folders on the way shared between rows: each row
    // must come out as judging it alone does, whatever came before it — a link met on the way to
    // one row must not stop the next, nor an open folder let a later row pass a link.
    void listJudgedAsEachAlone() {
        QTemporaryDir dir;
        const QString home = dir.path() + QStringLiteral("/home");
        for (const char* file : {"a/b/c/file", "a/b/c/other", "a/b/d/file", "a/e/file", "f/file", "top"})
            QVERIFY(testing::writeFile(home + QLatin1Char('/') + QLatin1String(file), "x"));
        QVERIFY(QFile::link(home + QStringLiteral("/a/b"), home + QStringLiteral("/a/link")));
        QVERIFY(QFile::link(home + QStringLiteral("/a/b/c"), home + QStringLiteral("/a/b/clink")));
        QVERIFY(QFile::link(dir.path(), home + QStringLiteral("/out")));
        const QStringList paths{
            "a/b/c/file", "a/link/c/file", "a/b/c/other", "a/b/clink/file", "a/b/c/missing",
            "a/b/d/file", "top/file",      "a/b/c/file",  "out/home/top",   "a/e/file",
            "nothing/x",  "f/file",        "top",         "a/link",         "a/b/c",
            "",           "a/b/c/file/x",  "f/file",
        };
        QList<Record> records;
        for (const QString& path : paths)
            records.append({path.isEmpty() ? home : home + QLatin1Char('/') + path});
        QList<Record> expected;
        for (Record record : records)
            if (judgeOffer(home, record.path, &record.identity) == Offer::inside)
                expected.append(record);
        detail::keepWithinHome(records, home);
        QCOMPARE(records.size(), expected.size());
        for (qsizetype i = 0; i < records.size(); ++i) {
            QCOMPARE(records[i].path, expected[i].path);
            QCOMPARE(records[i].identity, expected[i].identity);
        }
        QVERIFY(expected.size() > 8 && expected.size() < paths.size()); // both kinds are there
    }
};

QTEST_GUILESS_MAIN(FileAccessTest)
#include "tst_fileaccess.moc"
