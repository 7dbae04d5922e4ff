/*
 * Checks which entries of a Linux home the orphan scan offers for deletion, how it rates them, and
 * which ones it must leave alone. Two fixtures build a fake root and home: LinuxFixture for what
 * package managers and desktop entries claim, OutsideFixture for programs installed by hand and
 * for personal data. initTestCase scans the first one once, and listed, everyListedEntryIsExpected
 * and statusLine read that stored result; the other tests build a system of their own or call
 * LinuxInventory directly. The host gets the Linux profile before a scan or gather starts.
 * Fixtures and tables belong together: one more leftover folder also changes the full lists and
 * the counts in the status line.
 */
#include "OrphanFixture.h"
#include "core/ByteCount.h"
#include "core/HomeBoundary.h"
#include "core/SafeList.h"
#include "orphans/LinuxInventory.h"
#include "orphans/OrphanScanner.h"
#include "support/ScanToEnd.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QTest>
#include <memory>

using namespace lintbrook;
using namespace lintbrook::testing;

namespace {

// A dpkg database: paragraphs separated by blank lines, one for each package. The last two
// packages are removed with their settings left, so a name in this file is no proof of an
// installed program; the Status line has to be read. The Source line adds the name libreoffice to
// a package called libreoffice-core, and the version in brackets is not part of it.
const QByteArray kStatus = R"(Package: vlc
Status: install ok installed
Architecture: amd64

Package: libreoffice-core
Status: install ok installed
Architecture: amd64
Source: libreoffice (4:7.4.7-1)

Package: bar-utils
Status: install ok installed
Architecture: amd64

Package: firefox-esr
Status: install ok installed
Architecture: amd64

Package: brave-browser
Status: install ok installed
Architecture: amd64

Package: darktable
Status: install ok installed
Architecture: amd64

Package: gimp
Status: deinstall ok config-files
Architecture: amd64

Package: oldeditor
Status: deinstall ok config-files
Architecture: amd64
)";

// A fake root with a package database, desktop entries, Flatpak apps and snaps, and a home with
// something in each of the six Linux folders.
struct LinuxFixture {
    // Has to stay above safeList, whose initializer asks it for the home: members are built in the
    // order they are declared.
    FakeSystem system;
    std::shared_ptr<SafeList> safeList = std::make_shared<SafeList>(SafeList::directoryFor(system.home()));

    // Builds the evidence of installed programs first and then the folders to be judged. The rows
    // of listed_data rest on this set-up, most of them on one piece of evidence each, so removing
    // a line here can turn a kept row into a leftover.
    LinuxFixture() {
        fakeDiskUsage(system);
        system.rootFile(QStringLiteral("/var/lib/dpkg/status"), kStatus);
        // Neither barview nor barctl can be had from the package name bar-utils. The folder and
        // the program in these paths are what claims .config/barview and .local/state/barctl.
        system.rootFile(QStringLiteral("/var/lib/dpkg/info/bar-utils.list"),
                        "/.\n/usr/share/barview/x.png\n/usr/bin/barctl\n");
        // A removed package keeps its list for the settings it left: no claim.
        system.rootFile(QStringLiteral("/var/lib/dpkg/info/gimp.list"), "/etc/gimp/2.0/gimprc\n");
        // The file id, the Exec program, StartupWMClass and Icon all give different names, and
        // each has a folder in the home and a row in listed_data. A failing row therefore tells
        // which key of the entry was not used.
        system.rootFile(QStringLiteral("/usr/share/applications/org.example.Painter.desktop"),
                        "[Desktop Entry]\nType=Application\nName=Painter\nExec=/opt/weird/run-weird %U\n"
                        "StartupWMClass=PaintBox\nIcon=/opt/weird/icons/weird-icon.png\n");
        // This app gets no folder below flatpak/app, so its exported entry is the only trace of
        // it. The program in Exec is flatpak itself and says nothing about whose data it is.
        system.rootFile(
            QStringLiteral("/var/lib/flatpak/exports/share/applications/com.example.Viewer.desktop"),
            "[Desktop Entry]\nType=Application\nName=Viewer\n"
            "Exec=/usr/bin/flatpak run --branch=stable com.example.Viewer\nX-Flatpak=com.example.Viewer\n");
        // A system-wide Flatpak app, known by its folder alone. The next line does the same for
        // one installed by the user, below the home.
        system.rootDir(QStringLiteral("/var/lib/flatpak/app/org.mozilla.Thunderbird/x86_64"));
        system.homeDir(QStringLiteral(".local/share/flatpak/app/com.user.Tool"));
        system.rootDir(QStringLiteral("/snap/spotify/current"));
        // Holds the commands of the installed snaps and is not a snap itself, though it lies next
        // to them.
        system.rootDir(QStringLiteral("/snap/bin"));
        system.homeFile(QStringLiteral(".local/bin/mytool"), "#!/bin/sh\n");
        // Two levels, vendor and program: .config/appx is claimed by the inner folder's name.
        system.rootDir(QStringLiteral("/opt/vendorx/appx"));

        for (const QString& path :
             {// leftovers, one in each folder (and removed packages' settings)
              QStringLiteral(".cache/removedtool"), QStringLiteral(".cache/gimp"),
              QStringLiteral(".config/gimp"), QStringLiteral(".local/state/oldeditor"),
              QStringLiteral(".local/share/OldGame"), QStringLiteral(".var/app/org.gone.App"),
              QStringLiteral("snap/gonesnap"), QStringLiteral(".var/app/com.example.Gone"),
              // installed: by package, source, list path, program, desktop entry, Flatpak, snap
              QStringLiteral(".config/vlc"), QStringLiteral(".cache/vlc"),
              QStringLiteral(".config/libreoffice"), QStringLiteral(".config/barview"),
              QStringLiteral(".local/state/barctl"), QStringLiteral(".config/PaintBox"),
              QStringLiteral(".cache/run-weird"), QStringLiteral(".local/share/weird-icon"),
              QStringLiteral(".local/share/org.example.Painter"),
              QStringLiteral(".var/app/org.mozilla.Thunderbird"), QStringLiteral(".var/app/com.user.Tool"),
              QStringLiteral(".var/app/com.example.Viewer"), QStringLiteral(".cache/thunderbird"),
              QStringLiteral("snap/spotify"), QStringLiteral(".config/mytool"),
              QStringLiteral(".config/appx"), QStringLiteral(".local/share/org.kde.barview"),
              QStringLiteral(".config/darktable-4.2"), QStringLiteral(".cache/darktable-beta"),
              QStringLiteral(".cache/mozilla"), QStringLiteral(".config/BraveSoftware"),
              // never offered
              QStringLiteral(".config/autostart"), QStringLiteral(".config/Autostart"),
              QStringLiteral(".config/R"), QStringLiteral(".config/lintbrook"),
              QStringLiteral(".config/Lintbrook"), QStringLiteral(".config/gtk-3.0"),
              QStringLiteral(".local/share/keyrings"), QStringLiteral(".local/share/Trash"),
              QStringLiteral(".local/share/flatpak"), QStringLiteral(".cache/thumbnails"),
              QStringLiteral(".config/.hidden")})
            system.homeDir(path);
        // From here on files and not folders: settings can lie directly in .config, and the scan
        // has to judge them by name as well.
        system.homeFile(QStringLiteral(".config/mimeapps.list"), "[Default Applications]\n");
        system.homeFile(QStringLiteral(".config/barview.conf"), "x"); // installed: a settings file
        system.homeFile(QStringLiteral(".config/vlcrc"), "x");        // installed: KDE's "<program>rc"
        // Without its file type the name is that of a removed package, so this file is a leftover,
        // while barview.conf above is kept by the same reasoning.
        system.homeFile(QStringLiteral(".config/oldeditor.ini"), QByteArray(2000, 'i'));
        system.homeFile(QStringLiteral(".cache/removedtool/blob"), QByteArray(64 * 1024, 'b'));
        // The document portal's mount: a FIFO inside would hang a walk that entered it.
        valid = placeSpecialFile(system.homeDir(QStringLiteral(".cache/doc")) + QStringLiteral("/by-app"),
                                 QStringLiteral("fifo"));
    }

