// Programs no installed package brought: executables in the temporary folders, Downloads and
// ~/.local/bin, rated higher when something set up to start by itself starts them.
#include "core/Command.h"
#include "core/FileAccess.h"
#include "core/Host.h"
#include "security/PersistenceItems.h"
#include "security/ProgramVerdict.h"
#include "security/SecurityChecks.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <sys/stat.h>

namespace lintbrook::security {

namespace {

// A folder of hundreds of thousands of files is looked at this far and no further.
constexpr int kMaxEntriesPerFolder = 20000;

// The programs the persistence items start, each with the first item that starts it: the items
// and the user's crontab as the audit's other checks found them.
QHash<QString, QString> startedPrograms(const Audit& audit) {
    const Host& host = audit.host();
    const DpkgDatabase& packages = audit.packages();
    QHash<QString, QString> started;
    const auto add = [&](const PersistenceItems& items) {
        for (const PersistenceItem& item : items)
            if (!item.realProgram.isEmpty() && !started.contains(item.realProgram))
                started.insert(item.realProgram, item.finding.category + QStringLiteral(" \"") +
                                                     item.finding.name + QLatin1Char('"'));
    };
    add(audit.autostart());
    add(audit.systemdUnits());
    add(audit.systemCron());
    for (const QString& line : crontabJobs(audit.userCrontab())) {
        const std::optional<CronLine> job = parseCronLine(line, false);
        if (!job)
            continue;
        const ProgramVerdict verdict = judgeCommand({splitCommandWords(job->command), job->command},
                                                    SearchPath::session, host, packages);
        if (!verdict.realPath.isEmpty() && !started.contains(verdict.realPath))
            started.insert(verdict.realPath, QStringLiteral("the user's crontab"));
    }
    return started;
}

// What kind of program the entry `name` of `folder` is (a regular file, not a link): "ELF
// executable", "Script", "Executable file"; empty when it is none.
QString programKind(const QString& folder, const QByteArray& name, const struct stat& info) {
    const std::optional<FileBytes> head = readRegularFileAt(folder, name, 4);
    if (head && head->bytes.startsWith("\x7f"
                                       "ELF"))
        return QStringLiteral("ELF executable");
    if (head && head->bytes.startsWith("#!"))
        return QStringLiteral("Script");
    if ((info.st_mode & 0111) != 0)
        return QStringLiteral("Executable file");
    return {};
}

struct Place {
    QString folder; // host path
    QString shown;  // as the detail names it
};

} // namespace

Findings scanUnownedExecutables(const Audit& audit) {
    const Host& host = audit.host();
    const std::stop_token& stop = audit.stop();
    const DpkgDatabase& packages = audit.packages();
    const QHash<QString, QString> started = startedPrograms(audit);
    const QList<Place> places{
        {host.system(QStringLiteral("/tmp")), QStringLiteral("/tmp")},
        {host.system(QStringLiteral("/var/tmp")), QStringLiteral("/var/tmp")},
        {host.system(QStringLiteral("/dev/shm")), QStringLiteral("/dev/shm")},
        {host.inHome(QStringLiteral("/Downloads")), host.inHome(QStringLiteral("/Downloads"))},
        {host.inHome(QStringLiteral("/.local/bin")), host.inHome(QStringLiteral("/.local/bin"))},
    };

    Findings findings;
    for (const Place& place : places) {
        // The folder and its subfolders one level down (where droppers like to hide behind a
        // dot), links never followed.
        QStringList pending{place.folder};
        for (int depth = 0; depth < 2 && !pending.isEmpty(); ++depth) {
            QStringList subfolders;
            for (const QString& folder : pending) {
                QList<FolderEntry> entries = sortedFolderEntries(folder);
                if (entries.size() > kMaxEntriesPerFolder)
                    entries.resize(kMaxEntriesPerFolder);
                for (const FolderEntry& found : entries) {
                    if (stop.stop_requested())
                        return findings;
                    // Looked at by its exact name: a name that is not valid UTF-8 (a favourite
                    // hiding place) is examined for what it is, never as a look-alike.
                    const QString& entry = found.name;
                    const QString path = folder + QLatin1Char('/') + entry;
                    struct stat info {};
                    if (::lstat((QFile::encodeName(folder) + '/' + found.bytes).constData(), &info) != 0)
                        continue;
                    if (S_ISDIR(info.st_mode)) {
                        // A folder of such a name cannot be named to be listed.
                        if (!found.hiddenName)
                            subfolders.append(path);
                        continue;
                    }
                    if (!S_ISREG(info.st_mode))
                        continue;
                    const QString kind = programKind(folder, found.bytes, info);
                    const QString realPath = host.realPathOf(path);
                    if (kind.isEmpty() || packages.owns(realPath))
                        continue;
                    // Without a package database no file can be said to be unowned: the
                    // programs are still listed where they lie, the claim left out.
                    SecurityFinding finding{
                        .name = entry,
                        .path = path,
                        .category = QStringLiteral("Unowned Executables"),
                        .detail = kind + QStringLiteral(" in ") + place.shown +
                                  (packages.present() ? QStringLiteral(", not from any installed package")
                                                      : QString())};
                    // Rated by the one table of programs. Where there is no database to judge
                    // by, a file listed here is rated as one no package brought.
                    ProgramPlace where = placeOfProgram(realPath, host, packages);
                    if (where == ProgramPlace::unjudged)
                        where = ProgramPlace::elsewhere;
                    const auto starter = started.constFind(realPath);
                    finding.threat = programRating(where, starter != started.constEnd());
                    if (starter != started.constEnd())
                        finding.detail += QStringLiteral(" — started by ") + *starter;
                    if (found.hiddenName)
                        markHiddenName(finding, folder, entry);
                    findings.append(std::move(finding));
                }
            }
            pending = subfolders;
        }
    }
    return findings;
}

} // namespace lintbrook::security
