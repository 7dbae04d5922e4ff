#include "core/Trash.h"
#include "support/Fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace lintbrook;
using lintbrook::testing::FakeSystem;

namespace {

// Paths that exist but that no Trash can take: procfs has no trash folder and cannot get one.
const QString kUntrashableA = QStringLiteral("/proc/version");
const QString kUntrashableB = QStringLiteral("/proc/cpuinfo");

} // namespace

class TrashTest : public QObject {
    Q_OBJECT

public:
    // Every test trashes into a throw-away home: HOME points at it before GLib first reads it.
    explicit TrashTest(const QString& home)
        : m_home(home) {}

private:
    QString m_home;

    // A fake pkexec that logs one line per call and its arguments one per line, then exits with
    // `status`.
    static QString fakePkexec(const FakeSystem& system, int status) {
        return system.loggingTool(QStringLiteral("/usr/bin/pkexec"), status);
    }

private Q_SLOTS:
    void homeTrashIsCreatedAndListedByTrashCli() {
        QVERIFY(!QDir(m_home + QStringLiteral("/.local/share")).exists());
        const QString name = QStringLiteral("odd \"name\" back\\slash\nline ünï 日本.txt");
        const QString path = m_home + QStringLiteral("/files/") + name;
        QVERIFY(testing::writeFile(path, "content"));

        QCOMPARE(trash::moveToTrash({path}), 1);
        QVERIFY(!QFile::exists(path));
        const QString trashDir = m_home + QStringLiteral("/.local/share/Trash");
        QVERIFY(QFile::exists(trashDir + QStringLiteral("/files/") + name));
        QVERIFY(QFile::exists(trashDir + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo")));

        const QString trashList = QStandardPaths::findExecutable(QStringLiteral("trash-list"));
        if (trashList.isEmpty())
            QSKIP("trash-list (trash-cli) is not installed");
        QProcess list;
        list.start(trashList, {});
        QVERIFY(list.waitForFinished(60000));
        QVERIFY2(QString::fromUtf8(list.readAllStandardOutput()).contains(QLatin1Char(' ') + path),
                 "trash-list does not show the original path");
    }

    void onlyAbsoluteExistingPathsAreTouched() {
        QTemporaryDir cwd;
        const QString previous = QDir::currentPath();
        const auto restore = qScopeGuard([&] { QDir::setCurrent(previous); });
        QVERIFY(QDir::setCurrent(cwd.path()));
        QVERIFY(testing::writeFile(cwd.path() + QStringLiteral("/crontab"), "not mine"));
        FakeSystem system;
        fakePkexec(system, 0);
        const int moved =
            trash::moveToTrashWithFallback({QStringLiteral("crontab"), QStringLiteral("com.example.agent"),
                                            m_home + QStringLiteral("/missing")},
                                           system.host());
        QCOMPARE(moved, 0);
        QVERIFY(QFile::exists(cwd.path() + QStringLiteral("/crontab")));
        QVERIFY(!QFile::exists(system.root() + QStringLiteral("/usr/bin/pkexec.log")));
    }

    void danglingLinkIsTrashed() {
        const QString link = m_home + QStringLiteral("/dangling");
        QVERIFY(QFile::link(m_home + QStringLiteral("/nowhere"), link));
        QCOMPARE(trash::moveToTrash({link}), 1);
        QVERIFY(!QFileInfo(link).isSymLink());
    }

    void fallbackRunsOnceForAllFailures_data() {
        QTest::addColumn<int>("exitStatus");
        QTest::addColumn<int>("expected");
        QTest::newRow("fallback succeeds: all counted") << 0 << 3;
        QTest::newRow("fallback fails: none counted") << 1 << 1;
    }
    void fallbackRunsOnceForAllFailures() {
        QFETCH(int, exitStatus);
        QFETCH(int, expected);
        FakeSystem system;
        const QString pkexec = fakePkexec(system, exitStatus);
        const QString movable = m_home + QStringLiteral("/movable");
        QVERIFY(testing::writeFile(movable, "x"));

        QCOMPARE(trash::moveToTrashWithFallback({kUntrashableA, movable, kUntrashableB}, system.host()),
                 expected);
        QCOMPARE(QString::fromUtf8(testing::readFile(pkexec + QStringLiteral(".log"))),
                 QStringLiteral("call\n") + system.root() + QStringLiteral("/usr/bin/gio\ntrash\n--\n") +
                     kUntrashableA + QLatin1Char('\n') + kUntrashableB + QLatin1Char('\n'));
    }

    void fallbackNotRunWhenNothingFailed() {
        FakeSystem system;
        const QString pkexec = fakePkexec(system, 0);
        const QString movable = m_home + QStringLiteral("/movable2");
        QVERIFY(testing::writeFile(movable, "x"));
        QCOMPARE(trash::moveToTrashWithFallback({movable}, system.host()), 1);
        QVERIFY(!QFile::exists(pkexec + QStringLiteral(".log")));
    }

    void missingFallbackCountsNothing() {
        FakeSystem system; // no pkexec under this root
        QCOMPARE(trash::moveToTrashWithFallback({kUntrashableA}, system.host()), 0);
    }

    void fallbackCommandOnLinux() {
        const trash::Command command =
            trash::fallbackCommand({QStringLiteral("/a"), QStringLiteral("-b c")}, Host());
        QCOMPARE(command.program, QStringLiteral("/usr/bin/pkexec"));
        QCOMPARE(command.arguments,
                 (QStringList{QStringLiteral("/usr/bin/gio"), QStringLiteral("trash"), QStringLiteral("--"),
                              QStringLiteral("/a"), QStringLiteral("-b c")}));
    }

    void finderScriptEscapesEachItem() {
        const QString script = trash::finderDeleteScript(
            {QStringLiteral("/Users/me/a \"quoted\" name"), QStringLiteral("/Users/me/back\\slash")});
        QCOMPARE(script, QStringLiteral("tell application \"Finder\"\n"
                                        "delete {POSIX file \"/Users/me/a \\\"quoted\\\" name\", "
                                        "POSIX file \"/Users/me/back\\\\slash\"}\n"
                                        "end tell"));
    }
};

int main(int argc, char** argv) {
    const testing::ThrowAwayHome home;
    QCoreApplication app(argc, argv);
    TrashTest test(home.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_trash.moc"
