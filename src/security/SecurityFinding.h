#pragma once

#include "core/PathReach.h"
#include "security/ThreatLevel.h"

#include <QString>
#include <QUuid>

namespace lintbrook {

// What the user can do about a finding beside moving its file to the Trash, where the check
// knows a fix that fits (security/Remedies.h carries it out).
enum class Remedy {
    none,
    disableAutostartForMe, // a system autostart entry: a hidden entry of its name for this user
    disableUserUnit,       // a user systemd unit: disabled through the user's service manager
    fixPermissions,        // a private key others can read: mode 600
};

// One thing the security audit found. `path` is what the safe list and the Trash key on; most
// checks put an absolute path there, some a pseudo-path that names no file ("crontab", a bundle
// identifier, "/proc/<pid>").
//
// Several fields are texts in a row, so findings are built with designated initialisers
// (SecurityFinding{.name = ..., .path = ..., ...}): a name swapped with a path does not compile.
struct SecurityFinding {
    QUuid id = QUuid::createUuid();
    QString name;     // short title: a file name, a label, a process name
    QString path;     // the object the finding is about
    QString category; // the check's group ("Known Malware")
    QString detail;   // one line of explanation
    ThreatLevel threat = ThreatLevel::clean;
    bool selected = false;
    // What the safe list keys on when several findings share one pseudo-path (every cron job is
    // "crontab"): marking one safe must not hide the others. Empty means `path`.
    QString safeKey{};
    // What `path` named when the scan ended; its move checks it (set by the scan's end, unknown for
    // a pseudo-path, which is never moved).
    FileIdentity identity{};
    // What the check offers as a fix; set only where one fits.
    Remedy remedy = Remedy::none;

    // Findings may name system files outside the home (launch daemons, units, /etc/cron.d files):
    // those are kept, with their identity as reached through their parent folder's own path.
    static constexpr bool kMayLieOutsideHome = true;

    [[nodiscard]] const QString& safeListKey() const { return safeKey.isEmpty() ? path : safeKey; }

    // Whether `path` names a file: not a pseudo-path, which is relative or names a process
    // ("/proc/<pid>").
    [[nodiscard]] bool namesFile() const;
    // Whether `path` is a file the account cannot do without, whatever the finding says of it: a
    // shell start-up file, or a private key, authorized_keys, known_hosts or the client
    // configuration in an SSH folder, an installed Flatpak app's own metadata. Such a file is
    // reviewed, never moved from this tab.
    [[nodiscard]] bool isVital() const;
    // What its row shows beside the name, for assistive technology: "<rating>: <detail> — <path>".
    [[nodiscard]] QString accessibleDescription() const;
};

} // namespace lintbrook
