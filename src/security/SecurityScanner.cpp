#include "security/SecurityScanner.h"

#include "core/SafeList.h"
#include "core/Trash.h"
#include "security/Remedies.h"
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

// The steps of each profile, in the order they run, one row per step. A Linux desktop has no
// launch items, login items, code signatures or privacy database: its status passes only through
// the steps that can find something there.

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
        {QStringLiteral("Checking autostart entries..."), 0.05, scanAutostart},
        {QStringLiteral("Checking systemd units..."), 0.15, scanSystemdUnits},
        {QStringLiteral("Checking known malware paths..."), 0.25, scanMalwarePaths},
        {QStringLiteral("Checking unowned executables..."), 0.35, scanUnownedExecutables},
        {QStringLiteral("Auditing browser extensions..."), 0.45, scanLinuxBrowserExtensions},
        {QStringLiteral("Auditing editor extensions..."), 0.50, scanEditorExtensions},
        {QStringLiteral("Checking open ports..."), 0.55, scanOpenPorts},
        {QStringLiteral("Auditing SSH keys..."), 0.65, scanSSHKeys},
        {QStringLiteral("Checking SSH client configuration..."), 0.68, scanSSHConfig},
        {QStringLiteral("Checking credential files..."), 0.70, scanCredentialFiles},
        {QStringLiteral("Checking shell profiles..."), 0.75, scanShellProfiles},
        {QStringLiteral("Checking session start-up files..."), 0.78, scanSessionHooks},
        {QStringLiteral("Checking preloaded libraries..."), 0.82, scanPreload},
        {QStringLiteral("Checking Flatpak permissions..."), 0.86,
         both(scanFlatpakApps, scanFlatpakOverrides)},
        {QStringLiteral("Checking cron jobs..."), 0.90, both(scanCronJobs, scanSystemCron)},
    };
}

} // namespace

SecurityScanner::SecurityScanner(QObject* parent)
    : ListScanner<SecurityFinding>(Host(), nullptr, parent)
    , m_checks(standardChecks(host().profile())) {}

SecurityScanner::SecurityScanner(Host host, std::shared_ptr<SafeList> safeList, QList<SecurityCheck> checks,
                                 QObject* parent)
    : ListScanner<SecurityFinding>(std::move(host), std::move(safeList), parent)
    , m_checks(std::move(checks)) {}

QList<SecurityCheck> SecurityScanner::standardChecks(Profile profile) {
    return profile == Profile::Linux ? linuxSteps() : macSteps();
}

void SecurityScanner::scan() {
    if (!beginScan(QStringLiteral("Starting security scan...")))
        return;
    startJob(this, [host = host(), safeList = std::shared_ptr<const SafeList>(safeList()),
                    checks = m_checks](const ScanLink<SecurityScanner>& link) {
        const security::Audit audit(host, link.limits());
        QList<SecurityFinding> found;
        if (!runSteps(link, checks, found, audit))
            return;
        found.removeIf(
            [safeList](const SecurityFinding& finding) { return safeList->isSafe(finding.safeListKey()); });
        QString summary = summaryText(found);
        // Said once for the whole scan rather than in every row that would have judged it.
        if (audit.packagesConsulted() && !audit.packages().present())
            summary += QStringLiteral(" — no package database: program ownership not checked");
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

    // A start-up file or a key is where the account's own configuration and access live: moving
    // one away can lock the user out or break every shell. Such rows are kept in place, still
    // ticked, and the status says so; a pseudo-path ("crontab", a bundle identifier, a process)
    // names no file, so nothing is moved for it and it stays listed. The paths whose plain move
    // failed get one more plain try inside the fallback, then its one elevated attempt; a row
    // leaves the list once its path names nothing.
    qsizetype vital = 0;
    qsizetype movable = 0;
    for (const SecurityFinding& finding : findings()) {
        if (finding.selected && finding.namesFile())
            ++(finding.isVital() ? vital : movable);
    }
    trashSelectedWith(
        [vital, movable](int moved, const QList<SecurityFinding>&) {
            // Nothing tried and only vital files ticked is no failure: say what was kept.
            QString text = moved > 0 || (movable == 0 && vital > 0)
                               ? QStringLiteral("Moved %1 items to Trash").arg(moved)
                               : QStringLiteral("Could not remove items");
            if (vital > 0)
                text += QStringLiteral(" — %1 start-up files and keys left in place: review them").arg(vital);
            return text;
        },
        TrashedRows::gone,
        [host = host()](const QList<trash::Item>& failed) {
            return trash::moveToTrashWithFallback(failed, host);
        },
        [](const SecurityFinding& finding) { return !finding.namesFile() || finding.isVital(); });
}

Remedy SecurityScanner::remedyOf(const QUuid& id) const {
    for (const SecurityFinding& finding : findings())
        if (finding.id == id)
            return finding.remedy;
    return Remedy::none;
}

bool SecurityScanner::applyRemedy(const QUuid& id) {
    if (isScanning())
        return false;
    const auto found = std::find_if(findings().begin(), findings().end(),
                                    [&id](const SecurityFinding& finding) { return finding.id == id; });
    if (found == findings().end() || found->remedy == Remedy::none)
        return false;
    const double progressBefore = progress();
    (void)Scanner::beginScan(security::remedyLabel(found->remedy) + QStringLiteral(": ") + found->name +
                             QStringLiteral("..."));
    // Like a move, a fix the user asked for runs to its end; only its result is dropped when the
    // scanner is gone.
    startJobToTheEnd(this, [finding = *found, host = host(), home = host().home(),
                            progressBefore](const ScanLink<SecurityScanner>& link) {
        const security::RemedyOutcome outcome = security::applyRemedy(finding, host, link.limits());
        QList<SecurityFinding> fresh;
        if (std::optional<SecurityFinding> row =
                security::rescanFinding(finding, outcome, security::Audit(host, link.limits())))
            fresh.append(*row);
        // The new row passes the home boundary as a scan's rows do, and records what it names.
        detail::keepWithinHome(fresh, home);
        link.post([id = finding.id, fresh, outcome, progressBefore](SecurityScanner& self) {
            std::optional<SecurityFinding> row;
            if (!fresh.isEmpty() && !self.safeList()->isSafe(fresh.first().safeListKey()))
                row = fresh.first();
            self.replaceItem(id, std::move(row));
            self.Scanner::finishScan(outcome.message, progressBefore);
        });
    });
    return true;
}

} // namespace lintbrook
