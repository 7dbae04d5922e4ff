/*
 * Holds DiskTree to the figures of the system's du, which is run on the same files. makeHome()
 * builds a home with the cases that are hard to count, DiskTree::walk() reads it into a tree of
 * indexed entries with the root at 0, and the tests compare its figures path by path. One home is
 * built in initTestCase() and shared by the tests that only read; the test that deletes and adds
 * files builds its own. Other tests cover the list of largest files, a stopped walk and a missing
 * path.
 */
#include "diskusage/DiskTree.h"
#include "support/Fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <sys/mount.h>
#include <unistd.h>

using namespace lintbrook;
using namespace lintbrook::testing;

namespace {

// What the system's du prints for `path` with `options` ("-sk", "--apparent-size", "-x"), in bytes.
qint64 du(const QString& path, const QStringList& options) {
    // Returns -1 when du cannot be started or takes longer than a minute.
    QProcess tool;
    tool.setStandardErrorFile(QProcess::nullDevice());
    tool.start(QStringLiteral("/usr/bin/du"), QStringList(options) << QStringLiteral("-sk") << path);
    if (!tool.waitForFinished(60000))
        return -1;
    // du prints "12<tab>path", which gives 12 * 1024 = 12288. It rounds up to whole KiB, so with
    // --apparent-size the 300 bytes of .bashrc come out as 1024, and the tree has to round the
    // same way to be equal.
    return tool.readAllStandardOutput().split('\t').first().toLongLong() * 1024;
}

// The pattern repeats every 251 bytes: at i = 9 it adds 279 % 251 = 28 to the seed, so 'a' (97)
// gives 125. The cast wraps larger sums. The bytes are really written, unlike the length that
// sparse() sets.
QByteArray content(qsizetype size, char seed) {
    QByteArray bytes(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        bytes[i] = static_cast<char>(seed + i * 31 % 251);
    return bytes;
}

// Only `head` is written; resize() then extends the file without data, so its length and its space
// on disk differ. A head longer than `length` would be cut off.
bool sparse(const QString& path, qint64 length, const QByteArray& head = {}) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(head);
    return file.resize(length);
}

// A home as Linux homes are: most of the space in dot-folders, sparse images, a file hard-linked
// into three folders and twice into one, a link to a folder, empty entries.
QString makeHome(const QTemporaryDir& dir) {
    const QString home = dir.path() + QStringLiteral("/home");
    writeFile(home + QStringLiteral("/.cache/tool/blob"), content(3'000'000, 'a'));
    writeFile(home + QStringLiteral("/.cache/tool/small"), content(10, 'b'));
    writeFile(home + QStringLiteral("/.local/share/app/data.db"), content(1'200'000, 'c'));
    writeFile(home + QStringLiteral("/.rustup/toolchains/x/lib/lib.so"), content(2'500'000, 'd'));
    writeFile(home + QStringLiteral("/.bashrc"), content(300, 'e'));
    // Needed first, because sparse() opens its file with QFile, which does not create folders.
    QDir().mkpath(home + QStringLiteral("/Downloads"));
    sparse(home + QStringLiteral("/Downloads/disk.img"), 1LL << 30);
    sparse(home + QStringLiteral("/Downloads/partial.img"), 200'000'000, content(70'000, 'f'));
    // One file with four names after the links below. du counts it once per run, so its 400,000
    // bytes are in the figures of Documents, Downloads and .cache alike, but only once in that of
    // the home.
    writeFile(home + QStringLiteral("/Documents/report/shared.bin"), content(400'000, 'g'));
    ::link(QFile::encodeName(home + QStringLiteral("/Documents/report/shared.bin")).constData(),
           QFile::encodeName(home + QStringLiteral("/Downloads/shared-copy.bin")).constData());
    ::link(QFile::encodeName(home + QStringLiteral("/Documents/report/shared.bin")).constData(),
           QFile::encodeName(home + QStringLiteral("/.cache/tool/shared")).constData());
    ::link(QFile::encodeName(home + QStringLiteral("/Documents/report/shared.bin")).constData(),
           QFile::encodeName(home + QStringLiteral("/Documents/report/again.bin")).constData());
    writeFile(home + QStringLiteral("/Documents/notes.txt"), content(5000, 'h'));
    writeFile(home + QStringLiteral("/Documents/empty"), {});
    QDir().mkpath(home + QStringLiteral("/Music"));
    // Following this link would count the contents of .cache a second time.
    QFile::link(home + QStringLiteral("/.cache"), home + QStringLiteral("/cache-link"));
    return home;
}

// Every entry at depth 0 to 2, as (path, index).
QList<std::pair<QString, DiskTree::Index>> upToDepthTwo(const DiskTree& tree) {
    QList<std::pair<QString, DiskTree::Index>> found{{QFile::decodeName(tree.rootPath()), 0}};
    // The list is both the result and the queue. It grows inside the loop, hence the index instead
    // of iterators, and the copy of the entry taken before anything is appended.
    for (qsizetype k = 0; k < found.size(); ++k) {
        const DiskTree::Index at = found[k].second;
        int depth = 0;
        for (DiskTree::Index up = at; up != 0; up = tree.parent(up))
            ++depth;
        // Entries at depth 2 are kept in the list, but their children are not added.
        if (depth == 2)
            continue;
        // The children of an entry have consecutive indices, starting at firstChild().
        for (DiskTree::Index c = tree.firstChild(at); c < tree.firstChild(at) + tree.childCount(at); ++c)
            found.append({QFile::decodeName(tree.path(c)), c});
    }
    return found;
}

} // namespace

class DiskTreeTest : public QObject {
    Q_OBJECT

private:
    // Deletes its folder when the test object is destroyed. A file system still mounted inside
    // would prevent that, so cleanupTestCase() has to detach it earlier.
    QTemporaryDir m_dir;
    QString m_home;
    QString m_mount; // a tmpfs mounted inside the home, when this machine lets us mount one

private Q_SLOTS:
    void initTestCase() {
        m_home = makeHome(m_dir);
        const QString mount = m_home + QStringLiteral("/mnt");
        QDir().mkpath(mount);
        // Mounting usually takes root rights, so a failure is accepted: m_mount stays empty and
        // mnt remains an ordinary empty folder.
        if (::mount("lintbrook-test", QFile::encodeName(mount).constData(), "tmpfs", 0, "size=16m") == 0) {
            m_mount = mount;
            qInfo("a tmpfs is mounted at %s", qPrintable(mount));
            // Written after the mount, so that these bytes belong to the tmpfs and not to the
            // home's own file system.
            writeFile(mount + QStringLiteral("/inside/file"), content(600'000, 'm'));
        }
    }

    void cleanupTestCase() {
        // MNT_DETACH takes the mount out of the tree even if something still uses it.
        if (!m_mount.isEmpty())
            ::umount2(QFile::encodeName(m_mount).constData(), MNT_DETACH);
    }

    // Every figure down to two levels is du's own for that path, in each way of counting.
    void figuresAreDus_data() {
        // The two columns are passed to DiskWalkOptions by position, so their order matters there.
        QTest::addColumn<bool>("apparent");
        QTest::addColumn<bool>("oneFileSystem");
        QTest::newRow("on disk, one file system") << false << true;
        QTest::newRow("on disk, every file system") << false << false;
        QTest::newRow("apparent, one file system") << true << true;
        QTest::newRow("apparent, every file system") << true << false;
    }
    void figuresAreDus() {
        QFETCH(bool, apparent);
        QFETCH(bool, oneFileSystem);
        const std::shared_ptr<DiskTree> tree =
            DiskTree::walk(QFile::encodeName(m_home), DiskWalkOptions{apparent, oneFileSystem});
        QVERIFY(tree->complete());
        QStringList options;
        if (apparent)
            options << QStringLiteral("--apparent-size");
        if (oneFileSystem)
            options << QStringLiteral("-x");
        int compared = 0;
        for (const auto& [path, index] : upToDepthTwo(*tree)) {
            if (!m_mount.isEmpty() && path == m_mount) {
                QVERIFY(tree->has(index, DiskTree::mountPoint));
                // du -x leaves the other file system out of its folder; so does the tree.
                if (oneFileSystem) {
                    // Not compared with du here: started on the mount point itself, du -x takes
                    // the tmpfs as its one file system and would count the file inside.
                    QCOMPARE(tree->figure(index), 0);
                    continue;
                }
            }
            // du runs afresh for each path, so a folder's figure is not always the sum of its
            // children's: the hard-linked file may be in several of them.
            QVERIFY2(
                tree->figure(index) == du(path, options),
                qPrintable(path +
                           QStringLiteral(": %1 vs du %2").arg(tree->figure(index)).arg(du(path, options))));
            ++compared;
        }
        // The loop sees only what the tree lists, so an entry left out would go unnoticed without
        // this bound. The home, 9 entries below it and 9 at depth 2 make 19; skipping a mounted
        // mnt leaves 18.
        QVERIFY(compared >= 18);
        // Most of it is in dot-folders, and the link to one is not followed.
        const DiskTree::Index cache = tree->find("cache-link");
        QVERIFY(tree->has(cache, DiskTree::link));
        QVERIFY(tree->figure(tree->find(".cache")) > 3'000'000);
        // disk.img is 1 GiB long with nothing written to it, so it is 0 on disk but not in
        // apparent size.
        if (!apparent)
            QVERIFY(tree->figure(tree->find("Downloads/disk.img")) == 0);
        if (m_mount.isEmpty())
            qInfo("no tmpfs could be mounted here: the mount point rows were not checked");
    }

    // Moving an entry away lowers every figure above it at once; a folder walked again and grafted
    // takes what changed on disk. Either way the figures are du's again.
    void removeAndGraft() {
        // A home of its own, since the shared one must keep its files for the other tests.
        QTemporaryDir dir;
        const QString home = makeHome(dir);
        const std::shared_ptr<DiskTree> tree = DiskTree::walk(QFile::encodeName(home), DiskWalkOptions{});
        const DiskTree::Index lib = tree->find(".rustup/toolchains/x/lib");
        const qint64 rootBefore = tree->figure(0);
        const qint64 libSize = tree->figure(lib);
        QVERIFY(QDir(home + QStringLiteral("/.rustup/toolchains/x/lib")).removeRecursively());
        tree->remove(lib);
        // The index stays usable after remove() and reports the flag, while find() no longer leads
        // to the entry.
        QVERIFY(tree->has(lib, DiskTree::removed));
        QCOMPARE(tree->find(".rustup/toolchains/x/lib"), DiskTree::kNone);
        // The 1 KiB allows for rounding: 10 KiB less 2.5 KiB leaves 7.5, shown as 8, although the
        // rounded figures give 10 - 3 = 7.
        QVERIFY(tree->figure(0) <= rootBefore - libSize + 1024);
        // For the home itself the path passed to find() is empty, which has to mean the root. The
        // other two begin with a slash, unlike the paths used elsewhere in these tests.
        for (const QString& path :
             {home, home + QStringLiteral("/.rustup"), home + QStringLiteral("/.rustup/toolchains")})
            QCOMPARE(tree->figure(tree->find(QFile::encodeName(path.mid(home.size())))), du(path, {}));

        writeFile(home + QStringLiteral("/Documents/new/film.mkv"), content(2'000'000, 'n'));
        const DiskTree::Index documents = tree->find("Documents");
        const std::shared_ptr<DiskTree> fresh =
            DiskTree::walk(QFile::encodeName(home + QStringLiteral("/Documents")), DiskWalkOptions{});
        tree->graft(documents, *fresh);
        QCOMPARE(tree->figure(documents), du(home + QStringLiteral("/Documents"), {}));
        // The fresh walk counted the hard-linked file for Documents on its own; the root must
        // still count it once, together with its names in Downloads and .cache.
        QCOMPARE(tree->figure(0), du(home, {}));
        const DiskTree::Index film = tree->find("Documents/new/film.mkv");
        QVERIFY(film != DiskTree::kNone);
        QCOMPARE(tree->path(film), QFile::encodeName(home + QStringLiteral("/Documents/new/film.mkv")));
        // The grafted folder keeps its old index, so one taken before the graft still names it.
        QCOMPARE(tree->parent(tree->parent(film)), documents);
    }

    void largestFiles() {
        const std::shared_ptr<DiskTree> tree = DiskTree::walk(QFile::encodeName(m_home), DiskWalkOptions{});
        const auto names = [&](const std::vector<DiskTree::Index>& found) {
            QStringList list;
            for (DiskTree::Index i : found)
                list.append(
                    QString::fromUtf8(tree->name(i).data(), static_cast<qsizetype>(tree->name(i).size())));
            return list;
        };
        // The sizes are 3,000,000, 2,500,000 and 1,200,000. The 1 GiB disk.img is not among them,
        // so the default walk ranks by space on disk and not by length.
        QCOMPARE(names(tree->largestFiles(0, 3, true)),
                 (QStringList{QStringLiteral("blob"), QStringLiteral("lib.so"), QStringLiteral("data.db")}));
        // Without hidden entries nothing below a dot-folder counts: the shared file comes first.
        const QStringList visible = names(tree->largestFiles(0, 50, false));
        QVERIFY(!visible.contains(QStringLiteral("blob")) && !visible.contains(QStringLiteral(".bashrc")));
        // Any of the three visible names may come first, as they are the same file. The larger
        // file in mnt must not, which relies on the default walk staying on one file system.
        const QStringList shared{QStringLiteral("shared.bin"), QStringLiteral("again.bin"),
                                 QStringLiteral("shared-copy.bin")};
        QVERIFY2(shared.contains(visible.first()), qPrintable(visible.join(QLatin1Char(' '))));
        QVERIFY(visible.size() <= 50);
        QCOMPARE(names(tree->largestFiles(tree->find("Documents"), 1, true)).size(), 1);
    }

    // A stopped walk ends at once and says it is incomplete; a path that names nothing is one
    // empty entry.
    void stoppedAndMissing() {
        std::stop_source stop;
        // Requested before the walk begins, so the result does not depend on timing. walk() still
        // returns a tree that can be asked.
        stop.request_stop();
        const std::shared_ptr<DiskTree> stopped =
            DiskTree::walk(QFile::encodeName(m_home), DiskWalkOptions{}, ToolLimits{stop.get_token()});
        QVERIFY(!stopped->complete());
        const std::shared_ptr<DiskTree> missing =
            DiskTree::walk(QFile::encodeName(m_home + QStringLiteral("/nothing")), DiskWalkOptions{});
        QCOMPARE(missing->size(), 1U);
        QCOMPARE(missing->figure(0), 0);
        // The entry is named after the last part of the path, not the whole of it.
        QCOMPARE(QByteArray(missing->name(0).data(), static_cast<qsizetype>(missing->name(0).size())),
                 QByteArray("nothing"));
    }
};

QTEST_GUILESS_MAIN(DiskTreeTest)
#include "tst_disktree.moc"
