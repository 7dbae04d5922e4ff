/*
 * Runs the duplicate scanner against throw-away homes and checks what it lists, how it words its
 * summary, and what ticking, trashing and marking safe do to the list. A typical test lays out
 * files, builds a scanner on the fake host, runs the scan to its end, and compares home-relative
 * paths with a literal list. Tests with a table take their rows from the slot of the same name
 * ending in "_data". The last tests start the command-line scan tool as a separate process and
 * read the JSON lines it prints. The entry point sets up a temporary home before a test can trash
 * anything.
 */
#include "core/ByteCount.h"
#include "core/HomeBoundary.h"
#include "core/Host.h"
#include "core/SafeList.h"
#include "duplicates/DuplicateFolders.h"
#include "duplicates/DuplicateScanner.h"
#include "support/Fixture.h"
#include "support/ScanToEnd.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTest>
#include <QThreadPool>
#include <QTimeZone>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lintbrook;
using namespace lintbrook::testing;

namespace {

// Makes repeatable content whose bytes depend on their position. Without the i / 251 term the
// bytes would repeat every 256, since 256 * 31 is a multiple of 256; with it, byte 0 is the seed
// and byte 256 is the seed plus 1. Two different seeds give buffers that differ at every position,
// so equal sizes with other seeds are never copies.
QByteArray pattern(qsizetype size, char seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i * 31 + i / 251);
    return bytes;
}

// A home whose Downloads and Documents hold every case at once:
//   report.pdf         10 bytes, in Downloads and in Documents/Archive
//   installer.bin      40,000 bytes, in Downloads/setup and Documents/Archive; a third file agrees
//                      in its first 16 KiB and differs later, a fourth has those 16 KiB and one
//                      byte more
//   photo.jpg          three copies, and a fourth file of its size with other content
//   dep.js             a copy under Node_Modules (entered) and one under node_modules (not)
//   note.txt           a copy safe-listed before the scan: the other is listed alone
//   hard.txt           and a hard link to it: one file
//   empty files, and links to folders (to the Downloads folder itself, from Documents to
//   Downloads/setup), which the walk does not follow.
struct Home {
    // Declared before safeList, whose initializer asks this member for the home folder. Members
    // are initialized in the order of declaration, so swapping the two would read a system that is
    // not built yet.
    FakeSystem system;
    std::shared_ptr<SafeList> safeList = std::make_shared<SafeList>(SafeList::directoryFor(system.home()));

    Home() {
        // The changed byte, at 30,000, lies past the first 16,384, so the altered file has the
        // same size and the same first 16 KiB as the installer. A comparison that stopped at the
        // start of the files would call them copies.
        const QByteArray installer = pattern(40000, 1);
        QByteArray laterDiffers = installer;
        laterDiffers[30000] = static_cast<char>(laterDiffers[30000] ^ 1);
        const QByteArray photo = pattern(3000, 2);

        file("Downloads/report.pdf", "0123456789");
        file("Documents/Archive/report.pdf", "0123456789");
        file("Downloads/setup/installer.bin", installer);
        file("Documents/Archive/installer.bin", installer);
        file("Downloads/installer (1).bin", laterDiffers);
        // The two slices put together are the whole installer, so this file is 40,001 bytes long
        // and agrees with the installer in all of its first 40,000. Its size alone keeps it out of
        // the group.
        file("Downloads/installer-longer.bin", installer.left(16384) + installer.mid(16384) + "!");
        file("Downloads/photo.jpg", photo);
        file("Documents/photo copy.jpg", photo);
        file("Documents/Photos/photo.jpg", photo);
        // Seed 3 against seed 2 at the same 3,000 bytes: the size makes this file a candidate
        // beside the photos, and the content, different from the first byte on, rules it out.
        file("Documents/Photos/other.jpg", pattern(3000, 3));
        // The two module folders under Downloads differ only in the case of their names, so this
        // layout needs a file system that tells case apart. The three files have the same content,
        // which leaves the folder name as the one reason for listing a copy or not.
        file("Downloads/Node_Modules/dep.js", "module.exports = 42;");
        file("Documents/dep.js", "module.exports = 42;");
        file("Downloads/node_modules/dep.js", "module.exports = 42;");
        file("Downloads/note.txt", "a note that was marked safe...");
        file("Documents/note.txt", "a note that was marked safe...");
        // Marked before a scanner exists, so the first scan already meets the entry. The other
        // note is then listed alone and still counts as a group.
        safeList->markSafe(system.home() + QStringLiteral("/Documents/note.txt"));
        file("Downloads/hard.txt", "one file, two names");
        QVERIFY(::link(path("Downloads/hard.txt").constData(), path("Documents/hard link.txt").constData()) ==
                0);
        file("Downloads/empty-1", "");
        file("Documents/empty-2", "");
        // Both links hold absolute targets. The first points a folder at its own parent, so a walk
        // that followed it would go round in a circle; the second would show the installer a
        // second time, under Documents.
        QVERIFY(::symlink(path("Downloads").constData(), path("Downloads/loop").constData()) == 0);
        QVERIFY(::symlink(path("Downloads/setup").constData(), path("Documents/setup").constData()) == 0);
    }

    // Gives the absolute path as the bytes the POSIX calls take. The relative name is read as
    // Latin-1, so callers pass plain ASCII names.
    [[nodiscard]] QByteArray path(const char* relative) const {
        return QFile::encodeName(system.home() + QLatin1Char('/') + QLatin1String(relative));
    }
    void file(const char* relative, const QByteArray& content) const {
        system.homeFile(QLatin1String(relative), content);
    }
    // Cuts the home and the slash after it by length, without looking at them: with a home of
    // "/tmp/h", "/tmp/h/Downloads/a" becomes "Downloads/a". The path must therefore lie below the
    // home.
    [[nodiscard]] QString relative(const QString& absolute) const {
        return absolute.mid(system.home().size() + 1);
    }
};

// The scanner with its list writable, for lists no scan could make.
class TestScanner : public DuplicateScanner {
public:
    using DuplicateScanner::DuplicateScanner;
    using ListScanner<CleanupItem>::replaceItems;
};

// The groups as sorted lists of home-relative paths, in the order groups() gives them.
QList<QStringList> groupPaths(const DuplicateScanner& scanner, const QString& home) {
    QList<QStringList> groups;
    for (const DuplicateScanner::Group& group : scanner.groups()) {
        QStringList paths;
        for (const CleanupItem& item : group.items)
            paths.append(item.path.mid(home.size() + 1));
        // Copies within a group may come in whatever order the file system lists them, so they are
        // sorted here. The groups themselves are left in the scanner's order, so a comparison with
        // a literal list also checks that larger files come first.
        paths.sort();
        groups.append(paths);
    }
    return groups;
}

