#include "JsonLine.h"
#include "Tabs.h"
#include "orphans/OrphanScanner.h"

namespace lintbrook::scantool {

int runOrphans(const Request&) {
    OrphanScanner scanner;
    return runAndPrint(
        scanner, [&] { scanner.scan(); },
        [](const OrphanItem& item) {
            return JsonLine()
                .add(QStringLiteral("name"), item.name)
                .add(QStringLiteral("path"), item.path)
                .add(QStringLiteral("location"), item.location)
                .add(QStringLiteral("size"), item.size)
                .add(QStringLiteral("safety"), rawValue(item.safety));
        });
}

} // namespace lintbrook::scantool
