#pragma once

#include "core/Scanner.h"

#include <QList>
#include <QStringList>
#include <QTest>

namespace lintbrook::testing {

// Calls `start()` (a scan, a move to the Trash) and waits until `scanner` is idle again; returns
// every status text it showed, in order, and, when `progress` is given, every progress value it
// passed through.
template <class AnyScanner, class Start>
QStringList runToEnd(AnyScanner& scanner, Start start, QList<double>* progress = nullptr) {
    QStringList seen;
    const QMetaObject::Connection connection = QObject::connect(&scanner, &Scanner::stateChanged, [&] {
        if (seen.isEmpty() || seen.last() != scanner.statusText())
            seen.append(scanner.statusText());
        if (progress && (progress->isEmpty() || progress->last() != scanner.progress()))
            progress->append(scanner.progress());
    });
    start();
    [&] { QTRY_VERIFY_WITH_TIMEOUT(!scanner.isScanning(), 60000); }();
    QObject::disconnect(connection);
    return seen;
}

// Runs `scanner`'s scan() to its end (see runToEnd).
template <class AnyScanner> QStringList scanToEnd(AnyScanner& scanner, QList<double>* progress = nullptr) {
    return runToEnd(
        scanner, [&] { scanner.scan(); }, progress);
}

// Runs `scanner`'s trashSelected() to its end (see runToEnd).
template <class AnyScanner> QStringList trashToEnd(AnyScanner& scanner, QList<double>* progress = nullptr) {
    return runToEnd(
        scanner, [&] { scanner.trashSelected(); }, progress);
}

} // namespace lintbrook::testing
