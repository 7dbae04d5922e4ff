// Shell start-up files, and the suspicious patterns in them.
#include "core/FileAccess.h"
#include "core/Host.h"
#include "security/ProgramVerdict.h"
#include "security/SecurityChecks.h"

#include <QRegularExpression>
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

// Programs whose output is whatever they are handed: evaluating it runs text that the line
// hides, so they never make an "eval" line clean, wherever they are installed.
const QStringList kPassThroughPrograms{
    QStringLiteral("echo"),   QStringLiteral("printf"), QStringLiteral("cat"),   QStringLiteral("base64"),
    QStringLiteral("base32"), QStringLiteral("basenc"), QStringLiteral("xxd"),   QStringLiteral("od"),
    QStringLiteral("rev"),    QStringLiteral("tr"),     QStringLiteral("sed"),   QStringLiteral("awk"),
    QStringLiteral("gawk"),   QStringLiteral("mawk"),   QStringLiteral("head"),  QStringLiteral("tail"),
    QStringLiteral("dd"),     QStringLiteral("env"),    QStringLiteral("xargs"), QStringLiteral("openssl"),
    QStringLiteral("gzip"),   QStringLiteral("gunzip"), QStringLiteral("zcat"),  QStringLiteral("xz"),
    QStringLiteral("xzcat"),  QStringLiteral("bzip2"),  QStringLiteral("bzcat"), QStringLiteral("zstd"),
    QStringLiteral("sh"),     QStringLiteral("bash"),   QStringLiteral("dash"),  QStringLiteral("zsh"),
    QStringLiteral("ksh"),    QStringLiteral("perl"),   QStringLiteral("ruby"),  QStringLiteral("php"),
    QStringLiteral("node"),   QStringLiteral("nodejs"), QStringLiteral("lua"),   QStringLiteral("tclsh"),
    QStringLiteral("curl"),   QStringLiteral("wget"),   QStringLiteral("nc"),    QStringLiteral("ncat"),
};

bool passesTextThrough(const QString& program) {
    const QString name = fileNameOf(program);
    static const QRegularExpression python(QStringLiteral(R"(^python[\d.]*$)"));
    return kPassThroughPrograms.contains(name) || python.match(name).hasMatch();
}

// A loader variable set anywhere on the line: what runs there is no longer the program alone.
bool setsLoaderVariable(const QString& line) {
    static const QRegularExpression loader(QStringLiteral(R"(\bLD_(?:PRELOAD|LIBRARY_PATH|AUDIT)\b)"));
    return loader.match(line).hasMatch();
}

// Whether `command`, the text of one command substitution, is one simple command that starts a
// program of the system's own folders that a package installed (`systemProgram`), its output
// only discarded elsewhere: `dircolors -b`, `SHELL=/bin/sh lesspipe`, `ssh-agent -s`.
bool runsSystemProgram(QString command, const SystemProgramTest& systemProgram) {
    command.remove(QStringLiteral("2>/dev/null"));
    for (QChar c : {QLatin1Char('|'), QLatin1Char(';'), QLatin1Char('&'), QLatin1Char('<'), QLatin1Char('>'),
                    QLatin1Char('('), QLatin1Char(')'), QLatin1Char('`'), QLatin1Char('\n')})
        if (command.contains(c))
            return false;
    const QStringList words = splitCommandWords(command);
    static const QRegularExpression assignment(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_]*=)"));
    for (const QString& word : words) {
        if (assignment.match(word).hasMatch())
            continue; // SHELL=/bin/sh for this command only
        if (word.contains(QLatin1Char('$')) || passesTextThrough(word))
            return false;
        return systemProgram(word);
    }
    return false;
}

// `line` with each `eval "$(program …)"` that only evaluates what a packaged system program
// prints (runsSystemProgram) blanked out, so that the patterns look only at the rest. Such
// lines are how a distribution's own start-up files set up colours, `less` and completion.
QString withoutSystemEvals(const QString& line, const SystemProgramTest& systemProgram) {
    if (setsLoaderVariable(line))
        return line;
    // "eval" as a command: at the start or after a separator, followed by blanks, then one
    // command substitution ("$(…)" or `…`, quoted or not), then the end of the command or a
    // redirection of what eval prints.
    static const QRegularExpression eval(QStringLiteral(
        R"((?:^|(?<=[\s;&|({]))eval[ \t]+("?)(?:\$\(([^()`]*)\)|`([^`]*)`)\1(?=[ \t]*(?:$|[;&|)}#>]|\d>)))"));
    QString masked = line;
    QRegularExpressionMatchIterator matches = eval.globalMatch(line);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const QString command = match.capturedLength(2) > 0 ? match.captured(2) : match.captured(3);
        if (runsSystemProgram(command, systemProgram))
            masked.replace(match.capturedStart(), match.capturedLength(),
                           QString(match.capturedLength(), QLatin1Char(' ')));
    }
    return masked;
}

} // namespace

ShellProfileVerdict judgeShellProfile(const QByteArray& content, const SystemProgramTest& systemProgram) {
    // Lines keep their empty pieces, so a text ending in "\n" counts a final empty line.
    const QStringList lines = QString::fromUtf8(content).split(QLatin1Char('\n'));

    QStringList matches;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = trimSpacesAndTabs(lines[i]);
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const QString looked = systemProgram ? withoutSystemEvals(line, systemProgram) : line;
        for (QLatin1StringView pattern : kShellPatterns)
            if (looked.contains(pattern))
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
    // On a Linux desktop a line that evaluates what a packaged system program prints is the
    // distribution's own set-up; the macOS rules look at the text alone.
    SystemProgramTest systemProgram;
    if (host.isLinux())
        systemProgram = [&host, &audit](const QString& program) {
            return !packagedSystemProgram(program, host, audit.packages()).isEmpty();
        };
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
        const ShellProfileVerdict verdict = judgeShellProfile(file->bytes, systemProgram);
        findings.append(SecurityFinding{.name = name,
                                        .path = path,
                                        .category = QStringLiteral("Shell Profiles"),
                                        .detail = verdict.detail,
                                        .threat = verdict.threat});
    }
    return findings;
}

} // namespace lintbrook::security
