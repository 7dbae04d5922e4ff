#include "OrphanFixture.h"
#include "core/ByteCount.h"
#include "core/HomeBoundary.h"
#include "core/SafeList.h"
#include "orphans/LinuxInventory.h"
#include "orphans/OrphanScanner.h"
#include "support/ScanToEnd.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <memory>

using namespace lintbrook;
using namespace lintbrook::testing;

namespace {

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
    FakeSystem system;
    std::shared_ptr<SafeList> safeList = std::make_shared<SafeList>(SafeList::directoryFor(system.home()));

    LinuxFixture() {
        fakeDiskUsage(system);
        system.rootFile(QStringLiteral("/var/lib/dpkg/status"), kStatus);
        system.rootFile(QStringLiteral("/var/lib/dpkg/info/bar-utils.list"),
                        "/.\n/usr/share/barview/x.png\n/usr/bin/barctl\n");
        // A removed package keeps its list for the settings it left: no claim.
        system.rootFile(QStringLiteral("/var/lib/dpkg/info/gimp.list"), "/etc/gimp/2.0/gimprc\n");
        system.rootFile(QStringLiteral("/usr/share/applications/org.example.Painter.desktop"),
                        "[Desktop Entry]\nType=Application\nName=Painter\nExec=/opt/weird/run-weird %U\n"
                        "StartupWMClass=PaintBox\nIcon=/opt/weird/icons/weird-icon.png\n");
        system.rootFile(
            QStringLiteral("/var/lib/flatpak/exports/share/applications/com.example.Viewer.desktop"),
            "[Desktop Entry]\nType=Application\nName=Viewer\n"
            "Exec=/usr/bin/flatpak run --branch=stable com.example.Viewer\nX-Flatpak=com.example.Viewer\n");
        system.rootDir(QStringLiteral("/var/lib/flatpak/app/org.mozilla.Thunderbird/x86_64"));
        system.homeDir(QStringLiteral(".local/share/flatpak/app/com.user.Tool"));
        system.rootDir(QStringLiteral("/snap/spotify/current"));
        system.rootDir(QStringLiteral("/snap/bin"));
        system.homeFile(QStringLiteral(".local/bin/mytool"), "#!/bin/sh\n");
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
        system.homeFile(QStringLiteral(".config/mimeapps.list"), "[Default Applications]\n");
        system.homeFile(QStringLiteral(".config/barview.conf"), "x"); // installed: a settings file
        system.homeFile(QStringLiteral(".config/vlcrc"), "x");        // installed: KDE's "<program>rc"
        system.homeFile(QStringLiteral(".config/oldeditor.ini"), QByteArray(2000, 'i'));
        system.homeFile(QStringLiteral(".cache/removedtool/blob"), QByteArray(64 * 1024, 'b'));
        // The document portal's mount: a FIFO inside would hang a walk that entered it.
        valid = placeSpecialFile(system.homeDir(QStringLiteral(".cache/doc")) + QStringLiteral("/by-app"),
                                 QStringLiteral("fifo"));
    }

    bool valid = false;
};

QString where(const OrphanItem& item) {
    return item.location + QLatin1Char('|') + item.name;
}

} // namespace

class LinuxOrphansTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<LinuxFixture> m_fixture;
    QList<OrphanItem> m_items;
    QStringList m_statuses;

