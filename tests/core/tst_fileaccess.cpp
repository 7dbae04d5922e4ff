#include "core/FileAccess.h"
#include "support/Fixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace lintbrook;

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
        QCOMPARE(readWholeRegularFile(path, 100), read ? std::optional(content) : std::nullopt);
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
};

QTEST_GUILESS_MAIN(FileAccessTest)
#include "tst_fileaccess.moc"
