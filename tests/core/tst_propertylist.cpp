#include "core/PropertyList.h"
#include "support/Fixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace lintbrook;

class PropertyListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void readsBothFormats_data() {
        QTest::addColumn<bool>("binary");
        QTest::newRow("xml") << false;
        QTest::newRow("binary") << true;
    }
    void readsBothFormats() {
        QFETCH(bool, binary);
        const QByteArray body =
            "<key>Label</key><string>com.acme.ägent</string>"
            "<key>ProgramArguments</key><array><string>/bin/a</string><string>-x</string></array>"
            "<key>RunAtLoad</key><true/><key>Count</key><integer>3</integer>";
        QTemporaryDir dir;
        const QString path = dir.path() + QStringLiteral("/a.plist");
        QVERIFY(testing::writeFile(path, binary ? testing::binaryPlist(body) : testing::xmlPlist(body)));
        const std::optional<QVariantMap> plist = readPropertyList(path);
        QVERIFY(plist);
        QCOMPARE(plist->value(QStringLiteral("Label")).toString(), QStringLiteral("com.acme.ägent"));
        QCOMPARE(plist->value(QStringLiteral("ProgramArguments")).toStringList(),
                 (QStringList{QStringLiteral("/bin/a"), QStringLiteral("-x")}));
        QCOMPARE(plist->value(QStringLiteral("RunAtLoad")).toBool(), true);
        QCOMPARE(plist->value(QStringLiteral("Count")).toInt(), 3);
    }

    void rejectsWhatIsNotADictionary_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("garbage") << QByteArray("not a plist at all");
        QTest::newRow("truncated xml") << testing::xmlPlist("<key>A</key><string>b</string>").left(90);
        QTest::newRow("array at top")
            << QByteArray("<plist version=\"1.0\"><array><string>a</string></array></plist>");
    }
    void rejectsWhatIsNotADictionary() {
        QFETCH(QByteArray, content);
        QVERIFY(!parsePropertyList(content));
    }

    void missingFile() { QVERIFY(!readPropertyList(QStringLiteral("/nonexistent/Info.plist"))); }
};

QTEST_GUILESS_MAIN(PropertyListTest)
#include "tst_propertylist.moc"
