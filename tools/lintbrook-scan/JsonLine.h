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
    QString m_body;
};

// Lets the event loop run until `scanner` is no longer scanning.
void waitUntilIdle(const Scanner& scanner);

// The closing line: {"statusText": …, "count": …, "elapsedMs": …}.
void printSummary(const Scanner& scanner, qsizetype count, const QElapsedTimer& timer);

} // namespace lintbrook::scantool
