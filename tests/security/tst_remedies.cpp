// The fixes the Security tab offers beside the Trash, each on a fake home and system: what they
// change, what they refuse to touch (links out of the home, files they did not make, keys of
// others), the bounded service-manager call and its fallback, and the row each leaves behind.
#include "core/SafeList.h"
#include "security/Remedies.h"
#include "security/SecurityChecks.h"
#include "security/SecurityScanner.h"
#include "support/Fixture.h"
#include "support/ScanToEnd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <unistd.h>

using namespace lintbrook;
using lintbrook::testing::FakeSystem;

namespace {

const QByteArray kEvilEntry = "[Desktop Entry]\nType=Application\nName=Updater\nExec=/tmp/updater --daemon\n";
const QByteArray kUserUnit = "[Unit]\nDescription=Miner\n[Service]\nExecStart=%h/.cache/miner\n"
                             "[Install]\nWantedBy=default.target\n";

unsigned modeOf(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A scanner over `system` that runs only `check`, and its safe list.
struct OneCheck {
    OneCheck(const FakeSystem& system, security::Findings (*check)(const security::Audit&))
        : safeList(std::make_shared<SafeList>(safeDir.path()))
        , scanner(system.host(), safeList, {{QStringLiteral("Checking..."), 0.5, check}}) {
        scanner.setToolBoundCap(std::chrono::seconds(2));
        testing::scanToEnd(scanner);
    }
    // The row whose path is `path`; a default finding (no id) when there is none.
    [[nodiscard]] SecurityFinding row(const QString& path) const {
        for (const SecurityFinding& finding : scanner.findings())
            if (finding.path == path)
                return finding;
        SecurityFinding none;
        none.id = QUuid();
        return none;
    }
    QStringList applyTo(const QString& path) {
        const QUuid id = row(path).id;
        return testing::runToEnd(scanner, [&] { QVERIFY(scanner.applyRemedy(id)); });
    }

    QTemporaryDir safeDir;
    std::shared_ptr<SafeList> safeList;
    SecurityScanner scanner;
};

} // namespace

class RemediesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // "Disable for Me" on a system entry: the rescanned row is the user's hidden entry, Clean, with
    // the same id; the entry written says Hidden=true under the same file name.
    void disableForMeLeavesACleanRow() {
        FakeSystem system;
        system.rootFile(QStringLiteral("/etc/xdg/autostart/updater.desktop"), kEvilEntry);
        system.rootFile(QStringLiteral("/tmp/updater"), "#!/bin/sh\n");
        OneCheck audit(system, security::scanAutostart);
        const QString entry = system.root() + QStringLiteral("/etc/xdg/autostart/updater.desktop");
        const SecurityFinding before = audit.row(entry);
        QVERIFY(!before.id.isNull());
        QCOMPARE(before.threat, ThreatLevel::danger);
        QCOMPARE(before.remedy, Remedy::disableAutostartForMe);
        QCOMPARE(security::remedyLabel(before.remedy), QStringLiteral("Disable for Me"));

        audit.applyTo(entry);
        const QString override = system.home() + QStringLiteral("/.config/autostart/updater.desktop");
        QVERIFY2(audit.scanner.statusText().startsWith(QStringLiteral("Disabled Updater for you")),
                 qPrintable(audit.scanner.statusText()));
        QVERIFY(testing::readFile(override).contains("\nHidden=true\n"));
        QCOMPARE(audit.scanner.findings().size(), 1);
        const SecurityFinding after = audit.scanner.findings().first();
        QCOMPARE(after.id, before.id);
        QCOMPARE(after.path, override);
        QCOMPARE(after.threat, ThreatLevel::clean);
        QCOMPARE(after.remedy, Remedy::none);
        QCOMPARE(after.detail, QStringLiteral("Autostart entry — disabled by the user"));
        QCOMPARE(testing::readFile(entry), kEvilEntry); // the system's own entry is never touched
    }

