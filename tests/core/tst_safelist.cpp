#include "core/AtomicFile.h"
#include "core/SafeList.h"
#include "support/Fixture.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <atomic>
#include <thread>

using namespace lintbrook;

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
        QTest::newRow("array of non-strings") << QByteArray("[\"/x\", 3]") << QStringList();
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

    void unwritableFolderKeepsListInMemory() {
        QTemporaryDir parent;
        const QString blocked = parent.path() + QStringLiteral("/blocked");
        QVERIFY(testing::writeFile(blocked, "a file where the folder should be"));
        SafeList list(blocked + QStringLiteral("/Lintbrook"));
        list.markSafe(QStringLiteral("/kept"));
        QVERIFY(list.isSafe(QStringLiteral("/kept")));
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
