#include "JsonLine.h"
#include "Tabs.h"
#include "duplicates/DuplicateScanner.h"

namespace lintbrook::scantool {

int runDuplicates(const Request&) {
    DuplicateScanner scanner;
    return runAndPrint(
        scanner, [&] { scanner.scan(); },
        [](const CleanupItem& item) {
            return JsonLine()
                .add(QStringLiteral("name"), item.name)
                .add(QStringLiteral("path"), item.path)
                .add(QStringLiteral("category"), item.category)
                .add(QStringLiteral("detail"), item.detail)
                .add(QStringLiteral("size"), item.size)
                .add(QStringLiteral("groupID"), item.groupID.value_or(QString()));
        });
}

} // namespace lintbrook::scantool
