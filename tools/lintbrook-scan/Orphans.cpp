#include "JsonLine.h"
#include "Tabs.h"
#include "orphans/OrphanScanner.h"

namespace lintbrook::scantool {

int runOrphans(const Request&) {
    OrphanScanner scanner;
    QElapsedTimer timer;
    timer.start();
    scanner.scan();
    waitUntilIdle(scanner);
    for (const OrphanItem& item : scanner.items()) {
        JsonLine()
            .add(QStringLiteral("name"), item.name)
            .add(QStringLiteral("path"), item.path)
            .add(QStringLiteral("location"), item.location)
            .add(QStringLiteral("size"), item.size)
            .add(QStringLiteral("safety"), rawValue(item.safety))
            .print();
    }
    printSummary(scanner, scanner.items().size(), timer);
    return 0;
}

} // namespace lintbrook::scantool
