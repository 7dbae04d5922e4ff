#pragma once

#include "core/Scanner.h"

#include <QElapsedTimer>
#include <QJsonValue>
#include <QString>

namespace lintbrook::scantool {

// One JSON object on one line, keys in the order they are added (QJsonObject would sort them).
class JsonLine {
public:
    JsonLine& add(const QString& key, const QJsonValue& value);
    // Writes the object and a newline to stdout.
    void print() const;

private:
    QByteArray m_body;
};

// Lets the event loop run until `scanner` is no longer scanning. False when an interrupt (Ctrl-C,
// SIGTERM) came first: the caller then returns without printing, and dropping the scanner stops
// the scan and its tools.
[[nodiscard]] bool waitUntilIdle(const Scanner& scanner);

// The closing line: {"statusText": …, "count": …, "elapsedMs": …}.
void printSummary(const Scanner& scanner, qsizetype count, const QElapsedTimer& timer);

// Starts the scan with `start()`, waits for it, prints `toJson(record).print()` for each record of
// the published list in list order, then the summary line. Returns the exit code; prints
// nothing when the scan was interrupted.
template <class Record, class Start, class ToJson>
int runAndPrint(const ListScanner<Record>& scanner, Start start, ToJson toJson) {
    QElapsedTimer timer;
    timer.start();
    start();
    if (!waitUntilIdle(scanner))
        return 1;
    for (const Record& record : scanner.items())
        toJson(record).print();
    printSummary(scanner, scanner.items().size(), timer);
    return 0;
}

} // namespace lintbrook::scantool
