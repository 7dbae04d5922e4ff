/*
 * Checks that a duplicate can give up its own storage for a clone of the kept file without losing
 * its bytes, owner, mode or times, and that nothing is touched when either file is no longer as
 * scanned. initTestCase sets up a file system that clones once; afterwards an empty m_mount means
 * there is none, and m_unavailable holds the reason the skipped tests print. Tests work in
 * separately named folders below the mount, so their files don't mix. They record inodes and
 * digests, call share::replaceWithClone or the scanner's action, and compare. The mount has to go
 * before the temporary folder that holds it is removed.
 */
#include "core/Host.h"
#include "core/SafeList.h"
#include "duplicates/DuplicateScanner.h"
#include "duplicates/ShareStorage.h"
#include "support/Fixture.h"
#include "support/ScanToEnd.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

using namespace lintbrook;
using namespace lintbrook::testing;

namespace {

constexpr qint64 kCopySize = 50 * 1024 * 1024;

// The fixed seed gives equal bytes for equal sizes, so a failing run can be repeated. The size has
// to be a multiple of 4: the generator fills size / 4 whole words, and of 10 bytes the last two
// would stay uninitialized.
QByteArray randomBytes(qint64 size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
    return bytes;
}

// Reads through the device, so a 50 MB file is not held in memory as a whole. A file that can't be
// opened gives an empty array, which can't equal a real SHA-256 digest of 32 bytes.
QByteArray digestOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// Uses lstat, so a symbolic link is described itself and not its target. The test that swaps the
// copy for a link relies on this when it compares inodes. The path has to exist, as a failed call
// is not reported.
struct stat statOf(const QString& path) {
    struct stat info {};
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info;
}

// Stands in for what a scan remembers of a file. It reads the disk at the moment of the call, so a
// test that alters a file afterwards has to call this first. The time is kept in whole seconds.
share::File scanned(const QString& path) {
    const struct stat info = statOf(path);
    return {path, identityFromStat(info), static_cast<std::int64_t>(info.st_size),
            static_cast<std::int64_t>(info.st_mtim.tv_sec)};
}

// Writes pending data out before asking, because a file system may put off allocating blocks until
// then and the count would miss files just written. Returns -1 when the folder can't be asked.
qint64 freeBytes(const QString& folder) {
    ::sync();
    struct statvfs info {};
    if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0)
        return -1;
    // The block count is in units of f_frsize: 1,000 blocks of 4,096 bytes are 4,096,000 bytes.
    return static_cast<qint64>(info.f_bavail) * static_cast<qint64>(info.f_frsize);
}

// True only for a program that started, ended by itself within two minutes and returned 0. One
// that is not installed counts as failed too, because waitForFinished returns false when nothing
// runs.
bool run(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// Names in `folder` other than `expected`: a clone left behind would show here.
QStringList strays(const QString& folder, const QStringList& expected) {
    // Hidden brings in names with a leading dot, and System brings in broken links and special
    // files, so a temporary file of an unusual kind is not overlooked. Expected names that are
    // missing are not reported.
    QStringList names =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System);
    for (const QString& name : expected)
        names.removeAll(name);
    return names;
}

} // namespace

// Clones need a file system that makes them. An XFS image with reflinks is made and mounted for
// the run; where that is not allowed (not root, no loop devices, no mkfs.xfs) the tests that need
// it skip and say why.
class ShareStorageTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_mount;
    QString m_unavailable;

    // Call it only after the check for an empty m_mount: without a mount the path would become "/"
    // plus the name, a folder in the machine's own root.
    QString folderOnXfs(const QString& name) {
        const QString folder = m_mount + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        return folder;
    }

