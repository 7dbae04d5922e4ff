/*
 * Builds each input the checks share on first request and returns the stored copy afterwards, so
 * no walk or tool run is repeated within an audit.
 */
#include "security/Audit.h"

#include "security/ProgramVerdict.h"

#include <chrono>

namespace lintbrook::security {

namespace {

// `crontab -l` prints a short file at once; it waits only when something is badly wrong.
constexpr std::chrono::seconds kCrontabBound{30};

} // namespace

const DpkgDatabase& Audit::packages() const {
    if (!m_packages)
        m_packages = ownedFiles(m_host, stop());
    return *m_packages;
}

const QString& Audit::userCrontab() const {
    // The optional separates "not run yet" from "printed nothing", so an empty crontab is not
    // asked for twice.
    if (!m_userCrontab)
        m_userCrontab = runCommand(m_host.system(QStringLiteral("/usr/bin/crontab")), {QStringLiteral("-l")},
                                   m_limits.forRun(kCrontabBound));
    return *m_userCrontab;
}

const PersistenceItems& Audit::autostart() const {
    // Calling packages() here also makes packagesConsulted() true. A stop during the walk leaves a
    // shortened list, which stays stored.
    if (!m_autostart)
        m_autostart = autostartItems(m_host, packages(), stop());
    return *m_autostart;
}

const PersistenceItems& Audit::systemdUnits() const {
    if (!m_systemdUnits)
        m_systemdUnits = systemdItems(m_host, packages(), stop());
    return *m_systemdUnits;
}

const PersistenceItems& Audit::systemCron() const {
    // Whichever persistence list is requested first builds the package database; the others reuse
    // it.
    if (!m_systemCron)
        m_systemCron = systemCronItems(m_host, packages(), stop());
    return *m_systemCron;
}

} // namespace lintbrook::security
