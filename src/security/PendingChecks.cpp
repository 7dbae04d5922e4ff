// The audits of malware paths, unsigned binaries, browser extensions, open ports, SSH keys and
// privacy permissions are not built yet. They already have their place in the scan (step, status
// text and progress), so the scan reads the same before and after they arrive; until then each
// finds nothing. Each group replaces its functions here with a source file of its own.
#include "security/SecurityChecks.h"

namespace lintbrook::security {

Findings scanMalwarePaths(const Host&, std::stop_token) {
    return {};
}

Findings scanUnsignedBinaries(const Host&, std::stop_token) {
    return {};
}

Findings scanOpenPorts(const Host&, std::stop_token) {
    return {};
}

Findings scanSSHKeys(const Host&, std::stop_token) {
    return {};
}

Findings scanBrowserExtensions(const Host&, std::stop_token) {
    return {};
}

Findings scanPrivacyPermissions(const Host&, std::stop_token) {
    return {};
}

} // namespace lintbrook::security
