#pragma once

#include "core/DpkgDatabase.h"
#include "core/Host.h"
#include "security/SecurityFinding.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>
#include <stop_token>

// The Linux persistence items with the program each one starts: the rows of the autostart,
// systemd and system cron checks, which the check for executables no package owns also reads to
// rate higher a file that one of them starts.
namespace lintbrook::security {

// A persistence item, and the real path of the program it starts (empty when none is found).
struct PersistenceItem {
    SecurityFinding finding;
    QString realProgram;
};
using PersistenceItems = QList<PersistenceItem>;

// The rows of `items`, in order.
[[nodiscard]] inline QList<SecurityFinding> findingsOf(const PersistenceItems& items) {
    QList<SecurityFinding> findings;
    findings.reserve(items.size());
    for (const PersistenceItem& item : items)
        findings.append(item.finding);
    return findings;
}

// AutostartEntries.cpp
[[nodiscard]] PersistenceItems autostartItems(const Host& host, const DpkgDatabase& packages,
                                              std::stop_token stop);
// SystemdUnits.cpp
[[nodiscard]] PersistenceItems systemdItems(const Host& host, const DpkgDatabase& packages,
                                            std::stop_token stop);
// CronJobs.cpp
[[nodiscard]] PersistenceItems systemCronItems(const Host& host, const DpkgDatabase& packages,
                                               std::stop_token stop);

// The jobs in what "crontab -l" printed, in order, each as written (without a trailing "\r"):
// not comments, not blank, and not the tool's own "no crontab for <user>".
[[nodiscard]] QStringList crontabJobs(const QString& output);

// The job fields of a crontab line: the schedule ("@reboot" or the five time fields), the user
// (system crontabs only) and the command; nullopt for a comment, a blank line or a setting.
struct CronLine {
    QString schedule;
    QString user;
    QString command;
};
[[nodiscard]] std::optional<CronLine> parseCronLine(const QString& line, bool hasUserField);

// Whether run-parts runs a file of this name: letters, digits, "_" and "-" only.
[[nodiscard]] bool runPartsRuns(const QString& name);

} // namespace lintbrook::security
