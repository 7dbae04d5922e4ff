#include "security/PlatformSteps.h"
#include "security/SecurityChecks.h"

namespace lintbrook::security {

namespace {

using Check = std::function<Findings(const Host&, std::stop_token)>;

qsizetype stepIndex(const QList<SecurityCheck>& steps, const QString& statusText) {
    for (qsizetype i = 0; i < steps.size(); ++i)
        if (steps[i].statusText == statusText)
            return i;
    return steps.size();
}

// A step that runs `first`, then `second`, under one status text.
Check both(Check first, Check second) {
    return [first = std::move(first), second = std::move(second)](const Host& host, std::stop_token stop) {
        Findings findings = first(host, stop);
        if (!stop.stop_requested())
            findings.append(second(host, stop));
        return findings;
    };
}

} // namespace

// Half of the common checks read macOS places. On Linux the places where programs persist and
// where browsers keep their extensions are others: their checks run beside the common ones,
// which stay as they are.
QList<SecurityCheck> withPlatformSteps(QList<SecurityCheck> steps) {
    const qsizetype extensions = stepIndex(steps, QStringLiteral("Auditing browser extensions..."));
    if (extensions < steps.size())
        steps[extensions].run = both(steps[extensions].run, scanLinuxBrowserExtensions);
    const qsizetype cron = stepIndex(steps, QStringLiteral("Checking cron jobs..."));
    if (cron < steps.size())
        steps[cron].run = both(steps[cron].run, scanSystemCron);

    steps.insert(stepIndex(steps, QStringLiteral("Checking shell profiles...")) + 1,
                 {QStringLiteral("Checking preloaded libraries..."), 0.78, scanPreload});
    steps.insert(stepIndex(steps, QStringLiteral("Checking for unsigned binaries...")) + 1,
                 {QStringLiteral("Checking unowned executables..."), 0.40, scanUnownedExecutables});
    const qsizetype loginItems = stepIndex(steps, QStringLiteral("Checking Login Items..."));
    steps.insert(loginItems + 1, {QStringLiteral("Checking systemd units..."), 0.21, scanSystemdUnits});
    steps.insert(loginItems + 1, {QStringLiteral("Checking autostart entries..."), 0.18, scanAutostart});
    return steps;
}

} // namespace lintbrook::security
