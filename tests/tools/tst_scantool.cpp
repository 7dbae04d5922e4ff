#include <QProcess>
#include <QTest>

class ScanToolTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void badCommandLinesPrintUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("unknown tab") << QStringList{QStringLiteral("everything")};
        QTest::newRow("unknown option") << QStringList{QStringLiteral("orphans"), QStringLiteral("--fast")};
        QTest::newRow("option without value")
            << QStringList{QStringLiteral("orphans"), QStringLiteral("--home")};
        QTest::newRow("path for a tab without one")
            << QStringList{QStringLiteral("security"), QStringLiteral("/tmp")};
        QTest::newRow("two paths") << QStringList{QStringLiteral("diskusage"), QStringLiteral("/tmp"),
                                                  QStringLiteral("/var")};
    }
    void badCommandLinesPrintUsage() {
        QFETCH(QStringList, arguments);
        QProcess tool;
        tool.start(QStringLiteral(SCAN_TOOL), arguments);
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 2);
        QVERIFY(tool.readAllStandardOutput().isEmpty());
        QVERIFY(tool.readAllStandardError().startsWith("usage: lintbrook-scan TAB"));
    }

    // Asked for, help and version are answers, not errors: stdout, exit 0, nothing scanned.
    void helpAndVersionOnStdout_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("expected"); // what stdout starts with
        const QByteArray usage = "usage: lintbrook-scan TAB";
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << usage;
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << usage;
        QTest::newRow("after a tab") << QStringList{QStringLiteral("security"), QStringLiteral("--help")}
                                     << usage;
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")}
                                   << QByteArray("lintbrook-scan " LINTBROOK_VERSION "\n");
    }
    void helpAndVersionOnStdout() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, expected);
        QProcess tool;
        tool.start(QStringLiteral(SCAN_TOOL), arguments);
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        const QByteArray out = tool.readAllStandardOutput();
        QVERIFY2(out.startsWith(expected), out.constData());
        QVERIFY(!out.contains("statusText")); // no scan ran
        QVERIFY(tool.readAllStandardError().isEmpty());
    }
};

QTEST_GUILESS_MAIN(ScanToolTest)
#include "tst_scantool.moc"
