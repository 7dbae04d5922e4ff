#pragma once

#include "core/Host.h"
#include "core/SafeList.h"
#include "core/Scanner.h"
#include "security/SecurityFinding.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

namespace lintbrook {

// One step of the audit: the status text and progress shown before it runs, and the check.
struct SecurityCheck {
    QString statusText;
    double progress = 0;
    std::function<QList<SecurityFinding>(const Host&)> run;
};

// The Security tab's scanner: runs the ten checks one after another on one background job,
// drops what the safe list holds, and offers the selection, mark-safe and Trash actions.
class SecurityScanner : public ListScanner<SecurityFinding> {
public:
    // The audit of `host`, filtered through `safeList` (which must outlive every scan started).
    explicit SecurityScanner(Host host = Host(), SafeList& safeList = SafeList::shared(),
                             QObject* parent = nullptr);
    // The same with other steps in place of the standard ones (tests).
    SecurityScanner(Host host, SafeList& safeList, QList<SecurityCheck> checks, QObject* parent = nullptr);

    // The ten steps in the order they run.
    [[nodiscard]] static QList<SecurityCheck> standardChecks();

    // Browser-extension identifiers trusted without further rating.
    [[nodiscard]] static const QSet<QString>& knownSafeExts();
    // Extension permissions rated high-risk and medium-risk.
    [[nodiscard]] static const QSet<QString>& highRiskPerms();
    [[nodiscard]] static const QSet<QString>& medRiskPerms();

    [[nodiscard]] const QList<SecurityFinding>& findings() const { return items(); }

    // Starts a full audit and returns at once. The caller prevents a second start while one runs.
    void scan();

    // Ticks every finding, or with `nonClean` only those not rated clean; never clears a tick.
    void selectAll(bool nonClean = false);
    void deselectAll();
    // Adds the selected findings' paths to the safe list and drops those findings.
    void markSelectedSafe();
    // Moves the selected findings' paths to the Trash (with the elevated fallback for those that
    // fail). Does nothing when nothing is selected. Afterwards every selected finding whose path
    // names nothing leaves the list; those that could not be moved stay, still selected.
    void trashSelected();

private:
    // The selected findings' paths in list order, duplicates kept.
    [[nodiscard]] QStringList selectedPaths() const;

    Host m_host;
    SafeList* m_safeList;
    QList<SecurityCheck> m_checks;
};

} // namespace lintbrook
