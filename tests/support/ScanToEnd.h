#pragma once

#include "core/Scanner.h"

#include <QList>
#include <QStringList>
#include <QTest>

namespace lintbrook::testing {

// Runs `scanner`'s scan() to its end; returns every status text it showed, in order, and, when
// `progress` is given, every progress value it passed through.
template <class AnyScanner> QStringList scanToEnd(AnyScanner& scanner, QList<double>* progress = nullptr) {
    QStringList seen;
    const QMetaObject::Connection connection = QObject::connect(&scanner, &Scanner::stateChanged, [&] {
        if (seen.isEmpty() || seen.last() != scanner.statusText())
            seen.append(scanner.statusText());
        if (progress && (progress->isEmpty() || progress->last() != scanner.progress()))
            progress->append(scanner.progress());
    });
    scanner.scan();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!scanner.isScanning(), 60000); }();
    QObject::disconnect(connection);
    return seen;
}

} // namespace lintbrook::testing
