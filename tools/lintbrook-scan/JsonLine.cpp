#include "JsonLine.h"

#include "Interrupt.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSocketNotifier>
#include <cstdio>

namespace lintbrook::scantool {

namespace {
QByteArray encode(const QJsonValue& value) {
    QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2); // strip the wrapping [ ]
}
} // namespace

JsonLine& JsonLine::add(const QString& key, const QJsonValue& value) {
    if (!m_body.isEmpty())
        m_body += QLatin1Char(',');
    m_body += QString::fromUtf8(encode(key)) + QLatin1Char(':') + QString::fromUtf8(encode(value));
    return *this;
}

void JsonLine::print() const {
    const QByteArray line = (QLatin1Char('{') + m_body + QStringLiteral("}\n")).toUtf8();
    std::fwrite(line.constData(), 1, static_cast<size_t>(line.size()), stdout);
}

bool waitUntilIdle(const Scanner& scanner) {
    if (scanner.isScanning() && interruptSignal() == 0) {
        QEventLoop loop;
        QObject::connect(&scanner, &Scanner::stateChanged, &loop, [&] {
            if (!scanner.isScanning())
                loop.quit();
        });
        if (const QSocketNotifier* interrupt = interruptNotifier())
            QObject::connect(interrupt, &QSocketNotifier::activated, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return interruptSignal() == 0;
}

void printSummary(const Scanner& scanner, qsizetype count, const QElapsedTimer& timer) {
    JsonLine()
        .add(QStringLiteral("statusText"), scanner.statusText())
        .add(QStringLiteral("count"), static_cast<qint64>(count))
        .add(QStringLiteral("elapsedMs"), static_cast<qint64>(timer.elapsed()))
        .print();
    std::fflush(stdout);
}

} // namespace lintbrook::scantool
