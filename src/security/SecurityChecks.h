#pragma once

#include "security/Audit.h"
#include "security/SecurityFinding.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// The checks of the security audit, one source file per mechanism. Each runs on the scan's
// background thread, reads only the file system and tool output (every system path and tool
// through the audit's host), changes nothing and returns its findings in the order it made them. A folder,
// file or tool that cannot be read only means fewer findings; no check fails as a whole. Once
// the audit's stop is requested a check returns at once (what it returns then is never shown):
// it runs every tool under the audit's limits and checks the stop per entry of a walk.
namespace lintbrook::security {

using Findings = QList<SecurityFinding>;

// Launch agents and daemons, and the legacy login-items file (LaunchItems.cpp).
[[nodiscard]] Findings scanLaunchItems(const Audit& audit);
[[nodiscard]] Findings scanLoginItems(const Audit& audit);

// Shell start-up files (ShellProfiles.cpp).
[[nodiscard]] Findings scanShellProfiles(const Audit& audit);

// The files a graphical session, the login's environment and fish read at start-up
// (SessionHooks.cpp), judged by the shell start-up files' line rules.
[[nodiscard]] Findings scanSessionHooks(const Audit& audit);

// Scheduled jobs (CronJobs.cpp): the user's crontab and the periodic folders, and on Linux the
// system cron tables and run-parts folders.
[[nodiscard]] Findings scanCronJobs(const Audit& audit);
[[nodiscard]] Findings scanSystemCron(const Audit& audit);

// XDG autostart entries (AutostartEntries.cpp) and enabled systemd units (SystemdUnits.cpp).
[[nodiscard]] Findings scanAutostart(const Audit& audit);
[[nodiscard]] Findings scanSystemdUnits(const Audit& audit);

// Preloaded libraries and loader variables (Preloading.cpp).
[[nodiscard]] Findings scanPreload(const Audit& audit);

// The programs that autostart entries, systemd units and system cron jobs start are rated
// through ProgramVerdict.h.

// Known malware paths (MalwarePaths.cpp), unsigned binaries (UnsignedBinaries.cpp), listening
// ports (OpenPorts.cpp) and SSH key hygiene (SSHKeys.cpp). Where the host has no code-signing
// tool, every executable found counts as unsigned; where it has no lsof, the listening sockets
// are read from /proc (ListeningSockets.h).
[[nodiscard]] Findings scanMalwarePaths(const Audit& audit);
[[nodiscard]] Findings scanUnsignedBinaries(const Audit& audit);
[[nodiscard]] Findings scanOpenPorts(const Audit& audit);
[[nodiscard]] Findings scanSSHKeys(const Audit& audit);

// The SSH client's configuration, ~/.ssh/config and the files it includes (SSHConfig.cpp):
// options that, for every host, stop host keys being checked or forward the agent.
[[nodiscard]] Findings scanSSHConfig(const Audit& audit);

// Files holding secrets for other services, and ~/.gnupg, that the group or everyone may read
// (CredentialFiles.cpp); their rows take the form of the SSH private keys'.
[[nodiscard]] Findings scanCredentialFiles(const Audit& audit);

// Executables in the temporary folders, Downloads and ~/.local/bin that no installed package
// owns (UnownedExecutables.cpp).
[[nodiscard]] Findings scanUnownedExecutables(const Audit& audit);

// Browser extensions (BrowserExtensions.cpp): Chrome's and Safari's, and the Chromium family's and
// Firefox's at their Linux places, a Snap's or Flatpak's own home included. Extension folders and
// files that lead out of the home are not followed; only regular files of bounded size are read.
[[nodiscard]] Findings scanBrowserExtensions(const Audit& audit);
[[nodiscard]] Findings scanLinuxBrowserExtensions(const Audit& audit);

// Code editor extensions in ~/.vscode/extensions and ~/.vscode-oss/extensions
// (EditorExtensions.cpp): one installed from a file rather than the marketplace is suspicious.
[[nodiscard]] Findings scanEditorExtensions(const Audit& audit);

// Granted privacy permissions (PrivacyChecks.cpp), through the host's sqlite3 tool or, where it
// has none, the SQLite library opened read-only.
[[nodiscard]] Findings scanPrivacyPermissions(const Audit& audit);

// Flatpak overrides, the user's and the system's (FlatpakOverrides.cpp): one that opens an app's
// sandbox to the whole file system, the home, /etc, every device or the session bus.
[[nodiscard]] Findings scanFlatpakOverrides(const Audit& audit);
// The installed Flatpak apps' own requests for such access, in their metadata: listed for what
// they ask, never rated a threat (FlatpakOverrides.cpp).
[[nodiscard]] Findings scanFlatpakApps(const Audit& audit);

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
// suspicious patterns with their line numbers. Given `systemProgram` (which tells whether a
// program word names a program of the system's own folders that a package installed), an
// `eval "$(program …)"` that only evaluates such a program's output is no pattern: that is how
// a Linux distribution's stock start-up files set up `ls` colours and `less`. A download into a
// shell, a program in the home or a temporary folder, a tool that only passes text through and a
// line that sets a loader variable still count.
struct ShellProfileVerdict {
    QString detail;
    ThreatLevel threat;
};
using SystemProgramTest = std::function<bool(const QString& program)>;
[[nodiscard]] ShellProfileVerdict judgeShellProfile(const QByteArray& content,
                                                    const SystemProgramTest& systemProgram = {});

// Whether `text` is a non-empty run of the digits 0-9 (a process id, a descriptor number).
[[nodiscard]] bool isDecimal(const QString& text);

// `text` without spaces and tabs at either end (other white space, such as "\r", stays).
[[nodiscard]] QString trimSpacesAndTabs(const QString& text);

// Unit files, crontabs, desktop entries and environment files are a few kilobytes.
inline constexpr qint64 kMaxConfigBytes = 4 * 1024 * 1024;

// The lines of the regular file at `path` (read up to kMaxConfigBytes), each without a trailing
// "\r"; empty when it cannot be read.
[[nodiscard]] QStringList textLines(const QString& path);

// A file reached by its exact name in its folder, so that a name that is not valid UTF-8 is read
// for what it is, never as a look-alike beside it.
struct ExactFile {
    QString folder;
    QByteArray name;

    [[nodiscard]] bool found() const { return !name.isEmpty(); }
    [[nodiscard]] bool hiddenName() const;
    // Its path; for a hidden name the escaped text, which shows it but reaches nothing.
    [[nodiscard]] QString shownPath() const;
    // As textLines.
    [[nodiscard]] QStringList lines() const;
};

// A rule inside a file that holds others (a line of /etc/crontab, a library in
// /etc/ld.so.preload) is not a file of its own: its finding carries this pseudo-path, which is
// relative and so never handed to the Trash, and is kept in the safe list under the rule itself
// (keyByRule).
[[nodiscard]] QString rulePath(const QString& file);
void keyByRule(SecurityFinding& finding, const QString& rule);

} // namespace lintbrook::security
