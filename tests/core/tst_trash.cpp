#include "core/Scanner.h"
#include "core/Trash.h"
#include "support/Fixture.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTest>
#include <QTimeZone>
#include <atomic>
#include <csignal>
#include <functional>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

using namespace lintbrook;
using lintbrook::testing::FakeSystem;

namespace {

// Each path as a scan that looked at it just now offers it.
QList<trash::Item> items(const QStringList& paths) {
    QList<trash::Item> items;
    for (const QString& path : paths)
        items.append(trash::itemAt(path));
    return items;
}

// What the helper's command line says for the item at `path`: its device and inode, or a made-up
// pair for a path that names nothing (the helper reports that item, not the whole command).
QString identityArgument(const QString& path) {
    const FileIdentity identity = identityOf(path);
    return QString::fromStdString(identityText(identity.isKnown() ? identity : FileIdentity{1, 1}));
}

// The smallest scanner that offers files: the paths it is given, each ticked, through the scan's
// end that every scanner's result passes (which records what each path names).
struct Offered {
    QUuid id = QUuid::createUuid();
    QString path;
    bool selected = true;
    FileIdentity identity{};
    // As in the Security tab: a system file outside the home may be offered.
    static constexpr bool kMayLieOutsideHome = true;
};

class OfferingScanner : public ListScanner<Offered> {
public:
    explicit OfferingScanner(const QString& home)
        : ListScanner<Offered>(Host(home, QString())) {}

    void offer(const QStringList& paths) {
        if (!beginScan(QStringLiteral("Offering...")))
            return;
        startJob(this, [paths](const ScanLink<OfferingScanner>& link) {
            QList<Offered> rows;
            for (const QString& path : paths)
                rows.append(Offered{.path = path});
            link.finish(rows, QStringLiteral("Offered"));
        });
    }
    void trash() { trashSelected(); }

    void scan() override {}
    void markSelectedSafe() override {}
    void trashSelected() override {
        (void)trashSelectedWith([](int moved, const QList<Offered>&) { return QString::number(moved); });
    }
};

// What a test does between a scan and its move (detail::beforeTrashMoves takes a plain function).
std::function<void()> g_betweenScanAndMove;
void runBetweenScanAndMove(const QList<trash::Item>&) {
    if (g_betweenScanAndMove)
        g_betweenScanAndMove();
}

// What trash-list prints for the Trash of $HOME; nullopt without trash-cli.
std::optional<QString> trashListed() {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("trash-list"));
    if (program.isEmpty())
        return std::nullopt;
    QProcess list;
    list.start(program, {});
    if (!list.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(list.readAllStandardOutput());
}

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

