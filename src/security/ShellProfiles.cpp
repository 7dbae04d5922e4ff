// Shell start-up files, and the suspicious patterns in them.
#include "core/FileAccess.h"
#include "core/Host.h"
#include "security/SecurityChecks.h"

#include <array>

namespace lintbrook::security {

namespace {

const std::array<QLatin1StringView, 6> kShellProfiles{
    QLatin1StringView(".zshrc"),        QLatin1StringView(".zprofile"), QLatin1StringView(".zshenv"),
    QLatin1StringView(".bash_profile"), QLatin1StringView(".bashrc"),   QLatin1StringView(".profile"),
};

// The trailing spaces belong to the patterns ("nc " must not match "sync").
const std::array<QLatin1StringView, 9> kShellPatterns{
    QLatin1StringView("curl "),    QLatin1StringView("wget "),        QLatin1StringView("eval "),
    QLatin1StringView("base64"),   QLatin1StringView("nc "),          QLatin1StringView("ncat "),
    QLatin1StringView("/dev/tcp"), QLatin1StringView("export PATH="), QLatin1StringView("alias sudo"),
};

// Start-up files are a few kilobytes. A larger one is read this far (its findings then cover
// what was read); nothing of any size may exhaust memory.
constexpr qint64 kShellProfileLimit = 16 * 1024 * 1024;

} // namespace

ShellProfileVerdict judgeShellProfile(const QByteArray& content) {
    // Lines keep their empty pieces, so a text ending in "\n" counts a final empty line.
    const QStringList lines = QString::fromUtf8(content).split(QLatin1Char('\n'));

    QStringList matches;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = trimSpacesAndTabs(lines[i]);
        if (line.startsWith(QLatin1Char('#')))
            continue;
        for (QLatin1StringView pattern : kShellPatterns)
            if (line.contains(pattern))
                matches.append(QStringLiteral("Line %1: %2").arg(i + 1).arg(QString(pattern).trimmed()));
    }
    if (matches.isEmpty())
        return {QStringLiteral("%1 lines — looks clean").arg(lines.size()), ThreatLevel::clean};
    return {QStringLiteral("Suspicious patterns: ") + matches.mid(0, 3).join(QStringLiteral("; ")),
            ThreatLevel::suspicious};
}

Findings scanShellProfiles(const Audit& audit) {
    const Host& host = audit.host();
    const std::stop_token& stop = audit.stop();
    Findings findings;
    for (QLatin1StringView name : kShellProfiles) {
        if (stop.stop_requested())
            return findings;
        const QString path = host.inHome(QLatin1Char('/') + name);
        // A FIFO or a link to a device is skipped like an unreadable file: never waited on,
        // never read without end.
        const std::optional<FileBytes> file = readRegularFile(path, kShellProfileLimit);
        if (!file)
            continue;
        const ShellProfileVerdict verdict = judgeShellProfile(file->bytes);
        findings.append(SecurityFinding{.name = name,
                                        .path = path,
                                        .category = QStringLiteral("Shell Profiles"),
                                        .detail = verdict.detail,
                                        .threat = verdict.threat});
    }
    return findings;
}

} // namespace lintbrook::security
