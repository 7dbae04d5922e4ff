// The files a graphical session, the login's environment or the fish shell reads at start-up:
// an attacker's line there runs at every login just as one in ~/.bashrc does, so they are read by
// the same line rules. Loader variables set in them are the preload check's (Preloading.cpp).
#include "core/FileAccess.h"
#include "core/Host.h"
#include "security/ProgramVerdict.h"
#include "security/SecurityChecks.h"

#include <QRegularExpression>

namespace lintbrook::security {

namespace {

const QString kSessionCategory = QStringLiteral("Session Start-up");

// Start-up files are a few kilobytes; a larger one is read this far.
constexpr qint64 kSessionFileLimit = 16 * 1024 * 1024;

// fish evaluates a program's output with "program | source" or "eval (program)"; written as the
// "eval "$(program)"" the shell rules know, the same rules judge it (a packaged system program's
// set-up stays clean, anything else is a pattern), line for line.
QByteArray asShellText(const QByteArray& fish) {
    static const QRegularExpression piped(QStringLiteral(R"(^(\s*)(.*?)\s*\|\s*source\s*(?:-\s*)?$)"));
    static const QRegularExpression evaluated(QStringLiteral(R"((?:^|(?<=[\s;]))eval\s+\(([^()]*)\))"));
    QStringList lines = QString::fromUtf8(fish).split(QLatin1Char('\n'));
    for (QString& line : lines) {
        if (trimSpacesAndTabs(line).startsWith(QLatin1Char('#')))
            continue;
        line.replace(evaluated, QStringLiteral("eval \"$(\\1)\""));
        const QRegularExpressionMatch match = piped.match(line);
        if (match.hasMatch())
            line =
                match.captured(1) + QStringLiteral("eval \"$(") + match.captured(2) + QStringLiteral(")\"");
    }
    return lines.join(QLatin1Char('\n')).toUtf8();
}

// The first line that fetches a script and hands it to a shell; 0 when none does.
qsizetype downloadIntoShellLine(const QByteArray& text) {
    const QStringList lines = QString::fromUtf8(text).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (!trimSpacesAndTabs(lines[i]).startsWith(QLatin1Char('#')) && pipesDownloadIntoShell(lines[i]))
            return i + 1;
    return 0;
}

struct SessionFile {
    QString path;
    bool fish = false;
};

QList<SessionFile> sessionFiles(const Host& host) {
    QList<SessionFile> files;
    for (const char* name : {"/.xsessionrc", "/.xprofile", "/.xinitrc", "/.pam_environment"})
        files.append({host.inHome(QString::fromLatin1(name))});
    const auto endingIn = [&](const QString& folder, QLatin1StringView suffix, bool fish) {
        for (const FolderEntry& entry : sortedFolderEntries(host.inHome(folder)))
            if (!entry.hiddenName && entry.name.endsWith(suffix))
                files.append({host.inHome(folder + QLatin1Char('/') + entry.name), fish});
    };
    endingIn(QStringLiteral("/.config/environment.d"), QLatin1StringView(".conf"), false);
    endingIn(QStringLiteral("/.config/plasma-workspace/env"), QLatin1StringView(".sh"), false);
    files.append({host.inHome(QStringLiteral("/.config/fish/config.fish")), true});
    endingIn(QStringLiteral("/.config/fish/conf.d"), QLatin1StringView(".fish"), true);
    return files;
}

} // namespace

Findings scanSessionHooks(const Audit& audit) {
    const Host& host = audit.host();
    const std::stop_token& stop = audit.stop();
    const SystemProgramTest systemProgram = [&host, &audit](const QString& program) {
        return !packagedSystemProgram(program, host, audit.packages()).isEmpty();
    };
    Findings findings;
    for (const SessionFile& file : sessionFiles(host)) {
        if (stop.stop_requested())
            return findings;
        // A FIFO or a link to a device is skipped: never waited on, never read without end.
        const std::optional<FileBytes> read = readRegularFile(file.path, kSessionFileLimit);
        if (!read)
            continue;
        const QByteArray text = file.fish ? asShellText(read->bytes) : read->bytes;
        ShellProfileVerdict verdict = judgeShellProfile(text, systemProgram);
        if (const qsizetype line = downloadIntoShellLine(text); line > 0) {
            verdict.detail =
                QStringLiteral("Line %1 downloads a script and runs it — ").arg(line) + verdict.detail;
            verdict.threat = ThreatLevel::danger;
        }
        findings.append(SecurityFinding{.name = fileNameOf(file.path),
                                        .path = file.path,
                                        .category = kSessionCategory,
                                        .detail = verdict.detail,
                                        .threat = verdict.threat});
    }
    return findings;
}

} // namespace lintbrook::security
