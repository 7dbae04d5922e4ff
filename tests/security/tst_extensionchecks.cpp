#include "FindingText.h"
#include "security/SecurityChecks.h"
#include "support/Fixture.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTest>
#include <sys/stat.h>

using namespace lintbrook;
using lintbrook::testing::describe;
using lintbrook::testing::FakeSystem;
using lintbrook::testing::row;

namespace {

const QString kCategory = QStringLiteral("Browser Extensions");
const QString kSafeIdentifier = QStringLiteral("nmmhkkegccagdldgiimedpiccmgmieda");
const QString kIdentifier = QStringLiteral("abcdefghijklmnopabcdefghijklmnop");

QString chromeFolder(const FakeSystem& system) {
    return system.home() + QStringLiteral("/Library/Application Support/Google/Chrome/Default/Extensions");
}

// Installs `manifest` as "<identifier>/<version>/manifest.json"; returns the version folder.
QString installExtension(const FakeSystem& system, const QString& identifier, const QString& version,
                         const QByteArray& manifest) {
    const QString folder = chromeFolder(system) + QLatin1Char('/') + identifier + QLatin1Char('/') + version;
    testing::writeFile(folder + QStringLiteral("/manifest.json"), manifest);
    return folder;
}

QString chromeRow(const FakeSystem& system, const QString& identifier, const QString& name,
                  const QString& detail, const QString& threat) {
    return row(name, chromeFolder(system) + QLatin1Char('/') + identifier, kCategory, detail, threat);
}

} // namespace

class ExtensionChecksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void rating_data() {
        QTest::addColumn<QString>("identifier");
        QTest::addColumn<QByteArray>("manifest");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("detail"); // empty: no finding
        QTest::addColumn<QString>("threat");

