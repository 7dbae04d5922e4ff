/*
 * Maps each security finding to a JSON line whose five keys are written even when a value is
 * empty.
 */
#include "JsonLine.h"
#include "Tabs.h"
#include "security/SecurityScanner.h"

namespace lintbrook::scantool {

int runSecurity(const Request&) {
    SecurityScanner scanner;
    // Gives 1 after an interrupt, a status main drops because it ends by the signal instead.
    return runAndPrint(
        scanner, [&] { scanner.scan(); },
        [](const SecurityFinding& finding) {
            return JsonLine()
                .add(QStringLiteral("name"), finding.name)
                .add(QStringLiteral("path"), finding.path)
                .add(QStringLiteral("category"), finding.category)
                .add(QStringLiteral("detail"), finding.detail)
                .add(QStringLiteral("threat"), rawValue(finding.threat));
        });
}

} // namespace lintbrook::scantool
