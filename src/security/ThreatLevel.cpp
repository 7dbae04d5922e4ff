#include "security/ThreatLevel.h"

#include "core/EnumTable.h"

namespace lintbrook {

namespace {

struct ThreatLevelRow {
    ThreatLevel value;
    const char* rawValue;
    const char* icon;
    NamedColor color;
};

constexpr std::array<ThreatLevelRow, 4> kThreatLevelRows{{
    {ThreatLevel::clean, "Clean", "checkmark.shield.fill", NamedColor::green},
    {ThreatLevel::suspicious, "Suspicious", "eye.fill", NamedColor::yellow},
    {ThreatLevel::warning, "Warning", "exclamationmark.triangle.fill", NamedColor::orange},
    {ThreatLevel::danger, "Danger", "xmark.shield.fill", NamedColor::red},
}};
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

std::optional<ThreatLevel> threatLevelFromRawValue(const QString& text) {
    return fromRawValue(kThreatLevelRows, text);
}

} // namespace lintbrook