        QTest::newRow("known safe stays clean whatever it asks")
            << kSafeIdentifier
            << QByteArray(
                   R"({"name":"Docs","version":"1.0","permissions":["<all_urls>","debugger","proxy"]})")
            << "Docs"
            << "Verified: Docs v1.0"
            << "Clean";
        QTest::newRow("<all_urls> in host permissions alone")
            << kIdentifier
            << QByteArray(R"({"name":"Grabber","version":"2","host_permissions":["<all_urls>"]})")
            << "Grabber"
            << "Grabber v2 — permissions: <all_urls>"
            << "Suspicious";
        QTest::newRow("plus webRequest: two high-risk")
            << kIdentifier
            << QByteArray(R"({"name":"Grabber","version":"2","permissions":["webRequest"],)"
                          R"("host_permissions":["<all_urls>"]})")
            << "Grabber"
            << "Grabber v2 — permissions: <all_urls>, webRequest"
            << "Warning";
        QTest::newRow("medium-risk only, both named")
            << kIdentifier
            << QByteArray(R"({"name":"Tabby","version":"1.1","permissions":["tabs","storage","cookies"]})")
            << "Tabby"
            << "Tabby v1.1 — cookies, tabs"
            << "Suspicious";
        QTest::newRow("the same permission in both arrays counts once")
            << kIdentifier
            << QByteArray(
                   R"({"name":"Proxy","version":"3","permissions":["proxy","tabs"],"host_permissions":["proxy"]})")
            << "Proxy"
            << "Proxy v3 — permissions: proxy"
            << "Suspicious";
        QTest::newRow("nothing rated: minimal")
            << kIdentifier
            << QByteArray(R"({"name":"Timer","version":"1","permissions":["storage","alarms"]})") << "Timer"
            << "Timer v1 — minimal permissions"
            << "Clean";
        QTest::newRow("non-string members and non-array keys ignored")
            << kIdentifier
            << QByteArray(
                   R"({"name":"Odd","version":"1","permissions":[1,{"p":"proxy"},["debugger"],"history"],)"
                   R"("host_permissions":"<all_urls>"})")
            << "Odd"
            << "Odd v1 — history"
            << "Suspicious";
        QTest::newRow("no name, no version") << kIdentifier << QByteArray(R"({"name":7,"version":1.5})")
                                             << kIdentifier << kIdentifier + " v? — minimal permissions"
                                             << "Clean";
        QTest::newRow("manifest not an object") << kIdentifier << QByteArray(R"(["name","Array"])") << ""
                                                << ""
                                                << "";
        QTest::newRow("truncated manifest")
            << kIdentifier << QByteArray("{\"name\":\"Cut\",\"permissions\":[\"ta") << ""
            << ""
            << "";
        QTest::newRow("empty manifest") << kIdentifier << QByteArray() << ""
                                        << ""
                                        << "";
    }
    void rating() {
        QFETCH(QString, identifier);
        QFETCH(QByteArray, manifest);
        QFETCH(QString, name);
        QFETCH(QString, detail);
        QFETCH(QString, threat);
        FakeSystem system;
        installExtension(system, identifier, QStringLiteral("1.0_0"), manifest);
        const QStringList expected = detail.isEmpty()
                                         ? QStringList()
                                         : QStringList{chromeRow(system, identifier, name, detail, threat)};
        QCOMPARE(describe(security::scanBrowserExtensions(system.host())), expected);
    }

    void localisedName_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("catalogues"); // "<locale>=<messages.json>"
        QTest::addColumn<QString>("shown");

        const QString gb = R"(en_GB={"appName":{"message":"Colour Picker"}})";
        QTest::newRow("key only in en_GB") << "__MSG_appName__" << QStringList{gb} << "Colour Picker";
        QTest::newRow("en first") << "__MSG_appName__"
                                  << QStringList{gb, R"(en={"appName":{"message":"Color Picker"}})"}
                                  << "Color Picker";
        QTest::newRow("malformed and unmatched catalogues passed over")
            << "__MSG_appName__"
            << QStringList{"en={\"appName\":{\"message\"",
                           R"(en_US={"appName":{"message":7},"other":{"message":"x"}})", gb}
            << "Colour Picker";
        QTest::newRow("key exactly as written") << "__MSG_APPNAME__" << QStringList{gb} << kIdentifier;
        QTest::newRow("key nowhere") << "__MSG_appName__" << QStringList() << kIdentifier;
        QTest::newRow("message that is itself a key")
            << "__MSG_appName__" << QStringList{R"(en={"appName":{"message":"__MSG_x__"}})"} << kIdentifier;
    }
    void localisedName() {
        QFETCH(QString, name);
        QFETCH(QStringList, catalogues);
        QFETCH(QString, shown);
        FakeSystem system;
        const QString version = installExtension(system, kIdentifier, QStringLiteral("4.2_0"),
                                                 R"({"version":"4.2","name":")" + name.toUtf8() + R"("})");
        for (const QString& catalogue : catalogues) {
            const qsizetype equals = catalogue.indexOf(QLatin1Char('='));
            testing::writeFile(version + "/_locales/" + catalogue.left(equals) + "/messages.json",
                               catalogue.mid(equals + 1).toUtf8());
        }
        QCOMPARE(describe(security::scanBrowserExtensions(system.host())),
                 QStringList{
                     chromeRow(system, kIdentifier, shown, shown + " v4.2 — minimal permissions", "Clean")});
    }

    void lastVersionFolderByPlainStringOrder() {
        FakeSystem system;
        installExtension(system, kIdentifier, QStringLiteral("1.10"), R"({"name":"Ten","version":"1.10"})");
        installExtension(system, kIdentifier, QStringLiteral("1.9"), R"({"name":"Nine","version":"1.9"})");
        QCOMPARE(
            describe(security::scanBrowserExtensions(system.host())),
            QStringList{chromeRow(system, kIdentifier, "Nine", "Nine v1.9 — minimal permissions", "Clean")});
    }

    void skippedEntries() {
        FakeSystem system;
        const QByteArray manifest = R"({"name":"Shown","version":"1","permissions":["debugger"]})";
        installExtension(system, QStringLiteral("Temp"), QStringLiteral("1"), manifest);
        installExtension(system, QStringLiteral(".hidden"), QStringLiteral("1"), manifest);
        QDir().mkpath(chromeFolder(system) + QStringLiteral("/emptyemptyemptyemptyemptyemptyem"));
        testing::writeFile(chromeFolder(system) + QStringLiteral("/a-file-not-a-folder"), manifest);
        // Hostile places for a manifest: a FIFO would block a plain read for ever, a huge file
        // would fill memory; both are passed over.
        const QString fifo = chromeFolder(system) + QStringLiteral("/fifofifofifofifofifofifofifofifo/1");
        QDir().mkpath(fifo);
        QVERIFY(::mkfifo(QFile::encodeName(fifo + QStringLiteral("/manifest.json")).constData(), 0600) == 0);
        QByteArray huge = manifest;
        huge.append(QByteArray(9 * 1024 * 1024, ' '));
        installExtension(system, QStringLiteral("hugehugehugehugehugehugehugehuge"), QStringLiteral("1"),
                         huge);
        installExtension(system, kIdentifier, QStringLiteral("1"), manifest);
        QCOMPARE(describe(security::scanBrowserExtensions(system.host())),
                 QStringList{chromeRow(system, kIdentifier, "Shown", "Shown v1 — permissions: debugger",
                                       "Suspicious")});
    }

    // Chrome never links out of the home: an extension folder or manifest that does is not read.
    void linksOutOfTheHomeNotFollowed() {
        FakeSystem system;
        const QByteArray manifest = R"({"name":"Elsewhere","version":"1"})";
        const QString outside = system.rootDir(QStringLiteral("/elsewhere/1"));
        testing::writeFile(outside + QStringLiteral("/manifest.json"), manifest);
        QDir().mkpath(chromeFolder(system));
        QVERIFY(QFile::link(system.root() + QStringLiteral("/elsewhere"),
                            chromeFolder(system) + QStringLiteral("/outoutoutoutoutoutoutoutoutoutou")));
        const QString version = chromeFolder(system) + QStringLiteral("/manifestlinkmanifestlinkmanifest/1");
        QDir().mkpath(version);
        QVERIFY(QFile::link(outside + QStringLiteral("/manifest.json"),
                            version + QStringLiteral("/manifest.json")));
        // A link that stays inside the home is followed.
        const QString inside = system.homeFile(QStringLiteral("Extensions backup/1/manifest.json"),
                                               R"({"name":"Inside","version":"1"})");
        QVERIFY(QFile::link(system.home() + QStringLiteral("/Extensions backup"),
                            chromeFolder(system) + "/" + kIdentifier));
        QCOMPARE(describe(security::scanBrowserExtensions(system.host())),
                 QStringList{
                     chromeRow(system, kIdentifier, "Inside", "Inside v1 — minimal permissions", "Clean")});
        QVERIFY(QFile::exists(inside));
    }

    void safariAfterChrome() {
        FakeSystem system;
        installExtension(system, kIdentifier, QStringLiteral("1"), R"({"name":"First","version":"1"})");
        const QString safari = system.homeDir(QStringLiteral("Library/Safari/Extensions"));
        testing::writeFile(safari + QStringLiteral("/Blocker.safariextz"), "x");
        QDir().mkpath(safari + QStringLiteral("/Helper.appex"));
        testing::writeFile(safari + QStringLiteral("/Extensions.plist"), "x");
        testing::writeFile(safari + QStringLiteral("/Old.safariextz.bak"), "x");
        const QStringList found = describe(security::scanBrowserExtensions(system.host()));
        QCOMPARE(found.size(), 3);
        QCOMPARE(found.first(),
                 chromeRow(system, kIdentifier, "First", "First v1 — minimal permissions", "Clean"));
        QStringList safariRows = found.mid(1);
        safariRows.sort(); // Safari's entries come in listing order, which the file system chooses
        QCOMPARE(safariRows, (QStringList{row("Blocker.safariextz", safari + "/Blocker.safariextz", kCategory,
                                              "Safari — App Store reviewed", "Clean"),
                                          row("Helper.appex", safari + "/Helper.appex", kCategory,
                                              "Safari — App Store reviewed", "Clean")}));
    }

    void nothingInstalled() {
        FakeSystem system;
        QVERIFY(security::scanBrowserExtensions(system.host()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(ExtensionChecksTest)
#include "tst_extensionchecks.moc"