    // Set at the end of the constructor, once the FIFO exists. initTestCase checks it first,
    // because without the FIFO a scan that entered .cache/doc would go unnoticed.
    bool valid = false;
};

// One installed package and two removed ones. Whatever else is claimed in this home has to be
// found by other means than the package database.
const QByteArray kOutsideStatus = R"(Package: sqlite3
Status: install ok installed
Architecture: amd64

Package: gimp
Status: deinstall ok config-files
Architecture: amd64

Package: oldeditor
Status: deinstall ok config-files
Architecture: amd64
)";

// What a home holds that no package brought: an IDE the JetBrains Toolbox installed, with its menu
// entry and the Toolbox's autostart entry, an AppImage a menu entry starts, a user service, a
// program linked into ~/bin, a tool installed into its own hidden folder; next to them data of
// removed programs, personal data and secrets. The fake root has one package installed and two
// removed with their settings left in /etc.
struct OutsideFixture {
    FakeSystem system;
    std::shared_ptr<SafeList> safeList = std::make_shared<SafeList>(SafeList::directoryFor(system.home()));
    bool valid = false;

    OutsideFixture() {
        fakeDiskUsage(system);
        const QByteArray home = QFile::encodeName(system.home());
        system.rootFile(QStringLiteral("/var/lib/dpkg/status"), kOutsideStatus);
        system.rootFile(QStringLiteral("/var/lib/dpkg/info/sqlite3.list"), "/.\n/usr/bin/sqlite3\n");
        // Four paths that are treated differently: two files in /etc that exist, with 1,000 and 24
        // bytes, one in /etc that is never created, and a program outside /etc.
        // outsideThePackageManager expects the sum of the first two, 1,024.
        system.rootFile(
            QStringLiteral("/var/lib/dpkg/info/gimp.list"),
            "/etc/gimp/2.0/gimprc\n/etc/gimp/2.0/sessionrc\n/etc/gimp/2.0/missing\n/usr/bin/gimp\n");
        system.rootFile(QStringLiteral("/etc/gimp/2.0/gimprc"), QByteArray(1000, 'g'));
        system.rootFile(QStringLiteral("/etc/gimp/2.0/sessionrc"), QByteArray(24, 's'));
        // dpkg adds the architecture to the names of some list files, so ":amd64" has to come off
        // before this one matches the package oldeditor. Its two files share no folder below /etc,
        // which is why /etc itself is the path expected later.
        system.rootFile(QStringLiteral("/var/lib/dpkg/info/oldeditor:amd64.list"),
                        "/etc/oldeditor.conf\n/etc/xdg/oldeditor/x.conf\n");
        system.rootFile(QStringLiteral("/etc/oldeditor.conf"), QByteArray(100, 'o'));
        system.rootFile(QStringLiteral("/etc/xdg/oldeditor/x.conf"), QByteArray(20, 'x'));

        // The Toolbox, its IDE and their entries.
        const QByteArray toolbox = home + "/.local/share/JetBrains/Toolbox";
        system.homeFile(QStringLiteral(".local/share/JetBrains/Toolbox/bin/jetbrains-toolbox"),
                        "#!/bin/sh\n");
        system.homeFile(
            QStringLiteral(".local/share/JetBrains/Toolbox/apps/intellij-idea-ultimate/bin/idea.sh"),
            "#!/bin/sh\n");
        // The command is quoted, holds an absolute path into the fake home and ends in a field
        // code. All of that has to be parsed before the path leads to the vendor's folder in
        // ~/.local/share, whose name claims the folders of the same name in .config and .cache.
        system.homeFile(QStringLiteral(".local/share/applications/jetbrains-idea.desktop"),
                        "[Desktop Entry]\nType=Application\nName=IntelliJ IDEA\nExec=\"" + toolbox +
                            "/apps/intellij-idea-ultimate/bin/idea.sh\" %u\n");
        // The same kind of evidence from the autostart folder, this time unquoted and with an
        // option after the program.
        system.homeFile(QStringLiteral(".config/autostart/jetbrains-toolbox.desktop"),
                        "[Desktop Entry]\nType=Application\nName=Toolbox\nExec=" + toolbox +
                            "/bin/jetbrains-toolbox --minimize\n");
        // An AppImage in ~/Applications started by a menu entry.
        system.homeFile(QStringLiteral("Applications/Notely-2.1.0-x86_64.AppImage"), "AI");
        // Neither the entry's file name nor its Name says Notely. The claim on .config/Notely has
        // to come from the AppImage's file name, without version, architecture and file type.
        system.homeFile(QStringLiteral(".local/share/applications/appimagekit-notes.desktop"),
                        "[Desktop Entry]\nType=Application\nName=Notes\nExec=" + home +
                            "/Applications/Notely-2.1.0-x86_64.AppImage %U\n");
        // A user service and a program linked into ~/bin, each installed below ~/.local/share.
        system.homeFile(QStringLiteral(".local/share/SyncCo/SyncApp/bin/syncapp"), "#!/bin/sh\n");
        // In a systemd unit a leading "-" means that a failure of the command is ignored, and %h
        // stands for the user's home. Both have to be dealt with before the path can be followed
        // to the SyncCo folder, which gives the name that .config/SyncCo is claimed by.
        system.homeFile(QStringLiteral(".config/systemd/user/syncapp.service"),
                        "[Service]\nExecStart=-%h/.local/share/SyncCo/SyncApp/bin/syncapp --daemon\n");
        // The program lies below Acme, but what the home's bin folder gets is a link called mycli.
        // The vendor's name appears in the link's target alone, so claiming .cache/Acme means
        // following the link.
        system.homeFile(QStringLiteral(".local/share/Acme/Cli/mycli"), "#!/bin/sh\n");
        // A tool that installs itself into its own hidden folder, its programs links to one.
        system.homeFile(QStringLiteral(".cargo/bin/rustup"), "#!/bin/sh\n");

        // A zero byte ends the 16-byte signature of an SQLite file, and four more bytes follow.
        // The length of 20 is given because a string built from the literal alone would stop at
        // that zero.
        const QByteArray sqlite("SQLite format 3\0rest", 20);
        // These entries are made as folders, empty at first. Some get their telling content
        // further down, such as the browser profile and its places.sqlite.
        for (const QString& path :
             {// claimed by what is installed outside the package manager
              QStringLiteral(".local/share/JetBrains/IntelliJIdea2024.1"),
              QStringLiteral(".config/JetBrains"), QStringLiteral(".cache/JetBrains"),
              QStringLiteral(".config/Notely"), QStringLiteral(".config/SyncCo"),
              QStringLiteral(".cache/Acme"), QStringLiteral(".rustup"),
              // data of removed programs directly in the home
              QStringLiteral(".android/avd"), QStringLiteral(".mozilla/firefox/abc.default"),
              // never offered, whatever is installed
              QStringLiteral(".ssh"), QStringLiteral(".gnupg"), QStringLiteral(".pki/nssdb"),
              QStringLiteral(".dbus/session-bus"), QStringLiteral(".icons"), QStringLiteral(".themes"),
              QStringLiteral(".fonts"), QStringLiteral(".var/app"), QStringLiteral(".local/state"),
              QStringLiteral(".password-store"), QStringLiteral(".config/Bitwarden"),
              // data: a mail store, what websites stored
              QStringLiteral(".local/share/OldMail/Mail/Inbox"),
              QStringLiteral(".config/OldBrowser/Default/IndexedDB")})
            system.homeDir(path);
        // Writing a file and removing it leaves the bin folder behind. The name has to be free
        // again, as QFile::link doesn't replace an existing file.
        system.homeFile(QStringLiteral("bin/mycli"));
        QFile::remove(system.home() + QStringLiteral("/bin/mycli"));
        // False as soon as one of the two links can't be made. The tests that depend on them would
        // then fail for a reason that has nothing to do with the scan.
        valid = QFile::link(system.home() + QStringLiteral("/.local/share/Acme/Cli/mycli"),
                            system.home() + QStringLiteral("/bin/mycli")) &&
                QFile::link(system.home() + QStringLiteral("/.cargo/bin/rustup"),
                            system.home() + QStringLiteral("/.cargo/bin/cargo"));
        system.homeFile(QStringLiteral(".mozilla/firefox/abc.default/places.sqlite"), sqlite);
        system.homeFile(QStringLiteral(".config/Signal/sql/db.sqlite"), sqlite);
        system.homeFile(QStringLiteral(".config/OldChat/databases/store.db"), sqlite);
        // Named like a database but without the signature. The folder is expected to keep the
        // rating of ordinary settings, so the name alone must not raise it.
        system.homeFile(QStringLiteral(".config/NotADatabase/cache.db"), "Berkeley, not SQLite");
        // This wallet and the password file on the next line lie in folders that no program here
        // claims. Both are still missing from the list outsideThePackageManager expects, since
        // secrets are not offered.
        system.homeFile(QStringLiteral(".local/share/kwalletd/kdewallet.kwl"), "wallet");
        system.homeFile(QStringLiteral(".config/OldVault/vaults/passwords.kdbx"), "vault");
        // Of these files .oldtool_history alone ends up as an offer. .sqlite_history is claimed by
        // the installed sqlite3, and the others are names the home's table never offers.
        for (const char* file :
             {".bashrc", ".bash_history", ".profile", ".Xauthority", ".ICEauthority", ".gtkrc-2.0",
              ".xsession-errors", ".lesshst", ".wget-hsts", ".python_history", ".sudo_as_admin_successful",
              ".netrc", ".sqlite_history", ".oldtool_history"})
            system.homeFile(QString::fromLatin1(file), "x");
    }
};

