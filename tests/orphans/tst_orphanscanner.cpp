/*
 * Runs OrphanScanner against throw-away homes and compares its rows, status texts and progress
 * with fixed expectations. Most tests build a Fixture, scan to the end and compare the sorted
 * "location|name" keys with kFixtureOrphans; later ones act on the rows by selecting, marking safe
 * or trashing them. Disk usage comes from a fake du in most scans, which keeps sizes predictable,
 * while the test of the command-line tool uses the real one. main() redirects HOME before any test
 * runs, because the trash tests really move files.
 */
#include "OrphanFixture.h"
#include "core/SafeList.h"
#include "orphans/OrphanScanner.h"
#include "support/ScanToEnd.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>
#include <QThreadPool>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace lintbrook;
using namespace lintbrook::testing;
using namespace std::chrono_literals;

namespace {

// The scanner with its list writable, for the actions on rows no scan could produce (a path
// under /proc).
class TestScanner : public OrphanScanner {
public:
    using OrphanScanner::OrphanScanner;
    using ListScanner<OrphanItem>::replaceItems;
};

// The location is part of the key because one name can occur in two folders: the fixture has
// syncdefaultsd in both Application Support and Caches, with different outcomes.
QString key(const OrphanItem& item) {
    return item.location + QLatin1Char('|') + item.name;
}

// The scanner orders rows by size, so the keys are sorted here to make comparisons independent of
// it. Expected lists must therefore be written in QString order, with upper case before lower
// case.
QStringList keys(const QList<OrphanItem>& items) {
    QStringList list;
    for (const OrphanItem& item : items)
        list.append(key(item));
    list.sort();
    return list;
}

// The Library's folders are scanned with the macOS profile only: the scans of this file run it on
// every platform.
Host macHost(const FakeSystem& system) {
    // The profile is set on a local copy, which the scanner then receives.
    Host host = system.host();
    host.setProfile(Profile::macOS);
    return host;
}

// Returns the first match, or null when the row is absent, which several tests use as their check.
// The pointer leads into the list passed in, so use it before another scan or action changes the
// rows.
const OrphanItem* find(const QList<OrphanItem>& items, const QString& location, const QString& name) {
    for (const OrphanItem& item : items)
        if (item.location == location && item.name == name)
            return &item;
    return nullptr;
}

// The home most scan tests use: every case that breaks a matcher, in the eight locations.
struct Fixture {
    // Must stay declared before safeList, whose initializer already asks system for its home;
    // members are initialized in declaration order.
    FakeSystem system;
    std::shared_ptr<SafeList> safeList = std::make_shared<SafeList>(SafeList::directoryFor(system.home()));

