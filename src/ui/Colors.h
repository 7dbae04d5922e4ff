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
// A colour record's sRGB components (`red`, `green`, `blue` on a 0–1 scale) at `opacity`.
template <class Rgb> [[nodiscard]] QColor toQColor(const Rgb& rgb, qreal opacity = 1.0) {
    return QColor::fromRgbF(static_cast<float>(rgb.red), static_cast<float>(rgb.green),
                            static_cast<float>(rgb.blue), static_cast<float>(opacity));
}

} // namespace lintbrook::ui