// Location and name together, because a name alone is ambiguous: gimp is listed in Cache, in
// Config and among the removed packages.
QString where(const OrphanItem& item) {
    return item.location + QLatin1Char('|') + item.name;
}

} // namespace

class LinuxOrphansTest : public QObject {
    Q_OBJECT

private:
    // Kept for the whole run, so the folders the stored items point to stay on disk until the last
    // test is done.
    std::unique_ptr<LinuxFixture> m_fixture;
    QList<OrphanItem> m_items;
    // The status lines of that scan in the order they appeared; statusLine checks the order as
    // well as the words.
    QStringList m_statuses;

private Q_SLOTS:
    void initTestCase() {
        m_fixture = std::make_unique<LinuxFixture>();
        QVERIFY(m_fixture->valid);
        Host host = m_fixture->system.host();
        host.setProfile(Profile::Linux); // on every platform
        // The scanner lives in this function alone. Its items and status lines are copied into the
        // members before it goes.
        OrphanScanner scanner(host, m_fixture->safeList);
        m_statuses = scanToEnd(scanner);
        m_items = scanner.items();
    }

    void listed_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<QString>("rating"); // of a listed entry

        const auto leftover = [](const char* row, const char* location, const char* name,
                                 const char* rating) {
            // Listed rows carry a rating. Rows made by the second lambda leave it empty, and the
            // test returns before it would compare it.
            QTest::newRow(row) << location << name << true << rating;
        };
        const auto kept = [](const char* row, const char* location, const char* name) {
            QTest::newRow(row) << location << name << false << QString();
        };
        // In the rows that follow, the rating goes with the location: cache is "Safe to Delete",
        // settings and state are "Probably Safe", and data of programs, Flatpaks and snaps is
        // "Review First", since it may hold the user's own work.
        leftover("cache of a removed program", "Cache", "removedtool", "Safe to Delete");
        leftover("cache of a removed package", "Cache", "gimp", "Safe to Delete");
        leftover("settings of a package removed, not purged", "Config", "gimp", "Probably Safe");
        leftover("settings file of a removed package", "Config", "oldeditor.ini", "Probably Safe");
        leftover("state of a removed package", "Local State", "oldeditor", "Probably Safe");
        leftover("data of a removed program", "Local Data", "OldGame", "Review First");
        leftover("data of an uninstalled Flatpak", "Flatpak Data", "org.gone.App", "Review First");
        // Shares the prefix com.example with the installed Viewer. A common prefix must not claim
        // it, or one app would hide the leftovers of others from the same vendor.
        leftover("Flatpak data named like nothing installed", "Flatpak Data", "com.example.Gone",
                 "Review First");
        leftover("data of a removed snap", "Snap Data", "gonesnap", "Review First");