    // Each entry stands for one rule of the matcher, and those that should survive are listed in
    // kFixtureOrphans. Adding an orphan here means changing that list, and also the counts and
    // totals written out in the tests below. Sizes given to sizedFolder() are in KB of 1024 bytes.
    Fixture() {
        fakeDiskUsage(system);
        installSharedApps(system);
        const QString support = QStringLiteral("Library/Application Support/");
        system.homeDir(support + QStringLiteral("Foo Bar"));            // installed: same name
        system.homeDir(support + QStringLiteral("BinaryTool"));         // installed: binary Info.plist
        system.homeDir(support + QStringLiteral("Inner"));              // installed one folder down
        // The largest entry, so it must come first in the scanned list. Since the app is not
        // found, its container com.deep.DeepTool further down is an orphan too.
        sizedFolder(system, support + QStringLiteral("DeepTool"), 300); // two folders down: not found
        sizedFolder(system, support + QStringLiteral("OldApp"), 100);
        system.homeDir(support + QStringLiteral(".hidden stuff"));
        system.homeDir(support + QStringLiteral("Apple"));
        system.homeDir(support + QStringLiteral("COM.Google.Chrome"));
        system.homeDir(support + QStringLiteral("syncdefaultsd")); // daemon-like, listed here
        // This line and the next mark the limit for partial matches: both names occur inside
        // "foobar", yet the two-letter "ar" is reported while the three-letter "oba" counts as
        // belonging to the app.
        system.homeDir(support + QStringLiteral("ar"));            // too short to match "foobar"
        system.homeDir(support + QStringLiteral("oba"));           // inside "foobar"
        system.homeDir(support + QStringLiteral("Kept"));          // safe-listed below
        // Claimed by the installed Foo Bar: the match ignores case, the space, the com.acme prefix
        // and the .plist suffix.
        system.homeFile(QStringLiteral("Library/Preferences/com.acme.FooBar.plist"), "x");
        // 321 bytes here and 10 for the launch agent below are exact file sizes, which later
        // checks rely on.
        system.homeFile(QStringLiteral("Library/Preferences/com.gone.Widget.plist"), QByteArray(321, 'p'));
        system.homeFile(QStringLiteral("Library/Preferences/.GlobalPreferences.plist"), "x");
        // The same name under Application Support is reported, so the skip depends on the folder
        // as well as the name.
        system.homeDir(QStringLiteral("Library/Caches/syncdefaultsd")); // daemon-like: skipped
        sizedFolder(system, QStringLiteral("Library/Caches/com.gone.Widget"), 50);
        system.homeFile(QStringLiteral("Library/LaunchAgents/com.gone.agent.plist"), QByteArray(10, 'a'));
        sizedFolder(system, QStringLiteral("Library/Saved Application State/com.gone.Widget.savedState"), 8);
        system.homeDir(QStringLiteral("Library/Containers/com.deep.DeepTool"));
        system.homeDir(QStringLiteral("Library/Group Containers/group.com.apple.notes"));
        // No Library/HTTPStorages at all.
        safeList->markSafe(system.home() + QStringLiteral("/Library/Application Support/Kept"));
    }
};

// Kept in the order keys() produces, which is why "OldApp" stands before "ar". Tests that expect
// fewer rows copy this list and remove keys from the copy.
const QStringList kFixtureOrphans{
    QStringLiteral("Application Support|DeepTool"),
    QStringLiteral("Application Support|OldApp"),
    QStringLiteral("Application Support|ar"),
    QStringLiteral("Application Support|syncdefaultsd"),
    QStringLiteral("Caches|com.gone.Widget"),
    QStringLiteral("Containers|com.deep.DeepTool"),
    QStringLiteral("LaunchAgents|com.gone.agent.plist"),
    QStringLiteral("Preferences|com.gone.Widget.plist"),
    QStringLiteral("Saved App State|com.gone.Widget.savedState"),
};

} // namespace

