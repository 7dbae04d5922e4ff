#pragma once

#include "core/NamedColor.h"

#include <QString>
#include <array>
#include <optional>

namespace lintbrook {

// How worrying a security finding is, from the least serious to the most.
enum class ThreatLevel { clean, suspicious, warning, danger };

inline constexpr std::array<ThreatLevel, 4> kAllThreatLevels{ThreatLevel::clean, ThreatLevel::suspicious,
                                                             ThreatLevel::warning, ThreatLevel::danger};

// The level's display name ("Clean"), also its raw value.
[[nodiscard]] QString rawValue(ThreatLevel level);
// The level's symbol name ("checkmark.shield.fill").
[[nodiscard]] QString icon(ThreatLevel level);
// green, yellow, orange, red.
[[nodiscard]] NamedColor color(ThreatLevel level);
// The more serious of two levels.
[[nodiscard]] ThreatLevel worse(ThreatLevel a, ThreatLevel b);
// The level whose raw value is exactly `rawValue` (case-sensitive); nullopt for any other text.
[[nodiscard]] std::optional<ThreatLevel> threatLevelFromRawValue(const QString& rawValue);

} // namespace lintbrook
