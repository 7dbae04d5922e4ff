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

// Known malware paths, unsigned binaries, listening ports and SSH key hygiene.
[[nodiscard]] Findings scanMalwarePaths(const Host& host, std::stop_token stop = {});
[[nodiscard]] Findings scanUnsignedBinaries(const Host& host, std::stop_token stop = {});
[[nodiscard]] Findings scanOpenPorts(const Host& host, std::stop_token stop = {});
[[nodiscard]] Findings scanSSHKeys(const Host& host, std::stop_token stop = {});

// Chrome and Safari extensions.
[[nodiscard]] Findings scanBrowserExtensions(const Host& host, std::stop_token stop = {});

// Granted privacy permissions.
[[nodiscard]] Findings scanPrivacyPermissions(const Host& host, std::stop_token stop = {});

// Helpers the checks share.

// The entry names of `folder` in the order the file system returns them, hidden ones included,
// not recursive; empty when the folder cannot be listed.
[[nodiscard]] QStringList listFolder(const QString& folder);

// `text` without spaces and tabs at either end (other white space, such as "\r", stays).
[[nodiscard]] QString trimSpacesAndTabs(const QString& text);

} // namespace lintbrook::security