        QCOMPARE(trash::movePaths({trash::itemAt(path)}, m_home).moved, 1);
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
        const int moved = trash::moveToTrashWithFallback(
            items({QStringLiteral("crontab"), QStringLiteral("com.example.agent"),
                   m_home + QStringLiteral("/missing")}),
            system.host());
        QCOMPARE(moved, 0);
        QVERIFY(QFile::exists(cwd.path() + QStringLiteral("/crontab")));
        QVERIFY(!QFile::exists(system.root() + QStringLiteral("/usr/bin/pkexec.log")));
    }

    void danglingLinkIsTrashed() {
        const QString link = m_home + QStringLiteral("/dangling");
        QVERIFY(QFile::link(m_home + QStringLiteral("/nowhere"), link));
        QCOMPARE(trash::movePaths({trash::itemAt(link)}, m_home).moved, 1);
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

        QCOMPARE(
            trash::moveToTrashWithFallback(items({kUntrashableA, movable, kUntrashableB}), system.host()),
            expected);
        QCOMPARE(QString::fromUtf8(testing::readFile(pkexec + QStringLiteral(".log"))),
                 QStringLiteral("call\n") + trash::helperPath() + QStringLiteral("\n--uid\n") +
                     QString::number(::getuid()) + QStringLiteral("\n--\n") +
                     identityArgument(kUntrashableA) + QLatin1Char('\n') + kUntrashableA + QLatin1Char('\n') +
                     identityArgument(kUntrashableB) + QLatin1Char('\n') + kUntrashableB + QLatin1Char('\n'));
    }

    void fallbackNotRunWhenNothingFailed() {
        FakeSystem system;
        const QString pkexec = fakePkexec(system, 0);
        const QString movable = m_home + QStringLiteral("/movable2");
        QVERIFY(testing::writeFile(movable, "x"));
        QCOMPARE(trash::moveToTrashWithFallback(items({movable}), system.host()), 1);
        QVERIFY(!QFile::exists(pkexec + QStringLiteral(".log")));
    }

    void missingFallbackCountsNothing() {
        FakeSystem system; // no pkexec under this root
        QCOMPARE(trash::moveToTrashWithFallback(items({kUntrashableA}), system.host()), 0);
    }

    void fallbackCommandOnLinux() {
        // Run from the build folder, the fallback runs the helper built there.
        QCOMPARE(trash::helperPath(), QStringLiteral(TRASH_HELPER));
        QVERIFY(QFileInfo(trash::helperPath()).isExecutable());
        const trash::Command command = trash::fallbackCommand(
            {{QStringLiteral("/a"), {1, 2}}, {QStringLiteral("-b c"), {3, 4}}}, Host());
        QCOMPARE(command.program, QStringLiteral("/usr/bin/pkexec"));
        QCOMPARE(command.arguments,
                 (QStringList{QStringLiteral(TRASH_HELPER), QStringLiteral("--uid"),
                              QString::number(::getuid()), QStringLiteral("--"), QStringLiteral("1:2"),
                              QStringLiteral("/a"), QStringLiteral("3:4"), QStringLiteral("-b c")}));
    }

    void finderScriptEscapesEachItem() {
        const QString script = trash::finderDeleteScript(
            {QStringLiteral("/Users/me/a \"quoted\" name"), QStringLiteral("/Users/me/back\\slash")});
        QCOMPARE(script, QStringLiteral("tell application \"Finder\"\n"
                                        "delete {POSIX file \"/Users/me/a \\\"quoted\\\" name\", "
                                        "POSIX file \"/Users/me/back\\\\slash\"}\n"
                                        "end tell"));
    }

    // A path swapped between the scan and the move: the move reaches the item again without
    // following links and checks it is still the file the scan recorded. Anything else moves
    // nothing and counts nothing; the file outside the home is never touched.
    void swappedPathMovesNothing_data() {
        QTest::addColumn<QString>("swap");
        QTest::addColumn<int>("moved");
        QTest::newRow("nothing swapped") << "none" << 1;
        QTest::newRow("a folder on the way now links out") << "folder" << 0;
        QTest::newRow("the item replaced by another file") << "file" << 0;
        QTest::newRow("the item replaced by a link out") << "link" << 0;
        QTest::newRow("outside the home, through a link in its folder's path") << "system" << 1;
    }
    void swappedPathMovesNothing() {
        QFETCH(QString, swap);
        QFETCH(int, moved);
        QTemporaryDir dir;
        const QString home = dir.path() + QStringLiteral("/home");
        const QString outside = dir.path() + QStringLiteral("/outside");
        QVERIFY(testing::writeFile(outside + QStringLiteral("/item"), "outside"));
        QString item = home + QStringLiteral("/folder/item");
        QVERIFY(testing::writeFile(item, "offered"));
        if (swap == QStringLiteral("system")) {
            // As /lib -> usr/lib on a merged /usr: a link in a system file's folder path.
            QVERIFY(QFile::link(outside, dir.path() + QStringLiteral("/lib")));
            item = dir.path() + QStringLiteral("/lib/item");
        }

        OfferingScanner scanner(home);
        scanner.offer({item});
        QTRY_VERIFY(!scanner.isScanning());
        QCOMPARE(scanner.items().size(), 1);
        g_betweenScanAndMove = [&] {
            const QString folder = home + QStringLiteral("/folder");
            if (swap == QStringLiteral("folder")) {
                QVERIFY(QFile::rename(folder, home + QStringLiteral("/kept")));
                QVERIFY(QFile::link(outside, folder));
            } else if (swap == QStringLiteral("file")) {
                QVERIFY(testing::writeFile(folder + QStringLiteral("/other"), "other"));
                QCOMPARE(::rename(QFile::encodeName(folder + QStringLiteral("/other")).constData(),
                                  QFile::encodeName(item).constData()),
                         0);
            } else if (swap == QStringLiteral("link")) {
                // Made beside it and renamed over it, so that it is surely a new inode.
                QVERIFY(QFile::link(outside + QStringLiteral("/item"), folder + QStringLiteral("/link")));
                QCOMPARE(::rename(QFile::encodeName(folder + QStringLiteral("/link")).constData(),
                                  QFile::encodeName(item).constData()),
                         0);
            }
        };
        detail::beforeTrashMoves = runBetweenScanAndMove;
        const auto unhook = qScopeGuard([] {
            detail::beforeTrashMoves = nullptr;
            g_betweenScanAndMove = nullptr;
        });
        scanner.trash();
        QTRY_VERIFY(!scanner.isScanning());

        QCOMPARE(scanner.statusText(), QString::number(moved));
        QCOMPARE(QFileInfo::exists(item) || QFileInfo(item).isSymLink(), moved == 0);
        if (swap != QStringLiteral("system"))
            QCOMPARE(testing::readFile(outside + QStringLiteral("/item")), QByteArray("outside"));
        const std::optional<QString> listed = trashListed();
        if (!listed)
            QSKIP("trash-list (trash-cli) is not installed");
        // Recorded where it really was: a system file under its folder's real path.
        const QString listedAs = swap == QStringLiteral("system") ? outside + QStringLiteral("/item") : item;
        QCOMPARE(listed->contains(QLatin1Char(' ') + listedAs + QLatin1Char('\n')), moved == 1);
        if (swap != QStringLiteral("system"))
            QVERIFY(!listed->contains(QLatin1Char(' ') + outside + QStringLiteral("/item\n")));
    }

    // Quitting with a password prompt open ends the prompt's process group at once (the program
    // does not wait for an answer), counts nothing for it, and starts no prompt afterwards.
    // Last of this class: it cannot be undone in this process.
    void quittingCancelsThePrompt() {
        FakeSystem system;
        const QString pkexec = system.hangingTool(QStringLiteral("/usr/bin/pkexec"));
        std::atomic<int> moved{-1};
        std::thread move(
            [&] { moved = trash::moveToTrashWithFallback(items({kUntrashableA}), system.host()); });
        const auto join = qScopeGuard([&] {
            for (const qint64 pid : testing::toolProcessIds(pkexec)) // should the test fail: no hang
                ::kill(static_cast<pid_t>(pid), SIGKILL);
            move.join();
        });
        QTRY_COMPARE(testing::toolProcessIds(pkexec).size(), 2);
        trash::cancelPrompts();
        QTRY_COMPARE(moved.load(), 0);
        for (const qint64 pid : testing::toolProcessIds(pkexec))
            QTRY_VERIFY(testing::processHasEnded(pid));

        QCOMPARE(trash::moveToTrashWithFallback(items({kUntrashableB}), system.host()), 0);
        QCOMPARE(testing::toolProcessIds(pkexec).size(), 2);
    }
};

