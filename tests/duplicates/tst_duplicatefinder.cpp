#include "duplicates/DuplicateFinder.h"
#include "duplicates/Sha256.h"
#include "support/Fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

using namespace lintbrook;
using namespace lintbrook::testing;

namespace {

using Files = QList<QPair<QString, QByteArray>>;
using Sets = QList<QStringList>;

const QStringList kSkipped{QStringLiteral("node_modules"), QStringLiteral("DerivedData")};

// `size` bytes of a pattern that differs with `seed`, so unrelated files never agree by chance.
QByteArray pattern(qsizetype size, int seed) {
    QByteArray bytes(size, Qt::Uninitialized);
    quint32 x = 2463534242u + static_cast<quint32>(seed) * 7919u;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        bytes[i] = static_cast<char>(x);
    }
    return bytes;
}

// `base` with the byte at `at` changed.
QByteArray changedAt(QByteArray base, qsizetype at) {
    base[at] = static_cast<char>(base[at] ^ 0x5a);
    return base;
}

// A folder tree under a temporary folder, scanned with the finder.
struct Tree {
    QTemporaryDir dir;

    [[nodiscard]] QString path(const QString& relative) const {
        return dir.path() + QLatin1Char('/') + relative;
    }
    void file(const QString& relative, const QByteArray& content) const {
        writeFile(path(relative), content);
    }
    void folder(const QString& relative) const { QDir().mkpath(path(relative)); }
    void symlink(const QString& target, const QString& relative) const {
        QVERIFY(::symlink(QFile::encodeName(target).constData(),
                          QFile::encodeName(path(relative)).constData()) == 0);
    }
    void hardLink(const QString& existing, const QString& relative) const {
        QVERIFY(::link(QFile::encodeName(path(existing)).constData(),
                       QFile::encodeName(path(relative)).constData()) == 0);
    }

    // The sets found below the given roots (relative; the whole tree when none), with paths made
    // relative again.
    Sets scan(DuplicateFinder& finder, const QStringList& roots = {QString()}) const {
        for (const QString& root : roots)
            finder.index(root.isEmpty() ? dir.path() : path(root));
        Sets sets;
        for (const DuplicateSet& set : finder.findDuplicates()) {
            QStringList relative;
            for (const QString& p : set.paths)
                relative.append(p.mid(dir.path().size() + 1));
            sets.append(relative);
        }
        return sets;
    }
    Sets scan(const QStringList& roots = {QString()}) const {
        DuplicateFinder finder(kSkipped);
        return scan(finder, roots);
    }
};

} // namespace

class DuplicateFinderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void digestMatchesKnownValues() {
        Sha256 sha;
        sha.add("abc", 3);
        QCOMPARE(Sha256::toHex(sha.finish()),
                 QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
        sha.reset();
        const QByteArray big = pattern(300000, 1);
        sha.add(big.constData(), 100000);
        sha.add(big.constData() + 100000, 200000);
        QCOMPARE(Sha256::toHex(sha.finish()),
                 QCryptographicHash::hash(big, QCryptographicHash::Sha256).toHex());
    }

    void contentDecides_data() {
        QTest::addColumn<Files>("files");
        QTest::addColumn<Sets>("expected");

        const QByteArray tail40k = pattern(40000, 1);
        QTest::newRow("40,000 bytes, equal first 16 KiB, different later")
            << Files{{"a", tail40k}, {"b", changedAt(tail40k, 30000)}} << Sets{};
        QTest::newRow("equal 10-byte files")
            << Files{{"a", "0123456789"}, {"b", "0123456789"}} << Sets{{"a", "b"}};
        QTest::newRow("empty files never") << Files{{"a", ""}, {"b", ""}} << Sets{};
        QTest::newRow("three copies and a fourth file of their size")
            << Files{{"a", "same bytes"}, {"b", "same bytes"}, {"c", "same bytes"}, {"d", "other byte"}}
            << Sets{{"a", "b", "c"}};
        const QByteArray start = pattern(16384, 2);
        QTest::newRow("different sizes, equal first 16 KiB")
            << Files{{"a", start + "tail one"}, {"b", start + "tail"}} << Sets{};
        QTest::newRow("16 KiB exactly, last byte differs")
            << Files{{"a", start}, {"b", changedAt(start, 16383)}} << Sets{};
        QTest::newRow("16 KiB + 1, last byte differs")
            << Files{{"a", start + "x"}, {"b", start + "y"}} << Sets{};
        const QByteArray big = pattern(300000, 3);
        QTest::newRow("large, equal start and end, middle differs")
            << Files{{"a", big}, {"b", changedAt(big, 150000)}} << Sets{};
        QTest::newRow("large copies, one differing in its last byte")
            << Files{{"a", big}, {"b", big}, {"c", changedAt(big, 299999)}} << Sets{{"a", "b"}};
        QTest::newRow("two sets of one size")
            << Files{{"a", "xxxx"}, {"b", "yyyy"}, {"c", "xxxx"}, {"d", "yyyy"}}
            << Sets{{"a", "c"}, {"b", "d"}};
        QTest::newRow("sets of several sizes")
            << Files{{"small1", "ab"}, {"small2", "ab"}, {"big1", big}, {"big2", big}}
            << Sets{{"big1", "big2"}, {"small1", "small2"}};
    }