private Q_SLOTS:
    void initTestCase() {
        m_fixture = std::make_unique<LinuxFixture>();
        QVERIFY(m_fixture->valid);
        Host host = m_fixture->system.host();
        host.setProfile(Profile::Linux); // on every platform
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
            QTest::newRow(row) << location << name << true << rating;
        };
        const auto kept = [](const char* row, const char* location, const char* name) {
            QTest::newRow(row) << location << name << false << QString();
        };
        leftover("cache of a removed program", "Cache", "removedtool", "Safe to Delete");
        leftover("cache of a removed package", "Cache", "gimp", "Safe to Delete");
        leftover("settings of a package removed, not purged", "Config", "gimp", "Probably Safe");
        leftover("settings file of a removed package", "Config", "oldeditor.ini", "Probably Safe");
        leftover("state of a removed package", "Local State", "oldeditor", "Probably Safe");
        leftover("data of a removed program", "Local Data", "OldGame", "Review First");
        leftover("data of an uninstalled Flatpak", "Flatpak Data", "org.gone.App", "Review First");
        leftover("Flatpak data named like nothing installed", "Flatpak Data", "com.example.Gone",
                 "Review First");
        leftover("data of a removed snap", "Snap Data", "gonesnap", "Review First");

        kept("package name", "Config", "vlc");
        kept("package name in the cache", "Cache", "vlc");
        kept("settings file with a file type", "Config", "barview.conf");
        kept("KDE-style settings file", "Config", "vlcrc");
        kept("source package name", "Config", "libreoffice");
        kept("folder named in a .list path", "Config", "barview");
        kept("program named in a .list path", "Local State", "barctl");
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
        const OrphanItem* found = nullptr;
        for (const OrphanItem& item : m_items)
            if (item.location == location && item.name == name)
                found = &item;
        QCOMPARE(found != nullptr, listed);
        if (!found)
            return;
        QCOMPARE(rawValue(found->safety), rating);
        QCOMPARE(found->path.section(QLatin1Char('/'), -1), name);
    }

    void everyListedEntryIsExpected() {
        QStringList listed;
        for (const OrphanItem& item : m_items)
            listed.append(where(item));
        listed.sort();
        QCOMPARE(
            listed,
            (QStringList{QStringLiteral("Cache|gimp"), QStringLiteral("Cache|removedtool"),
                         QStringLiteral("Config|gimp"), QStringLiteral("Config|oldeditor.ini"),
                         QStringLiteral("Flatpak Data|com.example.Gone"),
                         QStringLiteral("Flatpak Data|org.gone.App"), QStringLiteral("Local Data|OldGame"),
                         QStringLiteral("Local State|oldeditor"), QStringLiteral("Snap Data|gonesnap")}));
        QCOMPARE(m_items.first().name, QStringLiteral("removedtool")); // 64 KB inside: the largest
    }

    // Only the six Linux folders are scanned — no step names a folder of the macOS Library — and
    // the removed packages are told, not offered.
    void statusLine() {
        QCOMPARE(
            m_statuses.mid(0, 7),
            (QStringList{QStringLiteral("Gathering installed apps..."), QStringLiteral("Scanning Cache..."),
                         QStringLiteral("Scanning Config..."), QStringLiteral("Scanning Local State..."),
                         QStringLiteral("Scanning Local Data..."), QStringLiteral("Scanning Flatpak Data..."),
                         QStringLiteral("Scanning Snap Data...")}));
        QCOMPARE(m_statuses.size(), 8);
        for (OrphanLocation location : kLibraryLocations)
            for (const QString& status : std::as_const(m_statuses))
                QVERIFY2(!status.contains(rawValue(location)), qPrintable(status));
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
        const QString elsewhere = fixture.system.homeDir(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(elsewhere + QStringLiteral("/config/movedtool")));
        QVERIFY(QDir().mkpath(elsewhere + QStringLiteral("/config/vlc")));
        host.setXdgVariable(QStringLiteral("XDG_CONFIG_HOME"), elsewhere + QStringLiteral("/config/"));
        host.setXdgVariable(QStringLiteral("XDG_CACHE_HOME"), QStringLiteral("relative/cache")); // ignored
        LinuxInventory inventory;
        inventory.gather(host);
        QStringList config;
        for (const OrphanItem& item :
             OrphanScanner::scanLinuxDir(OrphanLocation::xdgConfig, *fixture.safeList, inventory, host))
            config.append(item.path);
        QCOMPARE(config, QStringList{elsewhere + QStringLiteral("/config/movedtool")});
        QStringList cache;
        for (const OrphanItem& item :
             OrphanScanner::scanLinuxDir(OrphanLocation::xdgCache, *fixture.safeList, inventory, host))
            cache.append(item.name);
        cache.sort();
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
        QTest::newRow("XDG_CONFIG_HOME names a system folder")
            << QByteArrayList{"small /etc/group", "small /etc/fstab", "dir /etc/ssh", "dir ~/.config/gone"}
            << QByteArrayList{"XDG_CONFIG_HOME=/etc"} << QByteArrayList{}
            << away.arg(QStringLiteral("$XDG_CONFIG_HOME"));
        QTest::newRow("XDG_CACHE_HOME is the root folder")
            << QByteArrayList{} << QByteArrayList{"XDG_CACHE_HOME=!/"} << QByteArrayList{}
            << away.arg(QStringLiteral("$XDG_CACHE_HOME"));
        QTest::newRow("XDG_CACHE_HOME is the home itself")
            << QByteArrayList{"dir ~/Documents"} << QByteArrayList{"XDG_CACHE_HOME=~"} << QByteArrayList{}
            << QString();
        QTest::newRow("a variable names a link out of the home")
            << QByteArrayList{"dir /data/OldGame", "link ~/data /data"}
            << QByteArrayList{"XDG_DATA_HOME=~/data"} << QByteArrayList{}
            << away.arg(QStringLiteral("$XDG_DATA_HOME"));
        QTest::newRow("a folder links out of the home")
            << QByteArrayList{"dir /precious/thesis", "link ~/snap /precious"} << QByteArrayList{}
            << QByteArrayList{} << away.arg(QStringLiteral("~/snap"));
        QTest::newRow("a variable names a link into the home")
            << QByteArrayList{"dir ~/state/gone", "link ~/statelink ~/state"}
            << QByteArrayList{"XDG_STATE_HOME=~/statelink"} << QByteArrayList{"~/state/gone"} << QString();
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
        QCOMPARE(found, expected);
        QCOMPARE(statuses.last(), QStringLiteral("Found %1 orphans (%2)")
                                          .arg(found.size())
                                          .arg(formatByteCount(found.size() * 4096LL)) +
                                      note);
    }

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
        QTest::newRow("channel tail") << "google-chrome-stable"
                                      << "googlechrome";
        QTest::newRow("two tails") << "Firefox-ESR-115"
                                   << "firefox";
        QTest::newRow("-bin") << "foo-bin"
                              << "foo";
        QTest::newRow("file type") << "pavucontrol.ini"
                                   << "pavucontrol";
        QTest::newRow("AppImage with a version") << "Obsidian-1.4.16.AppImage"
                                                 << "obsidian";
        QTest::newRow("a name that is only a number") << "2024"
                                                      << "2024";
        QTest::newRow("a channel word alone") << "beta"
                                              << "beta";
        QTest::newRow("reverse DNS kept whole") << "org.gnome.Evince"
                                                << "org.gnome.evince";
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
