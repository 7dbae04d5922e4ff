#include "security/PlatformSteps.h"

namespace lintbrook::security {

// The common steps read the macOS places already.
QList<SecurityCheck> withPlatformSteps(QList<SecurityCheck> common) {
    return common;
}

} // namespace lintbrook::security
