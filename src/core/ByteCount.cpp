#include "core/ByteCount.h"

#include <array>

namespace lintbrook {

namespace {

struct Unit {
    const char* name;
    int exponent;       // power of 1000
    int fractionDigits; // at most this many decimals
};

constexpr std::array<Unit, 6> kUnits{{
    {"KB", 1, 0},
    {"MB", 2, 1},
    {"GB", 3, 2},
    {"TB", 4, 2},
    {"PB", 5, 2},
    {"EB", 6, 2},
}};

constexpr quint64 pow10(int n) {
    quint64 v = 1;
    for (int i = 0; i < n; ++i)
        v *= 10;
    return v;
}

// `bytes` / 10^(3·exponent), rounded half away from zero to `digits` decimals, as an integer
// count of 10^-digits units. Integer arithmetic only, so 1.25 MB really is a tie.
quint64 scaledRounded(quint64 bytes, const Unit& unit) {
    const quint64 divisor = pow10(3 * unit.exponent - unit.fractionDigits);
    const quint64 quotient = bytes / divisor;
    const quint64 remainder = bytes % divisor;
    return remainder >= divisor - remainder ? quotient + 1 : quotient;
}

QString decimalText(quint64 scaled, int digits) {
    const quint64 one = pow10(digits);
    QString text = QString::number(scaled / one);
    quint64 fraction = scaled % one;
    if (fraction == 0)
        return text;
    QString fractionText = QString::number(fraction).rightJustified(digits, QLatin1Char('0'));
    while (fractionText.endsWith(QLatin1Char('0')))
        fractionText.chop(1);
    return text + QLatin1Char('.') + fractionText;
}

QString formatMagnitude(quint64 bytes) {
    if (bytes == 0)
        return QStringLiteral("Zero KB");
    if (bytes == 1)
        return QStringLiteral("1 byte");
    if (bytes < 1000)
        return QString::number(bytes) + QStringLiteral(" bytes");

    std::size_t index = 0;
    while (index + 1 < kUnits.size() && bytes >= pow10(3 * kUnits[index + 1].exponent))
        ++index;
    quint64 scaled = scaledRounded(bytes, kUnits[index]);
    // 999,999 bytes rounds to "1000 KB": show it as "1 MB" instead.
    if (index + 1 < kUnits.size() && scaled >= 1000 * pow10(kUnits[index].fractionDigits)) {
        ++index;
        scaled = scaledRounded(bytes, kUnits[index]);
    }
    const Unit& unit = kUnits[index];
    return decimalText(scaled, unit.fractionDigits) + QLatin1Char(' ') + QLatin1String(unit.name);
}

} // namespace

QString formatByteCount(qint64 bytes) {
    if (bytes < 0)
        return QLatin1Char('-') + formatMagnitude(static_cast<quint64>(-(bytes + 1)) + 1);
    return formatMagnitude(static_cast<quint64>(bytes));
}

} // namespace lintbrook