// The helper the privileged fallback runs as root, run here directly (no password prompt): the
// suite runs as root in CI, so it can make root-owned items and watch where they go.
class TrashHelperTest : public QObject {
    Q_OBJECT

public:
    // `otherMount`: an empty folder on a file system of its own, or empty when none could be made.
    explicit TrashHelperTest(const QString& otherMount)
        : m_otherMount(otherMount) {}

private:
    QString m_otherMount;

    // A user no account has (so nothing real is touched), with a home of its own in a temporary
    // folder. The helper is told both with --uid and --home, which only a run outside pkexec may do.
    class MadeUpUser {
    public:
        MadeUpUser() {
            m_uid = 40000 + static_cast<uid_t>(::getpid() % 20000);
            while (::getpwuid(m_uid) || ::getgrgid(m_uid))
                ++m_uid;
            const QByteArray home = QFile::encodeName(m_home.path());
            m_valid = m_home.isValid() && ::chown(home.constData(), m_uid, m_uid) == 0;
        }
        [[nodiscard]] bool isValid() const { return m_valid; }
        [[nodiscard]] uid_t uid() const { return m_uid; }
        [[nodiscard]] QString home() const { return m_home.path(); }
        [[nodiscard]] QString trash() const { return home() + QStringLiteral("/.local/share/Trash"); }
        [[nodiscard]] QStringList arguments(const QStringList& paths) const {
            QStringList arguments{QStringLiteral("--uid"), QString::number(m_uid), QStringLiteral("--home"),
                                  home(), QStringLiteral("--")};
            for (const QString& path : paths)
                arguments << identityArgument(path) << path;
            return arguments;
        }

    private:
        QTemporaryDir m_home;
        uid_t m_uid = 0;
        bool m_valid = false;
    };

    struct Run {
        int status = -1;
        QStringList errorLines;
    };

