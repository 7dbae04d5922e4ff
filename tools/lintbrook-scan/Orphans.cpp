/*
 * Turns each orphan item into a JSON line of five fixed keys plus up to two optional ones, while
 * runAndPrint drives the scan and the output.
 */
#include "JsonLine.h"
#include "Tabs.h"
#include "orphans/OrphanScanner.h"

namespace lintbrook::scantool {

int runOrphans(const Request&) {
    // Local on purpose: after an interrupt, main counts on the scanner being gone before it waits
    // for the threads.
    OrphanScanner scanner;
    return runAndPrint(
        scanner, [&] { scanner.scan(); },
        [](const OrphanItem& item) {
            JsonLine line = JsonLine()
                                .add(QStringLiteral("name"), item.name)
                                .add(QStringLiteral("path"), item.path)
                                .add(QStringLiteral("location"), item.location)
                                .add(QStringLiteral("size"), item.size)
                                .add(QStringLiteral("safety"), rawValue(item.safety));
            // Only rows that have them carry these, so most lines keep their five keys.
            if (!item.detail.isEmpty())
                line.add(QStringLiteral("detail"), item.detail);
            // Written only when false, so a missing key means true.
            if (!item.tickable)
                line.add(QStringLiteral("tickable"), false);
            return line;
        });
}

} // namespace lintbrook::scantool
