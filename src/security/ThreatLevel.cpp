#include "security/ThreatLevel.h"

namespace lintbrook {

QString rawValue(ThreatLevel level) {
    switch (level) {
    case ThreatLevel::clean:
        return QStringLiteral("Clean");
    case ThreatLevel::suspicious:
        return QStringLiteral("Suspicious");
    case ThreatLevel::warning:
        return QStringLiteral("Warning");
    case ThreatLevel::danger:
        return QStringLiteral("Danger");
    }
    return {};
}

QString icon(ThreatLevel level) {
    switch (level) {
    case ThreatLevel::clean:
        return QStringLiteral("checkmark.shield.fill");
    case ThreatLevel::suspicious:
        return QStringLiteral("eye.fill");
    case ThreatLevel::warning:
        return QStringLiteral("exclamationmark.triangle.fill");
    case ThreatLevel::danger:
        return QStringLiteral("xmark.shield.fill");
    }
    return {};
}

NamedColor color(ThreatLevel level) {
    switch (level) {
    case ThreatLevel::clean:
        return NamedColor::green;
    case ThreatLevel::suspicious:
        return NamedColor::yellow;
    case ThreatLevel::warning:
        return NamedColor::orange;
    case ThreatLevel::danger:
        return NamedColor::red;
    }
    return NamedColor::secondary;
}

std::optional<ThreatLevel> threatLevelFromRawValue(const QString& rawValue) {
    for (ThreatLevel level : kAllThreatLevels)
        if (lintbrook::rawValue(level) == rawValue)
            return level;
    return std::nullopt;
}

} // namespace lintbrook
