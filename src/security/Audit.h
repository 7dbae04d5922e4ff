#pragma once

#include "core/Command.h"
#include "core/DpkgDatabase.h"
#include "core/Host.h"
#include "security/PersistenceItems.h"

#include <QString>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>

namespace lintbrook::security {

// What the checks of one audit share: the host they read, what bounds their work (the scan's
// stop signal, checked per entry of a walk, and the scanner's cap on every tool run; each check
// bounds its own runs below it with limits().forRun), and what several checks read, built once
// per audit when first asked for: the package database, the user's crontab and the persistence
// items. A check handed only a host (run on its own, as tests do) audits that host with no stop
// and no cap, and builds what it reads itself.
//
// One audit belongs to one scan's job: its parts are built on that thread, never shared.
class Audit {
public:
    Audit(Host host, ScanLimits limits = {}) // NOLINT(google-explicit-constructor): a host is an audit
        : m_host(std::move(host))
        , m_limits(std::move(limits)) {}

    [[nodiscard]] const Host& host() const { return m_host; }
    [[nodiscard]] const ScanLimits& limits() const { return m_limits; }
    [[nodiscard]] const std::stop_token& stop() const { return m_limits.stop; }

    // The package database with every path its packages own (ownedFiles).
    [[nodiscard]] const DpkgDatabase& packages() const;
    // Whether a check asked for the package database (and so judged who installed a program).
    [[nodiscard]] bool packagesConsulted() const { return m_packages != nullptr; }
    // What `crontab -l` printed; empty when the tool is missing, fails or was stopped.
    [[nodiscard]] const QString& userCrontab() const;
    // The Linux persistence items, each with the program it starts (PersistenceItems.h).
    [[nodiscard]] const PersistenceItems& autostart() const;
    [[nodiscard]] const PersistenceItems& systemdUnits() const;
    [[nodiscard]] const PersistenceItems& systemCron() const;

private:
    Host m_host;
    ScanLimits m_limits;
    mutable std::shared_ptr<const DpkgDatabase> m_packages;
    mutable std::optional<QString> m_userCrontab;
    mutable std::optional<PersistenceItems> m_autostart;
    mutable std::optional<PersistenceItems> m_systemdUnits;
    mutable std::optional<PersistenceItems> m_systemCron;
};

} // namespace lintbrook::security
