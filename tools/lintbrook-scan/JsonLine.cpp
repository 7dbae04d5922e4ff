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

// Whether `text` is written as itself in UTF-8 between quotes: no character that JSON escapes
// (quote, backslash, control characters) and no lone half of a surrogate pair.
bool writtenAsIs(QStringView text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < 0x20 || c == u'"' || c == u'\\')
            return false;
        if (QChar::isHighSurrogate(c)) {
            if (i + 1 == text.size() || !QChar::isLowSurrogate(text[i + 1].unicode()))
                return false;
            ++i;
        } else if (QChar::isLowSurrogate(c)) {
            return false;
        }
    }
    return true;
}

// What QJsonDocument writes for `value`. A scan prints a line per row, often a hundred thousand:
// strings and whole numbers, nearly all there is, are written directly, without a document each.
void append(QByteArray& out, const QJsonValue& value) {
    if (value.isString()) {
        const QString text = value.toString();
        if (writtenAsIs(text)) {
            out += '"';
            out += text.toUtf8();
            out += '"';
            return;
        }
    } else if (value.toVariant().userType() == QMetaType::LongLong) {
        out += QByteArray::number(value.toInteger());
        return;
    }
    out += encode(value);
}
} // namespace

JsonLine& JsonLine::add(const QString& key, const QJsonValue& value) {
    if (!m_body.isEmpty())
        m_body += ',';
    append(m_body, key);
    m_body += ':';
    append(m_body, value);
    return *this;
}

void JsonLine::print() const {
    std::fputc('{', stdout);
    std::fwrite(m_body.constData(), 1, static_cast<size_t>(m_body.size()), stdout);
    std::fputs("}\n", stdout);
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
