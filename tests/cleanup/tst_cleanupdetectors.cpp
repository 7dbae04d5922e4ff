/*
 * Runs the cleanup detectors over a made-up home and root and compares what they offer with
 * written-out lists of names, paths, sizes and details. A test lays out files, links, ages and
 * tools, sets a macOS or Linux profile on a Host, calls one of the cleanup::scan functions and
 * checks the returned items. Slots ending in _data fill the table that the slot of the same name
 * then runs through, once per row. Some tests run the machine's own find and du, copied under the
 * root, and others put scripts there that log their arguments, print odd output or hang. Two
 * orders matter throughout: the profile is set before the scan, and an entry's age is set after
 * the last write that would renew it.
 */
#include "CleanupFixture.h"
#include "cleanup/CleanupDetectors.h"
#include "core/BoundedWalk.h"
#include "core/Host.h"
#include "orphans/OrphanFixture.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>

using namespace lintbrook;
using namespace lintbrook::testing;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// GCC announces a sanitizer with a macro of its own, while Clang answers through __has_feature.
// The second question sits in a nested #if because a preprocessor that does not know __has_feature
// could not parse the call, even behind a defined() test on the same line. Only the memory bound
// of the last test reads this constant.
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
// Reached when no sanitizer macro is set and the compiler has no __has_feature to ask.
constexpr bool kSanitized = false;
#endif

namespace {

// A qint64, so sizes built from it are computed in 64 bits. It is also the unit of find's "M"
// suffix, which lets the tests place files exactly on the 100M line.
constexpr qint64 kMiB = 1024 * 1024;

// Points into `items`, so the result is good only while that list lives and is not changed. The
// first match wins. Most callers use the result without a null test, which is why they compare the
// list of names first: a missing item then fails there and not on a null pointer.
const CleanupItem* findItem(const QList<CleanupItem>& items, const QString& name) {
    for (const CleanupItem& item : items)
        if (item.name == name)
            return &item;
    return nullptr;
}

// A filler that no detector makes. A test puts it in a result list beforehand, so that an empty
// list afterwards proves the detector's answer was stored.
CleanupItem item() {
    return {
        .name = QStringLiteral("x"), .path = QStringLiteral("/x"), .category = {}, .detail = {}, .size = 1};
}

// Keeps the order of the items: a test that cares about order compares this list as it is, and one
// that does not sorts it first.
QStringList names(const QList<CleanupItem>& items) {
    QStringList list;
    for (const CleanupItem& item : items)
        list.append(item.name);
    return list;
}

// Every item a detector makes is unticked and carries no duplicate-group fields.
void checkDefaults(const QList<CleanupItem>& items) {
    // QVERIFY leaves only the function it stands in. A failure here is recorded against the
    // running test, but the caller carries on with its own checks.
    for (const CleanupItem& item : items) {
        QVERIFY(!item.selected);
        QVERIFY(!item.groupID);
        QVERIFY(!item.originalPath);
        QVERIFY(!item.id.isNull());
    }
}

// A fake brew at the root-relative `absolute` that records each run in "<tool>.log" and prints
// `output`.
QString fakeBrew(const FakeSystem& system, const QString& absolute, const QByteArray& output) {
    // `output` is pasted into a single-quoted printf format, so callers write \\n for a line end
    // and must keep quotes and percent signs out of it. The log gets "run" and then one argument
    // per line: a call of `brew cleanup --dry-run` leaves "run", "cleanup", "--dry-run". Since the
    // log's name comes from $0, a copy of the script logs beside the copy.
    return system.fakeTool(absolute,
                           "echo run >> \"$0.log\"; for a in \"$@\"; do echo \"$a\" >> \"$0.log\"; done\n"
                           "printf '" +
                               output + "'\n");
}

// A process id that no process has: a child's that has ended and been waited for.
qint64 endedProcess() {
    // The child leaves through _exit, so it runs none of the exit handlers and flushes none of the
    // buffers it inherited from the test. The waitpid matters as much as the exit: until it is
    // waited for, an ended child stays in the process table and its id still answers as a process.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ::waitpid(child, nullptr, 0);
    return child;
}

// The fake system seen as a Mac, whose Homebrew places the macOS tests pin.
Host macHost(const FakeSystem& system) {
    Host host = system.host();
    host.setProfile(Host::Profile::macOS);
    return host;
}

QString hostName() {
    // The buffer starts as zeros and gethostname is given one byte less than its size, so even a
    // name that is cut short ends in a zero byte.
    char name[256] = {};
    ::gethostname(name, sizeof name - 1);
    return QString::fromLocal8Bit(name);
}

// Each item as "name|~/path|detail", "(not tickable)" added to a row that only informs; a path
// outside the home is given under the root as "/...".
QStringList rowsOf(const QList<CleanupItem>& items, const FakeSystem& system) {
    QStringList rows;
    for (const CleanupItem& item : items) {
        // The home is tried before the root, so a home that lies below the root is still shortened
        // to "~". The slash added to each prefix keeps a neighbour such as "<home>-old" from
        // matching, and cutting at the prefix's own length leaves the slash in the result:
        // "<home>/.cache/pip" becomes "~/.cache/pip".
        QString path = item.path;
        if (path.startsWith(system.home() + QLatin1Char('/')))
            path = QLatin1Char('~') + path.mid(system.home().size());
        else if (path.startsWith(system.root() + QLatin1Char('/')))
            path = path.mid(system.root().size());
        // Tickable rows get no mark, so the expected lists spell out only the exceptions.
        rows.append(item.name + QLatin1Char('|') + path + QLatin1Char('|') + item.detail +
                    (item.tickable ? QString() : QStringLiteral(" (not tickable)")));
    }
    return rows;
}

} // namespace

