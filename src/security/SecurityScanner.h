#pragma once

#include "core/Host.h"
#include "core/SafeList.h"
#include "core/ScanSteps.h"
#include "core/Scanner.h"
#include "security/Audit.h"
#include "security/SecurityFinding.h"

#include <QList>
#include <QSet>
#include <QString>
#include <functional>
#include <stop_token>

namespace lintbrook {

// One step of the audit: the status text and progress shown before it runs, and the check. The
// check gets the audit, with the scan's limits: it runs every tool under them (with a bound of
// its own below the scanner's cap) and checks the stop per entry of a walk, returning at once
// when it is requested.
using SecurityCheck = ScanStep<QList<SecurityFinding>, const security::Audit&>;

// The Security tab's scanner: runs the checks one after another on one background job,
// drops what the safe list holds, and offers the selection, mark-safe and Trash actions.
class SecurityScanner : public ListScanner<SecurityFinding> {
public:
    // The audit of the process's host, filtered through the shared safe list. The list is first
    // touched by a scan or an action, so opening the tab writes nothing to disk.
    explicit SecurityScanner(QObject* parent = nullptr);
    // The audit of `host` with `checks`, filtered through `safeList` (nullptr: the shared one).
    // Tests use it to feed their own steps.
    SecurityScanner(Host host, std::shared_ptr<SafeList> safeList,
                    QList<SecurityCheck> checks = standardChecks(kPlatformProfile),
                    QObject* parent = nullptr);

    // A profile's steps in the order they run: the ten of macOS, or those of a Linux desktop.
    [[nodiscard]] static QList<SecurityCheck> standardChecks(Profile profile);

    // Browser-extension identifiers trusted without further rating (kept beside the extension
    // checks, BrowserExtensions.cpp).
    [[nodiscard]] static const QSet<QString>& knownSafeExts();
    // Extension permissions rated high-risk and medium-risk.
    [[nodiscard]] static const QSet<QString>& highRiskPerms();
    [[nodiscard]] static const QSet<QString>& medRiskPerms();

    [[nodiscard]] const QList<SecurityFinding>& findings() const { return items(); }

    // Starts a full audit and returns at once; does nothing while one runs.
    void scan() override;

    // Ticks every finding, or with `nonClean` only those not rated clean; never clears a tick.
    void selectAll(bool nonClean = false);
    // Adds the selected findings' paths to the safe list and drops those findings; when the list
    // cannot be saved they stay and the status says so.
    void markSelectedSafe() override;
    // Moves the selected findings' paths to the Trash (with the elevated fallback for those that
    // fail). Does nothing when nothing is selected. Afterwards every selected finding whose path
    // names nothing leaves the list; those that could not be moved stay, still selected.
    void trashSelected() override;

    // The fix the finding `id` offers beside the Trash (Remedies.h); Remedy::none for a finding it
    // does not know.
    [[nodiscard]] Remedy remedyOf(const QUuid& id) const;
    // Carries out the finding's fix in the background, the scanner busy meanwhile as during a
    // move; then runs again the check that made the finding and puts its new row in its place (or
    // drops it when that check no longer finds it, or the safe list holds it). The status says
    // what was done, or why nothing was; a refused fix leaves the row as the rescan finds it.
    // Returns false and does nothing while a scan or a move runs, or when the finding offers no
    // fix.
    bool applyRemedy(const QUuid& id);

private:
    QList<SecurityCheck> m_checks;
};

} // namespace lintbrook
