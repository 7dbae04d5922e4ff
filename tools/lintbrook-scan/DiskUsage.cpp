/*
 * Scans one folder, the home folder if the request names none, waits for the scan to end, then
 * prints the tree depth first and a summary with the node count.
 */
#include "JsonLine.h"
#include "Tabs.h"
#include "core/Host.h"
#include "diskusage/DiskUsageScanner.h"

namespace lintbrook::scantool {

namespace {

// One line per node of the tree, parents before their children, largest first.
qsizetype printTree(const DiskNode& node, int depth) {
    JsonLine()
        .add(QStringLiteral("depth"), depth)
        .add(QStringLiteral("name"), node.name)
        .add(QStringLiteral("path"), node.path)
        .add(QStringLiteral("size"), node.size)
        .add(QStringLiteral("isDirectory"), node.isDirectory)
        .print();
    qsizetype count = 1;
    // Children print in their stored order; nothing sorts here. A root holding two files prints
    // depths 0, 1, 1 and returns 3.
    for (const DiskNode& child : node.children)
        count += printTree(child, depth + 1);
    return count;
}

} // namespace

int runDiskUsage(const Request& request) {
    DiskUsageScanner scanner;
    QElapsedTimer timer;
    timer.start();
    scanner.scanPath(request.path.isEmpty() ? Host().home() : request.path);
    if (!waitUntilIdle(scanner))
        return 1;
    // Without a root node the summary still prints, with a count of 0.
    const qsizetype count = scanner.rootNode() ? printTree(*scanner.rootNode(), 0) : 0;
    printSummary(scanner, count, timer);
    return 0;
}

} // namespace lintbrook::scantool