    // Where the override would go, and what lies there already. `place` lays out the user's side
    // (<out> is a folder outside the home); the override is written only in the first row.
    void disableForMeRefusals_data() {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("xdgConfigHome");
        QTest::addColumn<bool>("written");
        QTest::addColumn<QString>("message");
        QTest::newRow("XDG_CONFIG_HOME inside the home") << ""
                                                         << "<home>/conf" << true << "Disabled";
        QTest::newRow("entry is a link out of the home") << "link:.config/autostart/updater.desktop"
                                                         << "" << false << "is a link or not a regular file";
        QTest::newRow("entry is a dangling link") << "dangling:.config/autostart/updater.desktop"
                                                  << "" << false << "is a link or not a regular file";
        QTest::newRow("entry is a FIFO") << "fifo:.config/autostart/updater.desktop"
                                         << "" << false << "is a link or not a regular file";
        QTest::newRow("autostart folder links out of the home")
            << "linkdir:.config/autostart"
            << "" << false << "cannot be opened without following a link";
        QTest::newRow("config folder links out of the home")
            << "linkdir:.config"
            << "" << false << "cannot be opened without following a link";
        QTest::newRow("user's own entry of that name") << "file:.config/autostart/updater.desktop"
                                                       << "" << false << "your own entry of that name";
        QTest::newRow("XDG_CONFIG_HOME outside the home")
            << ""
            << "<out>" << false << "lies outside your home folder";
    }
    void disableForMeRefusals() {
        QFETCH(QString, place);
        QFETCH(QString, xdgConfigHome);
        QFETCH(bool, written);
        QFETCH(QString, message);
        FakeSystem system;
        QTemporaryDir outside;
        const QString out = outside.path();
        const QString entry =
            system.rootFile(QStringLiteral("/etc/xdg/autostart/updater.desktop"), kEvilEntry);
        const QString kind = place.section(QLatin1Char(':'), 0, 0);
        const QString at = system.home() + QLatin1Char('/') + place.section(QLatin1Char(':'), 1);
        if (!place.isEmpty())
            QVERIFY(QDir().mkpath(QFileInfo(at).path()));
        if (kind == QLatin1String("link")) {
            QVERIFY(testing::writeFile(out + QStringLiteral("/target"), "theirs"));
            QVERIFY(QFile::link(out + QStringLiteral("/target"), at));
        } else if (kind == QLatin1String("dangling")) {
            QVERIFY(QFile::link(out + QStringLiteral("/nothing"), at));
        } else if (kind == QLatin1String("fifo")) {
            QVERIFY(testing::placeSpecialFile(at, QStringLiteral("fifo")));
        } else if (kind == QLatin1String("linkdir")) {
            QVERIFY(QFile::link(out, at));
        } else if (kind == QLatin1String("file")) {
            QVERIFY(testing::writeFile(at, "[Desktop Entry]\nExec=mine\n"));
        }
        Host host = system.host();
        if (!xdgConfigHome.isEmpty())
            host.setXdgVariable(QStringLiteral("XDG_CONFIG_HOME"),
                                QString(xdgConfigHome)
                                    .replace(QStringLiteral("<home>"), system.home())
                                    .replace(QStringLiteral("<out>"), out));

        const security::RemedyOutcome outcome =
            security::disableAutostartForMe(host, entry, QStringLiteral("Updater"));
        QVERIFY2(outcome.message.contains(message), qPrintable(outcome.message));
        QCOMPARE(outcome.done, written);
        if (written) {
            QCOMPARE(outcome.rowPath,
                     security::userAutostartFolder(host) + QStringLiteral("/updater.desktop"));
            QVERIFY(testing::readFile(outcome.rowPath).contains("\nHidden=true\n"));
            // The check reads the folder the override went to.
            const security::Findings rows = security::scanAutostart(security::Audit(host));
            QCOMPARE(rows.size(), 1);
            QCOMPARE(rows.first().threat, ThreatLevel::clean);
        }
        // Nothing was made or changed outside the home, and nothing of the user's was replaced.
        QCOMPARE(testing::treeOf(out),
                 kind == QLatin1String("link") ? QStringList{QStringLiteral("target")} : QStringList{});
        if (kind == QLatin1String("link"))
            QCOMPARE(testing::readFile(out + QStringLiteral("/target")), QByteArray("theirs"));
        if (kind == QLatin1String("file"))
            QCOMPARE(testing::readFile(at), QByteArray("[Desktop Entry]\nExec=mine\n"));
        QCOMPARE(testing::readFile(entry), kEvilEntry);
    }