class OrphanScannerTest : public QObject {
    Q_OBJECT

public:
    // Takes an argument, so the test object is built by hand in main() and not by one of the
    // QTEST_MAIN macros.
    explicit OrphanScannerTest(QString trashHome)
        : m_trashHome(std::move(trashHome)) {}

private:
    // The folder main() sets as HOME; trashSelected() looks for the moved file in the Trash below
    // it.
    QString m_trashHome;

private Q_SLOTS:
    // The macOS profile finds the leftovers in the Library's eight folders; the Linux one never
    // looks there (a Linux home has no Library) and goes through its six folders instead, which
    // are empty in this home.
    void scanFindsOnlyOrphans_data() {
        QTest::addColumn<Profile>("profile");
        QTest::addColumn<QStringList>("orphans");
        // The locations in the order they are scanned, which is not the display order of
        // Category::all().
        QTest::addColumn<QStringList>("steps");
        QTest::newRow("macos") << Profile::macOS << kFixtureOrphans
                               << QStringList{QStringLiteral("Application Support"),
                                              QStringLiteral("Preferences"),
                                              QStringLiteral("Caches"),
                                              QStringLiteral("Containers"),
                                              QStringLiteral("Group Containers"),
                                              QStringLiteral("LaunchAgents"),
                                              QStringLiteral("Saved App State"),
                                              QStringLiteral("HTTPStorages")};
        QTest::newRow("linux") << Profile::Linux << QStringList()
                               << QStringList{QStringLiteral("Cache"),        QStringLiteral("Config"),
                                              QStringLiteral("Local State"),  QStringLiteral("Local Data"),
                                              QStringLiteral("Flatpak Data"), QStringLiteral("Snap Data"),
                                              QStringLiteral("Home Folders")};
    }
    void scanFindsOnlyOrphans() {
        QFETCH(Profile, profile);
        QFETCH(QStringList, orphans);
        QFETCH(QStringList, steps);
        Fixture fixture;
        Host host = fixture.system.host();
        host.setProfile(profile);
        OrphanScanner scanner(host, fixture.safeList);
        QList<double> progress;
        const QStringList statuses = scanToEnd(scanner, &progress);

        QCOMPARE(keys(scanner.items()), orphans);
        // Rebuilds what the scan should report: one status for the inventory, then one status and
        // one progress value per location, then the summary with 1.0. Progress is given before a
        // location is scanned, so with eight steps the values run 0, 0.125, 0.25 and so on to
        // 0.875.
        QStringList expectedStatuses{QStringLiteral("Gathering installed apps...")};
        QList<double> expectedProgress;
        for (qsizetype i = 0; i < steps.size(); ++i) {
            expectedStatuses.append(QStringLiteral("Scanning ") + steps[i] + QStringLiteral("..."));
            expectedProgress.append(static_cast<double>(i) / static_cast<double>(steps.size()));
        }
        // The sized folders give (300 + 100 + 50 + 8) * 1024 = 468,992 bytes and the two files add
        // 321 + 10, making 469,323. The rest of the 482 KB, shown in units of 1000, comes from the
        // three empty folders ar, syncdefaultsd and com.deep.DeepTool, to which du also gives a
        // size.
        expectedStatuses.append(profile == Profile::Linux ? QStringLiteral("Found 0 orphans (Zero KB)")
                                                          : QStringLiteral("Found 9 orphans (482 KB)"));
        expectedProgress.append(1.0);
        QCOMPARE(statuses, expectedStatuses);
        QCOMPARE(progress, expectedProgress);
        if (profile == Profile::Linux)
            return; // nothing found: the checks below are the Library's

        // Largest first; folders measured by du, files by their own size.
        QCOMPARE(scanner.items().first().name, QStringLiteral("DeepTool"));
        // Equal neighbours are allowed, as the order among rows of the same size is not fixed
        // here.
        for (qsizetype i = 1; i < scanner.items().size(); ++i)
            QVERIFY(scanner.items()[i - 1].size >= scanner.items()[i].size);
        const QString home = fixture.system.home();
        const OrphanItem* plist =
            find(scanner.items(), QStringLiteral("Preferences"), QStringLiteral("com.gone.Widget.plist"));
        QVERIFY(plist);
        QCOMPARE(plist->size, 321);
        QCOMPARE(plist->path, home + QStringLiteral("/Library/Preferences/com.gone.Widget.plist"));
        QCOMPARE(plist->safety, SafetyRating::probablySafe);
        QVERIFY(!plist->selected);
        const OrphanItem* cache =
            find(scanner.items(), QStringLiteral("Caches"), QStringLiteral("com.gone.Widget"));
        QVERIFY(cache);
        // The fixture asked for 50 KB, and du's figure must arrive as bytes.
        QCOMPARE(cache->size, 50 * 1024);
        QCOMPARE(cache->safety, SafetyRating::safe);
        // The key comparison above has already shown that this row exists, so the result of find()
        // is used without a null check.
        QCOMPARE(
            find(scanner.items(), QStringLiteral("Application Support"), QStringLiteral("OldApp"))->safety,
            SafetyRating::reviewFirst);
    }

    // The program's own folder holds the safe list: it is never offered, whatever is installed.
    void ownDataFolderIsNeverOffered() {
        Fixture fixture;
        const QString own = SafeList::directoryFor(fixture.system.home());
        // Fixture marks one path safe, which writes this file. Without the folder on disk, the
        // absence checked below would prove nothing.
        QVERIFY(QFile::exists(own + QStringLiteral("/safelist.json")));
        QCOMPARE(QFileInfo(own).fileName(), QStringLiteral("Lintbrook"));
        OrphanScanner scanner(macHost(fixture.system), fixture.safeList);
        scanToEnd(scanner);
        QVERIFY(!find(scanner.items(), QStringLiteral("Application Support"), QStringLiteral("Lintbrook")));

        // A lint-brook folder elsewhere in the Library is judged like any other entry.
        fixture.system.homeDir(QStringLiteral("Library/Caches/Lintbrook"));
        // A second scan with the same scanner picks up the new folder, which shows that the
        // exemption covers one path and not the name Lintbrook.
        scanToEnd(scanner);
        QVERIFY(find(scanner.items(), QStringLiteral("Caches"), QStringLiteral("Lintbrook")));
    }