private Q_SLOTS:
    // The first step that fails sets m_unavailable, and the steps after it are passed over, so the
    // message names the first obstacle and not what followed from it.
    void initTestCase() {
        // With folders given, findExecutable looks in those and not in PATH, which often lacks the
        // sbin folders.
        const QString mkfs = QStandardPaths::findExecutable(
            QStringLiteral("mkfs.xfs"), {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        if (::geteuid() != 0)
            m_unavailable = QStringLiteral("mounting a file system that clones needs root");
        else if (mkfs.isEmpty())
            m_unavailable = QStringLiteral("mkfs.xfs is not installed");
        if (!m_unavailable.isEmpty())
            return;
        const QString image = m_dir.filePath(QStringLiteral("xfs.img"));
        m_mount = m_dir.filePath(QStringLiteral("mnt"));
        QDir().mkpath(m_mount);
        QFile file(image);
        // resize extends the file without writing data, so the image takes up room only as blocks
        // in it are used, where the file system below supports sparse files.
        if (!file.open(QIODevice::WriteOnly) || !file.resize(400LL * 1024 * 1024))
            m_unavailable = QStringLiteral("no room for the image");
        file.close();
        if (m_unavailable.isEmpty() &&
            !run(mkfs, {QStringLiteral("-q"), QStringLiteral("-m"), QStringLiteral("reflink=1"), image}))
            m_unavailable = QStringLiteral("mkfs.xfs failed");
        if (m_unavailable.isEmpty() &&
            !run(QStringLiteral("mount"), {QStringLiteral("-o"), QStringLiteral("loop"), image, m_mount}))
            m_unavailable = QStringLiteral("mounting a loop device is not allowed here");
        // A failed set-up leaves a folder at the mount point but no mount. Clearing the path keeps
        // the tests from writing to the ordinary file system below it, and cleanupTestCase from
        // unmounting something that was never mounted.
        if (!m_unavailable.isEmpty())
            m_mount.clear();
    }

    void cleanupTestCase() {
        // A mount that is still busy refuses a plain umount; -l detaches it at once and lets the
        // kernel finish when the last user is gone.
        if (!m_mount.isEmpty())
            QVERIFY(run(QStringLiteral("umount"), {m_mount}) ||
                    run(QStringLiteral("umount"), {QStringLiteral("-l"), m_mount}));
    }

    // The probe says yes where clones are made and no elsewhere, and leaves nothing behind.
    void probesTheFileSystem() {
        if (QFileInfo(QStringLiteral("/dev/shm")).isDir())
            QVERIFY(!share::clonesSupported(QStringLiteral("/dev/shm"))); // tmpfs never clones
        // This check and the one before it need no mount, so they stand ahead of the skip and run
        // without root too.
        QVERIFY(!share::clonesSupported(m_dir.filePath(QStringLiteral("missing"))));
        if (m_mount.isEmpty())
            QSKIP(qPrintable(m_unavailable));
        const QString folder = folderOnXfs(QStringLiteral("probe"));
        QVERIFY(share::clonesSupported(folder));
        QCOMPARE(strays(folder, {}), QStringList());
    }

    // Two 50 MB copies become one file's storage: both paths keep their bytes, the copy keeps
    // its owner, mode and times, and the space of one copy comes back.
    void sharesAndFrees() {
        if (m_mount.isEmpty())
            QSKIP(qPrintable(m_unavailable));
        const QString home = folderOnXfs(QStringLiteral("home-shares"));
        const QByteArray content = randomBytes(kCopySize);
        const QString kept = home + QStringLiteral("/kept.bin");
        const QString copy = home + QStringLiteral("/copy.bin");
        QVERIFY(writeFile(kept, content));
        // Written a second time and not cloned from the kept file, so the two start with separate
        // blocks and there is space to win back.
        QVERIFY(writeFile(copy, content));
        // The test runs as root, so a replacement that didn't carry the owner over would show up
        // as 0 here.
        QVERIFY(::chown(QFile::encodeName(copy).constData(), 1234, 2345) == 0);
        QVERIFY(::chmod(QFile::encodeName(copy).constData(), 0640) == 0);
        // The access time comes first, then the modification time. The nanoseconds are set as
        // well, so that a replacement carrying over whole seconds alone fails the check for 222.
        const struct timespec times[2] = {{1600000000, 111}, {1500000000, 222}};
        QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(copy).constData(), times, 0) == 0);
        // Taken from the kept file, which has the same content: reading the copy could move the
        // access time just set.
        const QByteArray digest = digestOf(kept);
        const qint64 before = freeBytes(home);

        const share::Result result =
            share::replaceWithClone(home.toStdString(), scanned(kept), scanned(copy));
        QVERIFY2(result.outcome == share::Outcome::shared, qPrintable(result.reason));

        const struct stat after = statOf(copy); // before reading it moves the access time
        QCOMPARE(digestOf(kept), digest);
        QCOMPARE(digestOf(copy), digest);
        QCOMPARE(after.st_uid, uid_t(1234));
        QCOMPARE(after.st_gid, gid_t(2345));
        // The mask takes the file type off the mode: 0100640 & 07777 is 0640.
        QCOMPARE(after.st_mode & 07777, mode_t(0640));
        QCOMPARE(after.st_mtim.tv_sec, time_t(1500000000));
        QCOMPARE(after.st_mtim.tv_nsec, 222L);
        QCOMPARE(after.st_atim.tv_sec, time_t(1600000000));
        QVERIFY(after.st_ino != statOf(kept).st_ino); // two files, each editable on its own
        const qint64 freed = freeBytes(home) - before;
        // A tenth is left for the file system's own records: of 52,428,800 bytes, more than
        // 47,185,920 have to come back.
        QVERIFY2(freed > kCopySize * 9 / 10, qPrintable(QString::number(freed)));
        QCOMPARE(strays(home, {QStringLiteral("kept.bin"), QStringLiteral("copy.bin")}), QStringList());

        // Editing the clone leaves the kept file as it was.
        QFile edit(copy);
        QVERIFY(edit.open(QIODevice::ReadWrite));
        QVERIFY(edit.write("changed") == 7);
        edit.close();
        QCOMPARE(digestOf(kept), digest);
    }

    // Whatever happened to either file since the scan, the copy is left exactly as it is now.
    void leavesChangedFilesAlone_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("outcome");
        // "changed" is expected where a path no longer holds the file that was scanned, "failed"
        // for a copy with a second hard link or one outside the home. Both travel as int, a type
        // the test tables know without registration.
        const int changed = static_cast<int>(share::Outcome::changed);
        const int failed = static_cast<int>(share::Outcome::failed);
        QTest::newRow("copy rewritten, same size and time") << QStringLiteral("rewrite") << changed;
        QTest::newRow("copy grew") << QStringLiteral("grow") << changed;
        QTest::newRow("copy swapped for another file") << QStringLiteral("swap") << changed;
        QTest::newRow("copy swapped for a link") << QStringLiteral("link") << changed;
        QTest::newRow("kept file rewritten") << QStringLiteral("kept") << changed;
        QTest::newRow("copy has a second hard link") << QStringLiteral("hardlink") << failed;
        QTest::newRow("copy outside the home") << QStringLiteral("outside") << failed;
    }
    void leavesChangedFilesAlone() {
        QFETCH(QString, change);
        QFETCH(int, outcome);
        if (m_mount.isEmpty())
            QSKIP(qPrintable(m_unavailable));
        // The home is one level below the row's own folder, so the copy of the "outside" row lies
        // on the same mount. A clone would be possible there, and the home's boundary is what has
        // to stop it.
        const QString root = folderOnXfs(QStringLiteral("changed-") + change);
        const QString home = root + QStringLiteral("/home");
        QDir().mkpath(home);
        const QByteArray content = randomBytes(1024 * 1024);
        const QString kept = home + QStringLiteral("/kept.bin");
        const QString copy = change == QLatin1String("outside") ? root + QStringLiteral("/copy.bin")
                                                                : home + QStringLiteral("/copy.bin");
        QVERIFY(writeFile(kept, content));
        QVERIFY(writeFile(copy, content));
        // Both records are taken before the change below, as a scan would have done.
        const share::File keptScanned = scanned(kept);
        const share::File copyScanned = scanned(copy);
        QStringList expected{QStringLiteral("kept.bin"), QStringLiteral("copy.bin")};

        // Changes one byte at offset 4096 of a 1 MiB file and puts both times back. Size and
        // modification time then match the scan, so a comparison of those two alone would miss the
        // change; the change time, which utimensat can't set back, still moves.
        const auto rewrite = [](const QString& path) {
            const struct stat info = statOf(path);
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.seek(4096));
            QVERIFY(file.write("x") == 1);
            file.close();
            const struct timespec times[2] = {info.st_atim, info.st_mtim};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0);
        };
        if (change == QLatin1String("rewrite"))
            rewrite(copy);
        else if (change == QLatin1String("kept"))
            rewrite(kept);
        else if (change == QLatin1String("grow"))
            QVERIFY(writeFile(copy, content + "more"));
        else if (change == QLatin1String("swap")) {
            // The file moved into place has the same bytes and size but another inode. The rename
            // takes other.bin away again, so the expected names stay as they are.
            QVERIFY(writeFile(home + QStringLiteral("/other.bin"), content));
            QVERIFY(::rename(QFile::encodeName(home + QStringLiteral("/other.bin")).constData(),
                             QFile::encodeName(copy).constData()) == 0);
        } else if (change == QLatin1String("link")) {
            // QFile::link doesn't overwrite, so the copy has to go first. The link points at the
            // kept file, so following it would find the right content in the wrong kind of entry.
            QVERIFY(QFile::remove(copy));
            QVERIFY(QFile::link(kept, copy));
        } else if (change == QLatin1String("hardlink")) {
            // With a second name on the same inode, replacing one of them would free nothing, as
            // the other still holds the blocks.
            QVERIFY(::link(QFile::encodeName(copy).constData(),
                           QFile::encodeName(home + QStringLiteral("/second name.bin")).constData()) == 0);
            expected.append(QStringLiteral("second name.bin"));
        }
        // Taken after the change: the state to be preserved is the present one, not the scanned
        // one.
        const struct stat before = statOf(copy);
        const QByteArray digest = digestOf(copy);

        const share::Result result = share::replaceWithClone(home.toStdString(), keptScanned, copyScanned);
        QCOMPARE(static_cast<int>(result.outcome), outcome);
        QVERIFY(!result.reason.isEmpty());
        const struct stat after = statOf(copy);
        // An equal digest would also result from a replacement with the same bytes; the unchanged
        // inode shows that none took place.
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(digestOf(copy), digest);
        QCOMPARE(strays(home, expected), QStringList());
    }

    // Through the scanner: the button's action on a scanned home replaces the ticked copy, drops
    // its row and says what was freed.
    void scannerSharesTickedCopies() {
        if (m_mount.isEmpty())
            QSKIP(qPrintable(m_unavailable));
        const QString home = folderOnXfs(QStringLiteral("scanned"));
        const QByteArray content = randomBytes(2 * 1024 * 1024);
        QVERIFY(writeFile(home + QStringLiteral("/Downloads/film.mkv"), content));
        QVERIFY(writeFile(home + QStringLiteral("/Documents/film.mkv"), content));
        QTemporaryDir safe;
        DuplicateScanner scanner(Host(home, m_dir.filePath(QStringLiteral("root"))),
                                 std::make_shared<SafeList>(safe.path()));
        runToEnd(scanner, [&] { scanner.scan(); });
        QCOMPARE(scanner.items().size(), 2);
        QVERIFY(scanner.canShareStorage());
        QVERIFY(!scanner.shareSelected()); // nothing ticked
        // One of the two rows stays unticked and is the file to keep, which makes the other
        // shareable.
        scanner.setSelected(1, true);
        QCOMPARE(scanner.shareableCount(), 1);
        // Path and inode are read now because the row is gone after the sharing. A new inode with
        // the same bytes is the sign that the file was replaced.
        const QString copy = scanner.items().at(1).path;
        const ino_t inode = statOf(copy).st_ino;
        runToEnd(scanner, [&] { QVERIFY(scanner.shareSelected()); });
        QCOMPARE(scanner.items().size(), 1);
        // The comparison stops after the first digit of the 2 MiB freed, so it doesn't depend on
        // decimals or the unit.
        QVERIFY2(scanner.statusText().startsWith(QStringLiteral("Shared storage of 1 copies \u2014 2")),
                 qPrintable(scanner.statusText()));
        QVERIFY(statOf(copy).st_ino != inode);
        QCOMPARE(digestOf(copy), digestOf(scanner.items().at(0).path));

        // Every copy of a group ticked: none is kept, so none is shared.
        scanner.setSelected(0, true);
        QCOMPARE(scanner.shareableCount(), 0);
        QVERIFY(!scanner.shareSelected());
    }
};

QTEST_GUILESS_MAIN(ShareStorageTest)
#include "tst_sharestorage.moc"
