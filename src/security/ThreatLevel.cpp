/*
 * Answers questions about a threat level (its text, symbol name, colour and which of two is worse)
 * from a single table, so editing a row changes what these functions return together.
 */
#include "security/ThreatLevel.h"

#include "core/EnumTable.h"

namespace lintbrook {

namespace {

struct ThreatLevelRow {
    ThreatLevel value;
    const char* rawValue;
    const char* icon;
    NamedColor color;
    int severity; // higher is more serious
};

constexpr std::array<ThreatLevelRow, 4> kThreatLevelRows{{
    {ThreatLevel::clean, "Clean", "checkmark.shield.fill", NamedColor::green, 0},
    {ThreatLevel::suspicious, "Suspicious", "eye.fill", NamedColor::yellow, 1},
    {ThreatLevel::warning, "Warning", "exclamationmark.triangle.fill", NamedColor::orange, 2},
    {ThreatLevel::danger, "Danger", "xmark.shield.fill", NamedColor::red, 3},
}};
// The build stops here when the row order check fails, so a new level needs its row in the same
// position as in the enum.
static_assert(inDeclarationOrder(kThreatLevelRows));

} // namespace

QString rawValue(ThreatLevel level) {
    return QString::fromUtf8(rowOf(kThreatLevelRows, level).rawValue);
}

QString icon(ThreatLevel level) {
    return QString::fromUtf8(rowOf(kThreatLevelRows, level).icon);
}

NamedColor color(ThreatLevel level) {
    return rowOf(kThreatLevelRows, level).color;
}

// Equal levels return a; for warning and danger the severities are 2 and 3, so danger wins.
ThreatLevel worse(ThreatLevel a, ThreatLevel b) {
    return rowOf(kThreatLevelRows, b).severity > rowOf(kThreatLevelRows, a).severity ? b : a;
}

std::optional<ThreatLevel> threatLevelFromRawValue(const QString& text) {
    return fromRawValue(kThreatLevelRows, text);
}

} // namespace lintbrook
