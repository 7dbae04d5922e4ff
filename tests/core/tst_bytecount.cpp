/*
 * Pins the exact text formatByteCount gives for sizes from zero up to the largest qint64. Units
 * step by 1000, not 1024, and the number of decimals grows with the unit: none for KB, one for MB,
 * two for GB, with trailing zeros dropped. Rows sit on both sides of rounding ties and unit
 * boundaries, where a small change in the arithmetic shows first.
 */
#include "core/ByteCount.h"

#include <QTest>

using namespace lintbrook;

class ByteCountTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void format_data() {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << qint64(0) << QStringLiteral("Zero KB");
        QTest::newRow("one byte") << qint64(1) << QStringLiteral("1 byte");
        QTest::newRow("bytes") << qint64(999) << QStringLiteral("999 bytes");
        QTest::newRow("1000 is 1 KB") << qint64(1000) << QStringLiteral("1 KB");
        QTest::newRow("KB tie rounds up") << qint64(2500) << QStringLiteral("3 KB");
        QTest::newRow("KB rounds down") << qint64(2499) << QStringLiteral("2 KB");
        QTest::newRow("du kibibytes") << qint64(131072) << QStringLiteral("131 KB");
        // 999.999 KB rounds to 1000 KB, which must move up a unit, so the unit has to be settled
        // after rounding.
        QTest::newRow("rounds into MB") << qint64(999999) << QStringLiteral("1 MB");
        QTest::newRow("1.5 MB decimal") << qint64(1500000) << QStringLiteral("1.5 MB");
        QTest::newRow("MB tie away from zero") << qint64(1250000) << QStringLiteral("1.3 MB");
        QTest::newRow("MB one decimal") << qint64(52400000) << QStringLiteral("52.4 MB");
        QTest::newRow("MB trailing zero dropped") << qint64(2000001) << QStringLiteral("2 MB");
        QTest::newRow("MB rounds into GB") << qint64(999950000) << QStringLiteral("1 GB");
        QTest::newRow("GB two decimals") << qint64(2150000000) << QStringLiteral("2.15 GB");
        // 2.145 has no exact binary form, so rounding a double could give 2.14 here.
        QTest::newRow("GB tie") << qint64(2145000000) << QStringLiteral("2.15 GB");
        QTest::newRow("GB one trailing zero") << qint64(2100000000) << QStringLiteral("2.1 GB");
        QTest::newRow("TB") << qint64(1000000000000) << QStringLiteral("1 TB");
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << QStringLiteral("9.22 EB");
    }
    void format() {
        QFETCH(qint64, bytes);
        QFETCH(QString, expected);
        QCOMPARE(formatByteCount(bytes), expected);
    }
};

QTEST_GUILESS_MAIN(ByteCountTest)
#include "tst_bytecount.moc"
