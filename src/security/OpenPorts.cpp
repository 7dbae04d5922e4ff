// Processes listening on TCP ports.
#include "core/Host.h"
#include "security/ListeningSockets.h"
#include "security/SecurityChecks.h"

#include <QFile>
#include <arpa/inet.h>
#include <array>
#include <unistd.h>

namespace lintbrook::security {

namespace {

// Processes allowed to listen, by name prefix. Three are cut to nine characters, the width in
// which lsof prints a command name.
const std::array<QLatin1StringView, 14> kListeningAllowList{
    QLatin1StringView("rapportd"),  QLatin1StringView("Dropbox"),   QLatin1StringView("Spotify"),
    QLatin1StringView("Google"),    QLatin1StringView("Chrome"),    QLatin1StringView("Firefox"),
    QLatin1StringView("Safari"),    QLatin1StringView("sharingd"),  QLatin1StringView("ControlCe"),
    QLatin1StringView("LogiMgrDa"), QLatin1StringView("iTunes"),    QLatin1StringView("Music"),
    QLatin1StringView("cloudd"),    QLatin1StringView("mDNSRespo"),
};

// `line` split at single spaces, empty pieces dropped, into at most `maxFields` fields: the last
// one holds the rest of the line as written.
QStringList splitFields(const QString& line, qsizetype maxFields) {
    QStringList fields;
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size() && fields.size() < maxFields - 1; ++i) {
        if (line[i] != QLatin1Char(' '))
            continue;
        if (i > start)
            fields.append(line.mid(start, i - start));
        start = i + 1;
    }
    if (start < line.size())
        fields.append(line.mid(start));
    return fields;
}

bool isSocketState(const QString& field) {
    if (field.size() < 3 || !field.startsWith(QLatin1Char('(')) || !field.endsWith(QLatin1Char(')')))
        return false;
    for (qsizetype i = 1; i + 1 < field.size(); ++i)
        if (!field[i].isUpper() && field[i] != QLatin1Char('_'))
            return false;
    return true;
}

// The socket's address. lsof ends a TCP line with the state ("(LISTEN)") after the NAME column;
// the address is that column. A line without a trailing state keeps its last field.
QString socketAddress(const QStringList& fields) {
    QStringList tail = fields.last().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (tail.isEmpty() || !isSocketState(tail.last()))
        return fields.last();
    tail.removeLast();
    // The state as a field of its own follows NAME; inside the last field (which holds the rest
    // of a long line) it follows the words before it.
    return tail.isEmpty() ? fields[fields.size() - 2] : tail.join(QLatin1Char(' '));
}

bool allowedToListen(const QString& process) {
    for (QLatin1StringView prefix : kListeningAllowList)
        if (process.startsWith(prefix))
            return true;
    return false;
}

// Whether lsof's NAME `address` ("127.0.0.1:631", "[::1]:631", "*:22") is one only this computer
// can reach: 127.0.0.0/8, ::1, or an IPv4 loopback address written as IPv6.
bool isLoopback(const QString& address) {
    QString host = address.left(address.lastIndexOf(QLatin1Char(':')));
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    const QByteArray text = host.toLatin1();
    in_addr v4{};
    if (::inet_pton(AF_INET, text.constData(), &v4) == 1)
        return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6{};
    if (::inet_pton(AF_INET6, text.constData(), &v6) != 1)
        return false;
    if (IN6_IS_ADDR_LOOPBACK(&v6))
        return true;
    return IN6_IS_ADDR_V4MAPPED(&v6) && v6.s6_addr[12] == 127;
}

// The program process `pid` runs, as the kernel names it (a real-system path); empty when it
// cannot be seen (another user's process). A program replaced on disk since it started (by an
// upgrade) is named by the path it was started from.
QString processProgram(const Host& host, const QString& pid) {
    char target[4096] = {};
    const QByteArray link =
        QFile::encodeName(host.system(QStringLiteral("/proc/") + pid + QStringLiteral("/exe")));
    const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
    if (length <= 0)
        return {};
    QString program = QFile::decodeName(QByteArray(target, length));
    if (program.endsWith(QLatin1String(" (deleted)")))
        program.chop(10);
    return program.startsWith(QLatin1Char('/')) ? program : QString();
}

// A Linux desktop's rating: a listener only this computer can reach is no exposure; one the
// network reaches is a warning unless an installed package brought its program, which makes it a
// service someone chose to install, still worth a look. Without a package database ownership
// cannot be told and says nothing either way.
SecurityFinding linuxListener(const Audit& audit, const QString& process, const QString& pid,
                              const QString& address) {
    SecurityFinding finding{.name = process,
                            .path = QStringLiteral("/proc/") + pid,
                            .category = QStringLiteral("Open Ports"),
                            .detail = QStringLiteral("PID %1 listening on %2").arg(pid, address),
                            .threat = ThreatLevel::clean};
    if (isLoopback(address)) {
        finding.detail += QStringLiteral(" — reachable from this computer only");
        return finding;
    }
    finding.detail += QStringLiteral(" — reachable from the network");
    const DpkgDatabase& packages = audit.packages();
    const QString program = processProgram(audit.host(), pid);
    if (!packages.present()) {
        finding.threat = ThreatLevel::suspicious;
        if (!program.isEmpty())
            finding.detail += QStringLiteral("; program ") + program;
        return finding;
    }
    const QString package = program.isEmpty() ? QString() : packages.owner(program);
    if (!package.isEmpty()) {
        finding.detail += QStringLiteral("; %1 from package %2").arg(program, package);
        finding.threat = ThreatLevel::suspicious;
    } else if (!program.isEmpty()) {
        finding.detail += QStringLiteral("; %1 is not from any installed package").arg(program);
        finding.threat = ThreatLevel::warning;
    } else {
        finding.detail += QStringLiteral("; its program cannot be seen");
        finding.threat = ThreatLevel::warning;
    }
    return finding;
}

} // namespace

Findings scanOpenPorts(const Audit& audit) {
    const Host& host = audit.host();
    QStringList lines =
        listeningSocketsReport(host, audit.limits()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return {};
    lines.removeFirst(); // the column header

    Findings findings;
    for (const QString& line : lines) {
        const QStringList fields = splitFields(line, 11);
        if (fields.size() < 9)
            continue;
        const QString& process = fields[0];
        const QString& pid = fields[1];
        // lsof's warnings share its output (a file system it cannot look into); a line whose
        // process id is not a number is one of them, or a header, never a socket.
        if (!isDecimal(pid))
            continue;
        if (host.isLinux()) {
            findings.append(linuxListener(audit, process, pid, socketAddress(fields)));
            continue;
        }
        findings.append(SecurityFinding{
            .name = process,
            .path = QStringLiteral("/proc/") + pid,
            .category = QStringLiteral("Open Ports"),
            .detail = QStringLiteral("PID %1 listening on %2").arg(pid, socketAddress(fields)),
            .threat = allowedToListen(process) ? ThreatLevel::clean : ThreatLevel::suspicious});
    }
    return findings;
}

} // namespace lintbrook::security