        // Entries that must not be offered, for two different reasons. Down to the aliases an
        // installed program claims them; from the autostart row on no program is involved, and the
        // name, its letter case or a leading dot decides.
        kept("package name", "Config", "vlc");
        kept("package name in the cache", "Cache", "vlc");
        kept("settings file with a file type", "Config", "barview.conf");
        kept("KDE-style settings file", "Config", "vlcrc");
        kept("source package name", "Config", "libreoffice");
        kept("folder named in a .list path", "Config", "barview");
        kept("program named in a .list path", "Local State", "barctl");
        // The last part, barview, is the folder name the package list gave; the prefix org.kde
        // occurs nowhere else in the fixture.
        kept("reverse-DNS by its last component", "Local Data", "org.kde.barview");
        kept("version tail", "Config", "darktable-4.2");
        kept("channel tail", "Cache", "darktable-beta");
        kept("desktop entry's StartupWMClass", "Config", "PaintBox");
        kept("desktop entry's Exec program", "Cache", "run-weird");
        kept("desktop entry's Icon file", "Local Data", "weird-icon");
        kept("desktop entry's file id", "Local Data", "org.example.Painter");
        kept("system Flatpak app", "Flatpak Data", "org.mozilla.Thunderbird");
        kept("user Flatpak app", "Flatpak Data", "com.user.Tool");
        kept("Flatpak app with an exported desktop entry", "Flatpak Data", "com.example.Viewer");
        kept("Flatpak id's last component", "Cache", "thunderbird");
        kept("installed snap", "Snap Data", "spotify");
        kept("program in ~/.local/bin", "Config", "mytool");
        kept("program folder in /opt", "Config", "appx");
        // The folder's name has nothing in common with the package's, so no shortening of either
        // would make them meet. It takes a known pair of names, as in the next row.
        kept("alias of firefox-esr", "Cache", "mozilla");
        kept("alias of brave-browser", "Config", "BraveSoftware");
        kept("never offered: autostart", "Config", "autostart");
        kept("never offered, whatever the letter case", "Config", "Autostart");
        kept("a one-letter name could be anything's", "Config", "R");
        kept("never offered: own settings", "Config", "lintbrook");
        kept("never offered: own settings, whatever the letter case", "Config", "Lintbrook");
        kept("never offered: toolkit settings", "Config", "gtk-3.0");
        kept("never offered: default applications", "Config", "mimeapps.list");
        kept("never offered: secrets", "Local Data", "keyrings");
        kept("never offered: the Trash", "Local Data", "Trash");
        kept("never offered: Flatpak's installs", "Local Data", "flatpak");
        kept("never offered: shared thumbnails", "Cache", "thumbnails");
        kept("never offered: the document portal's mount", "Cache", "doc");
        kept("hidden", "Config", ".hidden");
    }
    void listed() {
        QFETCH(QString, location);
        QFETCH(QString, name);
        QFETCH(bool, listed);
        QFETCH(QString, rating);
        // Points into m_items, which no test changes after initTestCase, so the pointer stays
        // valid while it is used.
        const OrphanItem* found = nullptr;
        for (const OrphanItem& item : m_items)
            if (item.location == location && item.name == name)
                found = &item;
        // Compares presence with the expectation in both directions: a missing leftover fails, and
        // so does an offered entry that should be kept. After it, a null pointer can only mean a
        // kept row.
        QCOMPARE(found != nullptr, listed);
        if (!found)
            return;
        QCOMPARE(rawValue(found->safety), rating);
        QCOMPARE(found->path.section(QLatin1Char('/'), -1), name);
    }

    // The counterpart to the table above: an offered entry that no row names would pass there and
    // fails here. The names are sorted for the comparison, while the last check looks at the
    // scan's own order, largest first.
    void everyListedEntryIsExpected() {
        QStringList listed;
        for (const OrphanItem& item : m_items)
            listed.append(where(item));
        listed.sort();
        QCOMPARE(listed,
                 (QStringList{
                     QStringLiteral("Cache|gimp"), QStringLiteral("Cache|removedtool"),
                     QStringLiteral("Config|gimp"), QStringLiteral("Config|oldeditor.ini"),
                     QStringLiteral("Flatpak Data|com.example.Gone"),
                     QStringLiteral("Flatpak Data|org.gone.App"), QStringLiteral("Local Data|OldGame"),
                     QStringLiteral("Local State|oldeditor"), QStringLiteral("Removed Packages|gimp"),
                     QStringLiteral("Removed Packages|oldeditor"), QStringLiteral("Snap Data|gonesnap")}));
        QCOMPARE(m_items.first().name, QStringLiteral("removedtool")); // 64 KB inside: the largest
    }

    // Only the seven Linux locations are scanned — no step names a folder of the macOS Library — and
    // the removed packages are told, not offered.
    void statusLine() {
        QCOMPARE(m_statuses.mid(0, 8),
                 (QStringList{
                     QStringLiteral("Gathering installed apps..."), QStringLiteral("Scanning Cache..."),
                     QStringLiteral("Scanning Config..."), QStringLiteral("Scanning Local State..."),
                     QStringLiteral("Scanning Local Data..."), QStringLiteral("Scanning Flatpak Data..."),
                     QStringLiteral("Scanning Snap Data..."), QStringLiteral("Scanning Home Folders...")}));
        // One step for gathering, seven for the locations and the summary at the end make nine.
        QCOMPARE(m_statuses.size(), 9);
        // Goes through the macOS locations and makes sure that no status line contains the name of
        // one.
        for (OrphanLocation location : kLibraryLocations)
            for (const QString& status : std::as_const(m_statuses))
                QVERIFY2(!status.contains(rawValue(location)), qPrintable(status));
        // The full list has eleven entries, but the two removed packages are information and not
        // offers: 11 - 2 = 9.
        QVERIFY2(m_statuses.last().startsWith(QStringLiteral("Found 9 orphans (")),
                 qPrintable(m_statuses.last()));
        QVERIFY2(m_statuses.last().endsWith(
                     QString::fromUtf8(") \xC2\xB7 2 removed packages left settings in /etc")),
                 qPrintable(m_statuses.last()));
    }

    // The XDG variables move the four folders for every program, so for the scan too.
    void xdgVariablesMoveTheFolders() {
        LinuxFixture fixture;
        Host host = fixture.system.host();
        host.setProfile(Profile::Linux);
        // Lies inside the home on purpose: a folder elsewhere would be refused, as hostileHomes
        // shows, and the test would say nothing about moved folders.
        const QString elsewhere = fixture.system.homeDir(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere + QStringLiteral("/config/movedtool")));
        QVERIFY(QDir().mkpath(elsewhere + QStringLiteral("/config/vlc")));
        // Ends in a slash, yet the path expected below has single slashes only, so the slash must
        // not be doubled when names are added.
        host.setXdgVariable(QStringLiteral("XDG_CONFIG_HOME"), elsewhere + QStringLiteral("/config/"));
        host.setXdgVariable(QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("relative/cache")); // ignored
        LinuxInventory inventory;
        // The inventory has to be filled before the folders are scanned with it. The vlc folder in
        // the moved location is left out because of what is gathered here.
        inventory.gather(host);
        QStringList config;
        for (const OrphanItem& item :
             OrphanScanner::scanLinuxDir(OrphanLocation::xdgConfig, *fixture.safeList, inventory, host))
            config.append(item.path);
        // Also shows that the variable replaces the usual folder and doesn't add to it:
        // ~/.config/gimp exists in this fixture and would be a leftover, but is not listed.
        QCOMPARE(config, QStringList{elsewhere + QStringLiteral("/config/movedtool")});
        QStringList cache;
        for (const OrphanItem& item :
             OrphanScanner::scanLinuxDir(OrphanLocation::xdgCache, *fixture.safeList, inventory, host))
            cache.append(item.name);
        cache.sort();
        // These two lie in the usual ~/.cache, so a relative path in the variable leaves the
        // default in force.
        QCOMPARE(cache, (QStringList{QStringLiteral("gimp"), QStringLiteral("removedtool")}));
    }

    // Homes and variables built to lead the scan out of the home. Only the home holds leftovers:
    // every path offered lies inside it, reached without a link, and a folder left out is told.
    void hostileHomes_data() {
        QTest::addColumn<QByteArrayList>("home");      // buildHome's lines
        QTest::addColumn<QByteArrayList>("variables"); // "XDG_...=<path as buildHome writes it>"
        QTest::addColumn<QByteArrayList>("offered");   // as buildHome writes paths
        QTest::addColumn<QString>("note");             // what follows "Found ... orphans (...)"
        const QString away =
            QString::fromUtf8(" \u2014 %1 links outside your home folder \u2014 not scanned");
        // The "/etc" in these lines is a folder beside the fake home, filled with names that look
        // like the real one's. ~/.config/gone must not be offered either: the variable has taken
        // the place of ~/.config, and nothing is scanned instead.
        QTest::newRow("XDG_CONFIG_HOME names a system folder")
            << QByteArrayList{"small /etc/group", "small /etc/fstab", "dir /etc/ssh", "dir ~/.config/gone"}
            << QByteArrayList{"XDG_CONFIG_HOME=/etc"} << QByteArrayList{}
            << away.arg(QStringLiteral("$XDG_CONFIG_HOME"));
        // The leading "!" makes this the real root folder of the machine, so the row depends on
        // the scan turning it down before it lists anything.
        QTest::newRow("XDG_CACHE_HOME is the root folder")
            << QByteArrayList{} << QByteArrayList{"XDG_CACHE_HOME=!/"} << QByteArrayList{}
            << away.arg(QStringLiteral("$XDG_CACHE_HOME"));
        // The home is not outside itself, so no note is expected. Still nothing may be offered, or
        // ~/Documents would be taken for the cache of a removed program.
        QTest::newRow("XDG_CACHE_HOME is the home itself")
            << QByteArrayList{"dir ~/Documents"} << QByteArrayList{"XDG_CACHE_HOME=~"} << QByteArrayList{}
            << QString();
        // As text ~/data lies in the home, but what it links to doesn't. Comparing the beginnings
        // of paths would let /data/OldGame through.
        QTest::newRow("a variable names a link out of the home")
            << QByteArrayList{"dir /data/OldGame", "link ~/data /data"}
            << QByteArrayList{"XDG_DATA_HOME=~/data"} << QByteArrayList{}
            << away.arg(QStringLiteral("$XDG_DATA_HOME"));
        // The same without a variable: here a folder the scan visits by default is the link, and
        // the note names it with "~/" in place of a variable.
        QTest::newRow("a folder links out of the home")
            << QByteArrayList{"dir /precious/thesis", "link ~/snap /precious"} << QByteArrayList{}
            << QByteArrayList{} << away.arg(QStringLiteral("~/snap"));
        // A link that stays inside the home is accepted, but the offer names the real place,
        // ~/state/gone, and not the way through ~/statelink.
        QTest::newRow("a variable names a link into the home")
            << QByteArrayList{"dir ~/state/gone", "link ~/statelink ~/state"}
            << QByteArrayList{"XDG_STATE_HOME=~/statelink"} << QByteArrayList{"~/state/gone"} << QString();
        // The reverse case: the text of the path lies outside, yet it leads back into the home.
        // The offer is expected with the home's usual path.
        QTest::newRow("a variable names the home the other way round")
            << QByteArrayList{"dir ~/.config/gone", "link /homelink ~"}
            << QByteArrayList{"XDG_CONFIG_HOME=/homelink/.config"} << QByteArrayList{"~/.config/gone"}
            << QString();
    }
    void hostileHomes() {
        QFETCH(QByteArrayList, home);
        QFETCH(QByteArrayList, variables);
        QFETCH(QByteArrayList, offered);
        QFETCH(QString, note);
        FakeSystem system;
        fakeDiskUsage(system);
        QVERIFY(buildHome(system, home));
        Host host = system.host();
        host.setProfile(Profile::Linux);
        for (const QByteArray& variable : variables) {
            // Splits at the first "=", so "XDG_CACHE_HOME=~" gives the variable's name and "~",
            // which fixturePath turns into the fake home.
            const qsizetype equals = variable.indexOf('=');
            host.setXdgVariable(QString::fromLatin1(variable.left(equals)),
                                QFile::decodeName(fixturePath(system, variable.mid(equals + 1))));
        }
        const auto safeList = std::make_shared<SafeList>(system.home() + QStringLiteral("/list"));
        OrphanScanner scanner(host, safeList);
        const QStringList statuses = scanToEnd(scanner);

        QStringList expected;
        for (const QByteArray& path : offered)
            expected.append(QFile::decodeName(fixturePath(system, path)));
        QStringList found;
        for (const OrphanItem& item : scanner.items()) {
            QVERIFY2(identityBelow(system.home(), item.path).isKnown(), qPrintable(item.path));
            found.append(item.path);
        }
        // Compared without sorting, which works as long as no row offers more than one path.
        QCOMPARE(found, expected);
        // The fake du reports 4 KiB for a folder without a "kb" file, so one orphan is 1 x 4,096
        // bytes. The whole line is compared, so a note that is missing fails a row just as one too
        // many does.
        QCOMPARE(statuses.last(), QStringLiteral("Found %1 orphans (%2)")
                                          .arg(found.size())
                                          .arg(formatByteCount(found.size() * 4096LL)) +
                                      note);
    }

    // What a home holds beside the packages: only what nothing installed claims is offered, the
    // home's own hidden folders among it; secrets never; personal data rated to be looked at first;
    // removed packages' settings named with their purge command, never tickable.
    void outsideThePackageManager() {
        OutsideFixture fixture;
        QVERIFY(fixture.valid);
        Host host = fixture.system.host();
        host.setProfile(Profile::Linux);
        OrphanScanner scanner(host, fixture.safeList);
        const QStringList statuses = scanToEnd(scanner);

        // The map returns its keys sorted, so the list below has to be in that order, whatever
        // order the scan used.
        QMap<QString, OrphanItem> found;
        for (const OrphanItem& item : scanner.items())
            found.insert(where(item), item);
        QCOMPARE(found.keys(),
                 (QStringList{
                     QStringLiteral("Config|NotADatabase"), QStringLiteral("Config|OldBrowser"),
                     QStringLiteral("Config|OldChat"), QStringLiteral("Config|Signal"),
                     QStringLiteral("Home Folders|.android"), QStringLiteral("Home Folders|.mozilla"),
                     QStringLiteral("Home Folders|.oldtool_history"), QStringLiteral("Local Data|OldMail"),
                     QStringLiteral("Removed Packages|gimp"), QStringLiteral("Removed Packages|oldeditor")}));
        // Ten entries less the two removed packages, which are listed but not counted as orphans.
        QVERIFY2(statuses.last().startsWith(QStringLiteral("Found 8 orphans (")),
                 qPrintable(statuses.last()));
        QVERIFY2(statuses.last().contains(QStringLiteral("2 removed packages left settings in /etc")),
                 qPrintable(statuses.last()));

        struct Expected {
            const char* where;
            const char* rating;
            const char* detail;
        };
        // Settings would be "Probably Safe" by their location, as NotADatabase still is. The first
        // three rows lie in the same place and are raised to "Review First" by what was found
        // inside, and the detail names the find with its path below the entry.
        for (const Expected& expected : std::initializer_list<Expected>{
                 {"Config|Signal", "Review First", "holds a message database"},
                 {"Config|OldChat", "Review First", "holds a database (databases/store.db)"},
                 {"Config|OldBrowser", "Review First", "holds data websites stored (Default/IndexedDB)"},
                 {"Config|NotADatabase", "Probably Safe", ""},
                 {"Local Data|OldMail", "Review First", "holds a mail store (Mail)"},
                 {"Home Folders|.mozilla", "Review First",
                  "holds a database (firefox/abc.default/places.sqlite)"},
                 {"Home Folders|.android", "Review First", ""},
             }) {
            // A key that is not in the map would give a default item here; the comparison of all
            // keys above has ruled that out.
            const OrphanItem item = found.value(QString::fromUtf8(expected.where));
            QCOMPARE(rawValue(item.safety), QString::fromUtf8(expected.rating));
            QCOMPARE(item.detail, QString::fromUtf8(expected.detail));
            QVERIFY(item.tickable);
        }
        // The database is three levels down, but the offer is for the hidden folder as a whole.
        QCOMPARE(found.value(QStringLiteral("Home Folders|.mozilla")).path,
                 fixture.system.home() + QStringLiteral("/.mozilla"));

        const OrphanItem gimp = found.value(QStringLiteral("Removed Packages|gimp"));
        // 1,000 and 24 bytes. The path on the next line is the deepest folder the files have in
        // common.
        QCOMPARE(gimp.size, 1024); // the two files it left; the one already gone counts nothing
        QCOMPARE(gimp.path, QStringLiteral("/etc/gimp/2.0"));
        QVERIFY2(gimp.detail.endsWith(QStringLiteral("sudo apt purge gimp")), qPrintable(gimp.detail));
        const OrphanItem oldeditor = found.value(QStringLiteral("Removed Packages|oldeditor"));
        // 100 bytes in /etc and 20 in /etc/xdg/oldeditor, which leaves /etc as the common folder.
        // That path is a place to look and nothing to delete, one more reason why such an entry
        // can't be ticked.
        QCOMPARE(oldeditor.size, 120);
        QCOMPARE(oldeditor.path, QStringLiteral("/etc"));
        QVERIFY(oldeditor.detail.endsWith(QStringLiteral("sudo apt purge oldeditor")));

        // Information only: selecting everything ticks every offer and no package.
        scanner.selectAll();
        for (const OrphanItem& item : scanner.items())
            QCOMPARE(item.selected, item.tickable);
        // Equal to the count in the status line, so "select all" and the summary agree on what an
        // offer is.
        QCOMPARE(scanner.selectedCount(), 8);
    }

    // The never-offered names of the home, each with its reason; a secret store by any name's
    // leading dot; what the table leaves alone is offered when nothing claims it.
    void neverOfferedInTheHome_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("reason"); // a word of it; empty: not in the table
        QTest::newRow("shell start-up") << ".bashrc"
                                        << "shell";
        QTest::newRow("shell history") << ".bash_history"
                                       << "shell";
        QTest::newRow("login profile") << ".profile"
                                       << "shell";
        QTest::newRow("less's history") << ".lesshst"
                                        << "shell";
        QTest::newRow("X session") << ".Xauthority"
                                   << "desktop";
        QTest::newRow("X session's errors") << ".xsession-errors"
                                            << "desktop";
        QTest::newRow("session manager") << ".ICEauthority"
                                         << "desktop";
        QTest::newRow("toolkit settings") << ".gtkrc-2.0"
                                          << "desktop";
        QTest::newRow("the session bus") << ".dbus"
                                         << "desktop";
        // The folder is a location with a scan of its own. Offered as one entry of the home, it
        // would take the settings of every installed program with it.
        QTest::newRow("another location") << ".config"
                                          << "entry by entry";
        QTest::newRow("SSH keys") << ".ssh"
                                  << "SSH keys";
        QTest::newRow("OpenPGP keys") << ".gnupg"
                                      << "OpenPGP";
        QTest::newRow("certificates") << ".pki"
                                      << "certificates";
        QTest::newRow("plain-text passwords") << ".netrc"
                                              << "passwords";
        // Begins like .Xauthority except for the case of the x. If case were ignored for such a
        // prefix, the folder of an ordinary program would be withheld as part of the desktop.
        QTest::newRow("a prefix keeps its letter case") << ".xournal"
                                                        << "";
        QTest::newRow("a removed program's folder") << ".android"
                                                    << "";
    }
    void neverOfferedInTheHome() {
        QFETCH(QString, name);
        QFETCH(QString, reason);
        // Asks for the name alone, with no fixture and no inventory: the answer must not depend on
        // what is installed.
        const std::optional<QString> kept =
            LinuxInventory::neverOfferedReason(OrphanLocation::homeFolders, name);
        // An empty reason in the table means that no value at all is expected, not an empty text.
        QCOMPARE(kept.has_value(), !reason.isEmpty());
        // Looks for one word regardless of case, so the sentence around it can be reworded freely.
        if (kept)
            QVERIFY2(kept->contains(reason, Qt::CaseInsensitive), qPrintable(*kept));
    }

    // Installed by hand: each way a program is found claims the folders named after it.
    void installedByHand_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("name");
        // The first rows look for the vendor's folder name, which is read from the path of a
        // program below ~/.local/share and not from the program's own name.
        QTest::newRow("Toolbox IDE's data, by its menu entry") << "Local Data"
                                                               << "JetBrains";
        QTest::newRow("Toolbox's vendor in the settings") << "Config"
                                                          << "JetBrains";
        QTest::newRow("Toolbox's vendor in the cache") << "Cache"
                                                       << "JetBrains";
        QTest::newRow("AppImage a menu entry starts") << "Config"
                                                      << "Notely";
        QTest::newRow("vendor of a user service's program") << "Config"
                                                            << "SyncCo";
        QTest::newRow("vendor of a program linked into ~/bin") << "Cache"
                                                               << "Acme";
        // .cargo is claimed because it holds a bin folder with programs, and .rustup in the next
        // row because one of those programs has that name.
        QTest::newRow("tool's hidden folder of programs") << "Home Folders"
                                                          << ".cargo";
        QTest::newRow("named by a program in it") << "Home Folders"
                                                  << ".rustup";
        // The package is sqlite3 and the file says sqlite. They meet once the trailing number is
        // dropped, as the key rows below show for python3.11.
        QTest::newRow("history of an installed tool") << "Home Folders"
                                                      << ".sqlite_history";
    }
    void installedByHand() {
        QFETCH(QString, location);
        QFETCH(QString, name);
        // Built anew for each row, so nothing one row gathers can help the next.
        OutsideFixture fixture;
        Host host = fixture.system.host();
        host.setProfile(Profile::Linux);
        LinuxInventory inventory;
        inventory.gather(host);
        // The location text has to be one that orphanLocationFromRawValue knows, as its result is
        // dereferenced without a check.
        QVERIFY(inventory.claims(*orphanLocationFromRawValue(location), name));
        // The control: an inventory that claimed every name would pass the line above and fail
        // here.
        QVERIFY(!inventory.claims(*orphanLocationFromRawValue(location), QStringLiteral("unrelatedthing")));
    }

    // The form in which names of folders, packages and programs can be compared. What follows are
    // the rules for shortening a name and the cases where shortening has to stop.
    void key_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("key");
        QTest::newRow("lower-cased") << "Code"
                                     << "code";
        QTest::newRow("leading dot") << ".vim"
                                     << "vim";
        QTest::newRow("version tail") << "gtk-3.0"
                                      << "gtk";
        QTest::newRow("trailing number") << "python3.11"
                                         << "python";
        // The channel word goes first, then the remaining hyphen: google-chrome-stable,
        // google-chrome, googlechrome.
        QTest::newRow("channel tail") << "google-chrome-stable"
                                      << "googlechrome";
        // Tails come off one after the other: 115 as a version, then ESR as a channel. Stopping
        // after the first would leave a key that doesn't match plain firefox.
        QTest::newRow("two tails") << "Firefox-ESR-115"
                                   << "firefox";
        QTest::newRow("-bin") << "foo-bin"
                              << "foo";
        QTest::newRow("file type") << "pavucontrol.ini"
                                   << "pavucontrol";
        // Two steps whose order matters: the version is at the end only once the file type is
        // gone.
        QTest::newRow("AppImage with a version") << "Obsidian-1.4.16.AppImage"
                                                 << "obsidian";
        // Taking the number off would leave an empty key, which would make unrelated names equal.
        // A name made up of nothing but a tail is therefore kept, here as in the next row.
        QTest::newRow("a name that is only a number") << "2024"
                                                      << "2024";
        QTest::newRow("a channel word alone") << "beta"
                                              << "beta";
        // The dots stay, and the last part is not cut off like the .ini above. Only the letter
        // case changes.
        QTest::newRow("reverse DNS kept whole") << "org.gnome.Evince"
                                                << "org.gnome.evince";
        // The digit is in the middle, with a letter after it, so there is no trailing number to
        // remove as in python3.11.
        QTest::newRow("a letter before a number is no version") << "k3b"
                                                                << "k3b";
    }
    void key() {
        QFETCH(QString, name);
        QFETCH(QString, key);
        QCOMPARE(LinuxInventory::key(name), key);
    }
};

QTEST_GUILESS_MAIN(LinuxOrphansTest)
#include "tst_linuxorphans.moc"
