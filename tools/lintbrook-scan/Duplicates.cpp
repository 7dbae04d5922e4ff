/*
 * Looks for duplicates in the requested or the saved folders and prints items as cleanup lines
 * plus their group. The folders are set first because scan() takes none.
 */
#include "JsonLine.h"
#include "Tabs.h"
#include "duplicates/DuplicateScanner.h"

namespace lintbrook::scantool {

int runDuplicates(const Request& request) {
    DuplicateScanner scanner;
    // The folders named on the command line, else those the window would scan.
    if (!request.folders.isEmpty()) {
        QList<ChosenFolder> folders;
        for (const QString& folder : request.folders)
            folders.append(ChosenFolder{folder, false});
        scanner.setFolders(folders);
    } else {
        scanner.setFolders(DuplicateFolders::load(DuplicateFolders::fileFor(scanner.host()), scanner.host()));
    }
    return runAndPrint(
        scanner, [&] { scanner.scan(); },
        [](const CleanupItem& item) {
            // An item without a group gets an empty string, so the key is on every line.
            return cleanupItemLine(item).add(QStringLiteral("groupID"), item.groupID.value_or(QString()));
        });
}

} // namespace lintbrook::scantool
