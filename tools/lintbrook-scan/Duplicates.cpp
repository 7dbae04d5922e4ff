#include "JsonLine.h"
#include "Tabs.h"
#include "duplicates/DuplicateScanner.h"

namespace lintbrook::scantool {

int runDuplicates(const Request&) {
    DuplicateScanner scanner;
    return runAndPrint(
        scanner, [&] { scanner.scan(); },
        [](const CleanupItem& item) {
            return cleanupItemLine(item).add(QStringLiteral("groupID"), item.groupID.value_or(QString()));
        });
}

} // namespace lintbrook::scantool
