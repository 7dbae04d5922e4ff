#pragma once

#include "core/DpkgDatabase.h"
#include "core/Host.h"
#include "core/ProgramPath.h"
#include "security/ThreatLevel.h"

#include <QString>
#include <QStringList>
#include <memory>
#include <stop_token>

// What a Linux persistence item (an autostart entry, a systemd unit, a cron job) starts, and how
// far that program can be trusted: the command's words, the program they resolve to, and its
// rating. Shared by those checks and by the check for executables no package owns.
namespace lintbrook::security {

// The package database of `host` with every path its packages own. Loaded once and kept while
// the package manager's status file stays as it was (an install or removal rewrites it).
[[nodiscard]] std::shared_ptr<const DpkgDatabase> ownedFiles(const Host& host, std::stop_token stop);

using lintbrook::SearchPath;
using lintbrook::splitCommandWords;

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

// Where a program lies, as its rating reads it; the first that applies.
enum class ProgramPlace {
    temporaryOrHidden, // /tmp, /var/tmp, /dev/shm, or a dot-folder of the home (not ~/.local/bin)
    othersCanChange,   // the file is writable by everyone, or its folder is (without sticky bit)
    packaged,          // an installed package owns it
    ownFolder,         // ~/.local/bin, ~/bin, ~/Applications, /opt or /usr/local, the user's own file
    elsewhere,         // none of these: no package brought it
    unjudged,          // no package database: who brought it cannot be told
};
[[nodiscard]] ProgramPlace placeOfProgram(const QString& realPath, const Host& host,
                                          const DpkgDatabase& packages);

// The one rating table of programs, by place and by whether an autostart entry, a unit or a cron
// job starts it: temporary or hidden → danger when started, else suspicious; anyone can change it
// → warning; the user's own → suspicious when started, else clean; packaged or unjudged → clean;
// elsewhere → suspicious when started, else clean.
[[nodiscard]] ThreatLevel programRating(ProgramPlace place, bool started);

// The rating of what a command starts, first rule that applies: a download piped into a shell →
// danger; program missing → warning; an installed Flatpak app → clean; otherwise its place, rated
// as started (programRating).
[[nodiscard]] ProgramVerdict judgeCommand(const StartedCommand& command, SearchPath search, const Host& host,
                                          const DpkgDatabase& packages);

// The real path of the file that `program` (an absolute path or a bare name, looked for as a
// session looks: ~/.local/bin and ~/bin first) names, when that file lies in the system's own
// folders (below /usr but not /usr/local, or /bin, /sbin) and an installed package owns it; with
// no package database at all, where ownership cannot be told, the place alone counts. Empty
// otherwise: missing, found in the home first, or put elsewhere.
[[nodiscard]] QString packagedSystemProgram(const QString& program, const Host& host,
                                            const DpkgDatabase& packages);

// "<kind> → <program><note>", the launch-agent rows' form.
[[nodiscard]] QString startsDetail(const QString& kind, const ProgramVerdict& verdict);

// Whether `commandLine` fetches something with curl or wget and hands it to a shell or an
// interpreter (a pipe, "$(...)" or "<(...)"), or evaluates it (eval, source, fish's "| source").
[[nodiscard]] bool pipesDownloadIntoShell(const QString& commandLine);

} // namespace lintbrook::security
