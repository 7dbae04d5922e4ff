#include "core/Command.h"
#include "core/DiskSizer.h"
#include "support/Fixture.h"

#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>
#include <thread>

using namespace lintbrook;
using lintbrook::testing::FakeSystem;
using lintbrook::testing::processHasEnded;
using lintbrook::testing::toolProcessIds;
using namespace std::chrono_literals;

namespace {

bool allEnded(const QList<qint64>& pids) {
    return std::all_of(pids.begin(), pids.end(), processHasEnded);
}

} // namespace

class CommandTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void missingOrRelativeToolReturnsEmpty() {
        QCOMPARE(runCommand(QStringLiteral("/nonexistent/tool"), {}), QString());
        QCOMPARE(runCommand(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("echo hi")}),
                 QString());
    }

    void outputIsReturnedExactly_data() {
        QTest::addColumn<QByteArray>("script");
        QTest::addColumn<QString>("expected");
        QTest::newRow("stdout, trailing newlines kept")
            << QByteArray("printf 'a b\\n\\n'") << QStringLiteral("a b\n\n");
        QTest::newRow("stderr only") << QByteArray("echo oops >&2") << QStringLiteral("oops\n");
        QTest::newRow("interleaved in order")
            << QByteArray("echo one; echo two >&2; echo three") << QStringLiteral("one\ntwo\nthree\n");
        QTest::newRow("exit status ignored") << QByteArray("echo out; exit 3") << QStringLiteral("out\n");
        QTest::newRow("invalid UTF-8 keeps the rest")
            << QByteArray("printf 'ok \\377 name\\n'") << QStringLiteral("ok \uFFFD name\n");
    }
    void outputIsReturnedExactly() {
        QFETCH(QByteArray, script);
        QFETCH(QString, expected);
        FakeSystem system;
        const QString tool = system.fakeTool(QStringLiteral("/usr/bin/tool"), script);
        QCOMPARE(runCommand(tool, {}), expected);
    }

    void argumentsAreNotExpanded() {
        FakeSystem system;
        const QString tool =
            system.fakeTool(QStringLiteral("/usr/bin/args"), "for a in \"$@\"; do echo \"[$a]\"; done");
        QCOMPARE(runCommand(tool, {QStringLiteral("$HOME"), QStringLiteral("a b"), QStringLiteral("*;x")}),
                 QStringLiteral("[$HOME]\n[a b]\n[*;x]\n"));
    }

    void largeOutputDoesNotHang() {
        FakeSystem system;
        // 5 MB, more than any pipe holds, written before the tool exits.
        const QString tool = system.fakeTool(QStringLiteral("/usr/bin/big"),
                                             "head -c 5000000 /dev/zero | tr '\\0' 'x'; echo end >&2");
        const QString out = runCommand(tool, {});
        QCOMPARE(out.size(), 5000004);
        QVERIFY(out.endsWith(QStringLiteral("end\n")));
    }

    void calcDirSizeOfFiles() {
        FakeSystem system;
        QCOMPARE(calcDirSize(system.home() + QStringLiteral("/missing"), system.host()), 0);
        QCOMPARE(calcDirSize(system.homeFile(QStringLiteral("empty")), system.host()), 0);
        const QString five = system.homeFile(QStringLiteral("five"), "12345");
        QCOMPARE(calcDirSize(five, system.host()), 5);
        // A link to a file is measured as the link, not as the file it points to.
        const QString big = system.homeFile(QStringLiteral("big"), QByteArray(100000, 'x'));
        const QString link = system.home() + QStringLiteral("/link-to-big");
        QVERIFY(QFile::link(big, link));
        QCOMPARE(calcDirSize(link, system.host()), qint64(big.toLocal8Bit().size()));
        const QString dangling = system.home() + QStringLiteral("/dangling");
        QVERIFY(QFile::link(system.home() + QStringLiteral("/nowhere"), dangling));
        QCOMPARE(calcDirSize(dangling, system.host()), 0);
    }

    void calcDirSizeParsesDiskUsage_data() {
        QTest::addColumn<QByteArray>("duOutput");
        QTest::addColumn<qint64>("expected");
        QTest::newRow("kibibytes tab path") << QByteArray("128\\t/p\\n") << qint64(131072);
        QTest::newRow("surrounding whitespace") << QByteArray("\\n  7\\t/p with space\\n") << qint64(7168);
        QTest::newRow("nothing printed") << QByteArray("") << qint64(0);
        QTest::newRow("not a number") << QByteArray("du: cannot read\\n") << qint64(0);
        // Found by fuzzing: times 1024 this overflowed (undefined behaviour, a negative size).
        QTest::newRow("too large to hold in bytes") << QByteArray("9223372036854775807\\t/p\\n") << qint64(0);
    }
    void calcDirSizeParsesDiskUsage() {
        QFETCH(QByteArray, duOutput);
        QFETCH(qint64, expected);
        FakeSystem system;
        system.fakeTool(QStringLiteral("/usr/bin/du"), "echo 'noise' >&2; printf '" + duOutput + "'");
        QCOMPARE(calcDirSize(system.homeDir(QStringLiteral("folder")), system.host()), expected);
    }

    void calcDirSizePassesTheLinkPathToDu() {
        FakeSystem system;
        system.fakeTool(QStringLiteral("/usr/bin/du"),
                        "echo \"$@\" > \"$0.args\"; printf '3\\t%s\\n' \"$2\"");
        const QString target = system.homeDir(QStringLiteral("real"));
        const QString link = system.home() + QStringLiteral("/link");
        QVERIFY(QFile::link(target, link));
        QCOMPARE(calcDirSize(link, system.host()), 3072);
        QFile args(system.root() + QStringLiteral("/usr/bin/du.args"));
        QVERIFY(args.open(QIODevice::ReadOnly));
        QVERIFY(args.readAll().contains(("-sk " + link).toUtf8()));
    }

    // Many folders measured side by side still get each its own figure, in order.
    void calcDirSizesMatchesOneAtATime() {
        FakeSystem system;
        // Reports a size that depends on the folder, after a pause that shuffles finishing order.
        system.fakeTool(QStringLiteral("/usr/bin/du"),
                        "n=${2##*/d}; sleep 0.0$(( (n * 7) % 5 )); printf '%s\\t%s\\n' \"$n\" \"$2\"");
        QStringList paths;
        QList<qint64> expected;
        for (int i = 1; i <= 20; ++i) {
            paths.append(system.homeDir(QStringLiteral("d%1").arg(i)));
            expected.append(qint64(i) * 1024);
        }
        paths.insert(3, system.homeFile(QStringLiteral("file"), "12345"));
        expected.insert(3, 5);
        paths.insert(7, system.home() + QStringLiteral("/missing"));
        expected.insert(7, 0);
        QCOMPARE(calcDirSizes(paths, system.host()), expected);
        for (qsizetype i = 0; i < paths.size(); i += 5)
            QCOMPARE(calcDirSize(paths[i], system.host()), expected[i]);

        FakeSystem noDu; // folders cannot be measured without the tool; files still can
        QCOMPARE(calcDirSizes({noDu.homeDir(QStringLiteral("d")), noDu.homeFile(QStringLiteral("f"), "abc")},
                              noDu.host()),
                 (QList<qint64>{0, 3}));
    }

    // A tool that never exits ends at its bound, with its children, and counts as a failed tool.
    void toolThatNeverExitsEndsAtItsBound() {
        FakeSystem system;
        const QString tool = system.hangingTool(QStringLiteral("/usr/bin/stuck"));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^lintbrook: ") +
                                                              QRegularExpression::escape(tool) +
                                                              QStringLiteral(" did not finish")));
        QCOMPARE(runCommand(tool, {}, {{}, 300ms}), QString());
        const QList<qint64> pids = toolProcessIds(tool);
        QCOMPARE(pids.size(), 2);
        QTRY_VERIFY(allEnded(pids)); // the tool's own child is gone as well
    }

    // A stop requested from another thread (the scanner going away) kills the tool well before
    // its bound; a stop requested before the call starts nothing.
    void stopRequestKillsTheTool() {
        FakeSystem system;
        const QString tool = system.hangingTool(QStringLiteral("/usr/bin/stuck"));
        std::stop_source source;
        std::thread stopper([&] {
            while (toolProcessIds(tool).size() < 2)
                std::this_thread::sleep_for(10ms);
            source.request_stop();
        });
        QElapsedTimer timer;
        timer.start();
        QCOMPARE(runCommand(tool, {}, {source.get_token(), 10min}), QString());
        stopper.join();
        qInfo("tool stopped %lld ms after it started", static_cast<long long>(timer.elapsed()));
        QTRY_VERIFY(allEnded(toolProcessIds(tool)));

        QFile::remove(tool + QStringLiteral(".pids"));
        QCOMPARE(runCommand(tool, {}, {source.get_token(), 10min}), QString());
        QCOMPARE(calcDirSize(system.homeDir(QStringLiteral("d")), system.host(), {source.get_token(), 10min}),
                 0);
        QVERIFY(!QFile::exists(tool + QStringLiteral(".pids")));
    }

    // One stuck du costs its own folder's figure, not the others'. Two run side by side, so the
    // last one's wait begins only when the stuck one's bound has passed, after its own bound too:
    // it ended long before and still counts.
    void stuckDiskUsageCountsZero() {
        FakeSystem system;
        system.fakeTool(QStringLiteral("/usr/bin/du"),
                        "case \"$2\" in *stuck) sleep 100000 & echo $! > \"$0.pid\"; wait;; esac\n"
                        "printf '2\\t%s\\n' \"$2\"\n");
        const QStringList paths{system.homeDir(QStringLiteral("a")), system.homeDir(QStringLiteral("stuck")),
                                system.homeDir(QStringLiteral("b"))};
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("/usr/bin/du did not finish")));
        QCOMPARE(calcDirSizes(paths, system.host(), {{}, 3s}), (QList<qint64>{2048, 0, 2048}));
        const qint64 sleeper =
            testing::readFile(system.root() + QStringLiteral("/usr/bin/du.pid")).toLongLong();
        QVERIFY(sleeper > 0);
        QTRY_VERIFY(processHasEnded(sleeper));
    }

    // A fixture never reaches a real tool through a link: the real one is copied, and a fake
    // written later at a linked path writes nothing through the link and changes no mode.
    void fixturesNeverWriteThroughALink() {
        FakeSystem system;
        const QString copy = system.realTool(QStringLiteral("/usr/bin/du"));
        QVERIFY(!QFileInfo(copy).isSymLink());
        QVERIFY(QFileInfo(copy).isExecutable());

        const QString victim = system.homeFile(QStringLiteral("victim"), "original");
        QVERIFY(QFile::setPermissions(victim, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(QFile::link(victim, system.root() + QStringLiteral("/usr/bin/linked")));
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("refusing to write through")));
        QCOMPARE(system.fakeTool(QStringLiteral("/usr/bin/linked"), "echo replaced"), QString());
        QCOMPARE(testing::readFile(victim), QByteArray("original"));
        QVERIFY(!(QFile::permissions(victim) &
                  (QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther)));
    }

    void calcDirSizeWithRealDu() {
        FakeSystem system;
        system.realTool(QStringLiteral("/usr/bin/du"));
        system.homeFile(QStringLiteral("tree/a"), QByteArray(10000, 'a'));
        const qint64 size = calcDirSize(system.home() + QStringLiteral("/tree"), system.host());
        QVERIFY(size >= 8192);
        QCOMPARE(size % 1024, 0);
    }
};

QTEST_GUILESS_MAIN(CommandTest)
#include "tst_command.moc"
