// Ways software starts itself: launch agents and daemons, the legacy login-items file, shell
// start-up files and scheduled jobs.
#include "core/Command.h"
#include "core/FileAccess.h"
#include "core/Host.h"
#include "core/PropertyList.h"
#include "security/SecurityChecks.h"

#include <QFileInfo>
#include <array>

namespace lintbrook::security {

namespace {

// Launch items whose lower-cased file name starts with one of these are rated clean unless their
// program is missing.
const std::array<QLatin1StringView, 18> kKnownVendorPrefixes{
    QLatin1StringView("com.apple."),     QLatin1StringView("com.google."),
    QLatin1StringView("com.microsoft."), QLatin1StringView("com.crowdstrike."),
    QLatin1StringView("com.docker."),    QLatin1StringView("com.adobe."),
    QLatin1StringView("org.mozilla."),   QLatin1StringView("com.spotify."),
    QLatin1StringView("com.dropbox."),   QLatin1StringView("com.1password."),
    QLatin1StringView("com.brave."),     QLatin1StringView("com.zoom."),
    QLatin1StringView("us.zoom."),       QLatin1StringView("com.logitech."),
    QLatin1StringView("com.logi."),      QLatin1StringView("com.elgato."),
    QLatin1StringView("com.github."),    QLatin1StringView("com.anthropic."),
};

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

const std::array<QLatin1StringView, 3> kPeriodicFolders{
    QLatin1StringView("/etc/periodic/daily"),
    QLatin1StringView("/etc/periodic/weekly"),
    QLatin1StringView("/etc/periodic/monthly"),
};

// Start-up files are a few kilobytes. A larger one is read this far (its findings then cover
// what was read); nothing of any size may exhaust memory.
constexpr qint64 kShellProfileLimit = 16 * 1024 * 1024;

// `crontab -l` prints a short file at once; it waits only when something is badly wrong.
constexpr std::chrono::seconds kListingBound{30};

const QString kLaunchCategory = QStringLiteral("LaunchAgents");
const QString kCronCategory = QStringLiteral("Cron Jobs");

bool isKnownVendor(const QString& fileName) {
    const QString lowered = fileName.toLower();
    for (QLatin1StringView prefix : kKnownVendorPrefixes)
        if (lowered.startsWith(prefix))
            return true;
    return false;
}

// "Program" when it is a string, else the first of "ProgramArguments" when that is a non-empty
// array of strings; nullopt when neither. An empty string is still a program (one that is missing).
std::optional<QString> launchProgram(const QVariantMap& plist) {
    const QVariant program = plist.value(QStringLiteral("Program"));
    if (program.typeId() == QMetaType::QString)
        return program.toString();
    const QVariant arguments = plist.value(QStringLiteral("ProgramArguments"));
    if (arguments.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = arguments.toList();
    if (list.isEmpty())
        return std::nullopt;
    for (const QVariant& argument : list)
        if (argument.typeId() != QMetaType::QString)
            return std::nullopt;
    return list.first().toString();
}

bool isTrue(const QVariantMap& plist, const QString& key) {
    const QVariant value = plist.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

SecurityFinding launchItem(const QString& folder, const QString& entry, bool daemon) {
    const QString path = folder + QLatin1Char('/') + entry;
    QString detail = daemon ? QStringLiteral("System daemon") : QStringLiteral("Launch agent");
    ThreatLevel threat = isKnownVendor(entry) ? ThreatLevel::clean : ThreatLevel::suspicious;

    if (const std::optional<QVariantMap> plist = readPropertyList(path)) {
        if (const std::optional<QString> program = launchProgram(*plist)) {
            detail += QStringLiteral(" → ") + *program;
            // The program named inside the plist is data about the machine the plist lives on:
            // it is tested as written, never through the host's root prefix. launchd starts
            // programs from "/", so a relative one is found from there, never from wherever
            // this program happens to have been started.
            const QString resolved = program->isEmpty() || program->startsWith(QLatin1Char('/'))
                                         ? *program
                                         : QLatin1Char('/') + *program;
            if ((resolved.isEmpty() || !QFileInfo::exists(resolved)) &&
                !resolved.startsWith(QLatin1String("/usr/"))) {
                detail += QStringLiteral(" (MISSING)");
                threat = ThreatLevel::warning;
            }
        }
        if (isTrue(*plist, QStringLiteral("RunAtLoad")))
            detail += QStringLiteral(" [runs at login]");
        if (isTrue(*plist, QStringLiteral("KeepAlive")))
            detail += QStringLiteral(" [keeps alive]");
    }
    return SecurityFinding{
        .name = entry, .path = path, .category = kLaunchCategory, .detail = detail, .threat = threat};
}

} // namespace

Findings scanLaunchItems(const Host& host, std::stop_token stop) {
    struct LaunchFolder {
        QString path;
        bool daemon;
    };
    const std::array<LaunchFolder, 3> folders{{
        {host.inHome(QStringLiteral("/Library/LaunchAgents")), false},
        {host.system(QStringLiteral("/Library/LaunchAgents")), false},
        {host.system(QStringLiteral("/Library/LaunchDaemons")), true},
    }};
    Findings findings;
    for (const LaunchFolder& folder : folders) {
        for (const QString& entry : listFolder(folder.path)) {
            if (stop.stop_requested())
                return findings;
            if (entry.endsWith(QLatin1String(".plist")))
                findings.append(launchItem(folder.path, entry, folder.daemon));
        }
    }
    return findings;
}

Findings scanLoginItems(const Host& host, std::stop_token) {
    const QString path = host.inHome(QStringLiteral("/Library/Preferences/com.apple.loginitems.plist"));
    if (!QFileInfo::exists(path))
        return {};
    return {SecurityFinding{.name = QStringLiteral("Legacy Login Items"),
                            .path = path,
                            .category = QStringLiteral("Login Items"),
                            .detail = QStringLiteral("Check System Settings > Login Items"),
                            .threat = ThreatLevel::suspicious}};
}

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

Findings scanShellProfiles(const Host& host, std::stop_token stop) {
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

QStringList crontabJobs(const QString& output) {
    QStringList jobs;
    for (QString line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        // A crontab written on another system may end its lines in "\r\n".
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // The tool says "no crontab for <user>" ("crontab: no crontab for <user>" on macOS) when
        // there is none. Only that line of its own is taken for the message: the same words in a
        // comment or inside a job must not hide the jobs around them.
        const QString trimmed = trimSpacesAndTabs(line);
        if (trimmed.startsWith(QLatin1String("no crontab for ")) ||
            trimmed.startsWith(QLatin1String("crontab: no crontab for ")))
            continue;
        // The comment test looks at the line as written: an indented "#" is not a comment to
        // this rule, and such a line is reported.
        if (line.startsWith(QLatin1Char('#')) || trimmed.isEmpty())
            continue;
        jobs.append(line);
    }
    return jobs;
}

Findings scanCronJobs(const Host& host, std::stop_token stop) {
    Findings findings;
    const QString output = runCommand(host.system(QStringLiteral("/usr/bin/crontab")), {QStringLiteral("-l")},
                                      {stop, kListingBound});
    for (const QString& line : crontabJobs(output)) {
        SecurityFinding job{.name = QStringLiteral("Cron Job"),
                            .path = QStringLiteral("crontab"),
                            .category = kCronCategory,
                            .detail = line,
                            .threat = ThreatLevel::suspicious};
        // Every job shows the same pseudo-path; marking one safe must hide that job only, so
        // each is kept in the safe list under its own line.
        job.safeKey = QStringLiteral("crontab:") + line;
        findings.append(std::move(job));
    }
    for (QLatin1StringView periodic : kPeriodicFolders) {
        const QString folder = host.system(periodic);
        const QString detail = QStringLiteral("Periodic task in ") + QFileInfo(QString(periodic)).fileName();
        for (const QString& entry : listFolder(folder)) {
            if (stop.stop_requested())
                return findings;
            findings.append(SecurityFinding{.name = entry,
                                            .path = folder + QLatin1Char('/') + entry,
                                            .category = kCronCategory,
                                            .detail = detail,
                                            .threat = ThreatLevel::clean});
        }
    }
    return findings;
}

} // namespace lintbrook::security