// Lays out a home and what lies outside it: each entry "<where>=<content>", where "~/x" lies in
// the home and "/x" under the fake root, out of the home. A name's bytes are used as they are,
// UTF-8 or not. Content "-> <target>" makes a link instead (<home> and <root> expanded).
void layOut(const FakeSystem& system, const QByteArrayList& entries) {
    const QByteArray home = QFile::encodeName(system.home());
    const QByteArray root = QFile::encodeName(system.root());
    for (const QByteArray& entry : entries) {
        // The split is at the first equals sign, so content may hold more of them:
        // "~/Documents/pyvenv.cfg=home = /usr/bin" gives the content "home = /usr/bin". A name
        // cannot contain one.
        const qsizetype equals = entry.indexOf('=');
        const QByteArray where = entry.left(equals);
        const QByteArray content = entry.mid(equals + 1);
        const QByteArray path = where.startsWith('~') ? home + where.mid(1) : root + where;
        // Makes every parent folder from the top down, starting the search at 1 to pass over the
        // leading slash. For "/t/h/Downloads/a" it tries "/t", "/t/h" and "/t/h/Downloads", and
        // leaves the last part to the code below. The result of mkdir is ignored because most of
        // these folders exist already.
        for (qsizetype slash = path.indexOf('/', 1); slash > 0; slash = path.indexOf('/', slash + 1))
            ::mkdir(path.left(slash).constData(), 0755);
        if (content.startsWith("-> ")) {
            // The target is stored as text and need not exist yet, so an entry may link to a
            // folder that a later entry fills.
            const QByteArray target = content.mid(3).replace("<home>", home).replace("<root>", root);
            QVERIFY(::symlink(target.constData(), path.constData()) == 0);
        } else {
            // O_EXCL makes a name that is already taken an error, a link included. An entry can so
            // neither overwrite an earlier one nor write through a link in its last part; a table
            // with the same path twice fails here instead of testing something else.
            const int fd =
                ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
            QVERIFY(fd >= 0);
            QCOMPARE(::write(fd, content.constData(), content.size()), content.size());
            ::close(fd);
        }
    }
}