    // "Disable" on a user unit, with each kind of systemctl. The tool is called once with the
    // argument vector; without an answer from it the enabling links go, and only they.
    void disableUserUnit_data() {
        QTest::addColumn<QString>("systemctl");
        QTest::addColumn<bool>("linksRemoved");
        QTest::newRow("user manager answers") << "ok" << false;
        QTest::newRow("cannot connect") << "fails" << true;
        QTest::newRow("no systemctl") << "missing" << true;
        QTest::newRow("hangs: killed within its bound") << "hangs" << true;
    }
    void disableUserUnit() {
        QFETCH(QString, systemctl);
        QFETCH(bool, linksRemoved);
        FakeSystem system;
        QTemporaryDir outside;
        const QString units = system.home() + QStringLiteral("/.config/systemd/user");
        const QString unitFile =
            system.homeFile(QStringLiteral(".config/systemd/user/miner.service"), kUserUnit);
        system.homeDir(QStringLiteral(".config/systemd/user/default.target.wants"));
        system.homeDir(QStringLiteral(".config/systemd/user/timers.target.requires"));
        const QString wants = units + QStringLiteral("/default.target.wants/miner.service");
        const QString requires_ = units + QStringLiteral("/timers.target.requires/miner.service");
        QVERIFY(QFile::link(unitFile, wants));
        QVERIFY(QFile::link(unitFile, requires_));
        // Not the links that enable it: a file of that name put by hand, and a *.wants folder that
        // leads out of the home with a link of that name inside.
        const QString byHand = system.homeFile(
            QStringLiteral(".config/systemd/user/paths.target.wants/miner.service"), kUserUnit);
        QVERIFY(QFile::link(unitFile, outside.path() + QStringLiteral("/miner.service")));
        QVERIFY(QFile::link(outside.path(), units + QStringLiteral("/sockets.target.wants")));

        const QString tool = QStringLiteral("/usr/bin/systemctl");
        QString toolPath;
        if (systemctl == QLatin1String("ok"))
            toolPath = system.loggingTool(tool, 0);
        else if (systemctl == QLatin1String("fails"))
            toolPath = system.loggingTool(tool, 1);
        else if (systemctl == QLatin1String("hangs"))
            toolPath = system.hangingTool(tool);

        const security::RemedyOutcome outcome = security::disableUserUnit(
            system.host(), QStringLiteral("miner.service"), ToolLimits{{}, std::chrono::milliseconds(500)});
        QVERIFY2(outcome.done, qPrintable(outcome.message));
        QCOMPARE(outcome.rowPath, unitFile);
        if (systemctl == QLatin1String("ok") || systemctl == QLatin1String("fails"))
            QCOMPARE(testing::readFile(toolPath + QStringLiteral(".log")),
                     QByteArray("call\n--user\ndisable\n--now\n--\nminer.service\n"));
        if (systemctl == QLatin1String("hangs")) {
            const QList<qint64> pids = testing::toolProcessIds(toolPath);
            QCOMPARE(pids.size(), 2);
            QTRY_VERIFY(std::all_of(pids.cbegin(), pids.cend(), testing::processHasEnded));
        }
        QCOMPARE(QFileInfo(wants).isSymLink(), !linksRemoved);
        QCOMPARE(QFileInfo(requires_).isSymLink(), !linksRemoved);
        QCOMPARE(testing::readFile(unitFile), kUserUnit);
        QCOMPARE(testing::readFile(byHand), kUserUnit);
        QVERIFY(QFileInfo(outside.path() + QStringLiteral("/miner.service")).isSymLink());
    }