    // The sets come largest files first; the listing order within is the file system's, so the
    // comparison sorts each set's paths and then the sets.
    void contentDecides() {
        QFETCH(Files, files);
        QFETCH(Sets, expected);
        Tree tree;
        for (const auto& [name, content] : files)
            tree.file(name, content);
        for (int threads : {1, 4}) {
            DuplicateFinder finder(kSkipped);
            finder.setThreadCount(threads);
            Sets sets = tree.scan(finder);
            for (qsizetype i = 1; i < sets.size(); ++i)
                QVERIFY(QFileInfo(tree.path(sets[i - 1].first())).size() >=
                        QFileInfo(tree.path(sets[i].first())).size());
            for (QStringList& set : sets)
                set.sort();
            std::sort(sets.begin(), sets.end());
            QCOMPARE(sets, expected);
        }
    }

    // Many candidates, so that their starts are read in batches while the walk goes on: each file
    // has a copy and a near-copy differing in one byte at the start, in the middle, at the end or
    // on either side of the 16 KiB start. Only the copies are sets, on any number of threads.
    void manyCandidatesReadDuringTheWalk() {
        Tree tree;
        const qsizetype sizes[] = {8, 100, 16383, 16384, 16385, 70000, 300000};
        Sets expected;
        for (int k = 0; k < 210; ++k) {
            const qsizetype size = sizes[k % 7];
            const qsizetype at[] = {0, size / 2, size - 1, std::min<qsizetype>(16383, size - 1),
                                    std::min<qsizetype>(16384, size - 1)};
            const QByteArray content = pattern(size, k);
            const QString name = QString::number(k);
            tree.file("a/" + name, content);
            tree.file("b/" + name, content);
            tree.file("c/" + name, changedAt(content, at[(k / 7) % 5]));
            expected.append({"a/" + name, "b/" + name});
        }
        std::sort(expected.begin(), expected.end());
        for (int threads : {1, 2, 4}) {
            DuplicateFinder finder(kSkipped);
            finder.setThreadCount(threads);
            Sets sets = tree.scan(finder);
            for (QStringList& set : sets)
                set.sort();
            std::sort(sets.begin(), sets.end());
            QCOMPARE(sets, expected);
            QCOMPARE(finder.skipped().changedFiles, 0);
        }
    }

    void setCarriesWholeContentDigest() {
        Tree tree;
        const QByteArray content = pattern(100000, 4);
        tree.file("Downloads/a.bin", content);
        tree.file("Documents/Archive/a.bin", content);
        DuplicateFinder finder(kSkipped);
        finder.index(tree.path("Downloads"));
        finder.index(tree.path("Documents"));
        const QList<DuplicateSet> sets = finder.findDuplicates();
        QCOMPARE(sets.size(), 1);
        QCOMPARE(sets[0].digest,
                 QString::fromLatin1(QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()));
        QCOMPARE(sets[0].size, 100000);
        QCOMPARE(sets[0].paths,
                 QStringList({tree.path("Downloads/a.bin"), tree.path("Documents/Archive/a.bin")}));
        QCOMPARE(sets[0].identities,
                 QList<FileIdentity>({identityOf(sets[0].paths[0]), identityOf(sets[0].paths[1])}));
    }

    void oneFileReachedTwiceIsOneFile() {
        Tree tree;
        tree.file("original", "hard-linked content");
        tree.hardLink("original", "link");
        QCOMPARE(tree.scan(), Sets{});

        // With a real copy beside them, the set holds one path per file.
        tree.file("sub/copy", "hard-linked content");
        const Sets sets = tree.scan();
        QCOMPARE(sets.size(), 1);
        QCOMPARE(sets[0].size(), 2);
        QVERIFY(sets[0].contains("sub/copy"));
    }

