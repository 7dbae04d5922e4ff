#pragma once

#include "core/Command.h"
#include "core/Host.h"
#include "core/PathReach.h"
#include "security/Audit.h"
#include "security/SecurityFinding.h"

#include <QString>
#include <optional>

// The fixes the Security tab offers beside "Move to Trash", each acting on one finding of the
// Linux profile, and the rescan that shows the finding's new state afterwards. Nothing here
// changes anything outside the user's home: what only an administrator can change is shown as a
// command in the finding's detail (withAdminCommand), never run.
namespace lintbrook::security {

// The row action's text ("Disable for Me", "Disable", "Fix Permissions"); empty for none.
[[nodiscard]] QString remedyLabel(Remedy remedy);

// What a remedy did. `done` false: it changed nothing the user would notice, and `message` says
// why. `rowPath` is the path the finding's row has once rescanned (the user's own entry after
// "Disable for Me", the same path otherwise).
struct RemedyOutcome {
    bool done = false;
    QString message;
    QString rowPath;
};

// Carries out `finding.remedy` on `host`; every tool run under `limits`. Blocks: call from a
// background thread.
[[nodiscard]] RemedyOutcome applyRemedy(const SecurityFinding& finding, const Host& host,
                                        const ScanLimits& limits);

// The row that takes the place of `finding` after its remedy: the check that made it, run again,
// and of its rows the one at `outcome.rowPath`; nullopt when that check no longer finds it.
[[nodiscard]] std::optional<SecurityFinding> rescanFinding(const SecurityFinding& finding,
                                                           const RemedyOutcome& outcome, const Audit& audit);

// The user's autostart folder as the session reads it: $XDG_CONFIG_HOME/autostart, by default
// ~/.config/autostart.
[[nodiscard]] QString userAutostartFolder(const Host& host);

// "Disable for Me": writes an entry of the same file name as the system entry `systemEntry` into
// the user's autostart folder, saying Hidden=true, which the session takes in place of the
// system's. Refused when that folder lies outside the home or is reached through a link, and when
// an entry of that name is already there: a link or anything but a regular file is never written
// through, and a user's own entry is never overwritten (it already replaces the system's; what it
// says is the user's to change).
[[nodiscard]] RemedyOutcome disableAutostartForMe(const Host& host, const QString& systemEntry,
                                                  const QString& shownName);

// "Disable": `systemctl --user disable --now <unit>`, bounded by `limits`. Without a user service
// manager (no systemctl, or it fails or hangs and is killed) the links that enable the unit in
// the user's unit folder (*.wants/<unit>, *.requires/<unit>) are removed instead; only links are
// removed, never a unit file. Refused for a text that is no unit name.
[[nodiscard]] RemedyOutcome disableUserUnit(const Host& host, const QString& unit, const ToolLimits& limits);

// "Fix Permissions": mode 600 on the key at `path`, reached below the home without following a
// link and opened without following one (O_NOFOLLOW), then changed through that descriptor.
// Refused for a link, a file that is not regular, a file another user owns, and a file that is no
// longer the one the scan recorded (`recorded`, when known).
[[nodiscard]] RemedyOutcome fixKeyPermissions(const Host& host, const QString& path,
                                              const FileIdentity& recorded);

// Whether `name` is a systemd unit name of a kind the audit lists ("foo.service",
// "getty@tty1.service", "backup.timer"): unit-name characters only, no leading "-".
[[nodiscard]] bool isUnitName(const QString& name);

// `word` as a shell reads it back unchanged: as it is when it holds only safe characters, else in
// single quotes.
[[nodiscard]] QString shellQuoted(const QString& word);

// Appends to a finding that is not clean the command an administrator runs to stop it
// ("sudo systemctl disable --now foo.service"); the program never runs it.
void withAdminCommand(SecurityFinding& finding, const QString& command);

} // namespace lintbrook::security
