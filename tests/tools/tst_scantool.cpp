#include "support/Fixture.h"

#include <QProcess>
#include <QTest>
#include <algorithm>
#include <csignal>

using namespace lintbrook::testing;

class ScanToolTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void badCommandLinesPrintUsage_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("nothing") << QStringList();
        QTest::newRow("unknown tab") << QStringList{QStringLiteral("everything")};
        QTest::newRow("unknown option") << QStringList{QStringLiteral("orphans"), QStringLiteral("--fast")};
        QTest::newRow("option without value")
            << QStringList{QStringLiteral("orphans"), QStringLiteral("--home")};
        QTest::newRow("path for a tab without one")
            << QStringList{QStringLiteral("security"), QStringLiteral("/tmp")};
        QTest::newRow("two paths") << QStringList{QStringLiteral("diskusage"), QStringLiteral("/tmp"),
                                                  QStringLiteral("/var")};
        QTest::newRow("unknown profile")
            << QStringList{QStringLiteral("orphans"), QStringLiteral("--profile"), QStringLiteral("windows")};
    }

    // Either profile runs on any platform: a launch agent is a macOS finding, a Linux desktop
    // never looks for one.
    void profileChoosesTheRules_data() {
        QTest::addColumn<QString>("profile");
        QTest::addColumn<bool>("launchAgentFound");
        QTest::newRow("macos") << QStringLiteral("macos") << true;
        QTest::newRow("linux") << QStringLiteral("linux") << false;
    }
    void profileChoosesTheRules() {
        QFETCH(QString, profile);
        QFETCH(bool, launchAgentFound);
        FakeSystem system;
        system.homeFile(QStringLiteral("Library/LaunchAgents/org.example.agent.plist"), "not a plist");
        system.fakeTool(QStringLiteral("/usr/bin/crontab"), "exit 1");
        QProcess tool;
        tool.start(QStringLiteral(SCAN_TOOL),
                   {QStringLiteral("security"), QStringLiteral("--home"), system.home(),
                    QStringLiteral("--root"), system.root(), QStringLiteral("--profile"), profile});
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        QCOMPARE(tool.readAllStandardOutput().contains("org.example.agent.plist"), launchAgentFound);
    }
    void badCommandLinesPrintUsage() {
        QFETCH(QStringList, arguments);
        QProcess tool;
        tool.start(QStringLiteral(SCAN_TOOL), arguments);
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 2);
        QVERIFY(tool.readAllStandardOutput().isEmpty());
        QVERIFY(tool.readAllStandardError().startsWith("usage: lintbrook-scan TAB"));
    }

    // Asked for, help and version are answers, not errors: stdout, exit 0, nothing scanned.
    void helpAndVersionOnStdout_data() {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("expected"); // what stdout starts with
        const QByteArray usage = "usage: lintbrook-scan TAB";
        QTest::newRow("--help") << QStringList{QStringLiteral("--help")} << usage;
        QTest::newRow("-h") << QStringList{QStringLiteral("-h")} << usage;
        QTest::newRow("after a tab") << QStringList{QStringLiteral("security"), QStringLiteral("--help")}
                                     << usage;
        QTest::newRow("--version") << QStringList{QStringLiteral("--version")}
                                   << QByteArray("lintbrook-scan " LINTBROOK_VERSION "\n");
    }
    void helpAndVersionOnStdout() {
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, expected);
        QProcess tool;
        tool.start(QStringLiteral(SCAN_TOOL), arguments);
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        const QByteArray out = tool.readAllStandardOutput();
        QVERIFY2(out.startsWith(expected), out.constData());
        QVERIFY(!out.contains("statusText")); // no scan ran
        QVERIFY(tool.readAllStandardError().isEmpty());
    }

    // A headless scan of any tab marks nothing, so it leaves the home as it found it: no
    // ~/Library and no ~/.config on Linux. A French account's user-dirs file and a safe list an
    // earlier version kept in ~/Library are read, never changed: the copy marked safe there is
    // not offered, the copies in ~/Téléchargements are.
    // Run on the user's own account, the tool reads the user's XDG variables as the window does
    // (one naming a system folder is left out and told); on a home named with --home the
    // caller's variables are not that home's, and are ignored.
    void ownAccountReadsTheXdgVariables_data() {
        QTest::addColumn<bool>("homeOnCommandLine");
        QTest::addColumn<bool>("told");
        QTest::newRow("own account") << false << true;
        QTest::newRow("--home") << true << false;
    }
    void ownAccountReadsTheXdgVariables() {
        QFETCH(bool, homeOnCommandLine);
        QFETCH(bool, told);
        FakeSystem system;
        system.homeFile(QStringLiteral(".config/gone-tool/settings.ini"), "x");
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("HOME"), system.home());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), system.rootDir(QStringLiteral("/etc")));
        QStringList arguments{QStringLiteral("orphans"), QStringLiteral("--profile"),
                              QStringLiteral("linux")};
        if (homeOnCommandLine)
            arguments << QStringLiteral("--home") << system.home();
        QProcess tool;
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(SCAN_TOOL), arguments);
        QVERIFY(tool.waitForFinished(120000));
        QCOMPARE(tool.exitCode(), 0);
        const QByteArray out = tool.readAllStandardOutput();
        QCOMPARE(out.contains("$XDG_CONFIG_HOME links outside your home folder"), told);
        QCOMPARE(out.contains("gone-tool"), homeOnCommandLine);
    }

    void scanLeavesTheHomeAsItWas_data() {
        QTest::addColumn<QString>("tab");
        for (const char* tab : {"orphans", "cleanup", "duplicates", "diskusage", "security"})
            QTest::newRow(tab) << QString::fromLatin1(tab);
    }
    void scanLeavesTheHomeAsItWas() {
        QFETCH(QString, tab);
        FakeSystem system;
        const QString home = system.home();
        {
            FakeSystem fresh;
            QProcess scan;
            scan.start(QStringLiteral(SCAN_TOOL),
                       {tab, QStringLiteral("--home"), fresh.home(), QStringLiteral("--root"), fresh.root(),
                        QStringLiteral("--profile"), QStringLiteral("linux")});
            QVERIFY(scan.waitForFinished(120000));
            QCOMPARE(scan.exitCode(), 0);
            QCOMPARE(treeOf(fresh.home()), QStringList());
        }
        const QByteArray oldList = "[\"" + home.toUtf8() + "/Documents/copy.txt\"]";
        system.homeFile(QStringLiteral("Library/Application Support/Lintbrook/safelist.json"), oldList);
        system.homeFile(QStringLiteral(".config/user-dirs.dirs"),
                        "XDG_DOWNLOAD_DIR=\"$HOME/T\xC3\xA9l\xC3\xA9"
                        "chargements\"\n");
        for (const char* path : {"T\xC3\xA9l\xC3\xA9"
                                 "chargements/a.txt",
                                 "T\xC3\xA9l\xC3\xA9"
                                 "chargements/b.txt",
                                 "Documents/copy.txt", "Downloads/english.txt"})
            system.homeFile(QString::fromUtf8(path), "the same words");
        const QStringList before = treeOf(home);
        QProcess scan;
        scan.start(QStringLiteral(SCAN_TOOL),
                   {tab, QStringLiteral("--home"), home, QStringLiteral("--root"), system.root(),
                    QStringLiteral("--profile"), QStringLiteral("linux")});
        QVERIFY(scan.waitForFinished(120000));
        QCOMPARE(scan.exitCode(), 0);
        QCOMPARE(treeOf(home), before);
        QCOMPARE(readFile(home + QStringLiteral("/Library/Application Support/Lintbrook/safelist.json")),
                 oldList);
        if (tab == QLatin1String("duplicates")) {
            const QByteArray out = scan.readAllStandardOutput();
            QVERIFY2(out.contains("chargements/a.txt") && out.contains("chargements/b.txt"), out.constData());
            QVERIFY(!out.contains("copy.txt"));
            QVERIFY(!out.contains("english.txt"));
        }
    }

    // Ctrl-C or SIGTERM mid-scan: the tool the scan started (in a process group of its own, so
    // the terminal's signal never reaches it) is killed before lintbrook-scan ends by the signal.
    void interruptKillsStartedTools_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGTERM") << SIGTERM;
    }
    void interruptKillsStartedTools() {
        QFETCH(int, signal);
        FakeSystem system;
        // A folder two levels down is measured by the host's du, which never answers (the macOS
        // profile's measure: the Linux profile walks the tree itself).
        const QString du = system.hangingTool(QStringLiteral("/usr/bin/du"));
        system.homeFile(QStringLiteral("top/a/b/file"), "x");
        QProcess scan;
        scan.start(QStringLiteral(SCAN_TOOL),
                   {QStringLiteral("diskusage"), QStringLiteral("--profile"), QStringLiteral("macos"),
                    QStringLiteral("--root"), system.root(), system.home() + QStringLiteral("/top")});
        QTRY_VERIFY_WITH_TIMEOUT(toolProcessIds(du).size() == 2, 30000);
        QCOMPARE(::kill(static_cast<pid_t>(scan.processId()), signal), 0);
        QVERIFY(scan.waitForFinished(30000));
        const QList<qint64> pids = toolProcessIds(du);
        const bool toolsEnded =
            QTest::qWaitFor([&] { return std::all_of(pids.cbegin(), pids.cend(), processHasEnded); }, 10000);
        for (qint64 pid : pids) // never leave a stray tool behind, whatever the outcome
            if (!processHasEnded(pid))
                ::kill(static_cast<pid_t>(pid), SIGKILL);
        QVERIFY(toolsEnded);
        QCOMPARE(scan.exitStatus(), QProcess::CrashExit); // ended by the signal, as a shell expects
        QVERIFY(scan.readAllStandardOutput().isEmpty());  // no summary of a scan that did not finish
    }
};

QTEST_GUILESS_MAIN(ScanToolTest)
#include "tst_scantool.moc"