    void unreadableLocationDoesNotStopTheScan_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a file where the folder should be") << QStringLiteral("file");
        QTest::newRow("a dangling symbolic link") << QStringLiteral("dangling");
        QTest::newRow("a folder without permissions") << QStringLiteral("chmod");
    }
    // Damages Preferences in one of three ways and expects the scan to lose just the one row that
    // lived there.
    void unreadableLocationDoesNotStopTheScan() {
        QFETCH(QString, kind);
        Fixture fixture;
        const QString preferences = fixture.system.home() + QStringLiteral("/Library/Preferences");
        if (kind == QLatin1String("chmod")) {
            // Root ignores permission bits, so the folder would be read and its row would still
            // appear.
            if (::geteuid() == 0)
                QSKIP("running as root: a folder without permissions is still readable");
            QVERIFY(QFile::setPermissions(preferences, QFileDevice::Permissions()));
        } else {
            // The folder has to go first: neither a file nor a link can be created under a name
            // that is taken.
            QVERIFY(QDir(preferences).removeRecursively());
            if (kind == QLatin1String("file"))
                QVERIFY(writeFile(preferences, "not a folder"));
            else
                QVERIFY(QFile::link(fixture.system.home() + QStringLiteral("/nowhere"), preferences));
        }
        OrphanScanner scanner(macHost(fixture.system), fixture.safeList);
        const QStringList statuses = scanToEnd(scanner);
        // Gives access back before any check can end the test early, so that the fake home can be
        // entered again and cleaned up. The other two kinds pass through here too, and the result
        // is ignored on purpose.
        QFile::setPermissions(preferences,
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

        // Nine orphans minus the Preferences one leaves the eight in the summary. The location is
        // still announced, since its status comes before the attempt to read it.
        QStringList expected = kFixtureOrphans;
        expected.removeAll(QStringLiteral("Preferences|com.gone.Widget.plist"));
        QCOMPARE(keys(scanner.items()), expected);
        QVERIFY(statuses.contains(QStringLiteral("Scanning Preferences...")));
        QVERIFY(statuses.last().startsWith(QStringLiteral("Found 8 orphans")));
    }

    // The inventory is kept for the scanner's life: an app removed since the last scan still
    // claims its data until the tab is left.
    void inventoryKeepsGrowingAcrossScans() {
        // One scanner scans twice while Foo Bar is removed and Old App is installed in between.
        // Both must claim their data in the second scan: the removed app because names are kept,
        // the new one because names are added.
        Fixture fixture;
        OrphanScanner scanner(macHost(fixture.system), fixture.safeList);
        scanToEnd(scanner);
        // Names are stored in lower case without spaces, so "Foo Bar.app" becomes "foobar".
        QVERIFY(scanner.inventory().installedApps().contains(QStringLiteral("foobar")));
        QVERIFY(
            QDir(fixture.system.root() + QStringLiteral("/Applications/Foo Bar.app")).removeRecursively());
        makeAppBundle(fixture.system.root() + QStringLiteral("/Applications"), QStringLiteral("Old App.app"),
                      QStringLiteral("com.example.oldapp"));
        scanToEnd(scanner);
        QVERIFY(
            !find(scanner.items(), QStringLiteral("Preferences"), QStringLiteral("com.acme.FooBar.plist")));
        QVERIFY(!find(scanner.items(), QStringLiteral("Application Support"), QStringLiteral("OldApp")));

        // A new scanner starts with an empty inventory and sees just what is installed now, so the
        // plist of the removed app turns into an orphan.
        OrphanScanner fresh(macHost(fixture.system), fixture.safeList);
        scanToEnd(fresh);
        QVERIFY(find(fresh.items(), QStringLiteral("Preferences"), QStringLiteral("com.acme.FooBar.plist")));
    }

    // A du that never exits (a dead network mount) costs each folder its size, not the scan:
    // every run ends at its bound and the scan reaches its usual summary.
    void stuckToolEndsAtItsBound() {
        Fixture fixture;
        const QString du = fixture.system.hangingTool(QStringLiteral("/usr/bin/du"));
        OrphanScanner scanner(macHost(fixture.system), fixture.safeList);
        // Shortens the limit of each run to 300 ms; otherwise the test would wait for the normal
        // bound on folder after folder.
        scanner.setToolBoundCap(300ms);
        const QStringList statuses = scanToEnd(scanner);
        QCOMPARE(keys(scanner.items()), kFixtureOrphans);
        // No folder gets a size, so the total is 321 + 10 = 331 bytes. The rows themselves are all
        // still listed.
        QCOMPARE(statuses.last(), QStringLiteral("Found 9 orphans (331 bytes)")); // the two files only
        const QList<qint64> pids = toolProcessIds(du);
        // all_of() is true for an empty list, so the next check needs proof that du was started at
        // all.
        QVERIFY(!pids.isEmpty());
        // Retries for a while, because a process may take a moment to disappear after the scan has
        // given up on it.
        QTRY_VERIFY(std::all_of(pids.cbegin(), pids.cend(), processHasEnded));
    }

    // Library folders that link out of the home are not followed: what lies there is never
    // listed, so "Select All Safe" and "Move to Trash" cannot reach it, and the safe list's
    // folder is not created there either. A link that stays inside the home is followed.
    void locationsLinkedOutOfTheHome_data() {
        QTest::addColumn<QString>("target"); // "/" or "outside": where the links lead
        QTest::newRow("to the root folder") << "/";
        QTest::newRow("to a folder outside the home") << "outside";
    }
    void locationsLinkedOutOfTheHome() {
        QFETCH(QString, target);
        // Does not use Fixture, which would create real folders under the names that must be links
        // here.
        FakeSystem system;
        fakeDiskUsage(system);
        // A sibling of the home, so a path to it does not begin with the home's path.
        const QString outside = QFileInfo(system.home()).path() + QStringLiteral("/outside");
        QVERIFY(QDir().mkpath(outside + QStringLiteral("/Thesis")));
        QVERIFY(QDir().mkpath(outside + QStringLiteral("/Tax Returns")));
        const QString to = target == QLatin1String("/") ? target : outside;
        system.homeDir(QStringLiteral("Library"));
        QVERIFY(QFile::link(to, system.home() + QStringLiteral("/Library/Saved Application State")));
        QVERIFY(QFile::link(to, system.home() + QStringLiteral("/Library/Caches")));
        QVERIFY(QFile::link(to, system.home() + QStringLiteral("/Library/Application Support")));
        // Inside the home: followed.
        sizedFolder(system, QStringLiteral("Elsewhere/HTTPStorages/com.gone.Cookies"), 8);
        QVERIFY(QFile::link(system.home() + QStringLiteral("/Elsewhere/HTTPStorages"),
                            system.home() + QStringLiteral("/Library/HTTPStorages")));
        // Taken before the safe list and the scanner exist, so that anything they create or remove
        // in the outside folder shows up in the later comparison.
        const QStringList before = QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        // The home is passed as a second argument here, unlike in Fixture, since Application
        // Support itself is a link that leads out of it.
        const auto safeList =
            std::make_shared<SafeList>(SafeList::directoryFor(system.home()), system.home());
        OrphanScanner scanner(macHost(system), safeList);
        scanToEnd(scanner);
        QCOMPARE(keys(scanner.items()), QStringList{QStringLiteral("HTTPStorages|com.gone.Cookies")});
        // The row found through the HTTPStorages link must also carry a path below the home. The
        // trailing slash keeps a sibling folder whose name merely starts the same from passing.
        for (const OrphanItem& item : scanner.items())
            QVERIFY(item.path.startsWith(system.home() + QLatin1Char('/')));

        // Runs the actions that touch the disk one after the other. HTTPStorages rows are rated
        // safe, so the cookie folder is selected and trashed, and then marking is tried as well.
        scanner.selectAllSafe();
        trashToEnd(scanner);
        scanner.markSelectedSafe();
        // Covers the links to the outside folder: its two entries must still be there, with
        // nothing added.
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        // Covers the links to the root folder, where a safe list written through the Application
        // Support link would end up.
        QVERIFY(!QFileInfo::exists(QStringLiteral("/Lintbrook")));
    }

    // Qt cannot turn a name that is not valid UTF-8 into a path that reaches the file again, so
    // such entries are left out; the summary says how many, instead of hiding them.
    void undecodableNamesAreReported() {
        FakeSystem system;
        fakeDiskUsage(system);
        sizedFolder(system, QStringLiteral("Library/Caches/com.gone.Widget"), 4);
        const QByteArray caches = QFile::encodeName(system.homeDir(QStringLiteral("Library/Caches")));
        // Uses mkdir() directly, as a QString cannot carry these bytes. \xe9 opens a three-byte
        // UTF-8 sequence that the following space does not continue; in the next name, \xff and
        // \xfe never occur in UTF-8.
        QVERIFY(::mkdir((caches + "/caf\xe9 cache").constData(), 0700) == 0);
        QVERIFY(::mkdir((caches + "/\xff\xfe").constData(), 0700) == 0);
        // The list is kept outside Library, so it adds no entry to the folders being scanned.
        const auto safeList = std::make_shared<SafeList>(system.home() + QStringLiteral("/list"));
        OrphanScanner scanner(macHost(system), safeList);
        const QStringList statuses = scanToEnd(scanner);
        QCOMPARE(keys(scanner.items()), QStringList{QStringLiteral("Caches|com.gone.Widget")});
        QCOMPARE(statuses.last(), QString::fromUtf8("Found 1 orphans (4 KB) \xE2\x80\x94 2 items with names "
                                                    "that are not valid UTF-8 were skipped"));
    }

    // Names shaped like a background service's data are system data in the two cache folders,
    // and judged like any other entry elsewhere.
    void daemonLikeNamesAreSkippedInCacheFolders_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QStringList>("expected");
        const QStringList all{QStringLiteral("com.gone.Widget"), QStringLiteral("fooagentd")};
        QTest::newRow("Caches") << QStringLiteral("Caches") << QStringList{all.first()};
        QTest::newRow("HTTPStorages") << QStringLiteral("HTTPStorages") << QStringList{all.first()};
        QTest::newRow("Application Support") << QStringLiteral("Application Support") << all;
    }
    // Calls scanDir() for a single folder instead of running a whole scan. The empty AppInventory
    // claims nothing, so a name that is absent from the result was dropped by the rule for
    // daemon-like names.
    void daemonLikeNamesAreSkippedInCacheFolders() {
        QFETCH(QString, location);
        QFETCH(QStringList, expected);
        FakeSystem system;
        fakeDiskUsage(system);
        const QString folder = system.homeDir(QStringLiteral("Library/") + location);
        system.homeDir(QStringLiteral("Library/") + location + QStringLiteral("/com.gone.Widget"));
        system.homeDir(QStringLiteral("Library/") + location + QStringLiteral("/fooagentd"));
        const auto safeList = std::make_shared<SafeList>(system.home() + QStringLiteral("/list"));
        QStringList names;
        for (const OrphanItem& item :
             OrphanScanner::scanDir(folder, location, *safeList, AppInventory(), system.host()))
            names.append(item.name);
        // Puts the names into the order of the expected lists, where "com.gone.Widget" comes
        // before "fooagentd".
        names.sort();
        QCOMPARE(names, expected);
    }

    // A home to which the test adds no Library content: the scan must still reach its summary and
    // full progress.
    void scanThatFindsNothing() {
        FakeSystem system;
        fakeDiskUsage(system);
        const auto safeList = std::make_shared<SafeList>(system.home() + QStringLiteral("/elsewhere"));
        OrphanScanner scanner(macHost(system), safeList);
        const QStringList statuses = scanToEnd(scanner);
        QVERIFY(scanner.items().isEmpty());
        QCOMPARE(statuses.last(), QStringLiteral("Found 0 orphans (Zero KB)"));
        QCOMPARE(scanner.progress(), 1.0);
    }

    void selectionByLocation() {
        Fixture fixture;
        // A second Preferences orphan next to com.gone.Widget.plist, so that selecting by location
        // has to tick more than one row.
        fixture.system.homeFile(QStringLiteral("Library/Preferences/net.gone.Other.plist"), "x");
        OrphanScanner scanner(macHost(fixture.system), fixture.safeList);
        scanToEnd(scanner);
        // Created after the scan, so signals sent while scanning are not counted.
        QSignalSpy selection(&scanner, &Scanner::selectionChanged);

        scanner.selectAll(QStringLiteral("Preferences"));
        for (const OrphanItem& item : scanner.items())
            QCOMPARE(item.selected, item.location == QLatin1String("Preferences"));
        QCOMPARE(scanner.selectedCount(), 2);

        scanner.selectAllSafe(); // adds the safe rows, keeps the rest
        for (const OrphanItem& item : scanner.items())
            QCOMPARE(item.selected,
                     item.location == QLatin1String("Preferences") || item.safety == SafetyRating::safe);

        scanner.deselectAll(QStringLiteral("Caches"));
        QVERIFY(
            !find(scanner.items(), QStringLiteral("Caches"), QStringLiteral("com.gone.Widget"))->selected);
        // The other safe row stays ticked, which shows that deselecting by location leaves the
        // remaining locations alone.
        QVERIFY(find(scanner.items(), QStringLiteral("Saved App State"),
                     QStringLiteral("com.gone.Widget.savedState"))
                    ->selected);

        scanner.deselectAll();
        QCOMPARE(scanner.selectedCount(), 0);
        scanner.selectAll();
        QCOMPARE(scanner.selectedCount(), scanner.items().size());
        // Five selection calls were made, each of which changed something. The lower bound leaves
        // room for a call that signals more than once.
        QVERIFY(selection.count() >= 5);
    }

    void markSelectedSafe() {
        Fixture fixture;
        OrphanScanner scanner(macHost(fixture.system), fixture.safeList);
        scanToEnd(scanner);
        const QStringList picked{QStringLiteral("Application Support|OldApp"),
                                 QStringLiteral("Caches|com.gone.Widget"),
                                 QStringLiteral("Preferences|com.gone.Widget.plist")};
        QStringList pickedPaths;
        // Rows are selected by index, and their paths are noted now because marking removes them
        // from the list.
        for (qsizetype row = 0; row < scanner.items().size(); ++row) {
            if (picked.contains(key(scanner.items()[row]))) {
                scanner.setSelected(static_cast<int>(row), true);
                pickedPaths.append(scanner.items()[row].path);
            }
        }
        scanner.markSelectedSafe();

        QCOMPARE(scanner.statusText(),
                 QString::fromUtf8("Marked 3 items as safe \xE2\x80\x94 they won't appear again"));
        // Three of the nine fixture orphans are gone, so six keys remain.
        QStringList left = kFixtureOrphans;
        for (const QString& k : picked)
            left.removeAll(k);
        QCOMPARE(keys(scanner.items()), left);
        for (const QString& path : pickedPaths)
            QVERIFY(fixture.safeList->isSafe(path));
        // A second SafeList reads the same folder, so it knows the paths only if they have reached
        // the disk.
        SafeList reloaded(SafeList::directoryFor(fixture.system.home())); // saved at once
        for (const QString& path : pickedPaths)
            QVERIFY(reloaded.isSafe(path));

        // Removing the rows from the list is not enough: a new scan has to consult the safe list
        // and leave them out again.
        scanToEnd(scanner);
        QCOMPARE(keys(scanner.items()), left);
    }

    // Every selected row leaves the list; the status counts only what really went to the Trash.
    // /proc/version exists but no Trash can take it. HOME is a throw-away folder (see main).
    void trashSelected() {
        FakeSystem system;
        const auto safeList = std::make_shared<SafeList>(system.home() + QStringLiteral("/list"));
        // The rows are put in by hand, so no scan runs and the host's own profile can stay as it
        // is.
        TestScanner scanner(system.host(), safeList);
        const QString movable = system.homeFile(QStringLiteral("Library/Caches/old.cache.file"), "data");
        const QString kept = system.homeFile(QStringLiteral("Library/Caches/kept"), "data");
        auto item = [](const QString& path) {
            OrphanItem orphan;
            orphan.name = QFileInfo(path).fileName();
            orphan.path = path;
            orphan.location = QStringLiteral("Caches");
            orphan.safety = SafetyRating::safe;
            orphan.identity = identityOf(path); // as the scan's end records it
            return orphan;
        };
        scanner.replaceItems({item(movable), item(QStringLiteral("/proc/version")), item(kept)});
        // Rows 0 and 1 are the movable file and /proc/version, in the order just given to
        // replaceItems(); "kept" remains unselected.
        scanner.setSelected(0, true);
        scanner.setSelected(1, true);

        // The first text counts the selected rows, the last one the successful moves: 2 against 1,
        // as /proc/version cannot be moved.
        QCOMPARE(trashToEnd(scanner), (QStringList{QStringLiteral("Moving 2 items to Trash..."),
                                                   QStringLiteral("Moved 1 items to Trash")}));
        // The /proc/version row is gone although its file remains, so the list length says nothing
        // about how many moves succeeded.
        QCOMPARE(scanner.items().size(), 1);
        QCOMPARE(scanner.items().first().path, kept);
        QVERIFY(!QFile::exists(movable));
        // The standard Trash place below HOME when XDG_DATA_HOME is not set, which main() takes
        // care of.
        QVERIFY(QFile::exists(m_trashHome + QStringLiteral("/.local/share/Trash/files/old.cache.file")));
        QVERIFY(QFile::exists(QStringLiteral("/proc/version")));

        trashToEnd(scanner); // nothing selected: nothing moves, the count is 0
        QCOMPARE(scanner.statusText(), QStringLiteral("Moved 0 items to Trash"));
        QCOMPARE(scanner.items().size(), 1);
    }

    // The command-line tool end to end, with the real du: one line per orphan, then the summary
    // (the macOS profile, which lists the Library this home holds).
    void scanToolPrintsOneLinePerOrphan() {
        Fixture fixture;
        // Fixture has installed its fake du at this path, so it is removed before the real tool
        // takes its place.
        QFile::remove(fixture.system.root() + QStringLiteral("/usr/bin/du"));
        fixture.system.realTool(QStringLiteral("/usr/bin/du"));
        QProcess tool;
        // SCAN_TOOL is a string literal supplied by the build, the path of the program to start.
        tool.start(QStringLiteral(SCAN_TOOL),
                   {QStringLiteral("orphans"), QStringLiteral("--home"), fixture.system.home(),
                    QStringLiteral("--root"), fixture.system.root(), QStringLiteral("--profile"),
                    QStringLiteral("macos")});
        // A limit of one minute, so a tool that hangs fails the test instead of blocking it.
        QVERIFY(tool.waitForFinished(60000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        // Splitting after the final newline leaves an empty last element. It is taken off first
        // and the summary second, so that lines then holds the orphans alone; the order of the two
        // takeLast() calls matters.
        QList<QByteArray> lines = tool.readAllStandardOutput().split('\n');
        QCOMPARE(lines.takeLast(), QByteArray()); // every line ends with a newline
        const QJsonObject summary = QJsonDocument::fromJson(lines.takeLast()).object();
        QCOMPARE(summary.value(QStringLiteral("count")).toInt(), kFixtureOrphans.size());
        // The total is left out of the comparison, because the real du reports figures that depend
        // on the file system.
        QVERIFY(summary.value(QStringLiteral("statusText"))
                    .toString()
                    .startsWith(QStringLiteral("Found 9 orphans (")));

        QStringList seen;
        // Starts at the largest possible value so that the first line passes the order check
        // below.
        qint64 previous = std::numeric_limits<qint64>::max();
        for (const QByteArray& line : lines) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            // The five fields are name, path, location, safety and size, each read below. A new
            // field in the tool's output has to be counted here.
            QCOMPARE(object.keys().size(), 5);
            const QString location = object.value(QStringLiteral("location")).toString();
            const QString name = object.value(QStringLiteral("name")).toString();
            seen.append(location + QLatin1Char('|') + name);
            QVERIFY(object.value(QStringLiteral("path")).toString().endsWith(QLatin1Char('/') + name));
            // Safety is printed as its raw text, such as "Safe to Delete" for Caches, and must
            // agree with the rating of the printed location.
            QCOMPARE(object.value(QStringLiteral("safety")).toString(),
                     rawValue(safetyRatingForLocation(location)));
            const qint64 size = object.value(QStringLiteral("size")).toInteger();
            QVERIFY(size <= previous); // list order: largest first
            previous = size;
        }
        seen.sort();
        QCOMPARE(seen, kFixtureOrphans);
        // Compares the raw text, because a parsed QJsonObject no longer shows the order in which
        // the keys were written.
        QVERIFY(lines.first().startsWith("{\"name\":"));
    }
};

// Written by hand because HOME has to change before the application object exists and the test
// needs the folder's path. XDG_DATA_HOME is cleared as well, since it would take precedence over
// HOME in deciding where the Trash lies. The temporary folder is declared first and so outlives
// the test object, and it is deleted when main() returns.
int main(int argc, char** argv) {
    // Trash tests move files into $HOME's Trash: never the real user's.
    QTemporaryDir home;
    ::setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    ::unsetenv("XDG_DATA_HOME");
    QCoreApplication app(argc, argv);
    OrphanScannerTest test(home.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_orphanscanner.moc"
