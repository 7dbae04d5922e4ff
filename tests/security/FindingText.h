#pragma once

#include "security/SecurityFinding.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace lintbrook::testing {

// One finding as a line of text, so that a failed comparison shows every field.
inline QString describe(const SecurityFinding& finding) {
    return QStringList{finding.name,
                       finding.path,
                       finding.category,
                       finding.detail,
                       rawValue(finding.threat),
                       finding.selected ? QStringLiteral("selected") : QStringLiteral("unselected")}
        .join(QStringLiteral(" | "));
}

inline QStringList describe(const QList<SecurityFinding>& findings) {
    QStringList lines;
    for (const SecurityFinding& finding : findings)
        lines.append(describe(finding));
    return lines;
}

// The line describe() gives for a finding made with these fields (never selected).
inline QString row(const QString& name, const QString& path, const QString& category, const QString& detail,
                   const QString& threat) {
    return QStringList{name, path, category, detail, threat, QStringLiteral("unselected")}.join(
        QStringLiteral(" | "));
}

} // namespace lintbrook::testing
