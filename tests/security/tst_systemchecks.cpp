#include "FindingText.h"
#include "security/ListeningSockets.h"
#include "security/SecurityChecks.h"
#include "support/Fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <arpa/inet.h>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace lintbrook;
using lintbrook::testing::describe;
using lintbrook::testing::FakeSystem;
using lintbrook::testing::row;

namespace {

const QString kHeader = QStringLiteral("COMMAND     PID   USER   FD   TYPE DEVICE SIZE/OFF NODE NAME\n");

bool setMode(const QString& path, mode_t mode) {
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

QString executable(const QString& path, const QByteArray& content = "#!/bin/sh\n") {
    testing::writeFile(path, content);
    setMode(path, 0755);
    return path;
}

QString port(const QString& process, const QString& pid, const QString& address, const QString& threat) {
    return row(process, QStringLiteral("/proc/") + pid, QStringLiteral("Open Ports"),
               QStringLiteral("PID %1 listening on %2").arg(pid, address), threat);
}

// The macOS rules for listeners: an allow-list of process names, every other one suspicious.
Host macHost(const FakeSystem& system) {
    Host host = system.host();
    host.setProfile(Profile::macOS);
    return host;
}

Host linuxHost(const FakeSystem& system) {
    Host host = system.host();
    host.setProfile(Profile::Linux);
    return host;
}

// The hex form of an IPv4 address in /proc/net/tcp: the address's 32-bit word as this machine
// holds it in memory.
QString procIPv4(const char* address) {
    in_addr parsed{};
    ::inet_pton(AF_INET, address, &parsed);
    quint32 word = 0;
    std::memcpy(&word, &parsed, sizeof word);
    return QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0')).toUpper();
}

QString procIPv6(const char* address) {
    in6_addr parsed{};
    ::inet_pton(AF_INET6, address, &parsed);
    QString hex;
    for (int i = 0; i < 4; ++i) {
        quint32 word = 0;
        std::memcpy(&word, reinterpret_cast<const char*>(&parsed) + i * 4, sizeof word);
        hex += QStringLiteral("%1").arg(word, 8, 16, QLatin1Char('0')).toUpper();
    }
    return hex;
}

// One line of /proc/net/tcp(6): slot, local and remote address, state, ..., uid, timeout, inode.
QByteArray tcpLine(int slot, const QString& local, const QString& state, uint uid, qulonglong inode) {
    return QStringLiteral("  %1: %2 00000000:0000 %3 00000000:00000000 00:00000000 00000000 %4 0 %5 1 "
                          "0000000000000000 100 0 0 10 0\n")
        .arg(QString::number(slot), local, state, QString::number(uid), QString::number(inode))
        .toLatin1();
}

// A TCP socket of this process listening on `address` (port chosen by the system); -1 when the
// address family is not available here.
struct Listener {
    int fd = -1;
    int port = 0;
    Listener(int family, const char* address) {
        fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        sockaddr_storage storage{};
        socklen_t length = 0;
        if (family == AF_INET) {
            auto* in = reinterpret_cast<sockaddr_in*>(&storage);
            in->sin_family = AF_INET;
            ::inet_pton(AF_INET, address, &in->sin_addr);
            length = sizeof *in;
        } else {
            auto* in6 = reinterpret_cast<sockaddr_in6*>(&storage);
            in6->sin6_family = AF_INET6;
            ::inet_pton(AF_INET6, address, &in6->sin6_addr);
            length = sizeof *in6;
        }
        if (::bind(fd, reinterpret_cast<sockaddr*>(&storage), length) != 0 || ::listen(fd, 4) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
            ::close(fd);
            fd = -1;
            return;
        }
        port = ntohs(family == AF_INET ? reinterpret_cast<sockaddr_in*>(&storage)->sin_port
                                       : reinterpret_cast<sockaddr_in6*>(&storage)->sin6_port);
    }
    ~Listener() {
        if (fd >= 0)
            ::close(fd);
    }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
};

// The lines of an lsof-shaped text that belong to process `pid`, split into their columns.
QList<QStringList> linesOf(const QString& text, qint64 pid) {
    QList<QStringList> lines;
    for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (fields.size() > 1 && fields[1] == QString::number(pid))
            lines.append(fields);
    }
    return lines;
}

} // namespace

class SystemChecksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void malwarePaths() {
        FakeSystem system;
        QVERIFY(security::scanMalwarePaths(system.host()).isEmpty());

        system.homeDir(QStringLiteral("Library/Application Support/MacKeeper"));
        system.homeFile(QStringLiteral(".mughthesec"), "x");
        system.rootFile(QStringLiteral("/var/tmp/.suid_tmp"), "x");
        system.rootDir(QStringLiteral("/Library/Application Support/VSearch"));
        // The home rows are looked for in the home only, the system rows under the root only.
        system.rootDir(QStringLiteral("/Library/Application Support/Genieo"));
        system.homeDir(QStringLiteral("Library/Application Support/Pirrit"));
        const QString category = QStringLiteral("Known Malware");
        QCOMPARE(
            describe(security::scanMalwarePaths(system.host())),
            (QStringList{
                row("VSearch", system.root() + "/Library/Application Support/VSearch", category,
                    "VSearch adware", "Danger"),
                row("MacKeeper", system.home() + "/Library/Application Support/MacKeeper", category,
                    "MacKeeper PUP", "Warning"),
                row(".mughthesec", system.home() + "/.mughthesec", category, "Mughthesec trojan", "Danger"),
                row(".suid_tmp", system.root() + "/var/tmp/.suid_tmp", category, "XCSSET malware", "Danger"),
            }));
    }

    void unsignedBinariesThroughTheSigningTool() {
        FakeSystem system;
        // Each executable's ".codesign" neighbour holds what the tool says about it (on stderr,
        // as the real tool writes it); the tool logs every call.
        system.fakeTool(QStringLiteral("/usr/bin/codesign"),
                        "printf '%s\\n' \"$*\" >> \"$0.log\"\n"
                        "[ \"$1\" = -dvv ] && cat \"$2.codesign\" >&2 2>/dev/null\nexit 0");
        const auto signedAs = [](const QString& path, const QByteArray& report) {
            testing::writeFile(path + QStringLiteral(".codesign"), report);
            return path;
        };
        const QString localBin = system.homeDir(QStringLiteral(".local/bin"));
        const QString homeBin = system.homeDir(QStringLiteral("bin"));
        const QString sbin = system.rootDir(QStringLiteral("/usr/local/sbin"));
        const QString varTmp = system.rootDir(QStringLiteral("/var/tmp"));
        const QString tmp = system.rootDir(QStringLiteral("/tmp"));
        const QString unsignedTool =
            executable(signedAs(localBin + "/fetcher", "Executable=" + localBin.toUtf8() +
                                                           "/fetcher\nfetcher: code object is not "
                                                           "signed at all\n"));
        const QString both = executable(
            signedAs(homeBin + "/both", "Signature=adhoc\nboth: code object is not signed at all\n"));
        const QString adhoc = executable(signedAs(sbin + "/adhoc tool", "Executable=x\nSignature=adhoc\n"));
        const QString signedTool = executable(
            signedAs(varTmp + "/signed",
                     "Authority=Developer ID Application: Fixture (ABCDE12345)\nTeamIdentifier=ABC\n"));
        const QString dropped =
            executable(signedAs(tmp + "/dropped", "dropped: code object is not signed at all\n"));
        const QString silent = executable(tmp + "/silent"); // the tool says nothing: counts as signed
        const QString folder = signedAs(tmp + "/folder", "code object is not signed at all\n");
        QDir().mkpath(folder);
        setMode(folder, 0755);
        signedAs(tmp + "/notes.txt", "code object is not signed at all\n");
        testing::writeFile(tmp + "/notes.txt", "not executable");

        const QString category = QStringLiteral("Unsigned Binaries");
        QCOMPARE(describe(security::scanUnsignedBinaries(system.host())),
                 (QStringList{
                     row("fetcher", unsignedTool, category, "UNSIGNED executable in " + localBin, "Warning"),
                     row("both", both, category, "UNSIGNED executable in " + homeBin, "Warning"),
                     row("adhoc tool", adhoc, category, "Ad-hoc signed in " + sbin, "Suspicious"),
                     row("dropped", dropped, category, "UNSIGNED executable in " + tmp, "Warning"),
                 }));
        // Only existing, non-directory, executable entries reach the tool, each by its full path.
        QStringList calls = QString::fromUtf8(testing::readFile(system.root() + "/usr/bin/codesign.log"))
                                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        calls.sort();
        QStringList expected;
        for (const QString& path : {unsignedTool, both, adhoc, signedTool, dropped, silent})
            expected.append(QStringLiteral("-dvv ") + path);
        expected.sort();
        QCOMPARE(calls, expected);
    }

    // Without a signing tool nothing carries a signature: every executable is reported. Only a
    // regular file is an executable: a session bus's socket and a FIFO carry execute bits too.
    void unsignedBinariesWithoutTheSigningTool() {
        FakeSystem system;
        const QString tmp = system.rootDir(QStringLiteral("/tmp"));
        const QString dropped = executable(tmp + "/dropped");
        testing::writeFile(tmp + "/notes.txt", "not executable");
        QDir().mkpath(tmp + "/folder");
        QVERIFY(::mkfifo(QFile::encodeName(tmp + "/pipe").constData(), 0777) == 0);
        setMode(tmp + "/pipe", 0777);
        const int bus = ::socket(AF_UNIX, SOCK_STREAM, 0);
        QVERIFY(bus >= 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray busPath = QFile::encodeName(tmp + "/dbus-session");
        QVERIFY(busPath.size() < qsizetype(sizeof address.sun_path));
        std::memcpy(address.sun_path, busPath.constData(), busPath.size());
        QVERIFY(::bind(bus, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0);
        setMode(tmp + "/dbus-session", 0777);
        QCOMPARE(describe(security::scanUnsignedBinaries(system.host())),
                 QStringList{row("dropped", dropped, "Unsigned Binaries", "UNSIGNED executable in " + tmp,
                                 "Warning")});
        ::close(bus);
    }

    void openPorts_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("findings");

        QTest::newRow("real lsof shape: the address, not the state")
            << kHeader + "sshd        812   root    3u  IPv4  20941      0t0  TCP *:22 (LISTEN)\n"
                         "cupsd       977   root    7u  IPv6  21007      0t0  TCP [::1]:631 (LISTEN)\n"
            << QStringList{port("sshd", "812", "*:22", "Suspicious"),
                           port("cupsd", "977", "[::1]:631", "Suspicious")};
        QTest::newRow("allow-list by prefix, case-sensitive")
            << kHeader + "Google\\x20  501 me 30u IPv4 0x1 0t0 TCP 127.0.0.1:9222 (LISTEN)\n"
                         "GoogleSoftwareUpdate 502 me 3u IPv4 0x2 0t0 TCP 127.0.0.1:9223 (LISTEN)\n"
                         "google 503 me 3u IPv4 0x3 0t0 TCP 127.0.0.1:9224 (LISTEN)\n"
                         "mDNSRespo 504 me 3u IPv4 0x4 0t0 TCP *:5353 (LISTEN)\n"
                         "ControlCenter 505 me 3u IPv4 0x5 0t0 TCP *:7000 (LISTEN)\n"
            << QStringList{port("Google\\x20", "501", "127.0.0.1:9222", "Clean"),
                           port("GoogleSoftwareUpdate", "502", "127.0.0.1:9223", "Clean"),
                           port("google", "503", "127.0.0.1:9224", "Suspicious"),
                           port("mDNSRespo", "504", "*:5353", "Clean"),
                           port("ControlCenter", "505", "*:7000", "Clean")};
        QTest::newRow("eight fields skipped, nine kept, no state keeps the last field")
            << kHeader + "short 1 me 3u IPv4 0x1 TCP *:1\n"
                         "bare 2 me 3u IPv4 0x2 0t0 TCP 10.0.0.1:80\n"
            << QStringList{port("bare", "2", "10.0.0.1:80", "Suspicious")};
        QTest::newRow("eleventh field holds the rest of the line")
            << kHeader + "wide 3 me 3u IPv4 0x3 0t0 TCP x y   *:8080 (LISTEN)\n"
                         "wider 4 me 3u IPv4 0x4 0t0 TCP x y z w\n"
            << QStringList{port("wide", "3", "*:8080", "Suspicious"),
                           port("wider", "4", "z w", "Suspicious")};
        QTest::newRow("one finding per port line")
            << kHeader + "node 700 me 20u IPv4 0x1 0t0 TCP *:3000 (LISTEN)\n"
                         "node 700 me 21u IPv6 0x2 0t0 TCP *:3000 (LISTEN)\n"
            << QStringList{port("node", "700", "*:3000", "Suspicious"),
                           port("node", "700", "*:3000", "Suspicious")};
        // lsof's warnings come first when a file system cannot be looked into; the header then is
        // not the first line, and must not become a finding.
        QTest::newRow("warnings before the header")
            << "lsof: WARNING: can't stat() fuse.gvfsd-fuse file system /run/user/1000/gvfs\n"
               "      Output information may be incomplete.\n" +
                   kHeader + "sshd 812 root 3u IPv4 20941 0t0 TCP *:22 (LISTEN)\n"
            << QStringList{port("sshd", "812", "*:22", "Suspicious")};
        QTest::newRow("header only") << kHeader << QStringList();
        QTest::newRow("nothing") << QString() << QStringList();
        QTest::newRow("a socket line first is taken for the header")
            << "sshd 812 root 3u IPv4 20941 0t0 TCP *:22 (LISTEN)\n"
            << QStringList();
    }
    void openPorts() {
        QFETCH(QString, output);
        QFETCH(QStringList, findings);
        FakeSystem system;
        const QString text = system.rootFile(QStringLiteral("/fixture/lsof.txt"), output.toUtf8());
        system.fakeTool(QStringLiteral("/usr/sbin/lsof"), "cat '" + text.toUtf8() + "'");
        QCOMPARE(describe(security::scanOpenPorts(macHost(system))), findings);
    }

    void listingToolLocations_data() {
        QTest::addColumn<QStringList>("tools");
        QTest::addColumn<QString>("used");
        QTest::newRow("macOS location") << QStringList{"/usr/sbin/lsof"} << "/usr/sbin/lsof";
        QTest::newRow("Debian location") << QStringList{"/usr/bin/lsof"} << "/usr/bin/lsof";
        QTest::newRow("macOS location first")
            << QStringList{"/usr/bin/lsof", "/usr/sbin/lsof"} << "/usr/sbin/lsof";
    }
    void listingToolLocations() {
        QFETCH(QStringList, tools);
        QFETCH(QString, used);
        FakeSystem system;
        for (const QString& tool : tools)
            system.fakeTool(tool, "printf '%s\\n' \"$@\" > \"$0.log\"\necho HEADER\necho '" + tool.toUtf8() +
                                      " 1 me 3u IPv4 0x1 0t0 TCP *:1 (LISTEN)'");
        QCOMPARE(describe(security::scanOpenPorts(macHost(system))),
                 QStringList{port(used, "1", "*:1", "Suspicious")});
        QCOMPARE(testing::readFile(system.root() + used + ".log"), QByteArray("-iTCP\n-sTCP:LISTEN\n-nP\n"));
    }

    // On a Linux desktop a listener is judged by who can reach it and who installed its program:
    // the process's program is what /proc/<pid>/exe names.
    void linuxOpenPorts_data() {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("programs"); // "<pid>=<program>"
        QTest::addColumn<bool>("packageDatabase");
        QTest::addColumn<QStringList>("findings");
        const QString network = QStringLiteral(" — reachable from the network");
        const QString local = QStringLiteral(" — reachable from this computer only");
        QTest::newRow("loopback only: IPv4 range, IPv6, IPv4 written as IPv6")
            << kHeader + "cupsd 977 root 7u IPv6 21007 0t0 TCP [::1]:631 (LISTEN)\n"
                         "node 700 me 20u IPv4 0x1 0t0 TCP 127.0.0.53:3000 (LISTEN)\n"
                         "java 701 me 20u IPv6 0x2 0t0 TCP [::ffff:127.0.0.1]:8080 (LISTEN)\n"
                         "Dropbox 702 me 20u IPv4 0x3 0t0 TCP 127.0.0.1:17600 (LISTEN)\n"
            << QStringList{"977=/usr/sbin/cupsd"} << true
            << QStringList{port("cupsd", "977", "[::1]:631" + local, "Clean"),
                           port("node", "700", "127.0.0.53:3000" + local, "Clean"),
                           port("java", "701", "[::ffff:127.0.0.1]:8080" + local, "Clean"),
                           port("Dropbox", "702", "127.0.0.1:17600" + local, "Clean")};
        QTest::newRow("all interfaces: packaged program suspicious, any other a warning")
            << kHeader + "sshd 812 root 3u IPv4 20941 0t0 TCP *:22 (LISTEN)\n"
                         "sshd 812 root 4u IPv6 20943 0t0 TCP [::]:22 (LISTEN)\n"
                         "server 4242 me 5u IPv4 0x5 0t0 TCP *:8000 (LISTEN)\n"
                         "Spotify 4300 me 6u IPv4 0x6 0t0 TCP *:57621 (LISTEN)\n"
            << QStringList{"812=/usr/sbin/sshd", "4242=<home>/.local/bin/server",
                           "4300=/opt/spotify/spotify (deleted)"}
            << true
            << QStringList{
                   port("sshd", "812", "*:22" + network + "; /usr/sbin/sshd from package openssh-server",
                        "Suspicious"),
                   port("sshd", "812", "[::]:22" + network + "; /usr/sbin/sshd from package openssh-server",
                        "Suspicious"),
                   port("server", "4242",
                        "*:8000" + network + "; <home>/.local/bin/server is not from any installed package",
                        "Warning"),
                   port("Spotify", "4300",
                        "*:57621" + network + "; /opt/spotify/spotify is not from any installed package",
                        "Warning")};
        QTest::newRow("one address of this computer; a program that cannot be seen")
            << kHeader + "python3 900 me 3u IPv4 0x9 0t0 TCP 192.168.1.20:8000 (LISTEN)\n"
                         "smbd 901 root 3u IPv6 0xa 0t0 TCP [fe80::1%eth0]:445 (LISTEN)\n"
            << QStringList{"900=/usr/bin/python3.11"} << true
            << QStringList{
                   port("python3", "900",
                        "192.168.1.20:8000" + network + "; /usr/bin/python3.11 from package python3.11",
                        "Suspicious"),
                   port("smbd", "901", "[fe80::1%eth0]:445" + network + "; its program cannot be seen",
                        "Warning")};
        // Who installed a program cannot be told: the network rule alone, no claim of ownership.
        QTest::newRow("no package database")
            << kHeader + "sshd 812 root 3u IPv4 20941 0t0 TCP *:22 (LISTEN)\n"
                         "server 4242 me 5u IPv4 0x5 0t0 TCP *:8000 (LISTEN)\n"
                         "cupsd 977 root 7u IPv6 21007 0t0 TCP [::1]:631 (LISTEN)\n"
            << QStringList{"812=/usr/sbin/sshd"} << false
            << QStringList{port("sshd", "812", "*:22" + network + "; program /usr/sbin/sshd", "Suspicious"),
                           port("server", "4242", "*:8000" + network, "Suspicious"),
                           port("cupsd", "977", "[::1]:631" + local, "Clean")};
    }
    void linuxOpenPorts() {
        QFETCH(QString, output);
        QFETCH(QStringList, programs);
        QFETCH(bool, packageDatabase);
        QFETCH(QStringList, findings);
        FakeSystem system;
        if (packageDatabase) {
            system.rootFile(QStringLiteral("/var/lib/dpkg/status"),
                            "Package: openssh-server\nStatus: install ok installed\nArchitecture: amd64\n\n"
                            "Package: python3.11\nStatus: install ok installed\nArchitecture: amd64\n");
            system.rootFile(QStringLiteral("/var/lib/dpkg/info/openssh-server.list"), "/.\n/usr/sbin/sshd\n");
            system.rootFile(QStringLiteral("/var/lib/dpkg/info/python3.11.list"),
                            "/.\n/usr/bin/python3.11\n");
        }
        for (const QString& program : programs) {
            // The kernel's link names a path of the real system; it is read, never followed.
            const QString pid = program.section(QLatin1Char('='), 0, 0);
            const QString target = program.section(QLatin1Char('='), 1).replace("<home>", system.home());
            system.rootDir("/proc/" + pid);
            QCOMPARE(::symlink(QFile::encodeName(target).constData(),
                               QFile::encodeName(system.root() + "/proc/" + pid + "/exe").constData()),
                     0);
        }
        const QString text = system.rootFile(QStringLiteral("/fixture/lsof.txt"), output.toUtf8());
        system.fakeTool(QStringLiteral("/usr/sbin/lsof"), "cat '" + text.toUtf8() + "'");
        QStringList expected;
        for (const QString& finding : findings)
            expected.append(QString(finding).replace("<home>", system.home()));
        QCOMPARE(describe(security::scanOpenPorts(linuxHost(system))), expected);
    }

    // Without lsof the sockets come from the kernel's tables and the processes' descriptors.
    void listeningSocketsFromProcFixture() {
        FakeSystem system;
        const QByteArray columns =
            "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   "
            "uid  timeout inode\n";
        system.rootFile(QStringLiteral("/proc/net/tcp"),
                        columns + tcpLine(0, procIPv4("127.0.0.1") + ":1F90", "0A", 0, 555) +
                            tcpLine(1, procIPv4("0.0.0.0") + ":0016", "0A", 4000000, 560) +
                            tcpLine(2, procIPv4("10.1.2.3") + ":C350", "01", 0, 557) + // established
                            tcpLine(3, procIPv4("0.0.0.0") + ":0050", "0A", 0, 558) +  // no owner seen
                            "  garbage line\n");
        system.rootFile(QStringLiteral("/proc/net/tcp6"),
                        columns + tcpLine(0, procIPv6("::1") + ":0277", "0A", 0, 556) +
                            tcpLine(1, procIPv6("::") + ":0016", "0A", 0, 559));
        const auto process = [&](const QString& pid, const QByteArray& comm,
                                 const QList<QPair<QString, QString>>& fds) {
            system.rootFile("/proc/" + pid + "/comm", comm);
            system.rootDir("/proc/" + pid + "/fd");
            for (const auto& [fd, target] : fds)
                ::symlink(QFile::encodeName(target).constData(),
                          QFile::encodeName(system.root() + "/proc/" + pid + "/fd/" + fd).constData());
        };
        process("4242", "Little Server\n",
                {{"7", "socket:[555]"}, {"8", "socket:[559]"}, {"9", "socket:[560]"}});
        process("99", "rapportd\n", {{"3", "socket:[556]"}, {"4", "/dev/null"}, {"5", "socket:[557]"}});
        system.rootFile(QStringLiteral("/proc/self/comm"), "not a process folder\n");

        QCOMPARE(security::listeningSocketsFromProc(system.host()),
                 QStringLiteral("COMMAND PID USER FD TYPE DEVICE SIZE/OFF NODE NAME\n"
                                "rapportd 99 root 3u IPv6 556 0t0 TCP [::1]:631 (LISTEN)\n"
                                "Little\\x20Se 4242 root 7u IPv4 555 0t0 TCP 127.0.0.1:8080 (LISTEN)\n"
                                "Little\\x20Se 4242 root 8u IPv6 559 0t0 TCP *:22 (LISTEN)\n"
                                "Little\\x20Se 4242 4000000 9u IPv4 560 0t0 TCP *:22 (LISTEN)\n"));
        QCOMPARE(describe(security::scanOpenPorts(macHost(system))),
                 (QStringList{port("rapportd", "99", "[::1]:631", "Clean"),
                              port("Little\\x20Se", "4242", "127.0.0.1:8080", "Suspicious"),
                              port("Little\\x20Se", "4242", "*:22", "Suspicious"),
                              port("Little\\x20Se", "4242", "*:22", "Suspicious")}));

        // The same sockets on a Linux desktop whose package database owns the server.
        ::symlink("/usr/sbin/little-server", QFile::encodeName(system.root() + "/proc/4242/exe").constData());
        system.rootFile(QStringLiteral("/var/lib/dpkg/status"),
                        "Package: little-server\nStatus: install ok installed\nArchitecture: amd64\n");
        system.rootFile(QStringLiteral("/var/lib/dpkg/info/little-server.list"),
                        "/.\n/usr/sbin/little-server\n");
        const QString network = QStringLiteral(" — reachable from the network; /usr/sbin/little-server from "
                                               "package little-server");
        QCOMPARE(
            describe(security::scanOpenPorts(linuxHost(system))),
            (QStringList{
                port("rapportd", "99", "[::1]:631 — reachable from this computer only", "Clean"),
                port("Little\\x20Se", "4242", "127.0.0.1:8080 — reachable from this computer only", "Clean"),
                port("Little\\x20Se", "4242", "*:22" + network, "Suspicious"),
                port("Little\\x20Se", "4242", "*:22" + network, "Suspicious")}));
    }

    // The stand-in and the real tool describe this process's own listening sockets alike.
    void listeningSocketsFromProcMatchLsof() {
        const QString lsof = QFile::exists(QStringLiteral("/usr/sbin/lsof"))
                                 ? QStringLiteral("/usr/sbin/lsof")
                                 : QStringLiteral("/usr/bin/lsof");
        if (!QFile::exists(QStringLiteral("/proc/net/tcp")))
            QSKIP("no /proc on this system");
        QVERIFY2(QFile::exists(lsof), "lsof is missing: run scripts/install-deps");
        const Listener v4(AF_INET, "127.0.0.1");
        const Listener v6(AF_INET6, "::1");
        const Listener any(AF_INET, "0.0.0.0");
        QVERIFY(v4.fd >= 0 && any.fd >= 0);

        FakeSystem system;
        // Only /proc is reached through the root; nothing is written there.
        QVERIFY(QFile::link(QStringLiteral("/proc"), system.root() + QStringLiteral("/proc")));
        const QString standIn = security::listeningSocketsFromProc(system.host());
        const QString real = security::listeningSocketsReport(Host(system.home(), QString()));
        const qint64 pid = QCoreApplication::applicationPid();
        const QList<QStringList> ours = linesOf(standIn, pid);
        QCOMPARE(ours.size(), v6.fd >= 0 ? 3 : 2);
        QCOMPARE(ours, linesOf(real, pid));
        QVERIFY(standIn.contains(QStringLiteral(" TCP 127.0.0.1:%1 (LISTEN)\n").arg(v4.port)));
        QVERIFY(standIn.contains(QStringLiteral(" TCP *:%1 (LISTEN)\n").arg(any.port)));
    }

    void sshEntry_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("kind"); // file, folder, fifo, link (to a file of the same mode)
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("detail"); // empty: no finding
        QTest::addColumn<QString>("threat");

        const QByteArray rsa599 = "ssh-rsa " + QByteArray(591, 'A');
        QTest::newRow("authorized_keys: two keys, a comment, blank lines")
            << "authorized_keys"
            << "file"
            << QByteArray("ssh-ed25519 AAAAC3Nz one@host\n# a comment\n\n   \t\nssh-rsa AAAAB3Nz two@host\n")
            << 0600 << "2 authorized keys — these allow remote login"
            << "Suspicious";
        QTest::newRow("authorized_keys: empty")
            << "authorized_keys"
            << "file" << QByteArray() << 0600 << "0 authorized keys — these allow remote login"
            << "Clean";
        QTest::newRow("authorized_keys: a FIFO reads as empty")
            << "authorized_keys"
            << "fifo" << QByteArray() << 0600 << "0 authorized keys — these allow remote login"
            << "Clean";
        QTest::newRow("RSA text of 599 characters is weak")
            << "old.pub"
            << "file" << rsa599 << 0644 << "Weak RSA key (< 2048 bit) — consider regenerating"
            << "Warning";
        QTest::newRow("RSA text of 600 characters is not")
            << "new.pub"
            << "file" << rsa599 + "B" << 0644 << "Public key (ssh-rsa)"
            << "Clean";
        QTest::newRow("Ed25519 key by its type")
            << "id_ed25519.pub"
            << "file" << QByteArray("ssh-ed25519 AAAAC3NzaC1lZDI1NTE5 me@host\n") << 0644
            << "Public key (ssh-ed25519)"
            << "Clean";
        QTest::newRow("empty public key") << "blank.pub"
                                          << "file" << QByteArray() << 0644 << "Public key (unknown)"
                                          << "Clean";
        QTest::newRow("public key as a FIFO: no hang")
            << "pipe.pub"
            << "fifo" << QByteArray() << 0644 << "Public key (unknown)"
            << "Clean";
        QTest::newRow("private key 600")
            << "id_ed25519"
            << "file" << QByteArray("key") << 0600 << "Private key (permissions OK)"
            << "Clean";
        QTest::newRow("private key 400")
            << "id_rsa"
            << "file" << QByteArray("key") << 0400 << "Private key (permissions OK)"
            << "Clean";
        QTest::newRow("private key 640") << "id_rsa"
                                         << "file" << QByteArray("key") << 0640
                                         << "Private key with TOO OPEN permissions (640) — should be 600"
                                         << "Warning";
        QTest::newRow("private key 644") << "deploy"
                                         << "file" << QByteArray("key") << 0644
                                         << "Private key with TOO OPEN permissions (644) — should be 600"
                                         << "Warning";
        QTest::newRow("a subfolder is a private key")
            << "keys"
            << "folder" << QByteArray() << 0755
            << "Private key with TOO OPEN permissions (755) — should be 600"
            << "Warning";
        QTest::newRow("a link to a key: the key's mode counts")
            << "linked"
            << "link" << QByteArray("key") << 0600 << "Private key (permissions OK)"
            << "Clean";
        QTest::newRow("config.bak ignored") << "config.bak"
                                            << "file" << QByteArray("Host *") << 0644 << ""
                                            << "";
        QTest::newRow("known_hosts.old ignored") << "known_hosts.old"
                                                 << "file" << QByteArray() << 0644 << ""
                                                 << "";
        QTest::newRow("hidden entry ignored") << ".DS_Store"
                                              << "file" << QByteArray() << 0644 << ""
                                              << "";
    }
    void sshEntry() {
        QFETCH(QString, name);
        QFETCH(QString, kind);
        QFETCH(QByteArray, content);
        QFETCH(int, mode);
        QFETCH(QString, detail);
        QFETCH(QString, threat);

        FakeSystem system;
        const QString path = system.homeDir(QStringLiteral(".ssh")) + QLatin1Char('/') + name;
        if (kind == QLatin1String("file")) {
            QVERIFY(testing::writeFile(path, content));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("fifo")) {
            QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        } else {
            const QString target = system.homeFile(QStringLiteral("keys/") + name, content);
            QVERIFY(setMode(target, static_cast<mode_t>(mode)));
            QVERIFY(QFile::link(target, path));
        }
        if (kind != QLatin1String("link"))
            QVERIFY(setMode(path, static_cast<mode_t>(mode)));

        const QStringList expected =
            detail.isEmpty() ? QStringList() : QStringList{row(name, path, "SSH Keys", detail, threat)};
        QCOMPARE(describe(security::scanSSHKeys(system.host())), expected);
    }

    void sshFolderMissing() {
        FakeSystem system;
        QVERIFY(security::scanSSHKeys(system.host()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(SystemChecksTest)
#include "tst_systemchecks.moc"
