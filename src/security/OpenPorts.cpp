// Processes listening on TCP ports.
#include "core/Host.h"
#include "security/ListeningSockets.h"
#include "security/SecurityChecks.h"

#include <array>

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