    // Runs `program` with `arguments`, `environment` ("NAME=value") added to this process's own,
    // as the user `runAs` when given.
    static void start(QProcess& process, const QString& program, const QStringList& arguments,
                      const QStringList& environment, std::optional<uid_t> runAs) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("PKEXEC_UID"));
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        for (const QString& entry : environment)
            env.insert(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
        process.setProcessEnvironment(env);
        if (runAs) {
            process.setWorkingDirectory(QStringLiteral("/"));
            process.setChildProcessModifier([uid = *runAs] {
                if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)
                    ::_exit(127);
            });
        }
        process.start(program, arguments);
    }

    static Run runHelper(const QStringList& arguments, const QStringList& environment = {},
                         std::optional<uid_t> runAs = {}) {
        QProcess process;
        start(process, QStringLiteral(TRASH_HELPER), arguments, environment, runAs);
        Run run;
        if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
            return run;
        run.status = process.exitCode();
        run.errorLines =
            QString::fromUtf8(process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return run;
    }

    // The original paths `trash-list`, run as `user` with its home, lists; nullopt without trash-cli.
    static std::optional<QStringList> trashList(const MadeUpUser& user) {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("trash-list"));
        if (program.isEmpty())
            return std::nullopt;
        QProcess process;
        start(process, program, {}, {QStringLiteral("HOME=") + user.home()}, user.uid());
        if (!process.waitForFinished(60000))
            return QStringList{QStringLiteral("trash-list did not finish")};
        static const QRegularExpression line(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d (.*)$"));
        QStringList paths;
        for (const QString& text :
             QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = line.match(text);
            if (match.hasMatch())
                paths.append(match.captured(1));
        }
        paths.sort();
        return paths;
    }

    static std::optional<struct stat> lstatOf(const QString& path) {
        struct stat info {};
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            return std::nullopt;
        return info;
    }

    // Whether `path` is a folder (not a link) owned by `uid` that only its owner may enter.
    static bool isPrivateFolderOf(const QString& path, uid_t uid) {
        const auto info = lstatOf(path);
        return info && S_ISDIR(info->st_mode) && info->st_uid == uid && (info->st_mode & 07777) == 0700;
    }

    // The lines of a .trashinfo record: "Path" and "DeletionDate" values, the header checked.
    static QMap<QString, QString> readRecord(const QString& path) {
        const QStringList lines =
            QString::fromUtf8(testing::readFile(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QMap<QString, QString> values;
        if (lines.value(0) != QStringLiteral("[Trash Info]"))
            return values;
        for (const QString& line : lines.mid(1))
            values.insert(line.section(QLatin1Char('='), 0, 0), line.section(QLatin1Char('='), 1));
        return values;
    }

    static bool isEmptyFolder(const QString& path) {
        return QDir(path)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
            .isEmpty();
    }

    // A folder in the user's home that only root may change: what the user could not move alone.
    static QString rootOwnedFolder(const MadeUpUser& user,
                                   const QString& name = QStringLiteral("root-owned")) {
        const QString folder = user.home() + QLatin1Char('/') + name;
        QDir().mkpath(folder);
        return folder;
    }

private Q_SLOTS:
    void init() {
        if (::geteuid() != 0)
            QSKIP("the helper's tests make root-owned items and a made-up user: they need root");
    }

    // What the issue asks to show: run as root for root-owned items, the helper puts them where
    // the asking user's own trash-list finds them, under their original paths, unchanged.
    void movesItemIntoTheAskingUsersTrash_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("encoded");
        QTest::newRow("a root-owned file") << "report.txt"
                                           << "file"
                                           << "report.txt";
        QTest::newRow("spaces, percent, ampersand") << "with space & 100%.txt"
                                                    << "file"
                                                    << "with%20space%20%26%20100%25.txt";
        QTest::newRow("non-ASCII") << QStringLiteral("ünï 日本") << "file"
                                   << "%C3%BCn%C3%AF%20%E6%97%A5%E6%9C%AC";
        QTest::newRow("a root-owned folder") << "a folder"
                                             << "folder"
                                             << "a%20folder";
        QTest::newRow("a link, moved as a link") << "link"
                                                 << "link"
                                                 << "link";
    }
    void movesItemIntoTheAskingUsersTrash() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QString, encoded);
        MadeUpUser user;
        QVERIFY(user.isValid());
        const QString folder = rootOwnedFolder(user);
        const QString item = folder + QLatin1Char('/') + name;
        if (kind == QStringLiteral("file")) {
            QVERIFY(testing::writeFile(item, "content"));
            QVERIFY(QFile::setPermissions(item, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        } else if (kind == QStringLiteral("folder")) {
            QVERIFY(testing::writeFile(item + QStringLiteral("/inside"), "content"));
        } else {
            QVERIFY(QFile::link(QStringLiteral("/etc/hostname"), item));
        }
        const auto before = lstatOf(item);
        QVERIFY(before);

        // A zone far from UTC: a date written in UTC instead of local time shows.
        const QTimeZone zone("Pacific/Chatham");
        const Run run = runHelper(user.arguments({item}), {QStringLiteral("TZ=Pacific/Chatham")});
        QCOMPARE(run.status, 0);
        QCOMPARE(run.errorLines, QStringList());

        // Moved, not changed: the same inode, owner and mode, a link still a link to its target.
        QVERIFY(!lstatOf(item));
        const QString moved = user.trash() + QStringLiteral("/files/") + name;
        const auto after = lstatOf(moved);
        QVERIFY(after);
        QCOMPARE(after->st_ino, before->st_ino);
        QCOMPARE(after->st_uid, uid_t(0));
        QCOMPARE(after->st_mode, before->st_mode);
        if (kind == QStringLiteral("link"))
            QCOMPARE(QFile::symLinkTarget(moved), QStringLiteral("/etc/hostname"));

        // The user's own: every Trash folder created for the user, private to the user.
        for (const QString& sub : {QString(), QStringLiteral("/files"), QStringLiteral("/info")})
            QVERIFY2(isPrivateFolderOf(user.trash() + sub, user.uid()), qPrintable(user.trash() + sub));
        const QString recordPath =
            user.trash() + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo");
        const auto record = lstatOf(recordPath);
        QVERIFY(record);
        QCOMPARE(record->st_uid, user.uid());
        const QMap<QString, QString> values = readRecord(recordPath);
        QCOMPARE(values.value(QStringLiteral("Path")), folder + QLatin1Char('/') + encoded);
        if (zone.isValid()) {
            QDateTime deleted = QDateTime::fromString(values.value(QStringLiteral("DeletionDate")),
                                                      QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
            QVERIFY(deleted.isValid());
            deleted.setTimeZone(zone);
            QVERIFY2(qAbs(deleted.secsTo(QDateTime::currentDateTimeUtc())) < 3600,
                     qPrintable(values.value(QStringLiteral("DeletionDate"))));
        }

        const auto listed = trashList(user);
        if (!listed)
            QSKIP("trash-list (trash-cli) is not installed");
        QCOMPARE(*listed, QStringList{item});
    }

    // Run as pkexec runs it, the helper has only the asking user's id (PKEXEC_UID, and the same
    // --uid): the home comes from the account database. The made-up user gets an account in a copy
    // of /etc/passwd that only the helper's process sees, bound over /etc/passwd in a mount
    // namespace of its own.
    void underPkexecTheHomeComesFromTheAccount() {
        MadeUpUser user;
        QVERIFY(user.isValid());
        const QString item = rootOwnedFolder(user) + QStringLiteral("/item");
        QVERIFY(testing::writeFile(item, "content"));
        QTemporaryFile passwd;
        QVERIFY(passwd.open());
        const QByteArray uid = QByteArray::number(user.uid());
        passwd.write(testing::readFile(QStringLiteral("/etc/passwd")) + "lintbrook-test:x:" + uid + ':' +
                     uid + "::" + QFile::encodeName(user.home()) + ":/bin/sh\n");
        QVERIFY(passwd.flush());
        const QByteArray passwdPath = QFile::encodeName(passwd.fileName());

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_DATA_HOME"));
        env.insert(QStringLiteral("PKEXEC_UID"), QString::fromLatin1(uid));
        process.setProcessEnvironment(env);
        process.setChildProcessModifier([passwdPath] {
            if (::unshare(CLONE_NEWNS) != 0 ||
                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(passwdPath.constData(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0)
                ::_exit(126);
        });
        process.start(QStringLiteral(TRASH_HELPER), {QStringLiteral("--uid"), QString::fromLatin1(uid),
                                                     QStringLiteral("--"), identityArgument(item), item});
        QVERIFY(process.waitForFinished(60000));
        if (process.exitCode() == 126)
            QSKIP("no mount namespace for the helper: the account database cannot be faked");
        QCOMPARE(process.exitCode(), 0);
        QVERIFY(!QFile::exists(item));
        QCOMPARE(testing::readFile(user.trash() + QStringLiteral("/files/item")), QByteArray("content"));

        const auto listed = trashList(user);
        if (!listed)
            QSKIP("trash-list (trash-cli) is not installed");
        QCOMPARE(*listed, QStringList{item});
    }

    // Two items of one name get two names; an entry already in files/ without a record is never
    // replaced.
    void namesInTheTrashNeverCollide() {
        MadeUpUser user;
        QVERIFY(user.isValid());
        const QString first = rootOwnedFolder(user, QStringLiteral("one")) + QStringLiteral("/same.txt");
        const QString second = rootOwnedFolder(user, QStringLiteral("two")) + QStringLiteral("/same.txt");
        QVERIFY(testing::writeFile(first, "first"));
        QVERIFY(testing::writeFile(second, "second"));
        QCOMPARE(runHelper(user.arguments({first})).status, 0);
        const QString files = user.trash() + QStringLiteral("/files/");
        QVERIFY(testing::writeFile(files + QStringLiteral("same.txt.2"), "left without a record"));

        QCOMPARE(runHelper(user.arguments({second})).status, 0);
        QCOMPARE(testing::readFile(files + QStringLiteral("same.txt")), QByteArray("first"));
        QCOMPARE(testing::readFile(files + QStringLiteral("same.txt.2")),
                 QByteArray("left without a record"));
        QCOMPARE(testing::readFile(files + QStringLiteral("same.txt.3")), QByteArray("second"));
        const QString info = user.trash() + QStringLiteral("/info/");
        QVERIFY(!QFile::exists(info + QStringLiteral("same.txt.2.trashinfo")));
        QCOMPARE(readRecord(info + QStringLiteral("same.txt.3.trashinfo")).value(QStringLiteral("Path")),
                 second);

        const auto listed = trashList(user);
        if (!listed)
            QSKIP("trash-list (trash-cli) is not installed");
        QCOMPARE(*listed, (QStringList{first, second}));
    }

    // Someone who can write in the user's home may plant links where the Trash folders go; root
    // must not follow them out of the home (into /etc, say).
    void plantedTrashFoldersAreRefused_data() {
        QTest::addColumn<QString>("plant");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("files/ links elsewhere") << "Trash/files" << false;
        QTest::newRow("info/ links elsewhere") << "Trash/info" << false;
        QTest::newRow("Trash links elsewhere") << "Trash" << false;
        QTest::newRow("share links to root's folder") << "share" << false;
        QTest::newRow("Trash belongs to another user") << "other user" << false;
        QTest::newRow("Trash links to another file system") << "Trash elsewhere" << false;
        QTest::newRow("share links to the user's own folder") << "own share" << true;
    }
    void plantedTrashFoldersAreRefused() {
        QFETCH(QString, plant);
        QFETCH(bool, accepted);
        MadeUpUser user;
        QVERIFY(user.isValid());
        const bool elsewhere = plant == QStringLiteral("Trash elsewhere");
        if (elsewhere && m_otherMount.isEmpty())
            QSKIP("no second file system could be mounted for this test");
        // root's, like /etc
        QTemporaryDir decoy((elsewhere ? m_otherMount : QDir::tempPath()) + QStringLiteral("/decoy-XXXXXX"));
        QVERIFY(decoy.isValid());
        // Refused, the item is not sent to some other Trash instead (the one at the top of its mount).
        const QString rootTrash = QStringLiteral("/.Trash-") + QString::number(user.uid());
        QVERIFY(!QFileInfo::exists(rootTrash));
        const auto removeRootTrash = qScopeGuard([&] { QDir(rootTrash).removeRecursively(); });
        const QString local = user.home() + QStringLiteral("/.local");
        const QString share = local + QStringLiteral("/share");
        const QString trash = share + QStringLiteral("/Trash");
        const auto mine = [&](const QString& path, uid_t uid) {
            return QDir().mkpath(path) && ::chown(QFile::encodeName(path).constData(), uid, uid) == 0;
        };
        QVERIFY(mine(local, user.uid()));
        if (plant == QStringLiteral("share") || plant == QStringLiteral("own share")) {
            if (plant == QStringLiteral("own share"))
                QVERIFY(mine(decoy.path(), user.uid()));
            QVERIFY(QFile::link(decoy.path(), share));
        } else {
            QVERIFY(mine(share, user.uid()));
            if (plant == QStringLiteral("Trash") || elsewhere) {
                QVERIFY(QFile::link(decoy.path(), trash));
            } else if (plant == QStringLiteral("other user")) {
                QVERIFY(mine(trash, user.uid() + 1));
            } else {
                QVERIFY(mine(trash, user.uid()));
                for (const QString& sub : {QStringLiteral("Trash/files"), QStringLiteral("Trash/info")}) {
                    if (sub == plant)
                        QVERIFY(QFile::link(decoy.path(), share + QLatin1Char('/') + sub));
                    else
                        QVERIFY(mine(share + QLatin1Char('/') + sub, user.uid()));
                }
            }
        }
        const QString item = rootOwnedFolder(user) + QStringLiteral("/item");
        QVERIFY(testing::writeFile(item, "content"));

        const Run run = runHelper(user.arguments({item}));
        if (accepted) {
            QCOMPARE(run.status, 0);
            QVERIFY(QFile::exists(decoy.path() + QStringLiteral("/Trash/files/item")));
            return;
        }
        QCOMPARE(run.status, 1);
        QCOMPARE(run.errorLines.size(), 1);
        QVERIFY2(run.errorLines.first().contains(item), qPrintable(run.errorLines.first()));
        QVERIFY(QFile::exists(item));
        QVERIFY(isEmptyFolder(decoy.path()));
        QVERIFY(!QFileInfo::exists(rootTrash));
    }

    // Under pkexec the asking user is the one pkexec names: a caller cannot name another user's
    // Trash, nor point the helper at another home. Outside pkexec only root may name another user.
    void callerCannotNameAnotherUser_data() {
        // "%user": the made-up user; "%nobody": the account "nobody" (its home does not exist, so
        // an item sent to its Trash would fail with 1, not be refused with 2).
        QTest::addColumn<QString>("pkexecUid"); // "" when not under pkexec
        QTest::addColumn<QString>("uidArgument");
        QTest::addColumn<bool>("withHome");
        QTest::addColumn<bool>("runAsUser");
        QTest::newRow("pkexec: --uid of another user") << "%nobody"
                                                       << "%user" << false << false;
        QTest::newRow("pkexec: --home") << "%user"
                                        << "%user" << true << false;
        QTest::newRow("pkexec: a user without an account") << "%user"
                                                           << "%user" << false << false;
        QTest::newRow("PKEXEC_UID not a number") << "12x"
                                                 << "%user" << true << false;
        // chown() takes (uid_t)-1 as "leave the owner": the Trash made for it would be root's.
        QTest::newRow("root names uid 4294967295") << ""
                                                   << "4294967295" << true << false;
        QTest::newRow("a user names root") << ""
                                           << "0" << true << true;
    }
    void callerCannotNameAnotherUser() {
        QFETCH(QString, pkexecUid);
        QFETCH(QString, uidArgument);
        QFETCH(bool, withHome);
        QFETCH(bool, runAsUser);
        MadeUpUser user;
        QVERIFY(user.isValid());
        const struct passwd* nobody = ::getpwnam("nobody");
        if (!nobody && (pkexecUid == QStringLiteral("%nobody") || uidArgument == QStringLiteral("%nobody")))
            QSKIP("no account named nobody");
        const auto uidText = [&](QString text) {
            text.replace(QStringLiteral("%user"), QString::number(user.uid()));
            return nobody ? text.replace(QStringLiteral("%nobody"), QString::number(nobody->pw_uid)) : text;
        };
        const QString item = rootOwnedFolder(user) + QStringLiteral("/item");
        QVERIFY(testing::writeFile(item, "content"));

        QStringList arguments{QStringLiteral("--uid"), uidText(uidArgument)};
        if (withHome)
            arguments << QStringLiteral("--home") << user.home();
        arguments << QStringLiteral("--") << identityArgument(item) << item;
        QStringList environment;
        if (!pkexecUid.isEmpty())
            environment << QStringLiteral("PKEXEC_UID=") + uidText(pkexecUid);

        const Run run =
            runHelper(arguments, environment, runAsUser ? std::optional<uid_t>(user.uid()) : std::nullopt);
        QCOMPARE(run.status, 2);
        QVERIFY(QFile::exists(item));
        QVERIFY(!QFile::exists(user.home() + QStringLiteral("/.local")));
    }

    // The helper checks each item as the program does: reached from the home without following
    // links, and still the device and inode the program recorded; a system file outside the home
    // is reached through its folder's own path, links there included.
    void helperMovesOnlyTheRecordedItem_data() {
        QTest::addColumn<QString>("swap");
        QTest::addColumn<int>("status");
        QTest::newRow("nothing swapped") << "none" << 0;
        QTest::newRow("a folder on the way now links out") << "folder" << 1;
        QTest::newRow("the item replaced by another file") << "file" << 1;
        QTest::newRow("outside the home, through a link in its folder's path") << "system" << 0;
    }
    void helperMovesOnlyTheRecordedItem() {
        QFETCH(QString, swap);
        QFETCH(int, status);
        MadeUpUser user;
        QVERIFY(user.isValid());
        QTemporaryDir outside;
        QVERIFY(testing::writeFile(outside.path() + QStringLiteral("/item"), "outside"));
        const QString folder = rootOwnedFolder(user);
        QString item = folder + QStringLiteral("/item");
        QVERIFY(testing::writeFile(item, "offered"));
        if (swap == QStringLiteral("system")) {
            const QString link = QFileInfo(outside.path()).path() + QStringLiteral("/lib-") +
                                 QFileInfo(outside.path()).fileName();
            QVERIFY(QFile::link(outside.path(), link));
            item = link + QStringLiteral("/item");
        }
        const auto removeLink = qScopeGuard([&] {
            if (swap == QStringLiteral("system"))
                QFile::remove(QFileInfo(item).path());
        });
        const QStringList arguments = user.arguments({item});
        if (swap == QStringLiteral("folder")) {
            QVERIFY(QFile::rename(folder, folder + QStringLiteral("-kept")));
            QVERIFY(QFile::link(outside.path(), folder));
        } else if (swap == QStringLiteral("file")) {
            QVERIFY(testing::writeFile(folder + QStringLiteral("/other"), "other"));
            QCOMPARE(::rename(QFile::encodeName(folder + QStringLiteral("/other")).constData(),
                              QFile::encodeName(item).constData()),
                     0);
        }

        const Run run = runHelper(arguments);
        QCOMPARE(run.status, status);
        if (swap != QStringLiteral("system"))
            QCOMPARE(testing::readFile(outside.path() + QStringLiteral("/item")), QByteArray("outside"));
        const auto listed = trashList(user);
        if (!listed)
            QSKIP("trash-list (trash-cli) is not installed");
        const QString listedAs =
            swap == QStringLiteral("system") ? outside.path() + QStringLiteral("/item") : item;
        QCOMPARE(*listed, status == 0 ? QStringList{listedAs} : QStringList());
    }

    // One line on stderr for each item that was not moved; the others are moved all the same.
    void eachFailureIsOneLine() {
        MadeUpUser user;
        QVERIFY(user.isValid());
        const QString good = rootOwnedFolder(user) + QStringLiteral("/good");
        QVERIFY(testing::writeFile(good, "content"));
        const QStringList bad{user.home() + QStringLiteral("/missing"), QStringLiteral("relative/item"),
                              QStringLiteral("/"), QStringLiteral("/proc/version")};
        const Run run = runHelper(user.arguments(QStringList{bad[0], bad[1], good, bad[2], bad[3]}));
        QCOMPARE(run.status, 1);
        QCOMPARE(run.errorLines.size(), bad.size());
        for (qsizetype i = 0; i < bad.size(); ++i)
            QVERIFY2(run.errorLines[i].contains(QStringLiteral(": ") + bad[i] + QStringLiteral(": ")),
                     qPrintable(run.errorLines[i]));
        QVERIFY(!QFile::exists(good));
        QVERIFY(QFile::exists(user.trash() + QStringLiteral("/files/good")));
        QVERIFY(QFile::exists(QStringLiteral("/proc/version")));
    }

    // Without the user's home there is no telling which Trash the user looks in: nothing moves,
    // and no Trash is made at the top of the item's file system instead.
    void missingHomeMovesNothing() {
        MadeUpUser user;
        QVERIFY(user.isValid());
        const QString item = rootOwnedFolder(user) + QStringLiteral("/item");
        QVERIFY(testing::writeFile(item, "content"));
        const QString rootTrash = QStringLiteral("/.Trash-") + QString::number(user.uid());
        QVERIFY(!QFileInfo::exists(rootTrash));
        const auto removeRootTrash = qScopeGuard([&] { QDir(rootTrash).removeRecursively(); });

        QStringList arguments = user.arguments({item});
        arguments[3] = user.home() + QStringLiteral("/gone");
        const Run run = runHelper(arguments);
        QCOMPARE(run.status, 1);
        QVERIFY(QFile::exists(item));
        QVERIFY(!QFileInfo::exists(rootTrash));
    }

    // An item on another file system goes to the Trash at the top of its mount: the shared
    // .Trash/<uid> when an administrator made .Trash a sticky folder, else .Trash-<uid>.
    void itemOnAnotherMountGoesToThatMountsTrash_data() {
        QTest::addColumn<QString>("shared"); // what .Trash at the top of the mount is
        QTest::addColumn<QString>("expectedTrash");
        QTest::newRow("no shared Trash") << ""
                                         << ".Trash-%1";
        QTest::newRow("a sticky shared Trash") << "sticky"
                                               << ".Trash/%1";
        QTest::newRow("a shared Trash without the sticky bit is not used") << "plain"
                                                                           << ".Trash-%1";
        QTest::newRow("a shared Trash that is a link is not used") << "link"
                                                                   << ".Trash-%1";
    }
    void itemOnAnotherMountGoesToThatMountsTrash() {
        QFETCH(QString, shared);
        QFETCH(QString, expectedTrash);
        if (m_otherMount.isEmpty())
            QSKIP("no second file system could be mounted for this test");
        MadeUpUser user;
        QVERIFY(user.isValid());
        QDir top(m_otherMount);
        for (const QString& entry :
             top.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            QVERIFY(QFileInfo(top.filePath(entry)).isDir() && !QFileInfo(top.filePath(entry)).isSymLink()
                        ? QDir(top.filePath(entry)).removeRecursively()
                        : QFile::remove(top.filePath(entry)));
        const QString sharedTrash = top.filePath(QStringLiteral(".Trash"));
        if (shared == QStringLiteral("sticky") || shared == QStringLiteral("plain")) {
            QVERIFY(top.mkdir(QStringLiteral(".Trash")));
            QCOMPARE(::chmod(QFile::encodeName(sharedTrash).constData(),
                             shared == QStringLiteral("sticky") ? 01777 : 0777),
                     0);
        } else if (shared == QStringLiteral("link")) {
            QVERIFY(top.mkdir(QStringLiteral("elsewhere")));
            QCOMPARE(::chmod(QFile::encodeName(top.filePath(QStringLiteral("elsewhere"))).constData(), 01777),
                     0);
            QVERIFY(QFile::link(top.filePath(QStringLiteral("elsewhere")), sharedTrash));
        }
        const QString item = top.filePath(QStringLiteral("some folder/item"));
        QVERIFY(testing::writeFile(item, "content"));

        const Run run = runHelper(user.arguments({item}));
        QCOMPARE(run.status, 0);
        const QString trash = top.filePath(expectedTrash.arg(user.uid()));
        QVERIFY(isPrivateFolderOf(trash, user.uid()));
        QCOMPARE(testing::readFile(trash + QStringLiteral("/files/item")), QByteArray("content"));
        QCOMPARE(readRecord(trash + QStringLiteral("/info/item.trashinfo")).value(QStringLiteral("Path")),
                 QStringLiteral("some%20folder/item"));
        QVERIFY(!QFile::exists(user.trash()));
        if (shared == QStringLiteral("link"))
            QVERIFY(isEmptyFolder(top.filePath(QStringLiteral("elsewhere"))));

        const auto listed = trashList(user);
        if (!listed)
            QSKIP("trash-list (trash-cli) is not installed");
        QCOMPARE(*listed, QStringList{item});
    }
};

// A file system of the test's own for the per-mount Trash: a tmpfs mounted in a mount namespace
// of this process alone, so no other process sees it and it goes when the test ends. Needs root;
// must run while the process has one thread. Returns the mount point, or "" when not possible.
static QString mountPrivateFileSystem(const QTemporaryDir& at) {
    if (::geteuid() != 0 || !at.isValid() || ::unshare(CLONE_NEWNS) != 0 ||
        ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        return {};
    if (::mount("tmpfs", QFile::encodeName(at.path()).constData(), "tmpfs", 0, "mode=0755,size=16m") != 0)
        return {};
    return at.path();
}

int main(int argc, char** argv) {
    QTemporaryDir mountPoint;
    const QString otherMount = mountPrivateFileSystem(mountPoint);
    const auto unmount = qScopeGuard([&] {
        if (!otherMount.isEmpty())
            ::umount2(QFile::encodeName(otherMount).constData(), MNT_DETACH);
    });
    const testing::ThrowAwayHome home;
    QCoreApplication app(argc, argv);
    TrashTest test(home.path());
    TrashHelperTest helperTest(otherMount);
    const int failed = QTest::qExec(&test, argc, argv);
    return failed + QTest::qExec(&helperTest, argc, argv);
}

#include "tst_trash.moc"
