/*
 * Runs the cleanup scan and turns its items into JSON lines. The line builder returns its line
 * unprinted, so the duplicates command can add a field to it.
 */
#include "JsonLine.h"
#include "Tabs.h"
#include "cleanup/CleanupScanner.h"

namespace lintbrook::scantool {

JsonLine cleanupItemLine(const CleanupItem& item) {
    return JsonLine()
        .add(QStringLiteral("name"), item.name)
        .add(QStringLiteral("path"), item.path)
        .add(QStringLiteral("category"), item.category)
        .add(QStringLiteral("detail"), item.detail)
        .add(QStringLiteral("size"), item.size);
}

int runCleanup(const Request&) {
    CleanupScanner scanner;
    return runAndPrint(
        scanner, [&] { scanner.scan(); }, cleanupItemLine);
}

} // namespace lintbrook::scantool
