#pragma once

#include "core/NamedColor.h"

#include <QColor>

namespace lintbrook::ui {

// The platform colour behind a name (green, orange, red, yellow, blue, the accent colour, the
// secondary text colour).
[[nodiscard]] QColor color(NamedColor name);
// `base` at `opacity` (0 to 1).
[[nodiscard]] QColor withOpacity(QColor base, qreal opacity);
[[nodiscard]] QColor windowBackground();
[[nodiscard]] QColor secondaryText();

} // namespace lintbrook::ui
