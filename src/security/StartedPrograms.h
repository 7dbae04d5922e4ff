#pragma once

#include "core/DpkgDatabase.h"
#include "core/Host.h"
#include "security/SecurityFinding.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <stop_token>

// What the Linux persistence items (autostart entries, systemd units, cron jobs) start, and how
// far the program they start can be trusted. Shared by those checks and by the check for
// executables no package owns, which rates a file higher when one of these items starts it.
namespace lintbrook::security {

// The package database of `host` with every path its packages own. Loaded once and kept while
// the package manager's status file stays as it was (an install or removal rewrites it).
[[nodiscard]] std::shared_ptr<const DpkgDatabase> ownedFiles(const Host& host, std::stop_token stop);

// Where a bare program name is looked for: a session (autostart, the user's crontab) puts the
// user's ~/.local/bin and ~/bin first, as Debian's ~/.profile does; the service manager and the
// system cron use the system folders only.
enum class SearchPath { session, system };

// One command as an item writes it.
struct StartedCommand {
    QStringList arguments; // unquoted and expanded
    QString commandLine;   // the whole text, for the download-into-a-shell test
};

// How far the program a command starts can be trusted.
struct ProgramVerdict {
    QString program;  // as shown: the real path where found, else as written
    QString realPath; // the absolute path on the real system where found (empty when missing)
    QString note;     // " (MISSING)" or " — <reason>", appended after the program
    ThreatLevel threat = ThreatLevel::clean;
};

// The rating, first rule that applies: a download piped into a shell → danger; program missing
// → warning; in /tmp, /var/tmp, /dev/shm or a dot-folder of the home → suspicious; owned by an
// installed package (or an installed Flatpak app) → clean; otherwise suspicious.
[[nodiscard]] ProgramVerdict judgeCommand(const StartedCommand& command, SearchPath search, const Host& host,
                                          const DpkgDatabase& packages);

// "<kind> → <program><note>", the launch-agent rows' form.
[[nodiscard]] QString startsDetail(const QString& kind, const ProgramVerdict& verdict);

// Whether `commandLine` fetches something with curl or wget and hands it to a shell or an
// interpreter (a pipe, "$(...)" or "<(...)").
[[nodiscard]] bool pipesDownloadIntoShell(const QString& commandLine);

// `command` split as a shell or the service manager splits it: blanks separate words, single
// and double quotes group, a backslash takes the next character as it is.
[[nodiscard]] QStringList splitCommandWords(const QString& command);

// Where the real-system path `realPath` lies under `host`: a path in the home as it is, any
// other under the root prefix.
[[nodiscard]] QString hostPath(const Host& host, const QString& realPath);
// The reverse: the real-system path of `path` (the root prefix taken off).
[[nodiscard]] QString realPathOf(const Host& host, const QString& path);

// The more serious of two levels.
[[nodiscard]] ThreatLevel worse(ThreatLevel a, ThreatLevel b);

// A persistence item, and the real path of the program it starts (empty when none is found).
struct PersistenceItem {
    SecurityFinding finding;
    QString realProgram;
};
using PersistenceItems = QList<PersistenceItem>;

[[nodiscard]] PersistenceItems autostartItems(const Host& host, const DpkgDatabase& packages,
                                              std::stop_token stop);
[[nodiscard]] PersistenceItems systemdItems(const Host& host, const DpkgDatabase& packages,
                                            std::stop_token stop);
[[nodiscard]] PersistenceItems systemCronItems(const Host& host, const DpkgDatabase& packages,
                                               std::stop_token stop);

// The job fields of a crontab line: the schedule ("@reboot" or the five time fields), the user
// (system crontabs only) and the command; nullopt for a comment, a blank line or a setting.
struct CronLine {
    QString schedule;
    QString user;
    QString command;
};
[[nodiscard]] std::optional<CronLine> parseCronLine(const QString& line, bool hasUserField);

// Whether run-parts runs a file of this name: letters, digits, "_" and "-" only.
[[nodiscard]] bool runPartsRuns(const QString& name);

} // namespace lintbrook::security