    // A text that is no unit name never reaches the tool.
    void unitNamesAreChecked_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<bool>("valid");
        QTest::newRow("service") << "miner.service" << true;
        QTest::newRow("instance") << "getty@tty1.service" << true;
        QTest::newRow("escaped") << "dev-disk\\x2dby.path" << true;
        QTest::newRow("option") << "--global.service" << false;
        QTest::newRow("path") << "../miner.service" << false;
        QTest::newRow("blank") << "a b.service" << false;
        QTest::newRow("target") << "default.target" << false;
        QTest::newRow("newline") << "a\n.service" << false;
    }
    void unitNamesAreChecked() {
        QFETCH(QString, unit);
        QFETCH(bool, valid);
        QCOMPARE(security::isUnitName(unit), valid);
        if (valid)
            return;
        FakeSystem system;
        const QString tool = system.loggingTool(QStringLiteral("/usr/bin/systemctl"), 0);
        const security::RemedyOutcome outcome = security::disableUserUnit(system.host(), unit, {});
        QVERIFY(!outcome.done);
        QVERIFY(!QFile::exists(tool + QStringLiteral(".log")));
    }

    // Through the tab's scanner: a user unit offers "Disable"; afterwards the status says so and
    // the rescanned row (its file is still there) stays; a system unit offers no fix of its own but
    // the command an administrator runs.
    void unitRowsAfterDisable() {
        FakeSystem system;
        const QString unitFile =
            system.homeFile(QStringLiteral(".config/systemd/user/miner.service"), kUserUnit);
        system.homeFile(QStringLiteral(".cache/miner"), "#!/bin/sh\n");
        system.homeDir(QStringLiteral(".config/systemd/user/default.target.wants"));
        QVERIFY(QFile::link(unitFile,
                            system.home() +
                                QStringLiteral("/.config/systemd/user/default.target.wants/miner.service")));
        system.rootFile(QStringLiteral("/etc/systemd/system/evil.service"),
                        "[Service]\nExecStart=/tmp/evil\n[Install]\nWantedBy=multi-user.target\n");
        system.loggingTool(QStringLiteral("/usr/bin/systemctl"), 1);
        OneCheck audit(system, security::scanSystemdUnits);
        const SecurityFinding user = audit.row(unitFile);
        QCOMPARE(user.remedy, Remedy::disableUserUnit);
        const SecurityFinding systemUnit =
            audit.row(system.root() + QStringLiteral("/etc/systemd/system/evil.service"));
        QCOMPARE(systemUnit.remedy, Remedy::none);
        QVERIFY2(systemUnit.detail.endsWith(QStringLiteral(
                     " — an administrator can stop it: sudo systemctl disable --now evil.service")),
                 qPrintable(systemUnit.detail));

        audit.applyTo(unitFile);
        QVERIFY2(audit.scanner.statusText().startsWith(QStringLiteral("Disabled miner.service")),
                 qPrintable(audit.scanner.statusText()));
        QCOMPARE(audit.row(unitFile).id, user.id);
        QCOMPARE(audit.scanner.findings().size(), 2);
    }

    // "Fix Permissions": a key others can read becomes 600 and its row Clean; a link, a key in a
    // folder reached through a link, and a key swapped since the scan are left as they are.
    void fixPermissions_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("fixed");
        QTest::newRow("own key, 644") << "plain" << true;
        QTest::newRow("key is a link") << "link" << false;
        QTest::newRow("ssh folder is a link") << "linkdir" << false;
        QTest::newRow("key replaced since the scan") << "swapped" << false;
    }
    void fixPermissions() {
        QFETCH(QString, setup);
        QFETCH(bool, fixed);
        FakeSystem system;
        QTemporaryDir outside;
        const QString real = outside.path() + QStringLiteral("/id_ed25519");
        QVERIFY(testing::writeFile(real, "-----BEGIN OPENSSH PRIVATE KEY-----\n"));
        QVERIFY(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup |
                                                QFile::ReadOther));
        const QString key = system.home() + QStringLiteral("/.ssh/id_ed25519");
        if (setup == QLatin1String("linkdir")) {
            QVERIFY(QFile::link(outside.path(), system.home() + QStringLiteral("/.ssh")));
        } else {
            system.homeDir(QStringLiteral(".ssh"));
            if (setup == QLatin1String("link"))
                QVERIFY(QFile::link(real, key));
            else
                QVERIFY(QFile::copy(real, key));
        }
        OneCheck audit(system, security::scanSSHKeys);
        const SecurityFinding before = audit.row(key);
        QCOMPARE(before.threat, ThreatLevel::warning);
        QCOMPARE(before.remedy, Remedy::fixPermissions);
        if (setup == QLatin1String("swapped")) {
            // Made while the old one still exists, so that it cannot get the old one's inode.
            QVERIFY(QFile::copy(real, key + QStringLiteral(".new")));
            QCOMPARE(::rename(QFile::encodeName(key + QStringLiteral(".new")).constData(),
                              QFile::encodeName(key).constData()),
                     0);
        }
        const unsigned modeBefore = modeOf(setup == QLatin1String("link") ? real : key);

        audit.applyTo(key);
        const QString status = audit.scanner.statusText();
        if (fixed) {
            QCOMPARE(status, QStringLiteral("Set the permissions of id_ed25519 to 600"));
            QCOMPARE(modeOf(key), 0600u);
            QCOMPARE(audit.row(key).threat, ThreatLevel::clean);
            QCOMPARE(audit.row(key).id, before.id);
        } else {
            QVERIFY2(status.startsWith(QStringLiteral("Could not fix the permissions of id_ed25519: ")),
                     qPrintable(status));
            QCOMPARE(modeOf(setup == QLatin1String("link") ? real : key), modeBefore);
            QCOMPARE(audit.row(key).threat, ThreatLevel::warning); // the row stays, as it is
        }
        QCOMPARE(modeOf(real), 0644u);
    }

    // A key another user owns is theirs to change, even where the program could.
    // A credential file others can read closes with the same mode change as a key; a credential
    // folder gets no one-click fix (its entries may need theirs changed too).
    void fixPermissionsOfCredentials() {
        FakeSystem system;
        const QString credentials = system.homeFile(QStringLiteral(".aws/credentials"), "[default]\n");
        QVERIFY(::chmod(QFile::encodeName(credentials).constData(), 0644) == 0);
        const QString gnupg = system.homeDir(QStringLiteral(".gnupg"));
        QVERIFY(::chmod(QFile::encodeName(gnupg).constData(), 0755) == 0);
        OneCheck audit(system, security::scanCredentialFiles);
        QCOMPARE(audit.row(gnupg).threat, ThreatLevel::warning);
        QCOMPARE(audit.row(gnupg).remedy, Remedy::none);
        const SecurityFinding before = audit.row(credentials);
        QCOMPARE(before.remedy, Remedy::fixPermissions);
        audit.applyTo(credentials);
        QCOMPARE(audit.scanner.statusText(), QStringLiteral("Set the permissions of credentials to 600"));
        QCOMPARE(modeOf(credentials), 0600u);
        QCOMPARE(audit.row(credentials).threat, ThreatLevel::clean);
        QCOMPARE(audit.row(credentials).id, before.id);
    }

    void fixPermissionsLeavesOthersKeys() {
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        FakeSystem system;
        const QString key = system.homeFile(QStringLiteral(".ssh/id_rsa"), "key");
        QVERIFY(::chmod(QFile::encodeName(key).constData(), 0644) == 0);
        QVERIFY(::chown(QFile::encodeName(key).constData(), 65534, 65534) == 0);
        const security::RemedyOutcome outcome = security::fixKeyPermissions(system.host(), key, {});
        QVERIFY(!outcome.done);
        QVERIFY2(outcome.message.endsWith(QStringLiteral("another user owns it")),
                 qPrintable(outcome.message));
        QCOMPARE(modeOf(key), 0644u);
    }

    // Rows only an administrator can fix say how; clean rows say nothing more.
    void adminCommands_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("command");
        QTest::newRow("cron.d file") << "/etc/cron.d/evil" << QByteArray("* * * * * root /tmp/x\n")
                                     << "sudo rm /etc/cron.d/evil";
        QTest::newRow("crontab line") << "/etc/crontab" << QByteArray("@reboot root /tmp/x\n")
                                      << "sudoedit /etc/crontab (remove the line)";
        QTest::newRow("run-parts job")
            << "/etc/cron.daily/evil" << QByteArray("#!/bin/sh\n") << "sudo rm /etc/cron.daily/evil";
        QTest::newRow("preload") << "/etc/ld.so.preload" << QByteArray("/tmp/libx.so\n")
                                 << "sudoedit /etc/ld.so.preload (remove /tmp/libx.so)";
    }
    void adminCommands() {
        QFETCH(QString, file);
        QFETCH(QByteArray, content);
        QFETCH(QString, command);
        FakeSystem system;
        // A package database, so that a program no package brought is told apart.
        system.rootFile(QStringLiteral("/var/lib/dpkg/status"),
                        "Package: fixture\nStatus: install ok installed\nArchitecture: amd64\n");
        system.rootFile(QStringLiteral("/var/lib/dpkg/info/fixture.list"), "/.\n/usr/bin/tool\n");
        const QString path = system.rootFile(file, content);
        QVERIFY(QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner));
        const security::Audit audit(system.host());
        const security::Findings rows = file.endsWith(QLatin1String("preload"))
                                            ? security::scanPreload(audit)
                                            : security::scanSystemCron(audit);
        QVERIFY(!rows.isEmpty());
        for (const SecurityFinding& row : rows) {
            QVERIFY(row.threat != ThreatLevel::clean);
            QVERIFY2(row.detail.endsWith(QStringLiteral(" — an administrator can stop it: ") + command),
                     qPrintable(row.detail));
            QCOMPARE(row.remedy, Remedy::none);
        }
    }

    void shellQuoting_data() {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("quoted");
        QTest::newRow("plain") << "/etc/cron.d/x-1"
                               << "/etc/cron.d/x-1";
        QTest::newRow("blank") << "/etc/cron.d/a b"
                               << "'/etc/cron.d/a b'";
        QTest::newRow("quote and dollar") << "a'$(rm)"
                                          << "'a'\\''$(rm)'";
    }
    void shellQuoting() {
        QFETCH(QString, word);
        QFETCH(QString, quoted);
        QCOMPARE(security::shellQuoted(word), quoted);
    }
};

QTEST_GUILESS_MAIN(RemediesTest)
#include "tst_remedies.moc"
