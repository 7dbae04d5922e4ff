// Scheduled jobs: the user's crontab (through the crontab tool) and the periodic folders; on
// Linux also the system cron tables (/etc/crontab, /etc/cron.d) and the run-parts folders
// (/etc/cron.hourly and the like). Every file read here may have been written by an attacker: it
// is read only when it is a regular file of bounded size, and nothing it names is ever run.
#include "core/Command.h"
#include "core/FileAccess.h"
#include "core/Host.h"
#include "security/PersistenceItems.h"
#include "security/ProgramVerdict.h"
#include "security/Remedies.h"
#include "security/SecurityChecks.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <array>

namespace lintbrook::security {

namespace {

const QString kCronCategory = QStringLiteral("Cron Jobs");

const std::array<QLatin1StringView, 3> kPeriodicFolders{
    QLatin1StringView("/etc/periodic/daily"),
    QLatin1StringView("/etc/periodic/weekly"),
    QLatin1StringView("/etc/periodic/monthly"),
};

const std::array<std::pair<QLatin1StringView, QLatin1StringView>, 4> kRunPartsFolders{{
    {QLatin1StringView("/etc/cron.hourly"), QLatin1StringView("Hourly job")},
    {QLatin1StringView("/etc/cron.daily"), QLatin1StringView("Daily job")},
    {QLatin1StringView("/etc/cron.weekly"), QLatin1StringView("Weekly job")},
    {QLatin1StringView("/etc/cron.monthly"), QLatin1StringView("Monthly job")},
}};

PersistenceItem cronJob(const QString& name, const QString& path, const QString& line, const CronLine& job,
                        const Host& host, const DpkgDatabase& packages) {
    const ProgramVerdict verdict =
        judgeCommand({splitCommandWords(job.command), job.command}, SearchPath::system, host, packages);
    ThreatLevel threat = verdict.threat;
    // A job that runs at every boot is how something stays: never rated clean.
    if (job.schedule == QLatin1String("@reboot"))
        threat = worse(threat, ThreatLevel::suspicious);
    SecurityFinding finding{.name = name,
                            .path = path,
                            .category = kCronCategory,
                            .detail = startsDetail(job.schedule + QStringLiteral(" as ") + job.user, verdict),
                            .threat = threat};
    keyByRule(finding, line);
    return {finding, verdict.realPath};
}

// The jobs of the system cron table `file`, each row with `adminCommand`, which stops it, when
// it is not clean.
void appendCronTable(PersistenceItems& items, const QString& name, const QString& file, const QString& path,
                     const QString& adminCommand, const Host& host, const DpkgDatabase& packages) {
    for (const QString& line : textLines(file)) {
        if (const std::optional<CronLine> job = parseCronLine(line, true)) {
            PersistenceItem item = cronJob(name, path, line, *job, host, packages);
            withAdminCommand(item.finding, adminCommand);
            items.append(std::move(item));
        }
    }
}
} // namespace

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

Findings scanCronJobs(const Audit& audit) {
    const Host& host = audit.host();
    const std::stop_token& stop = audit.stop();
    Findings findings;
    for (const QString& line : crontabJobs(audit.userCrontab())) {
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

PersistenceItems systemCronItems(const Host& host, const DpkgDatabase& packages, std::stop_token stop) {
    PersistenceItems items;
    const QString crontab = host.system(QStringLiteral("/etc/crontab"));
    // A line of the shared table is edited out; a file of /etc/cron.d or a run-parts folder goes.
    appendCronTable(items, QStringLiteral("crontab"), crontab, rulePath(crontab),
                    QStringLiteral("sudoedit /etc/crontab (remove the line)"), host, packages);

    const QString cronD = host.system(QStringLiteral("/etc/cron.d"));
    for (const FolderEntry& found : sortedFolderEntries(cronD)) {
        if (stop.stop_requested())
            return items;
        const QString& entry = found.name;
        const QString path = cronD + QLatin1Char('/') + entry;
        // A name that is not valid UTF-8 is never a name cron takes; its row is its own.
        if (!runPartsRuns(entry)) {
            items.append({SecurityFinding{.name = entry,
                                          .path = found.hiddenName ? hiddenNamePath(cronD, entry) : path,
                                          .category = kCronCategory,
                                          .detail = QStringLiteral("Never runs: cron skips this file name"),
                                          .threat = ThreatLevel::clean},
                          {}});
            continue;
        }
        appendCronTable(items, entry, path, path,
                        QStringLiteral("sudo rm ") + shellQuoted(host.realPathOf(path)), host, packages);
    }

    for (const auto& [realFolder, kind] : kRunPartsFolders) {
        const QString folder = host.system(realFolder);
        for (const FolderEntry& found : sortedFolderEntries(folder)) {
            if (stop.stop_requested())
                return items;
            const QString& entry = found.name;
            const QString path = folder + QLatin1Char('/') + entry;
            const QString realPath = realFolder + QLatin1Char('/') + entry;
            // A name that is not valid UTF-8 is never one run-parts takes; its row is its own.
            SecurityFinding finding{.name = entry,
                                    .path = found.hiddenName ? hiddenNamePath(folder, entry) : path,
                                    .category = kCronCategory,
                                    .detail = {},
                                    .threat = ThreatLevel::clean};
            const bool nameRuns = runPartsRuns(entry);
            const QFileInfo file(path);
            if (!nameRuns || !file.isExecutable() || file.isDir()) {
                finding.detail = kind + QStringLiteral(" → ") + realPath +
                                 (nameRuns ? QStringLiteral(" — never runs: not an executable file")
                                           : QStringLiteral(" — never runs: run-parts skips this name"));
                items.append({finding, {}});
                continue;
            }
            const ProgramVerdict verdict =
                judgeCommand({{realPath}, realPath}, SearchPath::system, host, packages);
            finding.detail = startsDetail(kind, verdict);
            finding.threat = verdict.threat;
            withAdminCommand(finding, QStringLiteral("sudo rm ") + shellQuoted(realPath));
            items.append({finding, verdict.realPath});
        }
    }
    return items;
}

Findings scanSystemCron(const Audit& audit) {
    return findingsOf(audit.systemCron());
}

std::optional<CronLine> parseCronLine(const QString& line, bool hasUserField) {
    static const QRegularExpression setting(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_]*\s*=)"));
    QString rest = line.trimmed();
    if (rest.isEmpty() || rest.startsWith(QLatin1Char('#')) || setting.match(rest).hasMatch())
        return std::nullopt;
    const auto takeField = [&rest]() {
        qsizetype end = 0;
        while (end < rest.size() && !rest[end].isSpace())
            ++end;
        const QString field = rest.left(end);
        rest = rest.mid(end).trimmed();
        return field;
    };
    CronLine job;
    if (rest.startsWith(QLatin1Char('@'))) {
        job.schedule = takeField();
    } else {
        QStringList times;
        for (int i = 0; i < 5 && !rest.isEmpty(); ++i)
            times.append(takeField());
        job.schedule = times.join(QLatin1Char(' '));
    }
    if (hasUserField)
        job.user = takeField();
    job.command = rest;
    if (job.command.isEmpty())
        return std::nullopt;
    return job;
}

bool runPartsRuns(const QString& name) {
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9_-]+$"));
    return valid.match(name).hasMatch();
}

} // namespace lintbrook::security
