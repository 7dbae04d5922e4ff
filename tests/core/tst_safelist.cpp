#include "core/AtomicFile.h"
#include "core/Host.h"
#include "core/SafeList.h"
#include "support/Fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <dlfcn.h>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

using namespace lintbrook;

namespace {

// Every file this process synced, by its path at that moment.
QStringList g_synced;

// The path of what `fd` refers to. A temporary file that has no name yet shows as
// "<folder>/#<inode> (deleted)", its folder being the one it will be linked into.
QString pathOf(int fd) {
    char target[4096] = {};
    const ssize_t length =
        ::readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof target - 1);
    return length > 0 ? QFile::decodeName(QByteArray(target, length)) : QString();
}

// What this process has open right now.
QStringList openFiles() {
    QStringList paths;
    for (const QString& fd :
         QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        paths.append(pathOf(fd.toInt()));
    return paths;
}

} // namespace

// Stands in for the C library's fsync (the safe list is linked statically into this test), so the
// test sees which files a save makes durable; the real call still happens.
extern "C" int fsync(int fd) {
    g_synced.append(pathOf(fd));
    using Fsync = int (*)(int);
    static const auto real = reinterpret_cast<Fsync>(::dlsym(RTLD_NEXT, "fsync"));
    return real(fd);
}

namespace {

QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList readArray(const QString& path) {
    QStringList paths;
    for (const QJsonValue& value : QJsonDocument::fromJson(readAll(path)).array())
        paths.append(value.toString());
    paths.sort();
    return paths;
}

Host linuxHost(const QString& home) {
    Host host(home, {});
    host.setProfile(Host::Profile::Linux);
    return host;
}

const QString kOldList = QStringLiteral("Library/Application Support/Lintbrook/safelist.json");
const QString kNewList = QStringLiteral(".config/lintbrook/safelist.json");

} // namespace

class SafeListTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void firstStartCreatesFolderWritesNothing() {
        QTemporaryDir home;
        const QString dir = SafeList::directoryFor(home.path());
        SafeList list(dir);
        QVERIFY(QDir(dir).exists());
        QVERIFY(list.safePaths().isEmpty());
        QVERIFY(!QFile::exists(list.fileURL()));
        QCOMPARE(list.fileURL(), dir + QStringLiteral("/safelist.json"));
    }

    void loadsWhatTheFileHolds_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty array") << QByteArray("[]") << QStringList();
        QTest::newRow("escaped slashes, whitespace")
            << QByteArray(" [ \"\\/a\\/b\" ,\n\"/c\" ] ")
            << QStringList{QStringLiteral("/a/b"), QStringLiteral("/c")};
        QTest::newRow("duplicates merged")
            << QByteArray("[\"/x\",\"/x\"]") << QStringList{QStringLiteral("/x")};
        QTest::newRow("object") << QByteArray("{\"a\":1}") << QStringList();
        QTest::newRow("number") << QByteArray("42") << QStringList();
        QTest::newRow("invalid JSON") << QByteArray("[\"/x\",") << QStringList();
        QTest::newRow("strings kept beside other elements")
            << QByteArray("[\"/x\", 3, {\"a\": \"/y\"}, \"/z\", null]")
            << QStringList{QStringLiteral("/x"), QStringLiteral("/z")};
        QTest::newRow("empty file") << QByteArray("") << QStringList();
    }
    void loadsWhatTheFileHolds() {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        QTemporaryDir dir;
        QVERIFY(testing::writeFile(dir.path() + QStringLiteral("/safelist.json"), content));
        SafeList list(dir.path());
        QStringList loaded = list.safePaths().values();
        loaded.sort();
        QCOMPARE(loaded, expected);
    }

    // A stranger's safelist.json must neither hang the program nor eat its memory: only a
    // regular file of sane size is read; anything else is kept aside like a corrupt file.
    void specialFileIsNotRead_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("oversized") << "large";
    }
    void specialFileIsNotRead() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/safelist.json");
        if (kind != QLatin1String("large"))
            QVERIFY(testing::placeSpecialFile(file, kind));
        else
            QVERIFY(testing::writeFile(file, "[\"/a\"," + QByteArray(65 * 1024 * 1024, ' ') + "\"/b\"]"));
        SafeList list(dir.path());
        QVERIFY(list.safePaths().isEmpty());
        list.markSafe(QStringLiteral("/new"));
        QCOMPARE(readArray(file), QStringList{QStringLiteral("/new")});
        QVERIFY(QFileInfo::exists(file + QStringLiteral(".corrupt")) ||
                QFileInfo(file + QStringLiteral(".corrupt")).isSymLink());
    }

    // A file with stray elements keeps its strings, and is still kept aside whole before the
    // next save rewrites it.
    void strayElementsKeptAside() {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/safelist.json");
        QVERIFY(testing::writeFile(file, "[\"/x\", 3]"));
        SafeList list(dir.path());
        QVERIFY(list.isSafe(QStringLiteral("/x")));
        list.markSafe(QStringLiteral("/y"));
        QCOMPARE(readArray(file), (QStringList{QStringLiteral("/x"), QStringLiteral("/y")}));
        QCOMPARE(readAll(file + QStringLiteral(".corrupt")), QByteArray("[\"/x\", 3]"));
    }

    // The list's folder lies below the home; a Library folder linked out of the home is not
    // followed: nothing is read from, created in or written to where it leads.
    void folderLinkedOutOfTheHome_data() {
        QTest::addColumn<QString>("linked"); // the home-relative folder that is a link
        QTest::newRow("Library") << "Library";
        QTest::newRow("Application Support") << "Library/Application Support";
        QTest::newRow("the list's own folder") << "Library/Application Support/Lintbrook";
    }
    void folderLinkedOutOfTheHome() {
        QFETCH(QString, linked);
        QTemporaryDir dir;
        const QString home = dir.path() + QStringLiteral("/home");
        const QString outside = dir.path() + QStringLiteral("/outside");
        QVERIFY(QDir().mkpath(outside));
        QVERIFY(QDir().mkpath(QFileInfo(home + QLatin1Char('/') + linked).path()));
        QVERIFY(QFile::link(outside, home + QLatin1Char('/') + linked));
        QVERIFY(testing::writeFile(outside + QStringLiteral("/Application Support/Lintbrook/safelist.json"),
                                   "[\"/planted\"]"));
        QVERIFY(testing::writeFile(outside + QStringLiteral("/Lintbrook/safelist.json"), "[\"/planted\"]"));
        QVERIFY(testing::writeFile(outside + QStringLiteral("/safelist.json"), "[\"/planted\"]"));
        const QStringList before = QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);

        SafeList list(SafeList::directoryFor(home), home);
        QVERIFY(!list.isSafe(QStringLiteral("/planted")));
        list.markSafe(QStringLiteral("/kept in memory"));
        QVERIFY(list.isSafe(QStringLiteral("/kept in memory")));
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
        QCOMPARE(readAll(outside + QStringLiteral("/safelist.json")), QByteArray("[\"/planted\"]"));
        QCOMPARE(readAll(outside + QStringLiteral("/Lintbrook/safelist.json")), QByteArray("[\"/planted\"]"));
    }

    // A link that stays inside the home is followed as before.
    void folderLinkedInsideTheHome() {
        QTemporaryDir dir;
        const QString home = dir.path();
        QVERIFY(QDir().mkpath(home + QStringLiteral("/data/Library")));
        QVERIFY(QFile::link(home + QStringLiteral("/data/Library"), home + QStringLiteral("/Library")));
        SafeList list(SafeList::directoryFor(home), home);
        list.markSafe(QStringLiteral("/a"));
        QCOMPARE(
            readArray(home + QStringLiteral("/data/Library/Application Support/Lintbrook/safelist.json")),
            QStringList{QStringLiteral("/a")});
    }

    void corruptFileIsKeptAsideAndReplaced() {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/safelist.json");
        QVERIFY(testing::writeFile(file, "{\"not\": \"an array\"}"));
        SafeList list(dir.path());
        list.markSafe(QStringLiteral("/a"));
        QCOMPARE(readArray(file), QStringList{QStringLiteral("/a")});
        QCOMPARE(readAll(file + QStringLiteral(".corrupt")), QByteArray("{\"not\": \"an array\"}"));

        // A second bad file, in a later session, is kept beside the first.
        QVERIFY(testing::writeFile(file, "[\"/b\","));
        SafeList later(dir.path());
        later.markSafe(QStringLiteral("/c"));
        QCOMPARE(readAll(file + QStringLiteral(".corrupt")), QByteArray("{\"not\": \"an array\"}"));
        QCOMPARE(readAll(file + QStringLiteral(".corrupt.1")), QByteArray("[\"/b\","));
        QCOMPARE(readArray(file), QStringList{QStringLiteral("/c")});
    }

    void markSafeSavesCompactArrayAndIsCaseSensitive() {
        QTemporaryDir dir;
        SafeList list(dir.path());
        QSignalSpy changed(&list, &SafeList::safePathsChanged);
        list.markSafe(QStringList{QStringLiteral("/Users/a/X"), QStringLiteral("/Users/a/y")});
        QCOMPARE(changed.count(), 1);
        QVERIFY(list.isSafe(QStringLiteral("/Users/a/X")));
        QVERIFY(!list.isSafe(QStringLiteral("/Users/a/x")));
        QVERIFY(!list.isSafe(QStringLiteral("/Users/a/X/")));
        const QByteArray bytes = readAll(list.fileURL());
        QVERIFY(!bytes.contains('\n'));
        QVERIFY(bytes.contains("\\/Users\\/a\\/X"));

        // Marking again rewrites the file with the same content.
        QFile::remove(list.fileURL());
        list.markSafe(QStringLiteral("/Users/a/X"));
        QCOMPARE(readArray(list.fileURL()),
                 (QStringList{QStringLiteral("/Users/a/X"), QStringLiteral("/Users/a/y")}));
    }

    void persistsAcrossRestart() {
        QTemporaryDir dir;
        {
            SafeList list(dir.path());
            list.markSafe(QStringLiteral("/one"));
            list.markSafe(QStringLiteral("/two \"quoted\" ü"));
            list.markSafe(QStringLiteral("/three"));
            list.unmark(QStringLiteral("/three"));
        }
        SafeList again(dir.path());
        QVERIFY(again.isSafe(QStringLiteral("/one")));
        QVERIFY(again.isSafe(QStringLiteral("/two \"quoted\" ü")));
        QVERIFY(!again.isSafe(QStringLiteral("/three")));
        QCOMPARE(readArray(again.fileURL()).size(), 2);
    }

    // Taking marks off: saved at once; a failed save puts them back, as the file still has them.
    void unmarkSeveral() {
        QTemporaryDir dir;
        SafeList list(dir.path());
        QVERIFY(list.markSafe(QStringList{QStringLiteral("/home/a/kept"), QStringLiteral("/home/a/one"),
                                          QStringLiteral("/home/a/two")}));
        const QByteArray before = readAll(list.fileURL());
        {
            testing::FullDisk full;
            QVERIFY(!list.unmark(QStringList{QStringLiteral("/home/a/one"), QStringLiteral("/home/a/two")}));
        }
        QVERIFY(!list.saveError().isEmpty());
        QCOMPARE(readAll(list.fileURL()), before);
        QVERIFY(list.isSafe(QStringLiteral("/home/a/one")) && list.isSafe(QStringLiteral("/home/a/two")));

        QSignalSpy changed(&list, &SafeList::safePathsChanged);
        // A path not on the list is no change at all.
        QVERIFY(list.unmark(QStringList{QStringLiteral("/home/a/one"), QStringLiteral("/not/marked")}));
        QCOMPARE(changed.size(), 1);
        QVERIFY(list.saveError().isEmpty());
        SafeList again(dir.path());
        QCOMPARE(readArray(again.fileURL()),
                 (QStringList{QStringLiteral("/home/a/kept"), QStringLiteral("/home/a/two")}));
        QVERIFY(!again.isSafe(QStringLiteral("/home/a/one")));
    }

    // The tab of each mark lives beside the list, which keeps the plain array of strings every
    // earlier version reads without keeping it aside; a tab outlives neither its path nor a
    // removal, and a list that never knew a tab writes no tabs file.
    void tabsKeptBesideTheList() {
        QTemporaryDir dir;
        const QString tabsFile = dir.path() + QStringLiteral("/safelist-tabs.json");
        {
            SafeList list(dir.path());
            QVERIFY(list.markSafe(QStringLiteral("/home/a/untabbed")));
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("safelist.json")});
            QVERIFY(list.markSafe(QStringList{QStringLiteral("/home/a/cache"), QStringLiteral("/home/a/log")},
                                  QStringLiteral("Cleanup")));
            QVERIFY(list.markSafe(QStringList{QStringLiteral("crontab:0 * * * * job")},
                                  QStringLiteral("Security")));
            QVERIFY(list.unmark(QStringList{QStringLiteral("/home/a/log")}));
        }
        bool complete = false;
        QCOMPARE(SafeList::parse(readAll(dir.path() + QStringLiteral("/safelist.json")), &complete)->size(),
                 3);
        QVERIFY(complete);

        SafeList again(dir.path());
        QCOMPARE(again.tabOf(QStringLiteral("/home/a/cache")), QStringLiteral("Cleanup"));
        QCOMPARE(again.tabOf(QStringLiteral("crontab:0 * * * * job")), QStringLiteral("Security"));
        QCOMPARE(again.tabOf(QStringLiteral("/home/a/untabbed")), QString());
        QCOMPARE(again.tabOf(QStringLiteral("/home/a/log")), QString());
        QVERIFY(!QJsonDocument::fromJson(readAll(tabsFile)).object().contains(QStringLiteral("/home/a/log")));

        // A version that keeps no tabs took a path off and left the tabs file as it was; the
        // stale tab must not come back with a later mark of the same path.
        QVERIFY(writeFileAtomically(dir.path() + QStringLiteral("/safelist.json"), "[\"/home/a/untabbed\"]"));
        QVERIFY(writeFileAtomically(tabsFile, "{\"/home/a/cache\":\"Cleanup\",\"/home/a/untabbed\":7}"));
        SafeList older(dir.path());
        QCOMPARE(older.tabOf(QStringLiteral("/home/a/untabbed")), QString());
        QVERIFY(older.markSafe(QStringLiteral("/home/a/cache")));
        QCOMPARE(older.tabOf(QStringLiteral("/home/a/cache")), QString());

        // A removal that cannot be saved puts the tab back with its path.
        QVERIFY(older.markSafe(QStringList{QStringLiteral("/home/a/big download.iso")},
                               QStringLiteral("Cleanup")));
        {
            testing::FullDisk full;
            QVERIFY(!older.unmark(QStringList{QStringLiteral("/home/a/big download.iso")}));
        }
        QCOMPARE(older.tabOf(QStringLiteral("/home/a/big download.iso")), QStringLiteral("Cleanup"));
    }

    void unwritableFolderKeepsListInMemory() {
        QTemporaryDir parent;
        const QString blocked = parent.path() + QStringLiteral("/blocked");
        QVERIFY(testing::writeFile(blocked, "a file where the folder should be"));
        SafeList list(blocked + QStringLiteral("/Lintbrook"));
        list.markSafe(QStringLiteral("/kept"));
        QVERIFY(list.isSafe(QStringLiteral("/kept")));
    }

    // A save that cannot be written says so, and the file on disk keeps what it held.
    void failedSaveIsReported_data() {
        QTest::addColumn<bool>("readOnlyFolder"); // else: a full disk
        QTest::newRow("full disk") << false;
        QTest::newRow("read-only folder") << true;
    }
    void failedSaveIsReported() {
        QFETCH(bool, readOnlyFolder);
        if (readOnlyFolder && ::geteuid() == 0)
            QSKIP("running as root: a read-only folder is still writable");
        QTemporaryDir dir;
        SafeList list(dir.path());
        QVERIFY(list.markSafe(QStringLiteral("/old")));
        QVERIFY(list.saveError().isEmpty());
        const QByteArray before = readAll(list.fileURL());
        {
            std::optional<testing::FullDisk> full;
            if (readOnlyFolder)
                QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
            else
                full.emplace();
            QVERIFY(!list.markSafe(QStringLiteral("/new path that does not fit")));
            QFile::setPermissions(dir.path(),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
        QVERIFY(!list.saveError().isEmpty());
        QCOMPARE(readAll(list.fileURL()), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("safelist.json")});
        QVERIFY(list.isSafe(QStringLiteral("/new path that does not fit"))); // still applies for now
        QVERIFY(list.save());
        QVERIFY(list.saveError().isEmpty());
    }

    // The new content is on disk before it replaces the old file: a power cut right after the
    // rename must not leave an empty file.
    void saveSyncsTheNewFileBeforeTheRename() {
        QTemporaryDir dir;
        SafeList list(dir.path());
        QStringList syncedBeforeRename;
        testing::beforeAtomicRename = [&] { syncedBeforeRename = g_synced; };
        const auto reset = qScopeGuard([] { testing::beforeAtomicRename = nullptr; });
        g_synced.clear();
        QVERIFY(list.markSafe(QStringLiteral("/a")));
        QCOMPARE(syncedBeforeRename.size(), 1);
        QVERIFY2(syncedBeforeRename.first().startsWith(dir.path() + QLatin1Char('/')),
                 qPrintable(syncedBeforeRename.first()));
        QVERIFY(syncedBeforeRename.first() != list.fileURL());
    }

    // The temporary file is made beside the list, so that the final rename never crosses file
    // systems (it cannot, and the save would fail).
    void temporaryFileIsMadeBesideTheList() {
        QTemporaryDir dir;
        SafeList list(dir.path());
        QStringList openBeforeRename;
        testing::beforeAtomicRename = [&] { openBeforeRename = openFiles(); };
        const auto reset = qScopeGuard([] { testing::beforeAtomicRename = nullptr; });
        QVERIFY(list.markSafe(QStringLiteral("/a")));
        const QStringList beside = openBeforeRename.filter(
            QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(dir.path() + QLatin1Char('/'))));
        QCOMPARE(beside.size(), 1);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("safelist.json")});
    }

    // A dangling link already named like the keep-aside file is skipped, never written through.
    void keepAsideNeverWritesThroughALink() {
        QTemporaryDir dir;
        const QString file = dir.path() + QStringLiteral("/safelist.json");
        const QString elsewhere = dir.path() + QStringLiteral("/elsewhere");
        QVERIFY(testing::writeFile(file, "not json"));
        QVERIFY(QFile::link(elsewhere, file + QStringLiteral(".corrupt")));
        SafeList list(dir.path());
        QVERIFY(list.markSafe(QStringLiteral("/a")));
        QVERIFY(!QFileInfo::exists(elsewhere));
        QCOMPARE(QFileInfo(file + QStringLiteral(".corrupt")).symLinkTarget(), elsewhere);
        QCOMPARE(readAll(file + QStringLiteral(".corrupt.1")), QByteArray("not json"));
        QCOMPARE(readArray(file), QStringList{QStringLiteral("/a")});
    }

    // Where each profile keeps the list. On Linux $XDG_CONFIG_HOME moves it, but only to an
    // absolute folder inside the home: a list kept where someone else may own the folder could be
    // read or replaced by them.
    void placeByProfile_data() {
        QTest::addColumn<bool>("onLinux");
        QTest::addColumn<QString>("configHome"); // "<home>" and "<out>" stand for the folders
        QTest::addColumn<QString>("expected");
        QTest::addColumn<QString>("expectedOld");
        const QString old = QStringLiteral("<home>/Library/Application Support/Lintbrook");
        QTest::newRow("macOS") << false << "" << old << "";
        QTest::newRow("macOS ignores the variable") << false << "<home>/cfg" << old << "";
        QTest::newRow("Linux default") << true << ""
                                       << "<home>/.config/lintbrook" << old;
        QTest::newRow("Linux, variable inside the home") << true << "<home>/cfg/"
                                                         << "<home>/cfg/lintbrook" << old;
        QTest::newRow("Linux, relative variable") << true << "cfg"
                                                  << "<home>/.config/lintbrook" << old;
        QTest::newRow("Linux, variable outside the home") << true << "<out>/cfg"
                                                          << "<home>/.config/lintbrook" << old;
        QTest::newRow("Linux, variable leaving the home by ..") << true << "<home>/../out"
                                                                << "<home>/.config/lintbrook" << old;
        QTest::newRow("Linux, variable is the home") << true << "<home>"
                                                     << "<home>/lintbrook" << old;
    }
    void placeByProfile() {
        QFETCH(bool, onLinux);
        QFETCH(QString, configHome);
        QFETCH(QString, expected);
        QFETCH(QString, expectedOld);
        QTemporaryDir dir;
        const QString home = dir.path() + QStringLiteral("/home");
        const auto expand = [&](QString text) {
            return text.replace(QStringLiteral("<home>"), home)
                .replace(QStringLiteral("<out>"), dir.path() + QStringLiteral("/out"));
        };
        Host host(home, {});
        host.setProfile(onLinux ? Host::Profile::Linux : Host::Profile::macOS);
        host.setXdgVariable(QStringLiteral("XDG_CONFIG_HOME"), expand(configHome));
        const SafeList::Place place = SafeList::placeFor(host);
        QCOMPARE(place.directory, expand(expected));
        QCOMPARE(place.oldDirectory, expand(expectedOld));
        QCOMPARE(place.home, home);
        QCOMPARE(place.createAtStart, !onLinux);
    }

    // On Linux a start, and a list that is only read, leave the home exactly as it was; the first
    // mark makes ~/.config/lintbrook (private to the user) and the file, and nothing in ~/Library.
    void linuxListIsMadeByTheFirstMark() {
        QTemporaryDir dir;
        const QString home = dir.path();
        {
            SafeList list(SafeList::placeFor(linuxHost(home)));
            QVERIFY(!list.isSafe(QStringLiteral("/a")));
            QCOMPARE(testing::treeOf(home), QStringList());
            QVERIFY(list.oldFileURL().endsWith(kOldList));
            QStringList syncedBeforeRename;
            testing::beforeAtomicRename = [&] { syncedBeforeRename = g_synced; };
            const auto reset = qScopeGuard([] { testing::beforeAtomicRename = nullptr; });
            g_synced.clear();
            QVERIFY(list.markSafe(QStringLiteral("/a")));
            QVERIFY(list.saveError().isEmpty());
            // The same atomic save: the new content is synced, beside the list, before the rename.
            QCOMPARE(syncedBeforeRename.size(), 1);
            QVERIFY(syncedBeforeRename.first().startsWith(home + QStringLiteral("/.config/lintbrook/")));
        }
        QCOMPARE(testing::treeOf(home),
                 (QStringList{QStringLiteral(".config/"), QStringLiteral(".config/lintbrook/"), kNewList}));
        QCOMPARE(readArray(home + QLatin1Char('/') + kNewList), QStringList{QStringLiteral("/a")});
        const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                                QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther | QFileDevice::ExeOther;
        QCOMPARE(QFile::permissions(home + QStringLiteral("/.config/lintbrook")) & others,
                 QFileDevice::Permissions());
        QCOMPARE(QFile::permissions(home + QStringLiteral("/.config")) & others, QFileDevice::Permissions());
        SafeList again(SafeList::placeFor(linuxHost(home)));
        QVERIFY(again.isSafe(QStringLiteral("/a")));
    }

    // A list an earlier version kept in ~/Library is honoured at every start until the next mark
    // carries it into the new file; its file is never changed, renamed or kept aside.
    void oldListIsHonoured_data() {
        QTest::addColumn<QByteArray>("oldContent"); // empty: no old file
        QTest::addColumn<QByteArray>("newContent"); // empty: no new file
        QTest::addColumn<QStringList>("atStart");
        QTest::addColumn<QStringList>("newFileAfterMark");
        QTest::addColumn<QStringList>("keptAside"); // files beside the new list after the mark
        QTest::newRow("old list only")
            << QByteArray("[\"/o1\",\"\\/o2\"]") << QByteArray() << QStringList{"/o1", "/o2"}
            << QStringList{"/m", "/o1", "/o2"} << QStringList{"safelist.json"};
        // Once carried over, the new list holds every mark: one taken off it ("/o1") stays off.
        QTest::newRow("both: the new one rules")
            << QByteArray("[\"/o1\",\"/both\"]") << QByteArray("[\"/n1\",\"/both\"]")
            << QStringList{"/both", "/n1"} << QStringList{"/both", "/m", "/n1"}
            << QStringList{"safelist.json"};
        QTest::newRow("old list not JSON: the new one alone")
            << QByteArray("[\"/o1\",") << QByteArray("[\"/n1\"]") << QStringList{"/n1"}
            << QStringList{"/m", "/n1"} << QStringList{"safelist.json"};
        QTest::newRow("old list's strings beside other elements")
            << QByteArray("[\"/o1\", 7]") << QByteArray() << QStringList{"/o1"} << QStringList{"/m", "/o1"}
            << QStringList{"safelist.json"};
        QTest::newRow("new list corrupt: kept aside, old one still read")
            << QByteArray("[\"/o1\"]") << QByteArray("{") << QStringList{"/o1"} << QStringList{"/m", "/o1"}
            << QStringList{"safelist.json", "safelist.json.corrupt"};
        QTest::newRow("no old list") << QByteArray() << QByteArray("[\"/n1\"]") << QStringList{"/n1"}
                                     << QStringList{"/m", "/n1"} << QStringList{"safelist.json"};
    }
    void oldListIsHonoured() {
        QFETCH(QByteArray, oldContent);
        QFETCH(QByteArray, newContent);
        QFETCH(QStringList, atStart);
        QFETCH(QStringList, newFileAfterMark);
        QFETCH(QStringList, keptAside);
        QTemporaryDir dir;
        const QString home = dir.path();
        const QString oldFile = home + QLatin1Char('/') + kOldList;
        const QString newFile = home + QLatin1Char('/') + kNewList;
        if (!oldContent.isEmpty()) {
            QVERIFY(testing::writeFile(oldFile, oldContent));
            QVERIFY(QFile::setPermissions(oldFile, QFileDevice::ReadOwner)); // as if read-only
        }
        if (!newContent.isEmpty())
            QVERIFY(testing::writeFile(newFile, newContent));
        const QStringList before = testing::treeOf(home);
        const QDateTime oldModified = QFileInfo(oldFile).lastModified();

        SafeList list(SafeList::placeFor(linuxHost(home)));
        QStringList loaded = list.safePaths().values();
        loaded.sort();
        QCOMPARE(loaded, atStart);
        QCOMPARE(testing::treeOf(home), before); // reading changes nothing

        QVERIFY(list.markSafe(QStringLiteral("/m")));
        QCOMPARE(readArray(newFile), newFileAfterMark);
        QCOMPARE(QDir(QFileInfo(newFile).path()).entryList(QDir::Files | QDir::Hidden), keptAside);
        if (!oldContent.isEmpty()) {
            QCOMPARE(readAll(oldFile), oldContent);
            QCOMPARE(QFileInfo(oldFile).lastModified(), oldModified);
        }
        QCOMPARE(QDir(home + QStringLiteral("/Library/Application Support/Lintbrook"))
                     .entryList(QDir::Files | QDir::Hidden),
                 oldContent.isEmpty() ? QStringList() : QStringList{QStringLiteral("safelist.json")});
        QVERIFY(!QFileInfo::exists(home + QStringLiteral("/Library")) || !oldContent.isEmpty());
    }

    // Once the new list holds the old marks, it alone decides: a mark carried over from the old
    // list and taken off in the window stays off at the next start.
    void markTakenOffAfterTheCarryStaysOff() {
        QTemporaryDir dir;
        const QString home = dir.path();
        const QString oldFile = home + QLatin1Char('/') + kOldList;
        QVERIFY(testing::writeFile(oldFile, "[\"/o1\",\"/o2\"]"));
        {
            SafeList list(SafeList::placeFor(linuxHost(home)));
            QVERIFY(list.isSafe(QStringLiteral("/o1")));
            QVERIFY(list.markSafe(QStringLiteral("/m")));
            QVERIFY(list.unmark(QStringList{QStringLiteral("/o1")}));
        }
        SafeList again(SafeList::placeFor(linuxHost(home)));
        QVERIFY(!again.isSafe(QStringLiteral("/o1")));
        QVERIFY(again.isSafe(QStringLiteral("/o2")));
        QVERIFY(again.isSafe(QStringLiteral("/m")));
        QCOMPARE(readAll(oldFile), QByteArray("[\"/o1\",\"/o2\"]"));
    }

    // Links out of the home are followed neither to read the old list nor to make the new one.
    void linuxFoldersLinkedOutOfTheHome_data() {
        QTest::addColumn<QString>("linked");
        QTest::newRow("~/Library") << "Library";
        QTest::newRow("~/.config") << ".config";
        QTest::newRow("~/.config/lintbrook") << ".config/lintbrook";
    }
    void linuxFoldersLinkedOutOfTheHome() {
        QFETCH(QString, linked);
        QTemporaryDir dir;
        const QString home = dir.path() + QStringLiteral("/home");
        const QString outside = dir.path() + QStringLiteral("/outside");
        for (const QString& planted :
             {QStringLiteral("/Application Support/Lintbrook/safelist.json"),
              QStringLiteral("/lintbrook/safelist.json"), QStringLiteral("/safelist.json")})
            QVERIFY(testing::writeFile(outside + planted, "[\"/planted\"]"));
        QVERIFY(QDir().mkpath(QFileInfo(home + QLatin1Char('/') + linked).path()));
        QVERIFY(QFile::link(outside, home + QLatin1Char('/') + linked));
        const QStringList before = testing::treeOf(outside);

        SafeList list(SafeList::placeFor(linuxHost(home)));
        QVERIFY(!list.isSafe(QStringLiteral("/planted")));
        const bool saved = list.markSafe(QStringLiteral("/kept in memory"));
        QVERIFY(list.isSafe(QStringLiteral("/kept in memory")));
        QCOMPARE(testing::treeOf(outside), before);
        QCOMPARE(saved, linked == QLatin1String("Library")); // only the old list's way was cut
    }

    void concurrentReadsDuringMarks() {
        QTemporaryDir dir;
        SafeList list(dir.path());
        std::atomic<bool> done{false};
        std::atomic<int> hits{0};
        std::thread reader([&] {
            while (!done.load()) {
                if (list.isSafe(QStringLiteral("/p/10")))
                    hits.fetch_add(1);
            }
        });
        for (int i = 0; i < 200; ++i)
            list.markSafe(QStringList{QStringLiteral("/p/%1").arg(i), QStringLiteral("/q/%1").arg(i)});
        done = true;
        reader.join();
        QVERIFY(list.isSafe(QStringLiteral("/q/199")));
        QCOMPARE(readArray(list.fileURL()).size(), 400);
    }

    void crashBeforeRenameLeavesOldFile() {
        QTemporaryDir dir;
        {
            SafeList list(dir.path());
            list.markSafe(QStringLiteral("/old"));
        }
        const QByteArray before = readAll(dir.path() + QStringLiteral("/safelist.json"));
        QProcess helper;
        helper.start(QStringLiteral(CRASH_HELPER), {dir.path(), QStringLiteral("/new")});
        QVERIFY(helper.waitForFinished(30000));
        QCOMPARE(helper.exitCode(), 3); // died at the hook
        QCOMPARE(readAll(dir.path() + QStringLiteral("/safelist.json")), before);
        SafeList reloaded(dir.path());
        QVERIFY(reloaded.isSafe(QStringLiteral("/old")));
        QVERIFY(!reloaded.isSafe(QStringLiteral("/new")));
    }
};

QTEST_GUILESS_MAIN(SafeListTest)
#include "tst_safelist.moc"