// Qt Test calls the private slots one by one and pairs a slot with its _data slot by name, so
// renaming one of a pair without the other breaks the link. The class has no fields: each test
// builds its own system, so a single test can be run alone.
class CleanupDetectorsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The real find over a fake home: what it selects, and the detail each file gets. The videos
    // folder is the profile's: Movies on macOS, Videos on Linux; the other one is not read.
    void largeFiles_data() {
        // `notScanned` is the videos folder of the other profile. The test puts a 400 MiB film
        // there, which would show up at once if both names were read.
        QTest::addColumn<bool>("onLinux");
        QTest::addColumn<QString>("videos");
        QTest::addColumn<QString>("notScanned");
        QTest::newRow("macOS") << false << "Movies"
                               << "Videos";
        QTest::newRow("Linux") << true << "Videos"
                               << "Movies";
    }
    void largeFiles() {
        QFETCH(bool, onLinux);
        QFETCH(QString, videos);
        QFETCH(QString, notScanned);
        FakeSystem system;
        Host host = system.host();
        host.setProfile(onLinux ? Host::Profile::Linux : Host::Profile::macOS);
        // The detector runs the find that lies under the fake root, so the real one has to be
        // copied there first. Without it the scan returns an empty list, as largeFilesWithoutFind
        // shows.
        QVERIFY(!copiedTool(system, QStringLiteral("/usr/bin/find")).isEmpty());
        const QString home = system.home();
        // Checked, because a file system that refuses a sparse file of this size would make every
        // later comparison fail for the wrong reason. The product 2,000,000,000 still fits an int,
        // whose limit is 2,147,483,647. The capital extension shows that case does not matter to
        // the detail.
        QVERIFY(
            !sparseFile(home + QLatin1Char('/') + videos + QStringLiteral("/Movie.MKV"), 2000 * 1000 * 1000)
                 .isEmpty());
        sparseFile(home + QStringLiteral("/Downloads/backup.tar.gz"), 200 * 1000 * 1000);
        // A plain file with a bundle's ending, in contrast to Big.app below, which is a folder.
        sparseFile(home + QStringLiteral("/Downloads/Tool.app"), 200 * 1000 * 1000);
        sparseFile(home + QStringLiteral("/Downloads/Setup.DMG"), 300 * kMiB);
        sparseFile(home + QStringLiteral("/Desktop/rawdump"), 150 * kMiB);
        sparseFile(home + QStringLiteral("/Pictures/.hidden.iso"), 101 * kMiB);
        sparseFile(home + QStringLiteral("/Music/small.mp3"), 5 * kMiB);
        // find rounds a size up to whole units before it compares. Exactly 100 MiB is 100 units,
        // which is not more than 100, while one byte more counts as 101 units and passes "+100M".
        sparseFile(home + QStringLiteral("/Music/exactly100.bin"), 100 * kMiB);  // not over 100 MiB
        sparseFile(home + QStringLiteral("/Music/over100.bin"), 100 * kMiB + 1); // is, to find
        // Counted from ~/Documents, depth5.bin is at level five (1, 2, 3, 4, the file) and
        // depth6.bin at level six, one past find's -maxdepth 5.
        sparseFile(home + QStringLiteral("/Documents/1/2/3/4/depth5.bin"), 120 * kMiB);
        sparseFile(home + QStringLiteral("/Documents/1/2/3/4/5/depth6.bin"), 120 * kMiB);
        sparseFile(home + QLatin1Char('/') + notScanned + QStringLiteral("/clip.mp4"), 400 * kMiB);
        // Only regular files are asked for, so the bundle is not an item itself, but a large file
        // inside it is listed on its own.
        QDir().mkpath(home + QStringLiteral("/Downloads/Big.app/Contents")); // a bundle is a folder
        sparseFile(home + QStringLiteral("/Downloads/Big.app/Contents/payload"), 110 * kMiB);

        const QList<CleanupItem> items = cleanup::scanLargeFiles(host);
        checkDefaults(items);
        // Sorted, because find gives the entries of a folder in whatever order the file system
        // stores them.
        QStringList found = names(items);
        found.sort();
        // Of the thirteen files made above, four are missing here: small.mp3 and exactly100.bin
        // are not large enough, depth6.bin lies too deep and clip.mp4 is in the other profile's
        // folder.
        QCOMPARE(found, (QStringList{QStringLiteral(".hidden.iso"), QStringLiteral("Movie.MKV"),
                                     QStringLiteral("Setup.DMG"), QStringLiteral("Tool.app"),
                                     QStringLiteral("backup.tar.gz"), QStringLiteral("depth5.bin"),
                                     QStringLiteral("over100.bin"), QStringLiteral("payload"),
                                     QStringLiteral("rawdump")}));

        // The lookup cannot give null for the names asked below, since the comparison above has
        // just found them in the list.
        const auto detailOf = [&](const QString& name) { return findItem(items, name)->detail; };
        QCOMPARE(detailOf(QStringLiteral("Movie.MKV")), QStringLiteral("Video file"));
        QCOMPARE(detailOf(QStringLiteral("backup.tar.gz")), QStringLiteral("Archive"));
        QCOMPARE(detailOf(QStringLiteral("Tool.app")), QStringLiteral("Application in ~/Downloads"));
        QCOMPARE(detailOf(QStringLiteral("Setup.DMG")),
                 QString::fromUtf8("Installer \xE2\x80\x94 probably safe to remove"));
        QCOMPARE(detailOf(QStringLiteral("rawdump")), QStringLiteral("Large file in ~/Desktop"));
        // The detail names the scanned folder and not the one the file lies in: depth5.bin is four
        // folders further down and still reads "~/Documents", and payload reads "~/Downloads"
        // although it is inside Big.app.
        QCOMPARE(detailOf(QStringLiteral("depth5.bin")), QStringLiteral("Large file in ~/Documents"));
        QCOMPARE(detailOf(QStringLiteral("payload")), QStringLiteral("Large file in ~/Downloads"));

        const CleanupItem* movie = findItem(items, QStringLiteral("Movie.MKV"));
        QCOMPARE(movie->path, home + QLatin1Char('/') + videos + QStringLiteral("/Movie.MKV"));
        QCOMPARE(movie->category, QStringLiteral("Large Files"));
        QCOMPARE(movie->size, 2000LL * 1000 * 1000); // the file's size, not its (sparse) disk use

        // Folder by folder in the fixed order.
        QStringList folders;
        // Takes the first path component below the home ("<home>/Music/over100.bin" gives "Music")
        // and notes it only when it differs from the one before. A folder whose items were split
        // by another's would be noted twice and fail the comparison.
        for (const CleanupItem& item : items) {
            const QString folder = item.path.mid(home.size() + 1).section(QLatin1Char('/'), 0, 0);
            if (folders.isEmpty() || folders.last() != folder)
                folders.append(folder);
        }
        QCOMPARE(folders, (QStringList{QStringLiteral("Downloads"), QStringLiteral("Documents"),
                                       QStringLiteral("Desktop"), videos, QStringLiteral("Music"),
                                       QStringLiteral("Pictures")}));
    }

    // A French account: the folders user-dirs.dirs names are read, the English ones are not, and
    // a folder it turns off (set to the home) is not walked at all.
    void frenchAccount() {
        FakeSystem system;
        // find serves the large files and du the old downloads, and both are looked up under the
        // fake root.
        QVERIFY(!copiedTool(system, QStringLiteral("/usr/bin/find")).isEmpty());
        QVERIFY(!copiedTool(system, QStringLiteral("/usr/bin/du")).isEmpty());
        const QString home = system.home();
        // The literal is broken before "chargements" because a \x escape takes every hex digit
        // that follows: \xA9 directly before "c" would be read as one longer number. The letters
        // after the other escapes are not hex digits, so no break is needed there.
        system.homeFile(QStringLiteral(".config/user-dirs.dirs"),
                        "XDG_DESKTOP_DIR=\"$HOME/\"\nXDG_DOWNLOAD_DIR=\"$HOME/T\xC3\xA9l\xC3\xA9"
                        "chargements\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
                        "XDG_MUSIC_DIR=\"$HOME/Musique\"\nXDG_PICTURES_DIR=\"$HOME/Images\"\n"
                        "XDG_VIDEOS_DIR=\"$HOME/Vid\xC3\xA9os\"\n");
        const QString downloads = home + QString::fromUtf8("/Téléchargements");
        QVERIFY(!sparseFile(downloads + QStringLiteral("/debian.iso"), 300 * kMiB).isEmpty());
        sparseFile(home + QString::fromUtf8("/Vidéos/vacances.mkv"), 500 * kMiB);
        // The English folders hold files that are just as large, and below one that is just as
        // old, so only the choice of folder can keep them out of the results.
        sparseFile(home + QStringLiteral("/Downloads/english.iso"), 300 * kMiB);
        sparseFile(home + QStringLiteral("/Videos/english.mkv"), 300 * kMiB);
        // With the desktop set to the home, a walk of "the desktop" would start at the home itself
        // and find this file first.
        sparseFile(home + QStringLiteral("/top.bin"), 300 * kMiB); // the home itself, "Desktop"
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // homeFile hands back the path it wrote, so the age is set after the content is in place.
        // Written the other way round, the file would be new again.
        QVERIFY(setModified(system.homeFile(QString::fromUtf8("Téléchargements/vieux.zip"), "z"),
                            now.addDays(-90)));
        QVERIFY(setModified(system.homeFile(QStringLiteral("Downloads/old.zip"), "z"), now.addDays(-90)));

        Host host = system.host();
        host.setProfile(Host::Profile::Linux);
        const QList<CleanupItem> large = cleanup::scanLargeFiles(host);
        // Compared without sorting: there is one large file per folder at this point, so the order
        // is the order of the folders, downloads before videos. That is also why rawdump is added
        // only afterwards.
        QCOMPARE(names(large), (QStringList{QStringLiteral("debian.iso"), QStringLiteral("vacances.mkv")}));
        QCOMPARE(large[0].path, downloads + QStringLiteral("/debian.iso"));
        QCOMPARE(large[1].detail, QStringLiteral("Video file"));
        sparseFile(downloads + QStringLiteral("/rawdump"), 200 * kMiB);
        // The pointer reaches into a temporary list. That works here because the list lives until
        // the end of the full expression in which QCOMPARE copies or compares the detail.
        QCOMPARE(findItem(cleanup::scanLargeFiles(host), QStringLiteral("rawdump"))->detail,
                 QString::fromUtf8("Large file in ~/Téléchargements"));

        // The same `now` that dated the files is passed in, so the ages do not depend on how long
        // the test has been running.
        const QList<CleanupItem> old = cleanup::scanOldDownloads(host, now);
        QCOMPARE(names(old), QStringList{QStringLiteral("vieux.zip")});
        QCOMPARE(old[0].path, downloads + QStringLiteral("/vieux.zip"));
    }

    void largeFileDetail_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<bool>("onLinux");
        // The dash is written as its three UTF-8 bytes and has to match the detail byte for byte.
        const QString installer = QString::fromUtf8("Installer \xE2\x80\x94 probably safe to remove");
        QTest::newRow("pkg") << "a.pkg" << installer << false;
        QTest::newRow("iso upper") << "disc.ISO" << installer << false;
        QTest::newRow("zip") << "x.zip"
                             << "Archive" << false;
        QTest::newRow("7z") << "x.7z"
                            << "Archive" << false;
        QTest::newRow("bz2 after tar") << "x.tar.bz2"
                                       << "Archive" << false;
        QTest::newRow("rar") << "x.Rar"
                             << "Archive" << false;
        QTest::newRow("m4v") << "film.m4v"
                             << "Video file" << false;
        QTest::newRow("avi") << "film.AVI"
                             << "Video file" << false;
        // This row and the next two hold names that only look like a known kind. "movie.mkv.part"
        // ends in "part", "weird." has nothing after its dot, and the dot of ".zip" starts the
        // name and sets off no extension. All three fall back to the wording for plain large
        // files.
        QTest::newRow("only the last extension counts") << "movie.mkv.part"
                                                        << "Large file in ~/Music" << false;
        QTest::newRow("trailing dot") << "weird."
                                      << "Large file in ~/Music" << false;
        QTest::newRow("dot name without extension") << ".zip"
                                                    << "Large file in ~/Music" << false;
        QTest::newRow("app") << "Thing.APP"
                             << "Application in ~/Music" << false;
        // Linux's own formats are named on Linux only; elsewhere they are large files.
        struct LinuxRow {
            // The label of the row, kept apart from the file name because it goes through addRow's
            // %s format and gets the system's name added.
            const char* name;
            const char* file;
            QString detail;
        };
        const QList<LinuxRow> linuxRows{
            {"deb", "tool_1.0_amd64.deb", installer},
            {"rpm", "tool-1.0.x86_64.rpm", installer},
            {"AppImage", "Editor-x86_64.AppImage", installer},
            {"flatpak", "app.flatpak", installer},
            {"flatpakref", "app.flatpakref", installer},
            {"snap", "core_1.snap", installer},
            {"xz", "linux-6.1.tar.xz", QStringLiteral("Archive")},
            {"zst", "backup.tar.zst", QStringLiteral("Archive")},
            {"tgz", "src.TGZ", QStringLiteral("Archive")},
            {"txz", "pkg.txz", QStringLiteral("Archive")},
            {"tbz2", "pkg.tbz2", QStringLiteral("Archive")},
            {"lz", "x.tar.lz", QStringLiteral("Archive")},
            {"lzma", "x.lzma", QStringLiteral("Archive")},
            {"webm", "talk.webm", QStringLiteral("Video file")},
        };
        // Each format makes two rows that share a file name and differ in profile and expected
        // detail, so fourteen formats give twenty-eight rows. The added system name keeps their
        // labels apart.
        for (const LinuxRow& row : linuxRows) {
            QTest::addRow("%s on Linux", row.name) << QString::fromUtf8(row.file) << row.detail << true;
            QTest::addRow("%s on macOS", row.name)
                << QString::fromUtf8(row.file) << QStringLiteral("Large file in ~/Music") << false;
        }
        // These formats are known under both profiles; the three rows check that the Linux table
        // adds to the common one and does not replace it.
        QTest::newRow("dmg on Linux") << "Setup.dmg" << installer << true;
        QTest::newRow("mkv on Linux") << "film.mkv"
                                      << "Video file" << true;
        QTest::newRow("plain on Linux") << "disk.img"
                                        << "Large file in ~/Music" << true;
    }

    void largeFileDetail() {
        QFETCH(QString, name);
        QFETCH(QString, detail);
        QFETCH(bool, onLinux);
        // No file is made for this: the detail has to come from the name, the folder's label and
        // the profile alone.
        QCOMPARE(cleanup::largeFileDetail(QStringLiteral("/h/Music/") + name, QStringLiteral("Music"),
                                          onLinux ? Profile::Linux : Profile::macOS),
                 detail);
    }

    // find's exact command line; its complaints on stderr never become paths, and a path it
    // prints that does not lie below the scanned folder (/etc/passwd, the neighbour
    // ~/Downloads-old, a way out through "..") is not taken.
    void largeFilesReadsOnlyFindsOutput() {
        FakeSystem system;
        const QString home = system.home();
        const QString big = sparseFile(home + QStringLiteral("/Downloads/big.bin"), 200 * kMiB);
        // This file exists and is large enough, so only the check on where a path lies can reject
        // it.
        QVERIFY(!sparseFile(home + QStringLiteral("/Downloads-old/big.bin"), 200 * kMiB).isEmpty());
        // Empty, but there: it gives find a second folder to be run on, which the log below counts
        // on.
        QDir().mkpath(home + QStringLiteral("/Documents"));
        // The script takes its first argument as the scanned folder. Each run logs its arguments,
        // complains on stderr, prints big.bin if the folder has one, and then prints the paths
        // that must be refused. The last printf adds two empty records and a path inside the
        // folder where no file exists, as when a file goes away between find's answer and the look
        // at its size.
        system.fakeTool(QStringLiteral("/usr/bin/find"),
                        "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$0.log\"; done\n"
                        "echo \"find: '$1/locked': Permission denied\" >&2\n"
                        "[ -f \"$1/big.bin\" ] && printf '%s\\0' \"$1/big.bin\"\n"
                        "printf '%s\\0' /etc/passwd \"$1-old/big.bin\" \"$1/../Downloads-old/big.bin\"\n"
                        "printf '\\0\\0%s/missing.bin\\0' \"$1\"\n");
        const QList<CleanupItem> items = cleanup::scanLargeFiles(system.host());
        // Two runs printed foreign paths, empty records and a missing file each, and a single real
        // item is left.
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().path, big);
        QCOMPARE(items.first().size, 200 * kMiB);

        // One run per existing folder, each with exactly these arguments.
        const QStringList log =
            QString::fromUtf8(readFile(system.root() + QStringLiteral("/usr/bin/find.log")))
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // -print0 ends each path with a zero byte, the one byte that cannot occur in a path, so a
        // file name with a line break in it stays in one piece.
        const QStringList args{QStringLiteral("-maxdepth"), QStringLiteral("5"),     QStringLiteral("-size"),
                               QStringLiteral("+100M"),     QStringLiteral("-type"), QStringLiteral("f"),
                               QStringLiteral("-print0")};
        // The two runs are checked as one flat list: folder, arguments, folder, arguments. A run
        // for a folder that does not exist, such as ~/Desktop here, would add lines and fail the
        // comparison.
        QCOMPARE(log, QStringList{home + QStringLiteral("/Downloads")} + args +
                          QStringList{home + QStringLiteral("/Documents")} + args);
    }

    // A find or brew that never ends (a dead mount, a network that never answers) is stopped at
    // its bound with everything it started, and the detector goes on without it.
    void stuckToolsEndAtTheirBound() {
        FakeSystem system;
        // Two folders, so that find is started twice and has to be cut off twice.
        sparseFile(system.home() + QStringLiteral("/Downloads/big.bin"), 200 * kMiB);
        sparseFile(system.home() + QStringLiteral("/Music/big.bin"), 200 * kMiB);
        const QString find = system.hangingTool(QStringLiteral("/usr/bin/find"));
        const QString brew = system.hangingTool(QStringLiteral("/usr/local/bin/brew"));
        // The first field is an empty stop token, which nothing can trigger, so only the 300 ms
        // bound can end the tools.
        const ScanLimits limits{{}, std::chrono::milliseconds(300)};
        QVERIFY(cleanup::scanLargeFiles(system.host(), limits).isEmpty());
        QVERIFY(cleanup::scanHomebrew(macHost(system), limits).isEmpty());
        for (const QString& tool : {find, brew}) {
            const QList<qint64> pids = toolProcessIds(tool);
            // An empty result alone would also come from a tool that was never started; a recorded
            // process id shows that it did run.
            QVERIFY2(!pids.isEmpty(), qPrintable(tool));
            // Tried again for a while, because a process can take a moment to vanish after it has
            // been told to end.
            QTRY_VERIFY(std::all_of(pids.cbegin(), pids.cend(), processHasEnded));
        }
        // One hanging run leaves two process ids, as the next test shows with its single run, so
        // two runs leave four.
        QCOMPARE(toolProcessIds(find).size(), 4); // each of the two folders got its own run
    }

    // A stop requested while a detector waits on its tool ends the tool and the detector at once.
    void stopEndsADetectorAtOnce() {
        FakeSystem system;
        sparseFile(system.home() + QStringLiteral("/Downloads/big.bin"), 200 * kMiB);
        sparseFile(system.home() + QStringLiteral("/Music/big.bin"), 200 * kMiB);
        const QString find = system.hangingTool(QStringLiteral("/usr/bin/find"));
        std::stop_source stop;
        // Starts out with an item in it, so the final check fails if the thread never stored its
        // result.
        QList<CleanupItem> items{item()};
        // The thread borrows the system and the list by reference, so both have to outlive it.
        // Only the stop token is given, which leaves the time bound at its default.
        std::thread detector([&] { items = cleanup::scanLargeFiles(system.host(), {stop.get_token()}); });
        // The stop has to come while the tool is running. Requested any earlier, it would test a
        // scan that never starts its tool.
        QTRY_VERIFY(!toolProcessIds(find).isEmpty());
        stop.request_stop();
        // join returns once the detector has come back, and from then on `items` can be read here
        // without a lock.
        detector.join();
        QVERIFY(items.isEmpty());
        // One run leaves two ids. Both folders hold a large file, so a detector that went on to
        // the next folder would have left four.
        QCOMPARE(toolProcessIds(find).size(), 2); // Music never ran
        const QList<qint64> pids = toolProcessIds(find);
        QTRY_VERIFY(std::all_of(pids.cbegin(), pids.cend(), processHasEnded));
    }

    void largeFilesWithoutFind() {
        FakeSystem system;
        sparseFile(system.home() + QStringLiteral("/Downloads/big.bin"), 200 * kMiB);
        QVERIFY(cleanup::scanLargeFiles(system.host()).isEmpty()); // no find under the root
        // A file at the right place that cannot be run is treated like no tool at all.
        system.rootFile(QStringLiteral("/usr/bin/find"), "not executable");
        QVERIFY(cleanup::scanLargeFiles(system.host()).isEmpty());
    }

    void oldDownloads() {
        FakeSystem system;
        // The two folders among the downloads are measured with du, so the copy has to be there
        // before the scan.
        QVERIFY(!copiedTool(system, QStringLiteral("/usr/bin/du")).isEmpty());
        // A fixed moment, so the ages below are exact to the second and the 30-day line can be
        // tested from both sides.
        const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
        const QString dl = system.homeDir(QStringLiteral("Downloads"));
        // A negative age puts the date after `now`. As in checkDefaults, a failed QVERIFY leaves
        // only this lambda.
        const auto aged = [&](const QString& path, qint64 secondsAgo) {
            QVERIFY(setModified(path, now.addSecs(-secondsAgo)));
        };
        constexpr qint64 day = 86400;
        // This entry and the next are 400 days old and still missing from the result: names that
        // start with a dot are left out.
        aged(system.homeFile(QStringLiteral("Downloads/.DS_Store"), "x"), 400 * day);
        aged(system.homeFile(QStringLiteral("Downloads/.hidden-old"), "x"), 400 * day);
        // Thirty days are 2,592,000 seconds and have to be exceeded. This file is exactly that old
        // and is not listed, while the next is 2,592,001 seconds old and is.
        aged(system.homeFile(QStringLiteral("Downloads/exactly30"), "x"), 30 * day);
        aged(system.homeFile(QStringLiteral("Downloads/justover30"), "12345"), 30 * day + 1);
        aged(system.homeFile(QStringLiteral("Downloads/recent"), "x"), 2 * day);
        // A date in the future gives a negative age, which is not over any limit.
        aged(system.homeFile(QStringLiteral("Downloads/future"), "x"), -5 * day);
        aged(system.homeFile(QStringLiteral("Downloads/year old.pdf"), QByteArray(3000, 'p')), 365 * day + 7);
        const QString empty = system.homeDir(QStringLiteral("Downloads/empty folder"));
        // 7,775,999 seconds, one short of 90 days. Days are cut to whole ones and not rounded, so
        // the detail has to say 89.
        aged(empty, 90 * day - 1);
        const QString folder = system.homeDir(QStringLiteral("Downloads/project"));
        system.homeFile(QStringLiteral("Downloads/project/data.bin"), QByteArray(10000, 'd'));
        // Dated after data.bin was written, because making an entry in a folder renews the
        // folder's own modification time.
        aged(folder, 61 * day);

        const QList<CleanupItem> items = cleanup::scanOldDownloads(system.host(), now);
        checkDefaults(items);
        // Sorted, since this test is about which entries are taken and not about their order.
        QStringList found = names(items);
        found.sort();
        QCOMPARE(found, (QStringList{QStringLiteral("empty folder"), QStringLiteral("justover30"),
                                     QStringLiteral("project"), QStringLiteral("year old.pdf")}));

        const CleanupItem* over = findItem(items, QStringLiteral("justover30"));
        QCOMPARE(over->detail, QStringLiteral("30 days old"));
        QCOMPARE(over->category, QStringLiteral("Old Downloads"));
        QCOMPARE(over->path, dl + QStringLiteral("/justover30"));
        // The length of "12345": a plain file counts by its bytes, not by the disk blocks it
        // fills.
        QCOMPARE(over->size, 5);
        QCOMPARE(findItem(items, QStringLiteral("year old.pdf"))->detail, QStringLiteral("365 days old"));
        QCOMPARE(findItem(items, QStringLiteral("empty folder"))->detail, QStringLiteral("89 days old"));

        // Folders are measured by du, so an empty one shows du's block, not 0.
        const auto duOf = [](const QString& path) {
            // Asks the machine's own du, because the blocks a folder takes depend on the file
            // system and cannot be written down here. The answer is "<KiB>, tab, <path>", so the
            // part before the tab times 1024 gives bytes.
            QProcess du;
            du.start(QStringLiteral("/usr/bin/du"), {QStringLiteral("-sk"), path});
            du.waitForFinished();
            return du.readAllStandardOutput().split('\t').first().toLongLong() * 1024;
        };
        QCOMPARE(findItem(items, QStringLiteral("empty folder"))->size, duOf(empty));
        QVERIFY(findItem(items, QStringLiteral("empty folder"))->size > 0);
        QCOMPARE(findItem(items, QStringLiteral("project"))->size, duOf(folder));
    }

    void oldDownloadsWithoutTheFolder() {
        // No Downloads folder has been made in this home yet.
        FakeSystem system;
        QVERIFY(cleanup::scanOldDownloads(system.host()).isEmpty());
        // Something does exist at the path now, so a test for mere existence would not be enough:
        // it has to be a folder.
        system.homeFile(QStringLiteral("Downloads"), "a file, not a folder");
        QVERIFY(cleanup::scanOldDownloads(system.host()).isEmpty());
    }

    // A link in Downloads is judged by its own date, not its target's, and never followed
    // into: an old link to a fresh file is old, a fresh link to an old file is not.
    void oldDownloadsJudgesLinksThemselves() {
        FakeSystem system;
        fakeDiskUsage(system);
        const QDateTime now = QDateTime::currentDateTimeUtc();
        const QString target = system.homeFile(QStringLiteral("elsewhere/target"), "x");
        const QString dl = system.homeDir(QStringLiteral("Downloads"));
        QVERIFY(QFile::link(target, dl + QStringLiteral("/old link")));
        // This sets the date of the link and leaves its target's alone, because setModified does
        // not follow links.
        QVERIFY(setModified(dl + QStringLiteral("/old link"), now.addDays(-40)));
        const QString oldTarget = system.homeFile(QStringLiteral("elsewhere/old"), "x");
        QVERIFY(setModified(oldTarget, now.addDays(-40)));
        // The link's own date is the moment of its making, so it is new although what it points to
        // is 40 days old.
        QVERIFY(QFile::link(oldTarget, dl + QStringLiteral("/fresh link")));
        QCOMPARE(names(cleanup::scanOldDownloads(system.host(), now)),
                 QStringList{QStringLiteral("old link")});
    }

    // Some file systems keep any 64-bit time, which in milliseconds no longer fits: a download
    // from the far past is as old as the count of days can say, not wrapped round to a few
    // decades, and one from the far future is not old.
    void oldDownloadsAtTheEndsOfTime() {
        // Where there is no /dev/shm the folder cannot be made, isValid() is false and the test is
        // skipped further down.
        QTemporaryDir dir(QStringLiteral("/dev/shm/lintbrook-XXXXXX")); // tmpfs keeps such times
        const QString home = dir.path() + QStringLiteral("/home");
        // Writes the file, sets its time and reads the time back. It is true only if the very same
        // second comes back, because a file system may store a nearer date without reporting an
        // error.
        const auto changedAt = [&](const char* name, qint64 seconds) {
            const QByteArray path = QFile::encodeName(home + QStringLiteral("/Downloads/")) + name;
            const struct timespec times[2]{{static_cast<time_t>(seconds), 0},
                                           {static_cast<time_t>(seconds), 0}};
            struct stat info {};
            return writeFile(QFile::decodeName(path), "x") &&
                   ::utimensat(AT_FDCWD, path.constData(), times, 0) == 0 &&
                   ::stat(path.constData(), &info) == 0 && info.st_mtim.tv_sec == seconds;
        };
        // 1LL << 62 is 4,611,686,018,427,387,904 seconds. A thousand times that is far beyond the
        // largest 64-bit number, 9,223,372,036,854,775,807, so the step to milliseconds cannot
        // hold it in either direction.
        if (!dir.isValid() || !changedAt("far past", -(1LL << 62)) || !changedAt("far future", 1LL << 62))
            QSKIP("no file system here keeps times that far out");
        // The Host is built by hand on this folder, since the test needs its home on a particular
        // file system and makes no FakeSystem.
        const QList<CleanupItem> items =
            cleanup::scanOldDownloads(Host(home, dir.path() + QStringLiteral("/root")),
                                      QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC));
        QCOMPARE(names(items), QStringList{QStringLiteral("far past")});
        // The age stops at the largest 64-bit count of milliseconds: 9,223,372,036,854,775,807
        // divided by the 86,400,000 milliseconds of a day gives 106,751,991,167 whole days.
        QCOMPARE(items.first().detail, QStringLiteral("106751991167 days old"));
    }

    void devCacheThreshold_data() {
        QTest::addColumn<bool>("asFolder");
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("listed");
        QTest::newRow("folder of exactly 50 MiB") << true << 52'428'800LL << false;
        // 52,428,800 bytes are 51,200 KiB. One KiB more is 51,201 KiB, or 52,429,824 bytes, the
        // next size a folder can be measured at.
        QTest::newRow("folder of 50 MiB and one block") << true << 52'429'824LL << true;
        QTest::newRow("file of exactly 50 MiB") << false << 52'428'800LL << false;
        QTest::newRow("file of 50 MiB and one byte") << false << 52'428'801LL << true;
    }
    // du measures folders in whole KiB, so the smallest folder over the line is one KiB over;
    // a cache that is a plain file is measured to the byte.
    void devCacheThreshold() {
        QFETCH(bool, asFolder);
        QFETCH(qint64, bytes);
        QFETCH(bool, listed);
        FakeSystem system;
        fakeDiskUsage(system);
        // One path serves both shapes. The folder is made from a count of KiB (52,429,824 / 1024 =
        // 51,201), the file from the exact number of bytes.
        const QString relative = QStringLiteral("Library/Developer/Xcode/DerivedData");
        if (asFolder)
            sizedFolder(system, relative, static_cast<int>(bytes / 1024));
        else
            QVERIFY(!sparseFile(system.home() + QLatin1Char('/') + relative, bytes).isEmpty());

        Host host = system.host();
        host.setProfile(Host::Profile::macOS);
        const QList<CleanupItem> items = cleanup::scanDevCaches(host);
        // The limit itself is not enough: a cache has to be larger than 50 MiB to be listed.
        QCOMPARE(items.size(), listed ? 1 : 0);
        if (listed) {
            QCOMPARE(items.first().name, QStringLiteral("DerivedData"));
            QCOMPARE(items.first().path, system.home() + QLatin1Char('/') + relative);
            QCOMPARE(items.first().size, bytes);
            QCOMPARE(items.first().category, QStringLiteral("Dev Caches"));
            QCOMPARE(items.first().detail, QString::fromUtf8("Xcode DerivedData \xE2\x80\x94 rebuild cache"));
        }
    }

    void everyDevCacheInTableOrder() {
        FakeSystem system;
        fakeDiskUsage(system);
        // Stands in the detector's own order, as do the names and details compared below. A row
        // added to the macOS table needs an entry in all three lists, at the same place.
        const QStringList relatives{
            QStringLiteral("Library/Developer/Xcode/DerivedData"),
            QStringLiteral("Library/Developer/Xcode/Archives"),
            QStringLiteral("Library/Developer/Xcode/iOS DeviceSupport"),
            QStringLiteral("Library/Developer/CoreSimulator/Devices"),
            QStringLiteral("Library/Caches/CocoaPods"),
            QStringLiteral(".gradle/caches"),
            QStringLiteral(".cargo/registry"),
            QStringLiteral(".npm/_cacache"),
            QStringLiteral("Library/Caches/Yarn"),
            QStringLiteral(".cache/pip"),
            QStringLiteral("Library/Caches/com.apple.dt.Xcode"),
        };
        // Listed in reverse so that creation order cannot pass for table order.
        for (qsizetype i = relatives.size() - 1; i >= 0; --i)
            sizedFolder(system, relatives[i], 60 * 1024 + static_cast<int>(i));
        // Made after the loop, whose pip row is what brings ~/.cache into being.
        QVERIFY(QFile::link(system.home() + QStringLiteral("/nowhere"),
                            system.home() + QStringLiteral("/.cache/dangling"))); // not a row anyway

        Host host = system.host();
        host.setProfile(Host::Profile::macOS);
        const QList<CleanupItem> items = cleanup::scanDevCaches(host);
        checkDefaults(items);
        // The name is the last part of the path, so Gradle's folder reads only "caches". It is the
        // detail that tells the user whose cache it is.
        QCOMPARE(names(items),
                 (QStringList{QStringLiteral("DerivedData"), QStringLiteral("Archives"),
                              QStringLiteral("iOS DeviceSupport"), QStringLiteral("Devices"),
                              QStringLiteral("CocoaPods"), QStringLiteral("caches"),
                              QStringLiteral("registry"), QStringLiteral("_cacache"), QStringLiteral("Yarn"),
                              QStringLiteral("pip"), QStringLiteral("com.apple.dt.Xcode")}));
        QStringList details;
        for (const CleanupItem& item : items)
            details.append(item.detail);
        const QString dash = QString::fromUtf8(" \xE2\x80\x94 ");
        QCOMPARE(details,
                 (QStringList{QStringLiteral("Xcode DerivedData") + dash + QStringLiteral("rebuild cache"),
                              QStringLiteral("Xcode Archives") + dash + QStringLiteral("old app builds"),
                              QStringLiteral("Xcode iOS Device Support") + dash +
                                  QStringLiteral("old device symbols"),
                              QStringLiteral("iOS Simulators"), QStringLiteral("CocoaPods cache"),
                              QStringLiteral("Gradle cache"), QStringLiteral("Rust cargo registry cache"),
                              QStringLiteral("npm cache"), QStringLiteral("Yarn cache"),
                              QStringLiteral("pip cache"), QStringLiteral("Xcode cache")}));
        // Row 5 is checked in full to show that name, path and size belong together. The loop gave
        // each folder a size of its own, 61,440 KiB plus its index, so 61,445 KiB (62,919,680
        // bytes) can only be row 5.
        QCOMPARE(items[5].path, system.home() + QStringLiteral("/.gradle/caches"));
        QCOMPARE(items[5].size, (60 * 1024 + 5) * 1024LL);

        // A row whose path is a dangling link names nothing: skipped.
        QVERIFY(QDir(system.home() + QStringLiteral("/.cache/pip")).removeRecursively());
        // The link takes the exact path of the pip row, which leaves ten of the eleven rows.
        QVERIFY(QFile::link(system.home() + QStringLiteral("/nowhere"),
                            system.home() + QStringLiteral("/.cache/pip")));
        QCOMPARE(cleanup::scanDevCaches(host).size(), 10);
    }

    // The Linux caches over a fake home: each row of `home` (buildHome's lines; "cache" is a
    // folder the fake du measures as 60,000 KiB) and what is offered for it, in table order, as
    // "name|path|detail". Toolchains, environments and whatever leads out of the home never are.
    void linuxDevCaches_data() {
        QTest::addColumn<QByteArrayList>("home");
        QTest::addColumn<QString>("xdgCacheHome"); // "~/..." or "/..." as buildHome writes paths
        QTest::addColumn<QStringList>("offered");
        const QString dash = QString::fromUtf8(" \u2014 ");
        // The folders are listed in the reverse of the offered order, so a result that follows
        // creation order fails. This row covers the whole Linux table: a cache added to the
        // detector needs a line in both lists.
        QTest::newRow("every cache")
            << QByteArrayList{"cache ~/.cache/huggingface/hub",
                              "cache ~/.cache/bazel",
                              "cache ~/.nvm/.cache",
                              "cache ~/anaconda3/pkgs",
                              "cache ~/miniconda3/pkgs",
                              "cache ~/.conda/pkgs",
                              "cache ~/.cache/JetBrains",
                              "cache ~/.ccache",
                              "cache ~/.cache/ccache",
                              "cache ~/.gradle/wrapper/dists",
                              "cache ~/.gradle/caches",
                              "cache ~/.m2/repository",
                              "cache ~/.cargo/git",
                              "cache ~/.cargo/registry",
                              "cache ~/go/pkg/mod",
                              "cache ~/.cache/go-build",
                              "cache ~/.cache/pnpm",
                              "cache ~/.local/share/pnpm/store",
                              "cache ~/.cache/yarn",
                              "cache ~/.npm/_cacache",
                              "cache ~/.cache/pip"}
            << QString()
            << QStringList{
                   QStringLiteral("pip|~/.cache/pip|pip cache"),
                   QStringLiteral("npm|~/.npm/_cacache|npm cache"),
                   QStringLiteral("Yarn|~/.cache/yarn|Yarn cache"),
                   QStringLiteral("pnpm store|~/.local/share/pnpm/store|pnpm store") + dash +
                       QStringLiteral("packages are fetched again"),
                   QStringLiteral("pnpm|~/.cache/pnpm|pnpm cache"),
                   QStringLiteral("Go build cache|~/.cache/go-build|Go build cache") + dash +
                       QStringLiteral("rebuild cache"),
                   QStringLiteral("Go modules|~/go/pkg/mod|Go module cache") + dash +
                       QStringLiteral("modules download again"),
                   QStringLiteral("Cargo registry|~/.cargo/registry|Rust cargo registry cache"),
                   QStringLiteral("Cargo git|~/.cargo/git|Rust cargo git checkouts"),
                   QStringLiteral("Maven|~/.m2/repository|Maven repository") + dash +
                       QStringLiteral("downloads again"),
                   QStringLiteral("Gradle caches|~/.gradle/caches|Gradle cache"),
                   QStringLiteral("Gradle wrappers|~/.gradle/wrapper/dists|Gradle wrapper distributions"),
                   QStringLiteral("ccache|~/.cache/ccache|ccache compiler cache"),
                   QStringLiteral("ccache|~/.ccache|ccache compiler cache"),
                   QStringLiteral("JetBrains|~/.cache/JetBrains|JetBrains IDE caches"),
                   QStringLiteral("conda|~/.conda/pkgs|conda package cache"),
                   QStringLiteral("Miniconda|~/miniconda3/pkgs|conda package cache"),
                   QStringLiteral("Anaconda|~/anaconda3/pkgs|conda package cache"),
                   QStringLiteral("nvm|~/.nvm/.cache|nvm download cache"),
                   QStringLiteral("Bazel|~/.cache/bazel|Bazel cache"),
                   QStringLiteral("Hugging Face|~/.cache/huggingface/hub|Hugging Face hub") + dash +
                       QStringLiteral("models download again when next used"),
               };
        // Several of these are direct neighbours of real caches: ~/.cargo/bin beside
        // ~/.cargo/registry, ~/.nvm/versions beside ~/.nvm/.cache, huggingface/datasets beside
        // huggingface/hub. Each is as large as a cache that is offered, so only its place keeps it
        // out.
        QTest::newRow("toolchains, environments and the macOS places are not caches")
            << QByteArrayList{"cache ~/.rustup/toolchains",
                              "cache ~/.cargo/bin",
                              "cache ~/go/bin",
                              "cache ~/go/pkg/sumdb",
                              "cache ~/.venv",
                              "cache ~/.local/share/virtualenvs/app",
                              "cache ~/miniconda3/envs/ml",
                              "cache ~/.sdkman/candidates",
                              "cache ~/.nvm/versions",
                              "cache ~/.cache/huggingface/datasets",
                              "cache ~/Library/Caches/Yarn",
                              "cache ~/Library/Developer/Xcode/DerivedData"}
            << QString() << QStringList{};
        // One row is an empty folder and the other a folder with a small file: both places are in
        // the table, and both are under the limit.
        QTest::newRow("50 MiB or less is not offered")
            << QByteArrayList{"dir ~/.cache/pip", "small ~/.m2/repository/x.jar"} << QString()
            << QStringList{};
        // The pip cache left in ~/.cache is large too and is not offered. npm keeps its cache
        // outside the cache folder, so moving that folder does not affect it.
        QTest::newRow("a moved cache folder is read instead of ~/.cache")
            << QByteArrayList{"cache ~/.cache/pip", "cache ~/var/cache/pip", "cache ~/.npm/_cacache"}
            << QStringLiteral("~/var/cache")
            << QStringList{QStringLiteral("pip|~/var/cache/pip|pip cache"),
                           QStringLiteral("npm|~/.npm/_cacache|npm cache")};
        // A cache folder outside the home is ignored and ~/.cache takes its place, which is why
        // the Go build cache still appears.
        QTest::newRow("a cache folder named outside the home is not read")
            << QByteArrayList{"cache /cache/pip", "cache ~/.cache/go-build"} << QStringLiteral("/cache")
            << QStringList{QStringLiteral("Go build cache|~/.cache/go-build|Go build cache") + dash +
                           QStringLiteral("rebuild cache")};
        // Covers the three places a link can sit: the cache folder as a whole, a folder above the
        // cache, and the cache itself. Each leads to a large folder outside the home.
        QTest::newRow("caches linked out of the home are not offered")
            << QByteArrayList{"cache /c/pip",   "link ~/.cache /c", "cache /m2/repository",
                              "link ~/.m2 /m2", "cache /hub",       "link ~/.cargo/registry /hub"}
            << QString() << QStringList{};
        // Two rows of the table lead to the same folder. It is offered a single time, so its space
        // is not counted twice, and under its real path, so what is offered is the folder and not
        // a link to it.
        QTest::newRow("a cache linked within the home is offered where it is, once")
            << QByteArrayList{"cache ~/big/ccache", "link ~/.cache/ccache ~/big/ccache",
                              "link ~/.ccache ~/big/ccache"}
            << QString() << QStringList{QStringLiteral("ccache|~/big/ccache|ccache compiler cache")};
    }
    void linuxDevCaches() {
        QFETCH(QByteArrayList, home);
        QFETCH(QString, xdgCacheHome);
        QFETCH(QStringList, offered);
        FakeSystem system;
        fakeDiskUsage(system);
        QVERIFY(buildHome(system, home));
        Host host = system.host();
        host.setProfile(Host::Profile::Linux);
        // Left unset when the row names no folder, so those rows test the default place, ~/.cache.
        if (!xdgCacheHome.isEmpty())
            host.setXdgVariable(QStringLiteral("XDG_CACHE_HOME"),
                                QFile::decodeName(fixturePath(system, xdgCacheHome.toUtf8())));

        const QList<CleanupItem> items = cleanup::scanDevCaches(host);
        checkDefaults(items);
        QStringList found;
        for (const CleanupItem& item : items) {
            QCOMPARE(item.category, QStringLiteral("Dev Caches"));
            // 60,000 KiB are 61,440,000 bytes, comfortably above the 52,428,800 of the limit.
            QCOMPARE(item.size, 60000 * 1024LL);
            QVERIFY(item.path.startsWith(system.home() + QLatin1Char('/')));
            found.append(item.name + QLatin1Char('|') + QLatin1Char('~') +
                         item.path.mid(system.home().size()) + QLatin1Char('|') + item.detail);
        }
        // Compared unsorted, so the order of the table is part of what is tested.
        QCOMPARE(found, offered);
    }

    // Build output over a fake Linux home: each row's home (buildHome's lines; "old" makes an
    // entry 90 days old, everything else is new) and what is offered, as "name|path|detail".
    void buildOutput_data() {
        QTest::addColumn<QByteArrayList>("home");
        QTest::addColumn<QStringList>("offered");
        const QString untouched = QString::fromUtf8(" \u2014 project untouched for 90 days");
        // The "old" lines come last, and the one for lib comes after the one for the file in it,
        // since writing a file renews its folder. node_modules and the project folder itself stay
        // new, and the project still counts as untouched: the dates that decide are those of its
        // other entries.
        const QByteArrayList web{"small ~/src/web/package.json",
                                 "small ~/src/web/lib/app.js",
                                 "small ~/src/web/node_modules/left-pad/index.js",
                                 "old ~/src/web/package.json",
                                 "old ~/src/web/lib/app.js",
                                 "old ~/src/web/lib"};
        QTest::newRow("an npm project untouched for 90 days")
            << web
            << QStringList{QStringLiteral("web/node_modules|~/src/web/node_modules|Rebuilt by npm install") +
                           untouched};
        // A single new file two levels down is enough, although the manifest and all the other
        // sources are 90 days old.
        QTest::newRow("a project changed since is in use")
            << web + QByteArrayList{"small ~/src/web/lib/new.js"} << QStringList{};
        // Both Rust and Maven build into "target", and the manifest beside it (Cargo.toml or
        // pom.xml) decides which command is named. The Gradle project gives two rows.
        // ~/git/nv/venv is not offered: it has no pyvenv.cfg, unlike ~/git/py/.venv.
        QTest::newRow("every kind, in the personal folders and the code folders")
            << QByteArrayList{"small ~/code/rs/Cargo.toml",
                              "dir ~/code/rs/target/debug",
                              "old ~/code/rs/Cargo.toml",
                              "small ~/Documents/j/pom.xml",
                              "dir ~/Documents/j/target",
                              "old ~/Documents/j/pom.xml",
                              "small ~/work/g/build.gradle.kts",
                              "dir ~/work/g/build",
                              "dir ~/work/g/.gradle",
                              "old ~/work/g/build.gradle.kts",
                              "small ~/git/py/main.py",
                              "small ~/git/py/.venv/pyvenv.cfg",
                              "old ~/git/py/main.py",
                              "dir ~/git/nv/venv/bin",
                              "small ~/git/nv/run.py",
                              "old ~/git/nv/run.py"}
            << QStringList{QStringLiteral("j/target|~/Documents/j/target|Rebuilt by mvn package") + untouched,
                           QStringLiteral("rs/target|~/code/rs/target|Rebuilt by cargo build") + untouched,
                           QStringLiteral("py/.venv|~/git/py/.venv|Rebuilt by python -m venv") + untouched,
                           QStringLiteral("g/build|~/work/g/build|Rebuilt by gradle build") + untouched,
                           QStringLiteral("g/.gradle|~/work/g/.gradle|Rebuilt by gradle build") + untouched};
        // Counted from ~/projects, "a" is the sixth folder down (1, 2, 3, 4, 5, a) and "b" the
        // seventh.
        QTest::newRow("six levels down, not seven")
            << QByteArrayList{"small ~/projects/1/2/3/4/5/a/package.json",
                              "dir ~/projects/1/2/3/4/5/a/node_modules",
                              "old ~/projects/1/2/3/4/5/a/package.json",
                              "small ~/projects/1/2/3/4/5/6/b/package.json",
                              "dir ~/projects/1/2/3/4/5/6/b/node_modules",
                              "old ~/projects/1/2/3/4/5/6/b/package.json"}
            << QStringList{QStringLiteral(
                               "a/node_modules|~/projects/1/2/3/4/5/a/node_modules|Rebuilt by npm install") +
                           untouched};
        // ~/dev would be a code folder, but it is a link to a project outside the home. ~/src/q is
        // a real project whose node_modules is a link: removing that would not remove what takes
        // the space.
        QTest::newRow("links out of the home and link outputs are not followed")
            << QByteArrayList{"small /p/package.json",         "dir /p/node_modules",
                              "old /p/package.json",           "link ~/dev /p",
                              "small ~/src/q/package.json",    "dir /nm",
                              "link ~/src/q/node_modules /nm", "old ~/src/q/package.json"}
            << QStringList{};
    }
    void buildOutput() {
        QFETCH(QByteArrayList, home);
        QFETCH(QStringList, offered);
        FakeSystem system;
        fakeDiskUsage(system);
        QVERIFY(buildHome(system, home));
        Host host = system.host();
        host.setProfile(Host::Profile::Linux);

        const QList<CleanupItem> items = cleanup::scanBuildOutput(host);
        checkDefaults(items);
        QStringList found;
        for (const CleanupItem& item : items) {
            QCOMPARE(item.category, QStringLiteral("Build Output"));
            found.append(item.name + QLatin1Char('|') + QLatin1Char('~') +
                         item.path.mid(system.home().size()) + QLatin1Char('|') + item.detail);
        }
        QCOMPARE(found, offered);
        // The same home under the other profile offers nothing, so build output is looked for on
        // Linux only.
        host.setProfile(Host::Profile::macOS);
        QVERIFY(cleanup::scanBuildOutput(host).isEmpty());
    }

    // The walks end where they are told to: a stopped scan walks nothing and offers nothing, and
    // a walk that runs out of entries says it was cut short.
    void walksAreBoundedAndStoppable() {
        FakeSystem system;
        fakeDiskUsage(system);
        QVERIFY(buildHome(system, {"small ~/src/web/package.json", "dir ~/src/web/node_modules",
                                   "old ~/src/web/package.json", "small ~/.local/share/Trash/files/a",
                                   "cache ~/.cache/pip"}));
        Host host = system.host();
        host.setProfile(Host::Profile::Linux);
        // Both scans have to find something in this home first. Otherwise the empty lists after
        // the stop would prove nothing.
        QCOMPARE(cleanup::scanBuildOutput(host).size(), 1);
        QCOMPARE(cleanup::scanTrash(host).size(), 1);
        std::stop_source stop;
        stop.request_stop();
        // The token is already stopped when the scans get it, unlike in stopEndsADetectorAtOnce,
        // where the stop arrives in the middle of one.
        const ScanLimits stopped{stop.get_token()};
        QVERIFY(cleanup::scanBuildOutput(host, stopped).isEmpty());
        QVERIFY(cleanup::scanTrash(host, stopped).isEmpty());
        QVERIFY(cleanup::scanDevCaches(host, stopped).isEmpty());

        int visited = 0;
        // Called once for each folder the walk reaches; answering `descend` sends the walk into
        // all of them, so only a bound or a stop can end it early.
        const auto count = [&](const QString&, int, const FolderListing&) {
            ++visited;
            return WalkOn::descend;
        };
        // The return value says whether the walk got through: false after three entries, true for
        // the same home with the default bounds.
        QVERIFY(!walkFolders(system.home(), WalkBounds{.maxEntries = 3}, {}, count));
        QVERIFY(walkFolders(system.home(), WalkBounds{}, {}, count));
        // The two walks above have raised the count. Set back to zero, it shows that a stopped
        // walk reports itself unfinished without calling the visitor even once.
        visited = 0;
        QVERIFY(!walkFolders(system.home(), WalkBounds{}, stopped, count));
        QCOMPARE(visited, 0);
    }

    void homebrew_data() {
        QTest::addColumn<bool>("atOpt");
        QTest::addColumn<bool>("atLocal");
        QTest::addColumn<QByteArray>("output"); // printf format of the dry run
        QTest::addColumn<int>("count");         // -1: no item
        QTest::addColumn<QString>("ran");       // which brew ran
        QTest::newRow("three lines and a trailing newline")
            << true << false << QByteArray("Would remove: a\\nWould remove: b\\nWould remove: c\\n") << 3
            << "/opt/homebrew/bin/brew";
        // The place under /opt is asked first, and the second brew must not run at all, which its
        // missing log shows.
        QTest::newRow("both present: only the first runs")
            << true << true << QByteArray("one\\ntwo\\n") << 2 << "/opt/homebrew/bin/brew";
        QTest::newRow("only the second") << false << true << QByteArray("one") << 1 << "/usr/local/bin/brew";
        QTest::newRow("blank lines do not count")
            << true << false << QByteArray("\\n\\none\\n\\n\\ntwo\\n\\n") << 2 << "/opt/homebrew/bin/brew";
        // With nothing to remove there is no item, although the cache folder exists and takes up
        // space. Output made only of line ends counts as nothing, too.
        QTest::newRow("prints nothing") << true << false << QByteArray("") << -1 << "/opt/homebrew/bin/brew";
        QTest::newRow("prints only newlines")
            << true << false << QByteArray("\\n\\n") << -1 << "/opt/homebrew/bin/brew";
        // The output given here is never used, since no brew is made to print it.
        QTest::newRow("no brew at all") << false << false << QByteArray("x") << -1 << "";
    }
    void homebrew() {
        QFETCH(bool, atOpt);
        QFETCH(bool, atLocal);
        QFETCH(QByteArray, output);
        QFETCH(int, count);
        QFETCH(QString, ran);
        FakeSystem system;
        fakeDiskUsage(system);
        // 2 MiB is far below the 50 MiB asked of developer caches. The Homebrew item has no such
        // minimum.
        sizedFolder(system, QStringLiteral("Library/Caches/Homebrew"), 2048);
        const QString opt = QStringLiteral("/opt/homebrew/bin/brew");
        const QString local = QStringLiteral("/usr/local/bin/brew");
        if (atOpt)
            fakeBrew(system, opt, output);
        if (atLocal)
            fakeBrew(system, local, output);

        const QList<CleanupItem> items = cleanup::scanHomebrew(macHost(system));
        checkDefaults(items);
        QCOMPARE(items.size(), count < 0 ? 0 : 1);
        if (count >= 0) {
            const CleanupItem& item = items.first();
            QCOMPARE(item.name, QStringLiteral("Homebrew Cache"));
            QCOMPARE(item.path, system.home() + QStringLiteral("/Library/Caches/Homebrew"));
            QCOMPARE(item.category, QStringLiteral("Homebrew"));
            QCOMPARE(item.detail, QString::number(count) +
                                      QString::fromUtf8(" old versions/downloads to clean \xE2\x80\x94 run "
                                                        "`brew cleanup`"));
            QCOMPARE(item.size, 2048 * 1024);
        }
        // Both places are checked for each row. A brew that ran has logged exactly one run with
        // these two arguments, so it was asked for a dry run and nothing else; one that did not
        // run has left no log, which reads as empty.
        for (const QString& brew : {opt, local}) {
            const QByteArray log = readFile(system.root() + brew + QStringLiteral(".log"));
            QCOMPARE(log, brew == ran ? QByteArray("run\ncleanup\n--dry-run\n") : QByteArray());
        }
    }

    // The thumbnails and the browsers' disk caches, their cache folders only; the cache of a
    // browser that is open (its lock names a running process) is listed but cannot be ticked.
    void caches_data() {
        QTest::addColumn<QByteArrayList>("home");
        QTest::addColumn<QStringList>("locks"); // "~/<link>=<text>": <live>, <ended>, <host> replaced
        QTest::addColumn<QStringList>("offered");
        const QString dash = QString::fromUtf8(" \u2014 ");
        const QString browse =
            QStringLiteral("Browser cache") + dash + QStringLiteral("filled again as you browse");
        // Both locks are left over from processes that have ended, as after a crash, and so do not
        // count as open. startupCache and Local Storage are as large as the caches offered here
        // and are left out. A Chromium-style profile called Default is not named in the title, any
        // other is: "Chrome cache (Profile 1)".
        QTest::newRow("thumbnails and every browser, closed")
            << QByteArrayList{"cache ~/.cache/thumbnails",
                              "cache ~/.cache/mozilla/firefox/ab12.default-release/cache2",
                              "cache ~/.cache/mozilla/firefox/ab12.default-release/startupCache",
                              "dir ~/.mozilla/firefox/ab12.default-release",
                              "cache ~/snap/firefox/common/.cache/mozilla/firefox/cd34.default/cache2",
                              "cache ~/.cache/chromium/Default/Cache",
                              "cache ~/.cache/chromium/Default/Code Cache",
                              "cache ~/.config/chromium/Default/Local Storage",
                              "cache ~/.cache/google-chrome/Profile 1/Cache",
                              "cache ~/.cache/BraveSoftware/Brave-Browser/Default/Cache"}
            << QStringList{"~/.mozilla/firefox/ab12.default-release/lock=127.0.1.1:+<ended>",
                           "~/.config/chromium/SingletonLock=<host>-<ended>"}
            << QStringList{
                   QStringLiteral("Thumbnails|~/.cache/thumbnails|Thumbnail cache") + dash +
                       QStringLiteral("made again as folders are viewed"),
                   "Firefox cache (ab12.default-release)|~/.cache/mozilla/firefox/ab12.default-release/"
                   "cache2|" +
                       browse,
                   "Firefox cache (cd34.default)|~/snap/firefox/common/.cache/mozilla/firefox/cd34.default/"
                   "cache2|" +
                       browse,
                   "Chromium cache|~/.cache/chromium/Default/Cache|" + browse,
                   "Chromium code cache|~/.cache/chromium/Default/Code Cache|" + browse,
                   "Chrome cache (Profile 1)|~/.cache/google-chrome/Profile 1/Cache|" + browse,
                   "Brave cache|~/.cache/BraveSoftware/Brave-Browser/Default/Cache|" + browse};
        // Firefox has a lock for each profile, so old.default stays tickable beside the open one.
        // Chromium has one for the whole browser, which also covers Profile 2. Chrome's lock names
        // another machine: whether a process runs there cannot be told here, so the browser counts
        // as open even though that id has ended on this one.
        QTest::newRow("open browsers: listed, not tickable")
            << QByteArrayList{"cache ~/.cache/mozilla/firefox/ab12.default-release/cache2",
                              "cache ~/.cache/mozilla/firefox/old.default/cache2",
                              "dir ~/.mozilla/firefox/old.default",
                              "cache ~/.cache/chromium/Default/Cache",
                              "cache ~/.cache/chromium/Profile 2/Cache",
                              "cache ~/.cache/google-chrome/Default/Cache"}
            << QStringList{"~/.mozilla/firefox/ab12.default-release/lock=127.0.1.1:+<live>",
                           "~/.config/chromium/SingletonLock=<host>-<live>",
                           "~/.config/google-chrome/SingletonLock=elsewhere.example-<ended>"}
            << QStringList{
                   "Firefox cache (ab12.default-release)|~/.cache/mozilla/firefox/ab12.default-release/"
                   "cache2|Firefox is open" +
                       dash + "close it to clean this cache (not tickable)",
                   "Firefox cache (old.default)|~/.cache/mozilla/firefox/old.default/cache2|" + browse,
                   "Chromium cache|~/.cache/chromium/Default/Cache|Chromium is open" + dash +
                       "close it to clean this cache (not tickable)",
                   "Chromium cache (Profile 2)|~/.cache/chromium/Profile 2/Cache|Chromium is open" + dash +
                       "close it to clean this cache (not tickable)",
                   "Chrome cache|~/.cache/google-chrome/Default/Cache|Chrome is open" + dash +
                       "close it to clean this cache (not tickable)"};
        // The thumbnails folder exists but is empty. The other two are large but reached through a
        // link, once at the cache itself and once at the browser's folder.
        QTest::newRow("small, linked out of the home, or a link itself: not offered")
            << QByteArrayList{"dir ~/.cache/thumbnails", "cache /c/cache2",
                              "link ~/.cache/mozilla/firefox/x.default/cache2 /c/cache2",
                              "cache /chromium/Default/Cache", "link ~/.cache/chromium /chromium"}
            << QStringList{} << QStringList{};
    }
    void caches() {
        QFETCH(QByteArrayList, home);
        QFETCH(QStringList, locks);
        QFETCH(QStringList, offered);
        FakeSystem system;
        fakeDiskUsage(system);
        // Browsers name their folders with spaces ("Code Cache", "Profile 1"), which end a path
        // for buildHome: a cache or folder of the home takes the rest of its line.
        for (const QByteArray& line : home) {
            // Everything after the first space, so "cache ~/.cache/google-chrome/Profile 1/Cache"
            // keeps the space inside its path. The branches below then drop the leading "~/",
            // since both helpers take paths relative to the home.
            const QString path = QString::fromUtf8(line.mid(line.indexOf(' ') + 1));
            if (line.startsWith("cache ~/"))
                sizedFolder(system, path.mid(2), 60000);
            else if (line.startsWith("dir ~/"))
                system.homeDir(path.mid(2));
            else
                QVERIFY(buildHome(system, {line}));
        }
        const QString ended = QString::number(endedProcess());
        // Taken by value because replace() edits the string in place and the row's own list is
        // constant.
        for (QString lock : locks) {
            lock.replace(QStringLiteral("<live>"), QString::number(::getpid()))
                .replace(QStringLiteral("<ended>"), ended)
                .replace(QStringLiteral("<host>"), hostName());
            // The link's path is what stands before the first "=", without its "~". The rest is
            // the link's text.
            const QString link = system.home() + lock.section(QLatin1Char('='), 0, 0).mid(1);
            QDir().mkpath(QFileInfo(link).path());
            // The text names a host and a process and is not the path of anything, so the link
            // dangles on purpose: a reader has to look at the link's text and not at what it leads
            // to.
            QCOMPARE(::symlink(lock.section(QLatin1Char('='), 1, -1).toLocal8Bit().constData(),
                               QFile::encodeName(link).constData()),
                     0);
        }
        Host host = system.host();
        host.setProfile(Host::Profile::Linux);
        const QList<CleanupItem> items = cleanup::scanCaches(host);
        for (const CleanupItem& item : items) {
            QCOMPARE(item.category, QStringLiteral("Caches"));
            QCOMPARE(item.size, 60000 * 1024LL);
        }
        // rowsOf adds the "(not tickable)" mark, so this one comparison also covers whether a
        // browser was taken to be open.
        QCOMPARE(rowsOf(items, system), offered);
        host.setProfile(Host::Profile::macOS);
        QVERIFY(cleanup::scanCaches(host).isEmpty());
    }

    // Firefox also holds a lock on .parentlock while it runs, which the system drops when it
    // ends, however it ends: a profile locked so by another process is open.
    void firefoxParentLock() {
        FakeSystem system;
        fakeDiskUsage(system);
        QVERIFY(buildHome(system, {"cache ~/.cache/mozilla/firefox/p.default/cache2",
                                   "small ~/.mozilla/firefox/p.default/.parentlock"}));
        Host host = system.host();
        host.setProfile(Host::Profile::Linux);
        const QByteArray lockFile =
            QFile::encodeName(system.home() + QStringLiteral("/.mozilla/firefox/p.default/.parentlock"));
        // .parentlock stays behind when Firefox ends, so finding the file says nothing; only a
        // lock held on it does.
        QCOMPARE(cleanup::scanCaches(host).value(0).tickable, true); // the file alone: closed

        // Over this pipe the child reports that it has the lock. Without it, the scan could run
        // before the lock is taken.
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        // A second process is needed because fcntl locks belong to a process: one held by the test
        // itself would not stand in the way of the test's own query.
        const pid_t holder = ::fork();
        if (holder == 0) {
            const int fd = ::open(lockFile.constData(), O_RDWR);
            // Start and length stay zero, which to fcntl means from the beginning of the file to
            // its end, however long it is.
            struct flock lock {};
            lock.l_type = F_WRLCK;
            lock.l_whence = SEEK_SET;
            // 'y' only if the file could be opened and locked. The child then pauses and keeps the
            // file open, because closing it would drop the lock.
            const char done = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0 ? 'y' : 'n';
            (void)::write(ready[1], &done, 1);
            ::pause();
            ::_exit(0);
        }
        char done = 0;
        // Blocks until the child has written its byte, so the scan that follows sees the lock in
        // place.
        QCOMPARE(::read(ready[0], &done, 1), 1);
        const QList<CleanupItem> items = cleanup::scanCaches(host);
        ::kill(holder, SIGKILL);
        ::waitpid(holder, nullptr, 0);
        ::close(ready[0]);
        ::close(ready[1]);
        // The checks wait until the child has been ended and the pipe closed, so a failed one does
        // not leave a paused process behind. This first one tells a lock that was never taken from
        // a detector that missed it.
        QCOMPARE(done, 'y');
        QCOMPARE(items.size(), 1);
        QVERIFY(!items.first().tickable);
        // The child never unlocked the file: it was killed, and the system dropped the lock with
        // it.
        QCOMPARE(cleanup::scanCaches(host).value(0).tickable, true); // its holder gone
    }

    // What lies outside the home is only described, with the command that cleans it: APT's
    // downloads, the journal, Flatpak runtimes no app uses, snap revisions other than the current.
    void systemCaches_data() {
        QTest::addColumn<QStringList>(
            "files"); // "<path>=<kind>": "big" file, "cache" folder, "-> link", text
        QTest::addColumn<QStringList>("offered");
        const QString dash = QString::fromUtf8(" \u2014 ");
        // Makes an entry whose file content is an app's metadata. The content has "=" signs of its
        // own, so only the first one in the entry parts path from content. The runtime is written
        // as name, architecture and branch, like the folders below runtime/.
        const auto meta = [](const char* app, const char* runtime) {
            return QStringLiteral(
                       "/var/lib/flatpak/app/%1/current/active/metadata=[Application]\nruntime=%2\n")
                .arg(QString::fromLatin1(app), QString::fromLatin1(runtime));
        };
        // Of the six runtimes, the two of org.gnome.Platform 45 (itself and its Locale) are in
        // use, org.example.App.Locale belongs to an installed app, and 23.08 is needed by an app
        // in the home. That leaves version 43 and the KDE one, hence "2 runtimes". For firefox,
        // the `current` link names 4848, so 4793 is the old revision.
        QTest::newRow("each kind over its minimum; what is in use or small is not listed")
            << QStringList{"/var/cache/apt/archives/a_1_amd64.deb=big", "/var/cache/apt/archives/lock=big",
                           "/var/log/journal=cache", meta("org.example.App", "org.gnome.Platform/x86_64/45"),
                           "/var/lib/flatpak/runtime/org.gnome.Platform/x86_64/45=cache",
                           "/var/lib/flatpak/runtime/org.gnome.Platform.Locale/x86_64/45=cache",
                           "/var/lib/flatpak/runtime/org.example.App.Locale/x86_64/stable=cache",
                           "/var/lib/flatpak/runtime/org.gnome.Platform/x86_64/43=cache",
                           "/var/lib/flatpak/runtime/org.kde.Platform/x86_64/5.15=cache",
                           // A runtime of the system that an app installed for the user runs on.
                           "/var/lib/flatpak/runtime/org.freedesktop.Platform/x86_64/23.08=cache",
                           "~/.local/share/flatpak/app/org.example.Mine/current/active/"
                           "metadata=[Application]\n"
                           "runtime=org.freedesktop.Platform/x86_64/23.08\n",
                           "/var/lib/snapd/snaps/firefox_4793.snap=big",
                           "/var/lib/snapd/snaps/firefox_4848.snap=big", "/snap/firefox/current=-> 4848",
                           "/var/lib/snapd/snaps/core22_1122.snap=text"}
            << QStringList{"APT downloads|/var/cache/apt/archives|Downloaded packages" + dash +
                               "run `sudo apt-get clean` (not tickable)",
                           "System journal|/var/log/journal|Old log entries" + dash +
                               "run `sudo journalctl --vacuum-time=2weeks` (not tickable)",
                           "Unused Flatpak runtimes|/var/lib/flatpak/runtime|2 runtimes no app uses" + dash +
                               "run `flatpak uninstall --unused` (not tickable)",
                           "firefox revision 4793|/var/lib/snapd/snaps/firefox_4793.snap|Old snap revision" +
                               dash + "run `sudo snap remove firefox --revision 4793` (not tickable)"};
        // Each entry misses by one condition: the package is only in partial/, the journal is
        // empty, the one runtime is in use and the one firefox revision is current. The snap
        // "bad;name" is large and not current, but its name would become part of the command shown
        // to the user, where a semicolon starts a new command.
        QTest::newRow("nothing to clean: no rows")
            << QStringList{"/var/cache/apt/archives/partial/a.deb=big",
                           "/var/log/journal=dir",
                           meta("org.example.App", "org.gnome.Platform/x86_64/45"),
                           "/var/lib/flatpak/runtime/org.gnome.Platform/x86_64/45=cache",
                           "/var/lib/snapd/snaps/firefox_4848.snap=big",
                           "/snap/firefox/current=-> 4848",
                           "/var/lib/snapd/snaps/bad;name_1.snap=big",
                           "/snap/bad;name/current=-> 2"}
            << QStringList{};
    }
    void systemCaches() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, offered);
        FakeSystem system;
        fakeDiskUsage(system);
        for (const QString& file : files) {
            // Cut at the first "=" only; the kind below takes the rest, so "runtime=..." inside a
            // metadata text is left whole.
            const QString where = file.section(QLatin1Char('='), 0, 0);
            const QString path =
                where.startsWith(QLatin1Char('~')) ? system.home() + where.mid(1) : system.root() + where;
            // What is not one of the known words is written to the file as it stands. "text" is
            // therefore a file of four bytes, far too small to be offered, against the 200,000,000
            // bytes of "big".
            const QString kind = file.section(QLatin1Char('='), 1, -1);
            // Made for every kind, since neither a link nor a sparse file's own check would help
            // if the folder around it were missing.
            QDir().mkpath(QFileInfo(path).path());
            if (kind == QLatin1String("big"))
                QVERIFY(!sparseFile(path, 200LL * 1000 * 1000).isEmpty());
            else if (kind == QLatin1String("cache"))
                QVERIFY(writeFile(path + QStringLiteral("/kb"), "60000"));
            else if (kind == QLatin1String("dir"))
                QVERIFY(QDir().mkpath(path));
            else if (kind.startsWith(QLatin1String("-> ")))
                QCOMPARE(::symlink(kind.mid(3).toUtf8().constData(), QFile::encodeName(path).constData()), 0);
            else
                QVERIFY(writeFile(path, kind.toUtf8()));
        }
        Host host = system.host();
        host.setProfile(Host::Profile::Linux);
        const QList<CleanupItem> items = cleanup::scanSystemCaches(host);
        for (const CleanupItem& item : items)
            QCOMPARE(item.category, QStringLiteral("System Caches"));
        // Every expected row ends in "(not tickable)", so one that became tickable would fail
        // here.
        QCOMPARE(rowsOf(items, system), offered);
        host.setProfile(Host::Profile::macOS);
        QVERIFY(cleanup::scanSystemCaches(host).isEmpty());
    }

    // Homebrew on Linux: brew in the shared prefix first, then in the home; its cache in the XDG
    // cache folder. The macOS places are not Linux's.
    void homebrewOnLinux_data() {
        QTest::addColumn<QStringList>("brews"); // "/..." under the root, "~/..." in the home
        QTest::addColumn<QString>("ran");
        // Both exist, and only the shared one may run. The loop over the logs at the end checks
        // the other one as well.
        QTest::newRow("the shared prefix")
            << QStringList{"/home/linuxbrew/.linuxbrew/bin/brew", "~/.linuxbrew/bin/brew"}
            << "/home/linuxbrew/.linuxbrew/bin/brew";
        QTest::newRow("in the home") << QStringList{"~/.linuxbrew/bin/brew"} << "~/.linuxbrew/bin/brew";
        // Both brews would work, but they lie where only the macOS profile looks, so no item comes
        // back.
        QTest::newRow("only macOS places")
            << QStringList{"/opt/homebrew/bin/brew", "/usr/local/bin/brew"} << QString();
    }
    void homebrewOnLinux() {
        QFETCH(QStringList, brews);
        QFETCH(QString, ran);
        FakeSystem system;
        fakeDiskUsage(system);
        // The two cache folders differ in size, so the 2,048 KiB expected below show that the XDG
        // one was measured and not the macOS one.
        sizedFolder(system, QStringLiteral(".cache/Homebrew"), 2048);
        sizedFolder(system, QStringLiteral("Library/Caches/Homebrew"), 4096);
        const auto where = [&system](const QString& brew) {
            return brew.startsWith(QLatin1Char('~')) ? system.home() + brew.mid(1) : system.root() + brew;
        };
        for (const QString& brew : brews) {
            if (brew.startsWith(QLatin1Char('~'))) {
                // fakeBrew writes under the root; the home's copy is the same script.
                const QString made = fakeBrew(system, QStringLiteral("/tmp/brew"), "Would remove: a\\n");
                // QFile::copy makes no folders, so the one for the copy has to exist first.
                QDir().mkpath(QFileInfo(where(brew)).path());
                QVERIFY(QFile::copy(made, where(brew)));
                // The copy must be executable to count as a tool, and its log goes beside the
                // copy, where the check at the end looks for it.
                QVERIFY(QFile::setPermissions(where(brew), QFile::permissions(made)));
            } else {
                fakeBrew(system, brew, "Would remove: a\\n");
            }
        }
        Host host = system.host();
        host.setProfile(Host::Profile::Linux);
        const QList<CleanupItem> items = cleanup::scanHomebrew(host);
        QCOMPARE(items.size(), ran.isEmpty() ? 0 : 1);
        if (!ran.isEmpty()) {
            QCOMPARE(items.first().path, system.home() + QStringLiteral("/.cache/Homebrew"));
            QCOMPARE(items.first().size, 2048 * 1024);
            QCOMPARE(items.first().detail,
                     QString::fromUtf8("1 old versions/downloads to clean \xE2\x80\x94 run `brew cleanup`"));
        }
        // Includes the brews that must not have run; for those the log is missing and reads as
        // empty.
        for (const QString& brew : brews)
            QCOMPARE(readFile(where(brew) + QStringLiteral(".log")),
                     brew == ran ? QByteArray("run\ncleanup\n--dry-run\n") : QByteArray());
    }

    // The item stands for the whole cache folder, whatever its size — even none at all.
    void homebrewWithoutACacheFolder() {
        FakeSystem system;
        // A warning is no old version, but the lines are counted without reading them, so this one
        // makes the count 1 and brings the item up.
        fakeBrew(system, QStringLiteral("/usr/local/bin/brew"), "Warning: stale lock\\n");
        const QList<CleanupItem> items = cleanup::scanHomebrew(macHost(system));
        QCOMPARE(items.size(), 1);
        QCOMPARE(items.first().size, 0);
        QVERIFY(items.first().detail.startsWith(QStringLiteral("1 old versions")));
    }

    // Only the count of lines is used, so a dry run of 300 MB is counted as it streams by instead
    // of being held (once as bytes, twice over as text, and again as a list of lines).
    void homebrewCountsAHugeDryRunWithoutHoldingIt() {
        // Each line is 92 bytes with its line end, and three million of them come to 276,000,000
        // bytes. `yes` ends by itself once head has its lines and closes the pipe.
        FakeSystem system;
        system.fakeTool(QStringLiteral("/usr/local/bin/brew"),
                        "yes 'Would remove: "
                        "/home/user/Library/Caches/Homebrew/downloads/0123456789abcdef--pkg-1.0.tar.gz'"
                        " | head -n 3000000\n");
        // The highest resident size this process has had so far, which Linux gives in KiB. It does
        // not go down again, so a buffer that was already freed when the scan returned still
        // shows.
        const auto peakKiB = [] {
            struct rusage usage {};
            ::getrusage(RUSAGE_SELF, &usage);
            return static_cast<qint64>(usage.ru_maxrss);
        };
        // Read right before the scan, so that what earlier tests used is not charged to it.
        const qint64 before = peakKiB();
        const QList<CleanupItem> items = cleanup::scanHomebrew(macHost(system));
        QCOMPARE(items.size(), 1);
        // Checked before the memory, so that a scan which stopped reading early cannot pass for a
        // thrifty one.
        QVERIFY(items.first().detail.startsWith(QStringLiteral("3000000 old versions")));
        // Held, the output would take well over a gigabyte. A sanitizer keeps freed memory aside
        // for a while (ASan's quarantine holds up to 256 MB), so its builds get room for that.
        const qint64 boundKiB = kSanitized ? 640 * 1024 : 64 * 1024;
        // 64 MiB is about a quarter of the output's size, so holding it even once as bytes would
        // go over. The difference is given in KiB if the check fails.
        QVERIFY2(peakKiB() - before < boundKiB, qPrintable(QString::number(peakKiB() - before)));
    }
};

// Runs with a QCoreApplication, which is enough for processes and for the waiting checks, so no
// display is needed. The include after it brings in what moc generates for a Q_OBJECT class
// defined in a .cpp file, and it has to follow the class.
QTEST_GUILESS_MAIN(CleanupDetectorsTest)

#include "tst_cleanupdetectors.moc"
