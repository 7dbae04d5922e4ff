#pragma once

#include "security/SecurityFinding.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <stop_token>

namespace lintbrook {
class Host;
}

// The ten checks of the security audit, one source file per group. Each runs on the scan's
// background thread, reads only the file system and tool output (every system path and tool
// through `host`), changes nothing and returns its findings in the order it made them. A folder,
// file or tool that cannot be read only means fewer findings; no check fails as a whole. Once
// `stop` is requested a check returns at once (what it returns then is never shown): it passes
// `stop` to every tool it runs and checks it per entry of a walk.
namespace lintbrook::security {

using Findings = QList<SecurityFinding>;

// Persistence: launch agents and daemons, the legacy login-items file, shell start-up files and
// scheduled jobs (PersistenceChecks.cpp).
[[nodiscard]] Findings scanLaunchItems(const Host& host, std::stop_token stop = {});
[[nodiscard]] Findings scanLoginItems(const Host& host, std::stop_token stop = {});
[[nodiscard]] Findings scanShellProfiles(const Host& host, std::stop_token stop = {});
[[nodiscard]] Findings scanCronJobs(const Host& host, std::stop_token stop = {});

// Known malware paths, unsigned binaries, listening ports and SSH key hygiene (SystemChecks.cpp).
// Where the host has no code-signing tool, every executable found counts as unsigned; where it
// has no lsof, the listening sockets are read from /proc (ListeningSockets.h).
[[nodiscard]] Findings scanMalwarePaths(const Host& host, std::stop_token stop = {});
[[nodiscard]] Findings scanUnsignedBinaries(const Host& host, std::stop_token stop = {});
[[nodiscard]] Findings scanOpenPorts(const Host& host, std::stop_token stop = {});
[[nodiscard]] Findings scanSSHKeys(const Host& host, std::stop_token stop = {});

// Chrome and Safari extensions (ExtensionChecks.cpp). Extension folders and files that lead out
// of the home are not followed; only regular files of bounded size are read.
[[nodiscard]] Findings scanBrowserExtensions(const Host& host, std::stop_token stop = {});

// Linux: XDG autostart entries, enabled systemd units, the system cron tables and run-parts
// folders, preloaded libraries and loader variables (LinuxPersistenceChecks.cpp); the Chromium
// family's and Firefox's extensions at their Linux places (ExtensionChecks.cpp); executables in
// the temporary folders, Downloads and ~/.local/bin that no installed package owns
// (UnownedExecutables.cpp). The programs these items start are rated through StartedPrograms.h.
[[nodiscard]] Findings scanAutostart(const Host& host, std::stop_token stop = {});
[[nodiscard]] Findings scanSystemdUnits(const Host& host, std::stop_token stop = {});
[[nodiscard]] Findings scanSystemCron(const Host& host, std::stop_token stop = {});
[[nodiscard]] Findings scanPreload(const Host& host, std::stop_token stop = {});
[[nodiscard]] Findings scanLinuxBrowserExtensions(const Host& host, std::stop_token stop = {});
[[nodiscard]] Findings scanUnownedExecutables(const Host& host, std::stop_token stop = {});

// Granted privacy permissions (PrivacyChecks.cpp), through the host's sqlite3 tool or, where it
// has none, the SQLite library opened read-only.
[[nodiscard]] Findings scanPrivacyPermissions(const Host& host, std::stop_token stop = {});

// Helpers the checks share.

// The entry names of `folder` in the order the file system returns them, hidden ones included,
// not recursive; empty when the folder cannot be listed. A name that is not valid UTF-8 is given
// with its invalid bytes replaced: its path no longer reaches the file, but the audit still
// shows that it is there.
[[nodiscard]] QStringList listFolder(const QString& folder);

// One entry of a folder as the file system names it. A name that is not valid UTF-8 has no path
// the program can hold: `name` then shows it with escapes ("updater\xff.desktop", never the
// U+FFFD of a decoy that may lie beside it) and `hiddenName` is set; `bytes` are always the exact
// name, which reaches the entry relative to its folder (readRegularFileAt).
struct FolderEntry {
    QString name;
    QByteArray bytes;
    bool hiddenName = false;
};
// The entries of `folder` sorted by their bytes (the order in which the service manager, cron and
// run-parts take them), hidden ones included; empty when the folder cannot be listed.
[[nodiscard]] QList<FolderEntry> sortedFolderEntries(const QString& folder);

// The pseudo-path of a finding about the entry `escapedName` of `folder` whose name is not valid
// UTF-8. A hidden name is itself a warning sign, so such an entry is a finding of its own; its
// path is relative, so it names no file and is never handed to the Trash (the escaped text might
// name another file), and it is what the safe list keys on.
[[nodiscard]] QString hiddenNamePath(const QString& folder, const QString& escapedName);

// Makes `finding` the row of the entry `escapedName` of `folder`, whose name is not valid UTF-8:
// named with escapes, keyed by hiddenNamePath, its detail saying so, and rated a warning at
// least whatever else it shows.
void markHiddenName(SecurityFinding& finding, const QString& folder, const QString& escapedName);

// What one shell start-up file's text shows: "<n> lines — looks clean", or the first three
// suspicious patterns with their line numbers.
struct ShellProfileVerdict {
    QString detail;
    ThreatLevel threat;
};
[[nodiscard]] ShellProfileVerdict judgeShellProfile(const QByteArray& content);

// The jobs in what "crontab -l" printed, in order, each as written (without a trailing "\r"):
// not comments, not blank, and not the tool's own "no crontab for <user>".
[[nodiscard]] QStringList crontabJobs(const QString& output);

// Whether `text` is a non-empty run of the digits 0-9 (a process id, a descriptor number).
[[nodiscard]] bool isDecimal(const QString& text);

// `text` without spaces and tabs at either end (other white space, such as "\r", stays).
[[nodiscard]] QString trimSpacesAndTabs(const QString& text);

} // namespace lintbrook::security