    // Links are never followed, to folders or to files: a copy is found only where it lies below
    // the walked folder, reached by a path without a link.
    void linksAreNeverFollowed() {
        Tree tree;
        tree.file("real/one", "content of one");
        tree.file("real/two", "content of two");
        tree.symlink(tree.path("real"), "again");
        tree.symlink(tree.path("."), "real/loop"); // a cycle back to the top
        tree.symlink(tree.path("nowhere"), "dangling");
        tree.symlink(tree.path("real/one"), "link-to-one");
        // A link to a file whose own size (its target's length) equals the file's.
        const QString target = tree.path("real/sized");
        tree.file("real/sized", QByteArray(QFile::encodeName(target).size(), 'q'));
        tree.symlink(target, "link-to-sized");
        DuplicateFinder finder(kSkipped);
        QCOMPARE(tree.scan(finder), Sets{});
        QCOMPARE(finder.stats().filesIndexed, 3); // one, two, sized: each once, by its own path

        // What lies out of the walked folder is not found through a link, copy or not.
        Tree outside;
        outside.file("x", "shared bytes");
        outside.file("y", "shared bytes");
        tree.file("mine/x", "shared bytes");
        tree.symlink(outside.path("."), "mine/linked");
        tree.symlink(outside.path("y"), "mine/y");
        DuplicateFinder mine(kSkipped);
        QCOMPARE(tree.scan(mine, {"mine"}), Sets{});
        QCOMPARE(mine.stats().filesIndexed, 1);
    }

    // A scanned folder that lies in the other (where its link led) is walked once: each file is
    // one path, the first found.
    void rootWalkedAgainAsPartOfAnother() {
        Tree tree;
        tree.file("Documents/dl/a", "payload");
        tree.file("Documents/b", "payload");
        QCOMPARE(tree.scan({"Documents/dl", "Documents"}), Sets({{"Documents/dl/a", "Documents/b"}}));
    }

