#include "JsonLine.h"
#include "Tabs.h"
#include "security/SecurityScanner.h"

namespace lintbrook::scantool {

int runSecurity(const Request&) {
    QElapsedTimer timer;
    timer.start();
    SecurityScanner scanner;
    scanner.scan();
    waitUntilIdle(scanner);
    for (const SecurityFinding& finding : scanner.findings()) {
        JsonLine()
            .add(QStringLiteral("name"), finding.name)
            .add(QStringLiteral("path"), finding.path)
            .add(QStringLiteral("category"), finding.category)
            .add(QStringLiteral("detail"), finding.detail)
            .add(QStringLiteral("threat"), rawValue(finding.threat))
            .print();
    }
    printSummary(scanner, scanner.findings().size(), timer);
    return 0;
}

} // namespace lintbrook::scantool
