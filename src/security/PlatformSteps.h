#pragma once

#include "security/SecurityScanner.h"

#include <QList>

namespace lintbrook::security {

// The audit's steps on this platform: the common ten, with the checks of the places where
// software persists on this platform added beside them (PlatformStepsLinux.cpp,
// PlatformStepsMac.cpp).
[[nodiscard]] QList<SecurityCheck> withPlatformSteps(QList<SecurityCheck> common);

} // namespace lintbrook::security
