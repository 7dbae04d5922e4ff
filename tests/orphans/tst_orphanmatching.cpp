/*
 * Pins down how names are normalised, when one looks like a background process, and when it
 * belongs to an installed application. The tables feed literal names to the static functions of
 * AppInventory and OrphanScanner, while the matching tests first fill an AppInventory, from one
 * bundle or from a fake system's application folders, and then query it. Each run builds its own
 * folders and inventory, so no state passes between tests and their order doesn't matter.
 */
#include "orphans/AppInventory.h"
#include "orphans/OrphanScanner.h"
#include "support/Fixture.h"

#include <QTest>

using namespace lintbrook;
using lintbrook::testing::FakeSystem;
using lintbrook::testing::makeAppBundle;

namespace {

// Repeated strings collapse here, so comparing the size of the result with that of the list
// reveals duplicates.
QSet<QString> setOf(const QStringList& list) {
    return QSet<QString>(list.cbegin(), list.cend());
}

} // namespace

// Qt Test finds the tests through the private slots. A slot ending in _data runs first and fills
// the table; its partner then runs once per row, and its QFETCH names and types must agree with
// the columns.
class OrphanMatchingTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void normalize_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // ".app" comes off, the dash is dropped and the rest is lower-cased: "My-App.app",
        // "My-App", "MyApp", "myapp".
        QTest::newRow("app bundle") << QStringLiteral("My-App.app") << QStringLiteral("myapp");
        QTest::newRow("preference file")
            << QStringLiteral("com.foo.bar.plist") << QStringLiteral("comfoobar");
        QTest::newRow("saved state, mixed case") << QStringLiteral("X.savedState") << QStringLiteral("x");
        QTest::newRow("shared file list") << QStringLiteral("a.LSSharedFileList") << QStringLiteral("a");
        // The suffixes come off in a fixed order, each once.
        QTest::newRow(".app then .plist") << QStringLiteral("Foo.plist.app") << QStringLiteral("foo");
        // ".app" is tried first and isn't at the end, then ".plist" comes off. The remaining
        // "Foo.app" isn't tried again; it just loses its dot and gives "fooapp".
        QTest::newRow(".plist after .app stays")
            << QStringLiteral("Foo.app.plist") << QStringLiteral("fooapp");
        QTest::newRow("separators") << QStringLiteral("a_b c-d.e") << QStringLiteral("abcde");
        // Lower-casing can lengthen a name: "İ" is one code unit but becomes "i" plus the
        // combining dot U+0307. The expected value would differ if characters were mapped one to
        // one.
        QTest::newRow("full Unicode lower-casing")
            << QStringLiteral("ÄPFEL İ") << QStringLiteral("äpfeli\u0307");
    }
    void normalize() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(AppInventory::normalize(name), expected);
    }

    void isLikelyDaemon_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");
        QTest::newRow("plain lower-case (rule 1)") << QStringLiteral("nsurlsessiond") << true;
        QTest::newRow("bundle-like") << QStringLiteral("com.foo.app") << false;
        QTest::newRow("words with a capital") << QStringLiteral("Some App") << false;
        // A dash alone doesn't decide the matter; the final "d" does, as the next row shows by
        // dropping it.
        QTest::newRow("dashed, ends in d (rule 2)") << QStringLiteral("foo-helperd") << true;
        QTest::newRow("dashed, no d") << QStringLiteral("foo-helper") << false;
        QTest::newRow("underscore with space (rule 3)") << QStringLiteral("foo_bar baz") << true;
        QTest::newRow("two pieces, data suffix (rule 4)") << QStringLiteral("tracker.binarycookies") << true;
        // Splitting at the dots gives "tracker", "" and "cache". With the empty piece dropped, two
        // remain, so the two-piece rule still applies.
        QTest::newRow("empty pieces dropped") << QStringLiteral("tracker..cache") << true;
        QTest::newRow("three pieces") << QStringLiteral("a.b.cache") << false;
        // Two pieces are not enough: the second must be one of the accepted data suffixes, and
        // "db" is not.
        QTest::newRow("other suffix") << QStringLiteral("mapsdata.db") << false;
        QTest::newRow("capitalised") << QStringLiteral("Crashpad") << false;
        QTest::newRow("lower-case") << QStringLiteral("crashpad") << true;
        // Ends in "d" and has no separator, yet fails because lower-casing changes it, so it isn't
        // an all lower-case name.
        QTest::newRow("lower-cases differently") << QStringLiteral("İd") << false;
        QTest::newRow("non-ASCII lower-case") << QStringLiteral("straße") << true;
        // An upper-case first character with no lower-case form keeps the name "all lower-case";
        // such a name counts only when it has at most four characters, and that answer is final.
        QTest::newRow("no lower form, 3 characters") << QStringLiteral("ℂab") << true;
        QTest::newRow("no lower form, 7 characters, ends in d") << QStringLiteral("ℂontrold") << false;
        // Each "e" and its accent form one character, so the count is 4 and within the limit.
        // Counting code units would give 6 and turn the answer to false.
        QTest::newRow("no lower form, 4 characters, 6 code units")
            << QStringLiteral("ℂe\u0301e\u0301x") << true;
        QTest::newRow("Other_Uppercase, no lower form") << QStringLiteral("\U0001F130bcdef") << false;
        // With the accent attached, the first character no longer triggers the four-character
        // limit, so this seven-character name still counts as lower-case.
        QTest::newRow("first cluster has a combining mark") << QStringLiteral("ℂ\u0301abcdef") << true;
    }
    void isLikelyDaemon() {
        QFETCH(QString, name);
        QFETCH(bool, expected);
        QCOMPARE(OrphanScanner::isLikelyDaemon(name), expected);
    }

    void skipLists() {
        // The sizes are fixed on purpose: adding or removing a list entry must be matched by a
        // change here.
        QCOMPARE(OrphanScanner::systemPrefixes().size(), 10);
        QCOMPARE(OrphanScanner::systemFolders().size(), 78);
        QCOMPARE(setOf(OrphanScanner::systemFolders()).size(), 78);
        QVERIFY(OrphanScanner::isSystemFolder(QStringLiteral("quick look")));
        QVERIFY(OrphanScanner::isSystemFolder(QStringLiteral("COM.APPLE.TCC")));
        QVERIFY(OrphanScanner::isSystemFolder(QStringLiteral("claude-cli-nodejs")));
        // "quick look" is accepted above, but its first word is not: the whole name has to match,
        // though case is ignored.
        QVERIFY(!OrphanScanner::isSystemFolder(QStringLiteral("Quick")));
    }

    // An application "Foo Bar.app" whose identifier is com.acme.FooBar, and the entries that
    // do or do not belong to it.
    void matchesFooBar_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");
        QTest::newRow("same name, rule 1") << QStringLiteral("Foo Bar") << true;
        QTest::newRow("identifier prefix, rule 2b") << QStringLiteral("com.acme.FooBar.plist") << true;
        QTest::newRow("contains the name, rule 3") << QStringLiteral("FooBarHelper") << true;
        // "acme" occurs inside com.acme.foobar, but identifiers match by prefix, not by
        // containment, and "acme" neither contains "foobar" nor lies inside it.
        QTest::newRow("vendor only") << QStringLiteral("Acme") << false;
        QTest::newRow("same last piece") << QStringLiteral("net.other.foobar") << true;
        // The prefix test runs both ways: here the entry's name is the start of the installed
        // identifier.
        QTest::newRow("shorter identifier") << QStringLiteral("com.acme") << true;
        QTest::newRow("inside the name, 3+ characters") << QStringLiteral("Ooba") << true;
        QTest::newRow("unrelated") << QStringLiteral("com.gone.Widget.plist") << false;
        QTest::newRow("two characters inside the name") << QStringLiteral("ar") << false;
    }
    void matchesFooBar() {
        QFETCH(QString, name);
        QFETCH(bool, expected);
        QTemporaryDir dir;
        AppInventory inventory;
        inventory.registerApp(
            makeAppBundle(dir.path(), QStringLiteral("Foo Bar.app"), QStringLiteral("com.acme.FooBar")),
            QStringLiteral("Foo Bar.app"));
        // The bundle name and the identifier's last piece both normalise to "foobar", so the set
        // holds one entry. Checking both sets first ensures that the match below can come from
        // these two values alone.
        QCOMPARE(inventory.installedApps(), QSet<QString>{QStringLiteral("foobar")});
        QCOMPARE(inventory.installedBundleIDs(), QSet<QString>{QStringLiteral("com.acme.foobar")});
        QCOMPARE(inventory.matchesInstalled(name), expected);
    }

    // Containment needs three characters on both sides — counted as a user sees them.
    void shortNamesMatchOnlyExactly_data() {
        QTest::addColumn<QString>("app");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("expected");
        QTest::newRow("two-letter app, exact") << QStringLiteral("Go.app") << QStringLiteral("go") << true;
        QTest::newRow("two-letter app, normalised exact")
            << QStringLiteral("Go.app") << QStringLiteral("G-o") << true;
        QTest::newRow("two-letter app inside a name")
            << QStringLiteral("Go.app") << QStringLiteral("Gopher") << false;
        QTest::newRow("two-letter name inside an app")
            << QStringLiteral("Xyz.app") << QStringLiteral("xy") << false;
        QTest::newRow("three letters inside") << QStringLiteral("Xyz.app") << QStringLiteral("xyzzy") << true;
        // The flag is two code points of two code units each but a single character. With "x" that
        // makes 2 characters, below the minimum, although the app's name does start the entry's
        // name.
        QTest::newRow("flag and letter: 2 characters, 5 code units")
            << QStringLiteral("\U0001F1E9\U0001F1EAx.app") << QStringLiteral("\U0001F1E9\U0001F1EAxmanager")
            << false;
        QTest::newRow("accented name: 2 characters, 4 code units")
            << QStringLiteral("Le\u0301e\u0301t.app") << QStringLiteral("e\u0301e\u0301") << false;
    }
    void shortNamesMatchOnlyExactly() {
        QFETCH(QString, app);
        QFETCH(QString, name);
        QFETCH(bool, expected);
        QTemporaryDir dir;
        AppInventory inventory;
        // The empty identifier leaves the name as the sole ground for a match.
        inventory.registerApp(makeAppBundle(dir.path(), app, QString()), app);
        QCOMPARE(inventory.matchesInstalled(name), expected);
    }

    void gatherInstalledApps() {
        FakeSystem system;
        const QString apps = system.rootDir(QStringLiteral("/Applications"));
        makeAppBundle(apps, QStringLiteral("Foo Bar.app"), QStringLiteral("com.acme.FooBar"));
        makeAppBundle(apps, QStringLiteral("Binary.app"), QStringLiteral("org.example.BinaryTool"), true);
        // Leading dots don't exclude a bundle; the dot goes in normalisation, leaving "hidden".
        makeAppBundle(apps, QStringLiteral(".Hidden.app"), QStringLiteral("com.example.hidden"));
        makeAppBundle(apps, QStringLiteral("NoPlist.app"), QString());
        makeAppBundle(apps + QStringLiteral("/Vendor"), QStringLiteral("Inner.app"),
                      QStringLiteral("com.vendor.inner"));
        // One folder below Applications is searched, two are not: "inner" is expected below, while
        // "deep" and "deeptool" are absent.
        makeAppBundle(apps + QStringLiteral("/Vendor/Sub"), QStringLiteral("Deep.app"),
                      QStringLiteral("com.deep.DeepTool"));
        // The bundle suffix is matched by case, so ".APP" adds neither a name nor an identifier.
        makeAppBundle(apps, QStringLiteral("Shouting.APP"), QStringLiteral("com.example.shouting"));
        // An unreadable property list, like the non-string identifier in the next bundle, costs
        // only the identifier; the bundle's name is still recorded.
        testing::writeFile(apps + QStringLiteral("/Broken.app/Contents/Info.plist"), "not a property list");
        testing::writeFile(apps + QStringLiteral("/Numbered.app/Contents/Info.plist"),
                           testing::xmlPlist("<key>CFBundleIdentifier</key><integer>7</integer>"));
        system.rootFile(QStringLiteral("/Applications/readme.txt"), "x");
        makeAppBundle(system.homeDir(QStringLiteral("Applications")), QStringLiteral("Home Thing.app"),
                      QStringLiteral("net.example.HomeThing"));

        AppInventory inventory;
        inventory.gatherInstalledApps(system.host());
        // "binary" and "binarytool" come from one bundle: the first from its file name, the second
        // from the last piece of org.example.BinaryTool.
        QCOMPARE(inventory.installedApps(),
                 setOf({QStringLiteral("foobar"), QStringLiteral("binary"), QStringLiteral("binarytool"),
                        QStringLiteral("hidden"), QStringLiteral("noplist"), QStringLiteral("inner"),
                        QStringLiteral("broken"), QStringLiteral("numbered"), QStringLiteral("homething")}));
        QCOMPARE(inventory.installedBundleIDs(),
                 setOf({QStringLiteral("com.acme.foobar"), QStringLiteral("org.example.binarytool"),
                        QStringLiteral("com.example.hidden"), QStringLiteral("com.vendor.inner"),
                        QStringLiteral("net.example.homething")}));

        // Gathering again after an app is gone removes nothing.
        QVERIFY(QDir(apps + QStringLiteral("/Foo Bar.app")).removeRecursively());
        inventory.gatherInstalledApps(system.host());
        QVERIFY(inventory.matchesInstalled(QStringLiteral("Foo Bar")));
    }

    // An application that names nothing, or whose identifier is empty, must not claim every
    // Library entry: "" is contained in and is a prefix of every name.
    void emptyNamesMatchNothing_data() {
        QTest::addColumn<QString>("bundle");
        QTest::addColumn<QByteArray>("info");
        QTest::newRow("empty identifier")
            << "Real.app" << testing::xmlPlist("<key>CFBundleIdentifier</key><string></string>");
        // Splitting ".." at the dots leaves no piece that could serve as a name.
        QTest::newRow("identifier of dots only")
            << "Real.app" << testing::xmlPlist("<key>CFBundleIdentifier</key><string>..</string>");
        QTest::newRow("bundle with no name") << ".app" << QByteArray();
        // Removing ".app" leaves only separators, and dropping those leaves an empty string, which
        // must not be stored.
        QTest::newRow("bundle whose name normalises to nothing") << "-_ .app" << QByteArray();
    }
    void emptyNamesMatchNothing() {
        QFETCH(QString, bundle);
        QFETCH(QByteArray, info);
        FakeSystem system;
        const QString path = system.rootDir(QStringLiteral("/Applications/") + bundle);
        if (!info.isEmpty())
            testing::writeFile(path + QStringLiteral("/Contents/Info.plist"), info);
        AppInventory inventory;
        inventory.gatherInstalledApps(system.host());
        QVERIFY(!inventory.installedApps().contains(QString()));
        QVERIFY(!inventory.installedBundleIDs().contains(QString()));
        // "-" normalises to an empty string, so it tests the opposite side: an empty entry name
        // must not match the installed "real" either.
        for (const QString& name :
             {QStringLiteral("com.gone.Widget"), QStringLiteral("com.gone.Widget.plist"),
              QStringLiteral("OldApp"), QStringLiteral("-")})
            QVERIFY2(!inventory.matchesInstalled(name), qPrintable(name));
    }

    void missingApplicationFoldersGiveAnEmptyInventory() {
        FakeSystem system;
        AppInventory inventory;
        // Nothing has created an application folder in this fake system, so gathering must cope
        // with absent folders and leave both sets empty.
        inventory.gatherInstalledApps(system.host());
        QVERIFY(inventory.installedApps().isEmpty());
        QVERIFY(inventory.installedBundleIDs().isEmpty());
        QVERIFY(!inventory.matchesInstalled(QStringLiteral("anything.at.all")));
    }
};

// Runs the tests on a QCoreApplication, so no display is needed. The moc include below is required
// because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(OrphanMatchingTest)
#include "tst_orphanmatching.moc"
