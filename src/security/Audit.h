#pragma once

#include "core/Command.h"
#include "core/Host.h"

#include <stop_token>
#include <utility>

namespace lintbrook::security {

// What the checks of one audit share: the host they read and what bounds their work (the scan's
// stop signal, checked per entry of a walk, and the scanner's cap on every tool run; each check
// bounds its own runs below it with limits().forRun). A check handed only a host (run on its own,
// as tests do) audits that host with no stop and no cap.
class Audit {
public:
    Audit(Host host, ScanLimits limits = {}) // NOLINT(google-explicit-constructor): a host is an audit
        : m_host(std::move(host))
        , m_limits(std::move(limits)) {}

    [[nodiscard]] const Host& host() const { return m_host; }
    [[nodiscard]] const ScanLimits& limits() const { return m_limits; }
    [[nodiscard]] const std::stop_token& stop() const { return m_limits.stop; }

private:
    Host m_host;
    ScanLimits m_limits;
};

} // namespace lintbrook::security
