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
};

QTEST_GUILESS_MAIN(ScanToolTest)
#include "tst_scantool.moc"