    // A file is compared as it is when read; one that changes between its first read and the
    // last look at it (after every read, through its path) is left out and counted. "b" starts
    // as a copy of "a".
    void changedFilesAreLeftOut_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("afterReading"); // or between the walk and the first read
        QTest::addColumn<Sets>("expected");
        QTest::addColumn<qsizetype>("changed");
        QTest::newRow("unchanged") << "" << false << Sets{{"a", "b"}} << qsizetype(0);
        // Not a change between reads: b is read at the 14 bytes it has, and so is no copy.
        QTest::newRow("grown from 10 to 14 bytes after the walk")
            << "grow" << false << Sets{} << qsizetype(0);
        QTest::newRow("replaced by another file after the walk")
            << "replace" << false << Sets{} << qsizetype(1);
        QTest::newRow("rewritten after its last read, same size")
            << "rewrite" << true << Sets{} << qsizetype(1);
        QTest::newRow("replaced by a link to a copy after its last read")
            << "link" << true << Sets{} << qsizetype(1);
    }

    void changedFilesAreLeftOut() {
        QFETCH(QString, change);
        QFETCH(bool, afterReading);
        QFETCH(Sets, expected);
        QFETCH(qsizetype, changed);
        Tree tree;
        Tree outside;
        tree.file("a", "0123456789");
        tree.file("b", "0123456789");
        outside.file("copy", "0123456789");
        const QString b = tree.path("b");
        const auto apply = [&] {
            if (change == QLatin1String("grow")) {
                QFile file(b);
                QVERIFY(file.open(QIODevice::Append));
                file.write("abcd");
            } else if (change == QLatin1String("replace")) {
                tree.file("b.new", "0123456789");
                QVERIFY(::rename(QFile::encodeName(tree.path("b.new")).constData(),
                                 QFile::encodeName(b).constData()) == 0);
            } else if (change == QLatin1String("rewrite")) {
                QVERIFY(writeFile(b, "9876543210"));
                // A time of its own, so that the change shows on file systems whose clock is coarse.
                const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
                QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(b).constData(), times, 0) == 0);
            } else if (change == QLatin1String("link")) {
                QVERIFY(QFile::remove(b));
                tree.symlink(outside.path("copy"), "b");
            }
        };

        DuplicateFinder finder(kSkipped);
        finder.index(tree.dir.path());
        if (!afterReading)
            apply();
        bool applied = false;
        // The reading is over when the progress reaches 1.
        const QList<DuplicateSet> found = finder.findDuplicates([&](double fraction) {
            if (afterReading && fraction == 1.0 && !std::exchange(applied, true))
                apply();
        });
        QCOMPARE(applied, afterReading);
        Sets sets;
        for (const DuplicateSet& set : found) {
            QStringList names;
            for (const QString& path : set.paths)
                names.append(QFileInfo(path).fileName());
            names.sort();
            sets.append(names);
        }
        QCOMPARE(sets, expected);
        QCOMPARE(finder.skipped().changedFiles, changed);
    }

    void skippedAndHiddenEntries() {
        Tree tree;
        tree.file("keep", "same");
        tree.file("node_modules/a", "same");
        tree.file("deep/er/node_modules/b", "same");
        tree.file("Node_Modules/c", "same");
        tree.file(".hidden/d", "same");
        tree.file(".e", "same");
        tree.file("DerivedData/f", "same");
        Sets sets = tree.scan();
        QCOMPARE(sets.size(), 1);
        sets[0].sort();
        QCOMPARE(sets[0], QStringList({"Node_Modules/c", "keep"}));
    }

    void specialFilesNeverBlock() {
        Tree tree;
        const QByteArray fifo = QFile::encodeName(tree.path("fifo"));
        QVERIFY(::mkfifo(fifo.constData(), 0600) == 0);
        // A link to the FIFO has a size of its own (its target's length); a file of that size
        // must not make the FIFO a candidate, or opening it would wait for a writer forever.
        const QString target = tree.path("fifo");
        tree.symlink(target, "to-fifo");
        tree.file("same-size-a", QByteArray(target.toUtf8().size(), 'z'));
        tree.file("same-size-b", QByteArray(target.toUtf8().size(), 'z'));
        const Sets sets = tree.scan();
        QCOMPARE(sets.size(), 1);
        QCOMPARE(sets[0].size(), 2);
        QVERIFY(!sets[0].contains("to-fifo"));
    }

    void readsOnlyWhatItMust() {
        Tree tree;
        // Unique sizes, and a hard-linked pair alone in its size: nothing is opened.
        tree.file("unique1", pattern(1000000, 5));
        tree.file("unique2", pattern(10, 6));
        tree.file("pair", pattern(77, 7));
        tree.hardLink("pair", "pair-link");
        DuplicateFinder quiet(kSkipped);
        QCOMPARE(tree.scan(quiet), Sets{});
        QCOMPARE(quiet.stats().filesIndexed, 4);
        QCOMPARE(quiet.stats().filesOpened, 0);
        QCOMPARE(quiet.stats().bytesRead, 0);

        // Large files that share their start but not their end: never read whole.
        const QByteArray big = pattern(4000000, 8);
        tree.file("big-a", big);
        tree.file("big-b", changedAt(big, 3999999));
        DuplicateFinder tails(kSkipped);
        QCOMPARE(tree.scan(tails), Sets{});
        QCOMPARE(tails.stats().bytesRead, 4 * 16384);

        // Different starts: only the first 16 KiB of each.
        tree.file("big-b", changedAt(big, 5));
        DuplicateFinder starts(kSkipped);
        QCOMPARE(tree.scan(starts), Sets{});
        QCOMPARE(starts.stats().bytesRead, 2 * 16384);
    }

    void stopEndsTheWork() {
        Tree tree;
        for (int i = 0; i < 50; ++i)
            tree.file(QStringLiteral("f%1").arg(i), "same");
        std::stop_source source;
        DuplicateFinder finder(kSkipped, source.get_token());
        finder.index(tree.path(""));
        source.request_stop();
        QCOMPARE(finder.findDuplicates().size(), 0);
        QCOMPARE(finder.stats().filesOpened, 0);

        std::stop_source early;
        early.request_stop();
        DuplicateFinder stopped(kSkipped, early.get_token());
        stopped.index(tree.path(""));
        QCOMPARE(stopped.stats().filesIndexed, 0);
    }

    void unreadableFolderIsSkipped() {
        if (::geteuid() == 0)
            QSKIP("root reads every folder");
        Tree tree;
        tree.file("open/a", "same");
        tree.file("open/b", "same");
        tree.file("closed/c", "same");
        QFile::setPermissions(tree.path("closed"), QFile::Permissions());
        const Sets sets = tree.scan();
        QFile::setPermissions(tree.path("closed"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(sets.size(), 1);
        QCOMPARE(sets[0].size(), 2);
    }
};

QTEST_GUILESS_MAIN(DuplicateFinderTest)
#include "tst_duplicatefinder.moc"
