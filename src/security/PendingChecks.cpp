// The audits of malware paths, unsigned binaries, browser extensions, open ports, SSH keys and
// privacy permissions are not built yet. They already have their place in the scan (step, status
// text and progress), so the scan reads the same before and after they arrive; until then each
// finds nothing. Each group replaces its functions here with a source file of its own.
#include "security/SecurityChecks.h"

namespace lintbrook::security {

Findings scanMalwarePaths(const Host&) {
    return {};
}

Findings scanUnsignedBinaries(const Host&) {
    return {};
}

Findings scanOpenPorts(const Host&) {
    return {};
}

Findings scanSSHKeys(const Host&) {
    return {};
}

Findings scanBrowserExtensions(const Host&) {
    return {};
}

Findings scanPrivacyPermissions(const Host&) {
    return {};
}

} // namespace lintbrook::security
