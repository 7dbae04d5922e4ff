// Scheduled jobs: the user's crontab (through the crontab tool) and the periodic folders; on
// Linux also the system cron tables (/etc/crontab, /etc/cron.d), the run-parts folders
// (/etc/cron.hourly and the like), the crontabs of other users where this account may read them
// and anacron's table. Every file read here may have been written by an attacker: it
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
#include <pwd.h>
#include <unistd.h>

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

// The row of one job, a line of a table: `when` says when it runs and as whom.
PersistenceItem cronJob(const QString& name, const QString& path, const QString& line, const QString& when,
                        const QString& command, bool atBoot, const Host& host, const DpkgDatabase& packages) {
    const ProgramVerdict verdict =
        judgeCommand({splitCommandWords(command), command}, SearchPath::system, host, packages);
    ThreatLevel threat = verdict.threat;
    // A job that runs at every boot is how something stays: never rated clean.
    if (atBoot)
        threat = worse(threat, ThreatLevel::suspicious);
    SecurityFinding finding{.name = name,
                            .path = path,
                            .category = kCronCategory,
                            .detail = startsDetail(when, verdict),
                            .threat = threat};
    keyByRule(finding, line);
    return {finding, verdict.realPath};
}

PersistenceItem cronJob(const QString& name, const QString& path, const QString& line, const CronLine& job,
                        const Host& host, const DpkgDatabase& packages) {
    return cronJob(name, path, line, job.schedule + QStringLiteral(" as ") + job.user, job.command,
                   job.schedule == QLatin1String("@reboot"), host, packages);
}

// The crontabs the cron daemon keeps for every user, Debian's folder and Red Hat's, read where
// this account may read them. The account's own is what "crontab -l" prints, shown already.
void appendUserCrontabs(PersistenceItems& items, const Host& host, const DpkgDatabase& packages,
                        const std::stop_token& stop) {
    QString self;
    if (const passwd* entry = ::getpwuid(::getuid()))
        self = QString::fromLocal8Bit(entry->pw_name);
    for (const QString& realFolder :
         {QStringLiteral("/var/spool/cron/crontabs"), QStringLiteral("/var/spool/cron")}) {
        const QString folder = host.system(realFolder);
        for (const FolderEntry& found : sortedFolderEntries(folder)) {
            if (stop.stop_requested())
                return;
            const QString& user = found.name;
            const QString path = folder + QLatin1Char('/') + user;
            // A user name is valid UTF-8 and names no temporary file of the crontab tool.
            if (found.hiddenName || user == self || user.startsWith(QLatin1Char('.')) ||
                user.startsWith(QLatin1Char('#')) || user.endsWith(QLatin1Char('~')) ||
                !QFileInfo(path).isFile())
                continue;
            for (const QString& line : textLines(path)) {
                std::optional<CronLine> job = parseCronLine(line, false);
                if (!job)
                    continue;
                job->user = user;
                PersistenceItem item =
                    cronJob(QStringLiteral("crontab of ") + user, rulePath(path), line, *job, host, packages);
                withAdminCommand(item.finding, QStringLiteral("sudo crontab -u ") + shellQuoted(user) +
                                                   QStringLiteral(" -e (remove the line)"));
                items.append(std::move(item));
            }
        }
    }
}

// The jobs of anacron's table, each run as root once per period ("<days>", "@monthly") after its
// delay: "<period> <delay> <identifier> <command>".
void appendAnacronJobs(PersistenceItems& items, const Host& host, const DpkgDatabase& packages) {
    static const QRegularExpression setting(QStringLiteral(R"(^[A-Za-z_][A-Za-z0-9_]*\s*=)"));
    static const QRegularExpression job(QStringLiteral(R"(^(\S+)\s+(\d+)\s+(\S+)\s+(.*\S))"));
    const QString table = host.system(QStringLiteral("/etc/anacrontab"));
    for (const QString& line : textLines(table)) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')) || setting.match(trimmed).hasMatch())
            continue;
        const QRegularExpressionMatch fields = job.match(trimmed);
        if (!fields.hasMatch())
            continue;
        const QString period = fields.captured(1);
        const QString every = period == QLatin1String("1") ? QStringLiteral("every day")
                              : isDecimal(period)          ? QStringLiteral("every %1 days").arg(period)
                                                           : period;
        PersistenceItem item = cronJob(fields.captured(3), rulePath(table), line,
                                       QStringLiteral("Anacron job, ") + every + QStringLiteral(", as root"),
                                       fields.captured(4), false, host, packages);
        withAdminCommand(item.finding, QStringLiteral("sudoedit /etc/anacrontab (remove the line)"));
        items.append(std::move(item));
    }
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
    appendUserCrontabs(items, host, packages, stop);
    appendAnacronJobs(items, host, packages);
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