// Removes a folder tree when it goes, whatever bytes its names hold: QDir cannot remove names
// that are not UTF-8, and would leave them behind in the temporary folder.
struct TreeRemover {
    QByteArray path;
    explicit TreeRemover(QByteArray folder)
        : path(std::move(folder)) {}
    // The destructor deletes the folder, so a copy going out of scope would remove the tree while
    // the first object still stands for it.
    TreeRemover(const TreeRemover&) = delete;
    TreeRemover& operator=(const TreeRemover&) = delete;
    // FTW_DEPTH visits what a folder holds before the folder itself, which is needed because
    // remove() fails on a folder that is not empty. FTW_PHYS reports links instead of following
    // them, so a link out of the home is deleted and its target stays. The walk keeps at most 16
    // folders open, however deep the tree goes, and ends at the first entry that cannot be
    // removed.
    ~TreeRemover() {
        ::nftw(
            path.constData(),
            [](const char* entry, const struct stat*, int, FTW*) { return ::remove(entry); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
};

// Sets the modification time of `path` to the given day, noon UTC.
void setModified(const QString& path, const QDate& day) {
    const timespec when{
        static_cast<time_t>(QDateTime(day, QTime(12, 0), QTimeZone::utc()).toSecsSinceEpoch()), 0};
    // The first element is the access time and the second the modification time; both get the same
    // value. The call below does not follow a link in the last part of the path, so a link would
    // get the time itself.
    const timespec times[2]{when, when};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
}

// The home-relative paths of the ticked copies, sorted.
QStringList tickedPaths(const DuplicateScanner& scanner, const QString& home) {
    // Reads the ticks from the list itself and not from a count, so a test sees which copies were
    // chosen. Sorting makes the result independent of the order of the rows.
    QStringList paths;
    for (const CleanupItem& item : scanner.items())
        if (item.selected)
            paths.append(item.path.mid(home.size() + 1));
    paths.sort();
    return paths;
}

// Finds the row of a home-relative path, or -1 when it is not listed. Rows shift when items are
// trashed, marked safe or scanned again, so the tests ask for the row just before each use and
// don't keep it. Callers that index the list with the result rely on the file being there.
int rowOf(const DuplicateScanner& scanner, const Home& home, const QString& relative) {
    for (int row = 0; row < scanner.items().size(); ++row)
        if (home.relative(scanner.items()[row].path) == relative)
            return row;
    return -1;
}

} // namespace

// Qt Test calls the private slots in the order they are declared and runs a slot once for each row
// its "_data" slot adds. The tests that scan build their own fake home inside the slot, so no
// files or marks pass from one test, or one row, to the next.
class DuplicateScannerTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void findsExactCopiesOnly() {
        Home home;
        DuplicateScanner scanner(home.system.host(), home.safeList);
        QList<double> progress;
        QStringList statuses = scanToEnd(scanner, &progress);
        statuses.removeAll(QStringLiteral("Ready to scan")); // announced with isScanning

        QCOMPARE(statuses.mid(0, 4),
                 QStringList(
                     {QStringLiteral("Scanning for duplicates..."), QStringLiteral("Indexing Downloads..."),
                      QStringLiteral("Indexing Documents..."), QStringLiteral("Comparing files...")}));
        // Only the first four values are fixed, one for each of the four statuses above. What the
        // comparing phase reports after 0.7 may vary, so it is held to two rules: the progress
        // ends at 1.0 and never goes back.
        QCOMPARE(progress.mid(0, 4), QList<double>({0.0, 0.2, 0.5, 0.7}));
        QCOMPARE(progress.last(), 1.0);
        QVERIFY(std::is_sorted(progress.begin(), progress.end()));

        // Largest first; copies that differ anywhere, differ in size, are empty, are one file
        // reached twice or lie in a skipped folder are in no group.
        const QList<QStringList> expected{
            {"Documents/Archive/installer.bin", "Downloads/setup/installer.bin"},
            {"Documents/Photos/photo.jpg", "Documents/photo copy.jpg", "Downloads/photo.jpg"},
            {"Downloads/note.txt"}, // its copy is safe-listed
            {"Documents/dep.js", "Downloads/Node_Modules/dep.js"},
            {"Documents/Archive/report.pdf", "Downloads/report.pdf"},
        };
        // The order goes by the size of one copy and not by what a group adds up to: the lone
        // 30-byte note comes before the two 20-byte scripts, though these take 40 bytes together.
        QCOMPARE(groupPaths(scanner, home.system.home()), expected);
        // Every listed copy counts, not just the spare ones: 80,000 + 9,000 + 30 + 40 + 20 =
        // 89,090 bytes in 2 + 3 + 1 + 2 + 2 = 10 files. The safe-listed note adds neither its
        // bytes nor itself.
        const qint64 total = 2 * 40000 + 3 * 3000 + 30 + 2 * 20 + 2 * 10;
        QCOMPARE(scanner.statusText(), QStringLiteral("5 duplicate groups, 10 files (") +
                                           formatByteCount(total) + QLatin1Char(')'));

        const CleanupItem& archived = scanner.items()[rowOf(scanner, home, "Documents/Archive/report.pdf")];
        QCOMPARE(archived.name, QStringLiteral("report.pdf"));
        QCOMPARE(archived.category, QStringLiteral("Duplicates"));
        QCOMPARE(archived.detail, QStringLiteral("~/Documents/Archive"));
        QCOMPARE(archived.size, 10);
        // A scan ticks nothing by itself; what is to be trashed is chosen afterwards, by hand or
        // by a rule.
        QVERIFY(!archived.selected);
        QVERIFY(!archived.originalPath);
        // The key is the SHA-256 of the whole content.
        QCOMPARE(
            archived.groupID,
            QString::fromLatin1(QCryptographicHash::hash("0123456789", QCryptographicHash::Sha256).toHex()));
        QCOMPARE(scanner.items()[rowOf(scanner, home, "Downloads/report.pdf")].detail,
                 QStringLiteral("~/Downloads"));
    }

    void summaryCountsEveryCopy() {
        FakeSystem system;
        const auto safeList = std::make_shared<SafeList>(SafeList::directoryFor(system.home()));
        for (const char* folder : {"Downloads/", "Documents/", "Documents/more/"}) {
            system.homeFile(QLatin1String(folder) + QStringLiteral("a"), "first content");
            system.homeFile(QLatin1String(folder) + QStringLiteral("b"), "second content, longer");
        }
        DuplicateScanner scanner(system.host(), safeList);
        scanToEnd(scanner);
        // Two groups of three copies, with 13 and 22 bytes a file, make 6 files and 39 + 66 = 105
        // bytes. A summary that left out the copy to be kept would say 4 files and 70 bytes.
        QCOMPARE(scanner.statusText(), QStringLiteral("2 duplicate groups, 6 files (") +
                                           formatByteCount(3 * 13 + 3 * 22) + QLatin1Char(')'));
        QCOMPARE(scanner.groups().size(), 2);
        QCOMPARE(scanner.groups().first().items.first().size, 22);
    }

    // A French account: the copies in ~/Téléchargements are found, those in an English
    // ~/Downloads the desktop does not use are not, and the scope hint names the real folders.
    // The macOS profile keeps its fixed folders and hint whatever the file says.
    void userDirsOfTheProfile_data() {
        QTest::addColumn<bool>("onLinux");
        QTest::addColumn<QStringList>("found"); // home-relative, sorted
        QTest::addColumn<QString>("scope");
        QTest::newRow("Linux") << true
                               << QStringList{QStringLiteral("Documents/rapport.pdf"),
                                              QString::fromUtf8("Téléchargements/rapport (1).pdf"),
                                              QString::fromUtf8("Téléchargements/rapport.pdf")}
                               << QString::fromUtf8("Scans: ~/Téléchargements & ~/Documents");
        QTest::newRow("macOS") << false
                               << QStringList{QStringLiteral("Documents/rapport.pdf"),
                                              QStringLiteral("Downloads/rapport.pdf")}
                               << QStringLiteral("Scans: ~/Downloads & ~/Documents");
    }
    void userDirsOfTheProfile() {
        QFETCH(bool, onLinux);
        QFETCH(QStringList, found);
        QFETCH(QString, scope);
        FakeSystem system;
        const auto safeList = std::make_shared<SafeList>(SafeList::directoryFor(system.home()));
        // The literal is broken before "chargements" because "c" is a hexadecimal digit and would
        // otherwise be read as part of the \xA9 escape. The bytes are the UTF-8 form of the folder
        // name.
        system.homeFile(QStringLiteral(".config/user-dirs.dirs"),
                        "XDG_DOWNLOAD_DIR=\"$HOME/T\xC3\xA9l\xC3\xA9"
                        "chargements\"\n"
                        "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_VIDEOS_DIR=\"$HOME/Vid\xC3\xA9os\"\n");
        // All four files have the same content, so the folders that are read decide alone which of
        // them show up: three through the Linux settings, two through the fixed macOS folders. A
        // folder read by mistake would add a path to the group.
        for (const QString& path :
             {QString::fromUtf8("Téléchargements/rapport.pdf"),
              QString::fromUtf8("Téléchargements/rapport (1).pdf"), QStringLiteral("Documents/rapport.pdf"),
              QStringLiteral("Downloads/rapport.pdf")})
            system.homeFile(path, "le rapport annuel");
        Host host = system.host();
        host.setProfile(onLinux ? Host::Profile::Linux : Host::Profile::macOS);
        DuplicateScanner scanner(host, safeList);
        // Asked before the scan: the hint already has to name the right folders when the scanner
        // has just been made.
        QCOMPARE(scanner.scopeText(), scope);
        scanToEnd(scanner);
        QStringList paths;
        for (const CleanupItem& item : scanner.items())
            paths.append(item.path.mid(system.home().size() + 1));
        paths.sort();
        QCOMPARE(paths, found);
    }

    // Folders the user turned off or moved out of the home are not read, nor named in the hint;
    // one folder named twice is read once.
    void scopeHint_data() {
        // A folder set to the home itself, with or without a slash at the end, counts as turned
        // off, as the rows with "$HOME" and "$HOME/" show. In the last row the two settings differ
        // by a final slash and still mean one folder.
        QTest::addColumn<QByteArray>("userDirs");
        QTest::addColumn<QString>("scope");
        QTest::newRow("no file") << QByteArray() << QStringLiteral("Scans: ~/Downloads & ~/Documents");
        QTest::newRow("Downloads off")
            << QByteArray("XDG_DOWNLOAD_DIR=\"$HOME/\"\n") << QStringLiteral("Scans: ~/Documents");
        QTest::newRow("Documents outside the home")
            << QByteArray("XDG_DOCUMENTS_DIR=\"/srv/papers\"\n") << QStringLiteral("Scans: ~/Downloads");
        QTest::newRow("both off") << QByteArray("XDG_DOWNLOAD_DIR=\"$HOME\"\nXDG_DOCUMENTS_DIR=\"$HOME/\"\n")
                                  << QStringLiteral("Scans: no personal folder");
        QTest::newRow("one folder for both")
            << QByteArray("XDG_DOWNLOAD_DIR=\"$HOME/Files\"\nXDG_DOCUMENTS_DIR=\"$HOME/Files/\"\n")
            << QStringLiteral("Scans: ~/Files");
    }
    void scopeHint() {
        QFETCH(QByteArray, userDirs);
        QFETCH(QString, scope);
        FakeSystem system;
        const auto safeList = std::make_shared<SafeList>(SafeList::directoryFor(system.home()));
        if (!userDirs.isEmpty())
            system.homeFile(QStringLiteral(".config/user-dirs.dirs"), userDirs);
        // These two copies lie directly in the home. If a folder that is turned off were read as
        // the home, they would be listed with "~" as their folder and the comparison below would
        // fail.
        system.homeFile(QStringLiteral("top-a"), "in the home itself");
        system.homeFile(QStringLiteral("top-b"), "in the home itself");
        // Every candidate folder gets a pair of its own, so each folder that is read shows up in
        // the list even when it is the only one. A folder that is read but not named in the hint
        // would show up as well.
        for (const char* folder : {"Downloads/", "Documents/", "Files/"}) {
            system.homeFile(QLatin1String(folder) + QStringLiteral("a"), "first content");
            system.homeFile(QLatin1String(folder) + QStringLiteral("b"), "first content");
        }
        Host host = system.host();
        host.setProfile(Host::Profile::Linux);
        DuplicateScanner scanner(host, safeList);
        QCOMPARE(scanner.scopeText(), scope);
        scanToEnd(scanner);
        QSet<QString> folders;
        for (const CleanupItem& item : scanner.items())
            folders.insert(item.detail);
        QStringList shown = folders.values();
        shown.sort();
        // The expected folders are taken from the hint, so the test ties what is announced to what
        // is scanned. "Scans: ~/Downloads & ~/Documents" loses its first 7 characters and splits
        // into two names, the same form the items carry as their detail.
        QStringList expected = scope.mid(QStringLiteral("Scans: ").size()).split(QStringLiteral(" & "));
        if (expected == QStringList{QStringLiteral("no personal folder")})
            expected.clear();
        expected.sort();
        QCOMPARE(shown, expected);
        // Two files for each folder that is read. With one folder set for both purposes this is 2,
        // so a second pass over it that listed its files again would be noticed here.
        QCOMPARE(scanner.items().size(), 2 * expected.size());
    }

    // With nothing put into the home, the scan still has to run to its end and give a summary with
    // zeros, not an error or a leftover progress message.
    void noFoldersNoGroups() {
        FakeSystem system;
        const auto safeList = std::make_shared<SafeList>(SafeList::directoryFor(system.home()));
        DuplicateScanner scanner(system.host(), safeList);
        scanToEnd(scanner);
        QVERIFY(scanner.items().isEmpty());
        QCOMPARE(scanner.statusText(),
                 QStringLiteral("0 duplicate groups, 0 files (") + formatByteCount(0) + QLatin1Char(')'));
    }

    void groupsFollowTheirFirstItem() {
        FakeSystem system;
        const auto safeList = std::make_shared<SafeList>(SafeList::directoryFor(system.home()));
        TestScanner scanner(system.host(), safeList);
        const auto item = [](const char* name, qint64 size, const char* key) {
            return CleanupItem{.name = QLatin1String(name),
                               .path = QLatin1String("/x/") + QLatin1String(name),
                               .category = QStringLiteral("Duplicates"),
                               .detail = QStringLiteral("/x"),
                               .size = size,
                               .selected = false,
                               .groupID = QLatin1String(key)};
        };
        CleanupItem loose = item("loose", 999, "");
        // Without a key the item belongs to no group. At 999 bytes it is the largest in the list,
        // so it would come first if groups() took it in.
        loose.groupID.reset();
        // The keys are mixed on purpose: groups() has to gather items that are not neighbours.
        // "small" appears first, yet "big" is expected first because its files have 50 bytes
        // against 5. Within a group the items keep their order in the list, b1 before b2.
        scanner.replaceItems({item("s1", 5, "small"), loose, item("b1", 50, "big"), item("s2", 5, "small"),
                              item("b2", 50, "big")});
        const QList<DuplicateScanner::Group> groups = scanner.groups();
        QCOMPARE(groups.size(), 2);
        QCOMPARE(groups[0].key, QStringLiteral("big"));
        QCOMPARE(groups[0].items[0].name, QStringLiteral("b1"));
        QCOMPARE(groups[0].items[1].name, QStringLiteral("b2"));
        QCOMPARE(groups[1].key, QStringLiteral("small"));
        QCOMPARE(groups[1].items[1].name, QStringLiteral("s2"));
    }

    void trashCountsTheGroupsLeft() {
        Home home;
        DuplicateScanner scanner(home.system.host(), home.safeList);
        scanToEnd(scanner);

        // Both copies of report.pdf: their group goes.
        scanner.setSelected(rowOf(scanner, home, "Downloads/report.pdf"), true);
        scanner.setSelected(rowOf(scanner, home, "Documents/Archive/report.pdf"), true);
        // Trashing takes the rows out of the list and rewrites the status. Five groups less the
        // one that lost both its copies leave four.
        trashToEnd(scanner);
        QCOMPARE(scanner.statusText(), QString::fromUtf8("Trashed 2 files \xE2\x80\x94 4 groups remaining"));
        QVERIFY(!QFile::exists(home.system.home() + QStringLiteral("/Downloads/report.pdf")));

        // One of the three photos: the group stays, with two copies.
        scanner.setSelected(rowOf(scanner, home, "Downloads/photo.jpg"), true);
        trashToEnd(scanner);
        QCOMPARE(scanner.statusText(), QString::fromUtf8("Trashed 1 files \xE2\x80\x94 4 groups remaining"));
        QCOMPARE(groupPaths(scanner, home.system.home())[1],
                 QStringList({"Documents/Photos/photo.jpg", "Documents/photo copy.jpg"}));

        // A copy that is gone already still leaves the list, uncounted.
        QFile::remove(home.system.home() + QStringLiteral("/Documents/dep.js"));
        scanner.setSelected(rowOf(scanner, home, "Documents/dep.js"), true);
        trashToEnd(scanner);
        // The missing file is not counted as trashed, but its row goes. The group of dep.js is now
        // down to one copy and still counts, as the lone note does: installer, photo, note and
        // dep.js make the four.
        QCOMPARE(scanner.statusText(), QString::fromUtf8("Trashed 0 files \xE2\x80\x94 4 groups remaining"));
        QCOMPARE(rowOf(scanner, home, "Documents/dep.js"), -1);
    }

    void markSafeAndDeselect() {
        Home home;
        DuplicateScanner scanner(home.system.host(), home.safeList);
        scanToEnd(scanner);
        const qsizetype count = scanner.items().size();
        scanner.setSelected(rowOf(scanner, home, "Documents/photo copy.jpg"), true);
        scanner.setSelected(rowOf(scanner, home, "Downloads/report.pdf"), true);
        // Clears the ticks and nothing else: the count of items is checked to be the same as
        // before.
        scanner.deselectAll();
        QCOMPARE(scanner.selectedCount(), 0);
        QCOMPARE(scanner.items().size(), count);

        scanner.setSelected(rowOf(scanner, home, "Documents/photo copy.jpg"), true);
        // Marking has three effects that are checked in turn: the row leaves the list at once, the
        // path enters the safe list, and the file stays on disk. The other two photos stay listed,
        // so the count drops by exactly one.
        scanner.markSelectedSafe();
        QCOMPARE(scanner.statusText(), QStringLiteral("Marked 1 items as safe"));
        QCOMPARE(scanner.items().size(), count - 1);
        QVERIFY(home.safeList->isSafe(home.system.home() + QStringLiteral("/Documents/photo copy.jpg")));
        QVERIFY(QFile::exists(home.system.home() + QStringLiteral("/Documents/photo copy.jpg")));

        // The next scan leaves it out.
        scanToEnd(scanner);
        QCOMPARE(rowOf(scanner, home, "Documents/photo copy.jpg"), -1);
        QCOMPARE(scanner.items().size(), count - 1);
    }

    // Switching tabs mid-scan: the walk and the reads stop, and what the job posts is dropped.
    void scanStopsWithItsScanner() {
        Home home;
        // Held by a plain pointer so that it can be deleted while its scan may still be running.
        // The fake home outlives it, so the job's files are there until the wait below is over.
        auto* scanner = new DuplicateScanner(home.system.host(), home.safeList);
        scanner->scan();
        delete scanner;
        // The order matters: the wait lets the job finish, so whatever it posts is in the queue,
        // and then the events are handled with the scanner gone. There is no result to compare;
        // the test passes when the pool is done within a minute and nothing touches the deleted
        // object.
        QVERIFY(QThreadPool::globalInstance()->waitForDone(60000));
        QCoreApplication::processEvents();
    }

    void homeShownAsTilde_data() {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("shown");
        QTest::newRow("below") << "/home/ann/Downloads/setup"
                               << "~/Downloads/setup";
        QTest::newRow("the home") << "/home/ann"
                                  << "~";
        // As plain text this path begins with "/home/ann" too. The match has to end at a slash or
        // at the end of the path, or the result would be "~a/Downloads".
        QTest::newRow("a longer name") << "/home/anna/Downloads"
                                       << "/home/anna/Downloads";
        QTest::newRow("elsewhere, home inside") << "/mnt/home/ann/x"
                                                << "/mnt/home/ann/x";
        // Only the home at the start is replaced. The same words further down are ordinary folder
        // names and must stay.
        QTest::newRow("again further down") << "/home/ann/Documents/home/ann"
                                            << "~/Documents/home/ann";
    }

    void homeShownAsTilde() {
        QFETCH(QString, folder);
        QFETCH(QString, shown);
        QCOMPARE(DuplicateScanner::displayFolder(folder, QStringLiteral("/home/ann")), shown);
    }

    // Homes a stranger, a mistake or a system could leave. Whatever the walk meets, every copy
    // offered lies in the home, is reached without a link and holds its group's content (its path
    // names no other file); what was left out is said in the summary.
    void hostileHomes_data() {
        // "notes" is the text expected after the closing bracket of the summary, and is empty when
        // nothing has to be reported. Links met below the scanned folders are passed over without
        // a note, as the third row shows; a scanned folder that leads out of the home is named.
        QTest::addColumn<QByteArrayList>("entries");
        QTest::addColumn<QList<QStringList>>("expected");
        QTest::addColumn<QString>("notes");
        const QString downloadsOut = QString::fromUtf8(
            " \xE2\x80\x94 ~/Downloads links outside your home folder \xE2\x80\x94 not scanned");

        // If the link were followed, a.bin and b.bin would make a group of their own and
        // /data/c.txt would join the other one. The two copies in Documents are still found: one
        // folder that is refused does not end the scan.
        QTest::newRow("Downloads links to a folder of copies outside")
            << QByteArrayList{"/data/a.bin=outside copy",     "/data/b.bin=outside copy",
                              "/data/c.txt=in and out",       "~/Downloads=-> <root>/data",
                              "~/Documents/c.txt=in and out", "~/Documents/sub/c.txt=in and out"}
            << QList<QStringList>{{"Documents/c.txt", "Documents/sub/c.txt"}} << downloadsOut;
        // A scanned folder may itself be a link as long as it leads to a place in the home. The
        // copies are then listed by their real place, below Stuff/docs, and not through Documents.
        QTest::newRow("Documents links to a folder inside the home: walked there")
            << QByteArrayList{"~/Stuff/docs/x.txt=inside copy", "~/Stuff/docs/deeper/y.txt=inside copy",
                              "~/Documents=-> <home>/Stuff/docs", "~/Downloads/z.txt=inside copy"}
            << QList<QStringList>{{"Downloads/z.txt", "Stuff/docs/deeper/y.txt", "Stuff/docs/x.txt"}}
            << QString();
        // Four other ways lead to the same payload: the folder outside, a link to it, and links to
        // a file outside and inside. Since no link below a scanned folder is followed, the group
        // holds just the two real files.
        QTest::newRow("links below the folders: to a folder outside, to files outside and inside")
            << QByteArrayList{"/data/a.txt=payload",
                              "~/Downloads/a.txt=payload",
                              "~/Documents/a.txt=payload",
                              "~/Downloads/ext=-> <root>/data",
                              "~/Documents/file link=-> <root>/data/a.txt",
                              "~/Documents/inner link=-> <home>/Downloads/a.txt"}
            << QList<QStringList>{{"Documents/a.txt", "Downloads/a.txt"}} << QString();
        // The link at /proc/1/root leads back to the top, so following it would never end, and the
        // repeated part adds 120 nested folders. Downloads is reported because it is a scanned
        // folder; the link to /proc inside Documents is passed over in silence.
        QTest::newRow("links into deep, looping trees like /sys and /proc")
            << QByteArrayList{"~/Downloads=-> <root>/sys",
                              "/sys/class/net/lo/x=system copy",
                              "/sys/devices/x=system copy",
                              "/proc/1/root=-> <root>",
                              "/proc/1/cwd/y=system copy",
                              "/proc/1" + QByteArray("/task/1").repeated(60) + "/z=system copy",
                              "~/Documents/proc=-> <root>/proc",
                              "~/Documents/p=mine",
                              "~/Documents/q=mine"}
            << QList<QStringList>{{"Documents/p", "Documents/q"}} << downloadsOut;
        // "\xff.bin" decoded with a replacement character is "\uFFFD.bin": another file.
        QTest::newRow("names that are not UTF-8 beside a file named with U+FFFD")
            << QByteArrayList{"~/Downloads/\xff.bin=secret copy",
                              "~/Documents/\xff.bin=secret copy",
                              "~/Downloads/\xef\xbf\xbd.bin=decoy bytes",
                              "~/Documents/decoy copy.bin=decoy bytes",
                              "~/Downloads/\xfe folder/in.txt=in a folder",
                              "~/Documents/in.txt=in a folder"}
            << QList<QStringList>{{"Documents/decoy copy.bin",
                                   QString::fromUtf8("Downloads/\xef\xbf\xbd.bin")}}
            << QString::fromUtf8(" \xE2\x80\x94 3 items with names that are not valid UTF-8 were skipped");
    }

    void hostileHomes() {
        QFETCH(QByteArrayList, entries);
        QFETCH(QList<QStringList>, expected);
        QFETCH(QString, notes);
        FakeSystem system;
        // Made after the fake system and so destroyed before it: the home is emptied while the
        // system still exists, by a method that copes with names that are not UTF-8.
        const TreeRemover remover(QFile::encodeName(system.home()));
        const auto safeList = std::make_shared<SafeList>(SafeList::directoryFor(system.home()));
        layOut(system, entries);
        DuplicateScanner scanner(system.host(), safeList);
        scanToEnd(scanner);

        qint64 total = 0;
        for (const CleanupItem& item : scanner.items()) {
            QVERIFY2(identityBelow(system.home(), item.path).isKnown(), qPrintable(item.path));
            // Reads the file again through the path the user would see and compares it with the
            // group's key. If "\xff.bin" were listed under its decoded name, the path would lead
            // to the decoy, whose bytes give another digest, and trashing it would hit the wrong
            // file.
            QCOMPARE(QString::fromLatin1(
                         QCryptographicHash::hash(readFile(item.path), QCryptographicHash::Sha256).toHex()),
                     item.groupID.value_or(QString()));
            total += item.size;
        }
        QCOMPARE(groupPaths(scanner, system.home()), expected);
        // The numbers come from the list that was just checked, so the summary has to agree with
        // it. In the row with broken names the note says 3 items: two files and one folder. The
        // file inside that folder is not counted separately, because the folder is not entered.
        QCOMPARE(scanner.statusText(),
                 QString::number(expected.size()) + QStringLiteral(" duplicate groups, ") +
                     QString::number(scanner.items().size()) + QStringLiteral(" files (") +
                     formatByteCount(total) + QLatin1Char(')') + notes);
    }

    // A Python virtual environment is a tool's copy of libraries, not the user's files: a folder
    // below a scanned one that holds "pyvenv.cfg" is not walked, whatever else it holds.
    void virtualEnvironmentsSkipped_data() {
        QTest::addColumn<QByteArrayList>("entries");
        QTest::addColumn<QList<QStringList>>("expected");
        // All the .py files have the same content, so walking the environment would put four paths
        // in the group. The marker stops the walk for its own folder only: main.py, one level up,
        // is still found.
        QTest::newRow("an environment below Downloads, its neighbours walked")
            << QByteArrayList{"~/Downloads/proj/env/pyvenv.cfg=home = /usr/bin",
                              "~/Downloads/proj/env/lib/site.py=library code",
                              "~/Downloads/proj/env/top.py=library code",
                              "~/Downloads/proj/main.py=library code", "~/Documents/site.py=library code"}
            << QList<QStringList>{{"Documents/site.py", "Downloads/proj/main.py"}};
        // The two scripts are copies of each other, so an empty result shows that the folder was
        // skipped. The presence of the marker counts, not what it holds.
        QTest::newRow("an empty marker marks as well")
            << QByteArrayList{"~/Documents/env/pyvenv.cfg=", "~/Documents/env/a.py=library code",
                              "~/Documents/env/b.py=library code"}
            << QList<QStringList>{};
        // The rule is for folders met during the walk. A folder that was chosen for the scan is
        // read even with the marker directly in it, and so is what lies below.
        QTest::newRow("a folder scanned is walked even when it is an environment")
            << QByteArrayList{"~/Documents/pyvenv.cfg=home = /usr/bin", "~/Documents/a.py=library code",
                              "~/Documents/deeper/b.py=library code"}
            << QList<QStringList>{{"Documents/a.py", "Documents/deeper/b.py"}};
        // The two lookalike files are 1 and 2 bytes long, so they cannot form a group of their own
        // and blur the result.
        QTest::newRow("other names and cases do not mark")
            << QByteArrayList{"~/Downloads/env/PYVENV.CFG=x", "~/Downloads/env/pyvenv.cfg.bak=yz",
                              "~/Downloads/env/a.py=library code", "~/Documents/a.py=library code"}
            << QList<QStringList>{{"Documents/a.py", "Downloads/env/a.py"}};
    }
    void virtualEnvironmentsSkipped() {
        QFETCH(QByteArrayList, entries);
        QFETCH(QList<QStringList>, expected);
        FakeSystem system;
        const auto safeList = std::make_shared<SafeList>(SafeList::directoryFor(system.home()));
        layOut(system, entries);
        DuplicateScanner scanner(system.host(), safeList);
        scanToEnd(scanner);
        QCOMPARE(groupPaths(scanner, system.home()), expected);
    }

    // "Select Copies": each rule keeps one copy of every group and ticks the others, never one
    // inside a reference folder, whatever was ticked before. Three groups:
    //   a  Downloads/a.txt (2020), Downloads/a (1).txt (2024), Documents/long/path/a.txt (2010)
    //   b  Downloads/b.bin (2015), Downloads/sub/b.bin (2016): no copy outside Downloads
    //   c  Documents/c.txt (2012), Documents/old/c.txt (2011)
    // The list is put in path order, so that "listed first" means the same on every file system.
    void selectCopies_data() {
        QTest::addColumn<DuplicateScanner::KeepRule>("rule");
        QTest::addColumn<QStringList>("reference"); // home-relative
        QTest::addColumn<QStringList>("ticked");
        using Rule = DuplicateScanner::KeepRule;
        // Group a keeps the copy of 2010, b that of 2015 and c that of 2011, and the rest is
        // ticked. In a and c the oldest copy has the longer path, so this row and the one for the
        // shortest path cannot pass for the same reason.
        QTest::newRow("keep oldest") << Rule::oldest << QStringList()
                                     << QStringList{"Documents/c.txt", "Downloads/a (1).txt",
                                                    "Downloads/a.txt", "Downloads/sub/b.bin"};
        QTest::newRow("keep newest") << Rule::newest << QStringList()
                                     << QStringList{"Documents/long/path/a.txt", "Documents/old/c.txt",
                                                    "Downloads/a.txt", "Downloads/b.bin"};
        // In group a the paths below the home have 15, 19 and 25 characters, so Downloads/a.txt is
        // kept although it is neither the oldest nor the newest.
        QTest::newRow("keep shortest path") << Rule::shortestPath << QStringList()
                                            << QStringList{"Documents/long/path/a.txt", "Documents/old/c.txt",
                                                           "Downloads/a (1).txt", "Downloads/sub/b.bin"};
        // b has no copy outside Downloads: its first is kept. c has two: the first is kept.
        QTest::newRow("keep the copy outside Downloads")
            << Rule::outsideDownloads << QStringList()
            << QStringList{"Documents/old/c.txt", "Downloads/a (1).txt", "Downloads/a.txt",
                           "Downloads/sub/b.bin"};
        // Both copies of c lie in the reference folder, so none of them is ticked and the group
        // stays whole.
        QTest::newRow("keep oldest, Documents kept")
            << Rule::oldest << QStringList{"Documents"}
            << QStringList{"Downloads/a (1).txt", "Downloads/a.txt", "Downloads/sub/b.bin"};
        // The rule and the reference folder both protect a copy: in group a the newest, "a
        // (1).txt", is kept by the rule and the one in Documents by its folder. Only a.txt is
        // ticked, and two copies remain.
        QTest::newRow("keep newest, Documents kept")
            << Rule::newest << QStringList{"Documents"} << QStringList{"Downloads/a.txt", "Downloads/b.bin"};
        QTest::newRow("keep newest, a folder inside Downloads kept")
            << Rule::newest << QStringList{"Downloads/sub"}
            << QStringList{"Documents/long/path/a.txt", "Documents/old/c.txt", "Downloads/a.txt",
                           "Downloads/b.bin"};
        // A folder whose name only begins like a reference folder's is no reference folder.
        QTest::newRow("keep oldest, Documents/lo kept")
            << Rule::oldest << QStringList{"Documents/lo"}
            << QStringList{"Documents/c.txt", "Downloads/a (1).txt", "Downloads/a.txt",
                           "Downloads/sub/b.bin"};
    }
    void selectCopies() {
        QFETCH(DuplicateScanner::KeepRule, rule);
        QFETCH(QStringList, reference);
        QFETCH(QStringList, ticked);
        FakeSystem system;
        const auto safeList = std::make_shared<SafeList>(SafeList::directoryFor(system.home()));
        // The sizes are 5, 9 and 17 bytes. With three copies of the first and two of each other,
        // the space that can be freed is 2 * 5 + 9 + 17 = 36 bytes. The last file has no copy, so
        // 7 of these 8 files are listed.
        const QList<std::tuple<const char*, const char*, QDate>> files{
            {"Downloads/a.txt", "alpha", QDate(2020, 5, 1)},
            {"Downloads/a (1).txt", "alpha", QDate(2024, 5, 1)},
            {"Documents/long/path/a.txt", "alpha", QDate(2010, 5, 1)},
            {"Downloads/b.bin", "beta beta", QDate(2015, 5, 1)},
            {"Downloads/sub/b.bin", "beta beta", QDate(2016, 5, 1)},
            {"Documents/c.txt", "gamma gamma gamma", QDate(2012, 5, 1)},
            {"Documents/old/c.txt", "gamma gamma gamma", QDate(2011, 5, 1)},
            {"Documents/unique.txt", "no copy of this one", QDate(2000, 1, 1)},
        };
        for (const auto& [where, content, day] : files)
            setModified(system.homeFile(QLatin1String(where), content), day);
        TestScanner scanner(system.host(), safeList);
        scanToEnd(scanner);
        QList<CleanupItem> items = scanner.items();
        QCOMPARE(items.size(), 7);
        // Sorting by path fixes what "first" means for the rules that fall back on it:
        // Downloads/b.bin before Downloads/sub/b.bin, and Documents/c.txt before
        // Documents/old/c.txt.
        std::sort(items.begin(), items.end(),
                  [](const CleanupItem& a, const CleanupItem& b) { return a.path < b.path; });
        for (CleanupItem& item : items)
            item.selected = true; // what was ticked before does not count
        scanner.replaceItems(items);
        QStringList folders;
        for (const QString& folder : reference)
            folders.append(system.home() + QLatin1Char('/') + folder);
        // Takes absolute paths, and has to come before selectCopies(), which leaves copies inside
        // these folders unticked.
        scanner.setReferenceFolders(folders);

        scanner.selectCopies(rule);
        QCOMPARE(tickedPaths(scanner, system.home()), ticked);
        QCOMPARE(scanner.selectedCount(), ticked.size());
        // The freed figure counts every copy but one, whatever is ticked.
        QCOMPARE(scanner.freeableSize(), 2 * 5 + 1 * 9 + 1 * 17);
        // Whatever the rule and the reference folders are, one copy of each group is left without
        // a tick.
        QCOMPARE(scanner.groupsLosingEveryCopy(), 0);
        // Ticking the kept copies too leaves each group with none: every group is then counted.
        for (int row = 0; row < scanner.items().size(); ++row)
            scanner.setSelected(row, true);
        // The limits hold for the rules and not for ticks set by hand: a row inside a reference
        // folder can be ticked too. All three groups would then lose their last copy, which is
        // what this count is there to tell.
        QCOMPARE(scanner.groupsLosingEveryCopy(), 3);
    }

    // The chosen folders are kept in the config folder; a file that cannot be used gives the
    // defaults and is kept aside, never overwritten, by the next save. Folders are written
    // "<home-relative>" or "<home-relative>+keep"; "<home>" in the file stands for the home.
    void folderListLoadsAndSaves_data() {
        // "usable" is false both for a missing file and for one that cannot be read as a list. The
        // two differ later: a file that was there is kept aside on saving, while a missing one
        // leaves nothing behind.
        QTest::addColumn<bool>("onLinux");
        QTest::addColumn<QByteArray>("file"); // empty: no file
        QTest::addColumn<QStringList>("loaded");
        QTest::addColumn<bool>("usable");
        const QStringList defaults{"Downloads", "Documents"};
        QTest::newRow("no file") << true << QByteArray() << defaults << false;
        QTest::newRow("a list") << true
                                << QByteArray(R"({"folders": [{"path": "<home>/Pictures", "keep": false},
                                           {"path": "<home>/Documents", "keep": true}]})")
                                << QStringList{"Pictures", "Documents+keep"} << true;
        QTest::newRow("a list, macOS") << false << QByteArray(R"({"folders": [{"path": "<home>/Pictures"}]})")
                                       << QStringList{"Pictures"} << true;
        // An empty list is a valid choice and loads as such. It must not be taken for a missing
        // one and replaced by the defaults.
        QTest::newRow("no folder at all")
            << true << QByteArray(R"({"folders": []})") << QStringList{} << true;
        QTest::newRow("not JSON") << true << QByteArray("{\"folders\": [{\"path\": ") << defaults << false;
        QTest::newRow("an array, not an object")
            << true << QByteArray(R"([{"path": "<home>/Pictures"}])") << defaults << false;
        QTest::newRow("no list of folders")
            << true << QByteArray(R"({"folders": "Pictures"})") << defaults << false;
        // The relative "Pictures" is dropped. "<home>/Music/../Pictures/" is cleaned to the
        // Pictures folder in the home, so the next entry is a repeat, and its "keep" is lost
        // because the first one counts. The empty object and the 7 are dropped, and "yes" is a
        // string and not true, so Music is no reference folder. The file as a whole stays usable.
        QTest::newRow("odd entries: dropped, cleaned, once each")
            << true << QByteArray(R"({"folders": [{"path": "Pictures"}, {"path": "<home>/Music/../Pictures/"},
                                           {"path": "<home>/Pictures", "keep": true}, {}, 7,
                                           {"path": "<home>/Music", "keep": "yes"}]})")
            << QStringList{"Pictures", "Music"} << true;
    }
    void folderListLoadsAndSaves() {
        QFETCH(bool, onLinux);
        QFETCH(QByteArray, file);
        QFETCH(QStringList, loaded);
        QFETCH(bool, usable);
        FakeSystem system;
        Host host = system.host();
        host.setProfile(onLinux ? Host::Profile::Linux : Host::Profile::macOS);
        const QString path = DuplicateFolders::fileFor(host);
        QCOMPARE(path, system.home() + (onLinux ? QStringLiteral("/.config/lintbrook/duplicate-folders.json")
                                                : QStringLiteral("/Library/Application Support/Lintbrook/"
                                                                 "duplicate-folders.json")));
        const QByteArray bytes = QByteArray(file).replace("<home>", QFile::encodeName(system.home()));
        if (!file.isEmpty())
            system.homeFile(path.mid(system.home().size() + 1), bytes);
        const auto shown = [&](const QList<ChosenFolder>& folders) {
            QStringList names;
            for (const ChosenFolder& folder : folders)
                names.append(folder.path.mid(system.home().size() + 1) +
                             (folder.reference ? QStringLiteral("+keep") : QString()));
            return names;
        };
        // Starts as the opposite of the expected answer, so the check below can only pass if
        // load() really sets it.
        bool wasUsable = !usable;
        QCOMPARE(shown(DuplicateFolders::load(path, host, &wasUsable)), loaded);
        QCOMPARE(wasUsable, usable);

        // One reference folder and one plain one, in an order that is not alphabetical: the
        // comparison after loading covers the paths, the flags and the order. The test creates
        // neither folder.
        const QList<ChosenFolder> chosen{{system.home() + QStringLiteral("/Photos"), true},
                                         {system.home() + QStringLiteral("/Downloads"), false}};
        QString error;
        QVERIFY2(DuplicateFolders::save(path, host, chosen, &error), qPrintable(error));
        QCOMPARE(DuplicateFolders::load(path, host, &wasUsable), chosen);
        QVERIFY(wasUsable);
        // What could not be read is still there, as it was; nothing else is kept aside.
        const bool keptAside = !file.isEmpty() && !usable;
        // A copy is kept aside only when there was a file and it could not be used. It must hold
        // the very bytes that were there, so that a list damaged by hand can still be repaired.
        QCOMPARE(QFile::exists(path + QStringLiteral(".corrupt")), keptAside);
        if (keptAside)
            QCOMPARE(readFile(path + QStringLiteral(".corrupt")), bytes);
        // This second save replaces a file that is in order, so no further copy may appear beside
        // the first one. Saving an empty list also shows that "no folders" survives the way to
        // disk and back.
        QVERIFY(DuplicateFolders::save(path, host, {}, &error));
        QCOMPARE(DuplicateFolders::load(path, host), QList<ChosenFolder>());
        QVERIFY(!QFile::exists(path + QStringLiteral(".corrupt.1")));

        // The scanner walks exactly the chosen folders and names them in its hint.
        const auto safeList = std::make_shared<SafeList>(SafeList::directoryFor(system.home()));
        DuplicateScanner scanner(host, safeList);
        // Replaces the default folders for this scanner. The hint follows the order given, and
        // only the folder with the flag is reported as a reference folder.
        scanner.setFolders(chosen);
        QCOMPARE(scanner.scopeText(), QStringLiteral("Scans: ~/Photos & ~/Downloads"));
        QCOMPARE(scanner.referenceFolders(), QStringList{system.home() + QStringLiteral("/Photos")});
    }

    // Folders named on the command line are scanned instead of the saved ones; without any, the
    // saved ones; without those, Downloads and Documents.
    void scanToolTakesFolders_data() {
        QTest::addColumn<QStringList>("folders"); // home-relative
        QTest::addColumn<QByteArray>("saved");    // the saved list; empty: none
        QTest::addColumn<QStringList>("found");   // home-relative, sorted
        const QByteArray savedMusic =
            R"({"folders": [{"path": "<home>/Music"}, {"path": "<home>/Downloads"}]})";
        QTest::newRow("nothing named, nothing saved")
            << QStringList{} << QByteArray() << QStringList{"Documents/song.ogg", "Downloads/song.ogg"};
        QTest::newRow("nothing named, a saved list")
            << QStringList{} << savedMusic << QStringList{"Downloads/song.ogg", "Music/song.ogg"};
        // The saved list also names Downloads, which holds a copy, and the expected result does
        // not: folders on the command line replace the saved ones and are not added to them.
        QTest::newRow("two folders named") << QStringList{"Music", "Pictures/Old"} << savedMusic
                                           << QStringList{"Music/song.ogg", "Pictures/Old/song.ogg"};
        QTest::newRow("one folder named")
            << QStringList{"Music"} << QByteArray() << QStringList{"Music/Sub/song.ogg", "Music/song.ogg"};
    }
    void scanToolTakesFolders() {
        QFETCH(QStringList, folders);
        QFETCH(QByteArray, saved);
        QFETCH(QStringList, found);
        FakeSystem system;
        for (const char* where :
             {"Downloads/song.ogg", "Documents/song.ogg", "Music/song.ogg", "Pictures/Old/song.ogg"})
            system.homeFile(QLatin1String(where), "la la la");
        // With one folder named, the scan needs a second copy inside Music to have a group at all.
        // In the other rows this file has different content, so that it does not turn up beside
        // Music/song.ogg.
        system.homeFile(QStringLiteral("Music/Sub/song.ogg"), folders.size() == 1 ? "la la la" : "other");
        if (!saved.isEmpty())
            system.homeFile(QStringLiteral(".config/lintbrook/duplicate-folders.json"),
                            QByteArray(saved).replace("<home>", QFile::encodeName(system.home())));
        // The profile is given explicitly, so that the tool looks for the saved list below
        // .config, where the test puts it, on whatever system the test runs.
        QStringList arguments{QStringLiteral("duplicates"), QStringLiteral("--home"), system.home(),
                              QStringLiteral("--profile"), QStringLiteral("linux")};
        for (const QString& folder : folders)
            arguments.append(system.home() + QLatin1Char('/') + folder);
        QProcess tool;
        tool.start(QStringLiteral(SCAN_TOOL), arguments);
        QVERIFY(tool.waitForFinished(60000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        QStringList paths;
        // The tool prints one JSON object on a line for each copy and a summary on the last line,
        // so the loop takes all lines but that one. The trim removes the final line break, which
        // would otherwise add an empty line and push the summary into the loop.
        const QList<QByteArray> lines = tool.readAllStandardOutput().trimmed().split('\n');
        for (const QByteArray& line : lines.mid(0, lines.size() - 1))
            paths.append(QJsonDocument::fromJson(line)
                             .object()
                             .value(QStringLiteral("path"))
                             .toString()
                             .mid(system.home().size() + 1));
        paths.sort();
        QCOMPARE(paths, found);
    }

    void scanToolPrintsTheGroups() {
        Home home;
        QProcess tool;
        tool.start(QStringLiteral(SCAN_TOOL),
                   {QStringLiteral("duplicates"), QStringLiteral("--home"), home.system.home()});
        QVERIFY(tool.waitForFinished(60000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        const QList<QByteArray> lines = tool.readAllStandardOutput().trimmed().split('\n');
        QCOMPARE(lines.size(), 11); // ten copies and the summary
        // Puts the lines back into groups by their key, since the output itself is flat. Ten
        // copies must give five keys; the note without its safe-listed copy is a group of one here
        // too.
        QMap<QString, QStringList> groups;
        for (const QByteArray& line : lines.mid(0, 10)) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            QCOMPARE(object.value(QStringLiteral("category")).toString(), QStringLiteral("Duplicates"));
            groups[object.value(QStringLiteral("groupID")).toString()].append(
                home.relative(object.value(QStringLiteral("path")).toString()));
        }
        QCOMPARE(groups.size(), 5);
        const QJsonObject summary = QJsonDocument::fromJson(lines.last()).object();
        QVERIFY(summary.value(QStringLiteral("statusText"))
                    .toString()
                    .startsWith("5 duplicate groups, 10 files"));
    }
};

// Written out instead of using a QTEST macro, because the temporary home has to be in place before
// the application object and the tests exist. As the first local object it is also the last to go.
// The result of qExec() is the exit code, so a failing test makes the program end with a value
// other than 0.
int main(int argc, char** argv) {
    // Trash tests move files into $HOME's Trash: never the real user's.
    ThrowAwayHome trashHome;
    QCoreApplication app(argc, argv);
    DuplicateScannerTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_duplicatescanner.moc"
