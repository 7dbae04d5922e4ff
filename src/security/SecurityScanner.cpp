#include "security/SecurityScanner.h"

#include "core/SafeList.h"
#include "core/Trash.h"
#include "security/SecurityChecks.h"

namespace lintbrook {

namespace {

QString summaryText(const QList<SecurityFinding>& findings) {
    qsizetype dangerous = 0;
    qsizetype warnings = 0;
    qsizetype suspicious = 0;
    for (const SecurityFinding& finding : findings) {
        dangerous += finding.threat == ThreatLevel::danger ? 1 : 0;
        warnings += finding.threat == ThreatLevel::warning ? 1 : 0;
        suspicious += finding.threat == ThreatLevel::suspicious ? 1 : 0;
    }
    if (dangerous > 0)
        return QStringLiteral("%1 dangerous, %2 warnings, %3 suspicious")
            .arg(dangerous)
            .arg(warnings)
            .arg(suspicious);
    if (warnings > 0)
        return QStringLiteral("%1 warnings, %2 suspicious").arg(warnings).arg(suspicious);
    return QStringLiteral("Scanned — %1 items checked").arg(findings.size());
}

using security::Findings;
using Check = std::function<Findings(const security::Audit&)>;

// A step that runs `first`, then `second`, under one status text.
Check both(Check first, Check second) {
    return [first = std::move(first), second = std::move(second)](const security::Audit& audit) {
        Findings findings = first(audit);
        if (!audit.limits().stopped())
            findings.append(second(audit));
        return findings;
    };
}

// The steps on each platform, in the order they run, one row per step. On Linux the places where
// programs persist and where browsers keep their extensions are others than on macOS: their
// checks run as steps of their own, or after the macOS check of the same kind under its status
// text (both).

QList<SecurityCheck> macSteps() {
    using namespace security;
    return {
        {QStringLiteral("Checking LaunchAgents & LaunchDaemons..."), 0.05, scanLaunchItems},
        {QStringLiteral("Checking Login Items..."), 0.15, scanLoginItems},
        {QStringLiteral("Checking known malware paths..."), 0.25, scanMalwarePaths},
        {QStringLiteral("Checking for unsigned binaries..."), 0.35, scanUnsignedBinaries},
        {QStringLiteral("Auditing browser extensions..."), 0.45, scanBrowserExtensions},
        {QStringLiteral("Checking open ports..."), 0.55, scanOpenPorts},
        {QStringLiteral("Auditing SSH keys..."), 0.65, scanSSHKeys},
        {QStringLiteral("Checking shell profiles..."), 0.75, scanShellProfiles},
        {QStringLiteral("Checking cron jobs..."), 0.82, scanCronJobs},
        {QStringLiteral("Auditing privacy permissions..."), 0.90, scanPrivacyPermissions},
    };
}

QList<SecurityCheck> linuxSteps() {
    using namespace security;
    return {
        {QStringLiteral("Checking LaunchAgents & LaunchDaemons..."), 0.05, scanLaunchItems},
        {QStringLiteral("Checking Login Items..."), 0.15, scanLoginItems},
        {QStringLiteral("Checking autostart entries..."), 0.18, scanAutostart},
        {QStringLiteral("Checking systemd units..."), 0.21, scanSystemdUnits},
        {QStringLiteral("Checking known malware paths..."), 0.25, scanMalwarePaths},
        {QStringLiteral("Checking for unsigned binaries..."), 0.35, scanUnsignedBinaries},
        {QStringLiteral("Checking unowned executables..."), 0.40, scanUnownedExecutables},
        {QStringLiteral("Auditing browser extensions..."), 0.45,
         both(scanBrowserExtensions, scanLinuxBrowserExtensions)},
        {QStringLiteral("Checking open ports..."), 0.55, scanOpenPorts},
        {QStringLiteral("Auditing SSH keys..."), 0.65, scanSSHKeys},
        {QStringLiteral("Checking shell profiles..."), 0.75, scanShellProfiles},
        {QStringLiteral("Checking preloaded libraries..."), 0.78, scanPreload},
        {QStringLiteral("Checking cron jobs..."), 0.82, both(scanCronJobs, scanSystemCron)},
        {QStringLiteral("Auditing privacy permissions..."), 0.90, scanPrivacyPermissions},
    };
}

} // namespace

SecurityScanner::SecurityScanner(QObject* parent)
    : ListScanner<SecurityFinding>(Host(), nullptr, parent)
    , m_checks(standardChecks()) {}

SecurityScanner::SecurityScanner(Host host, SafeList& safeList, QList<SecurityCheck> checks, QObject* parent)
    : ListScanner<SecurityFinding>(std::move(host), &safeList, parent)
    , m_checks(std::move(checks)) {}

QList<SecurityCheck> SecurityScanner::standardChecks() {
#ifdef Q_OS_MACOS
    constexpr bool onMac = true;
#else
    constexpr bool onMac = false;
#endif
    return onMac ? macSteps() : linuxSteps();
}

void SecurityScanner::scan() {
    if (!beginScan(QStringLiteral("Starting security scan...")))
        return;
    startJob(this, [host = host(), safeList = &safeList(),
                    checks = m_checks](const ScanLink<SecurityScanner>& link) {
        const security::Audit audit(host, link.limits());
        QList<SecurityFinding> found;
        if (!runSteps(link, checks, found, audit))
            return;
        found.removeIf(
            [safeList](const SecurityFinding& finding) { return safeList->isSafe(finding.safeListKey()); });
        const QString summary = summaryText(found);
        link.finish(std::move(found), summary);
    });
}

void SecurityScanner::selectAll(bool nonClean) {
    selectWhere(
        [nonClean](const SecurityFinding& finding) {
            return !nonClean || finding.threat != ThreatLevel::clean;
        },
        true);
}

void SecurityScanner::markSelectedSafe() {
    markSelectedSafeWith(
        [](qsizetype marked) { return QStringLiteral("Marked %1 items as safe").arg(marked); });
}

void SecurityScanner::trashSelected() {
    if (selectedCount() == 0)
        return;

    // Pseudo-paths ("crontab", a bundle identifier) are never handed to the platform: the Trash
    // service takes only absolute paths that name something. For the same reason "names nothing
    // afterwards" means exactly that, so a pseudo-path leaves the list like a moved item, and a
    // relative "crontab" is never looked up in the current folder. The paths whose plain move
    // failed get one more plain try inside the fallback, then its one elevated attempt.
    trashSelectedWith(
        [](int moved, const QList<SecurityFinding>&) {
            return moved > 0 ? QStringLiteral("Moved %1 items to Trash").arg(moved)
                             : QStringLiteral("Could not remove items");
        },
        TrashedRows::gone,
        [host = host()](const QList<trash::Item>& failed) {
            return trash::moveToTrashWithFallback(failed, host);
        });
}

} // namespace lintbrook
