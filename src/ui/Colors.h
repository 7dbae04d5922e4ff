#pragma once

#include "core/NamedColor.h"

#include <QColor>
#include <QPalette>

namespace lintbrook::ui {

// The least contrast a coloured text keeps against what it is drawn on (WCAG AA, body text).
inline constexpr double kMinTextContrast = 4.5;
// The strongest wash of a meaning colour that text in that colour is drawn on (a pill's fill).
inline constexpr qreal kStrongestWash = 0.2;

// The colour behind a name (green, orange, red, yellow, blue, purple, the accent colour, the
// secondary text colour) for the application's palette; see color(NamedColor, const QPalette&).
[[nodiscard]] QColor color(NamedColor name);
// The colour behind a name for `palette`. On macOS the system's own colours. On Linux each meaning
// colour keeps its hue but is darkened (light palette) or lightened (dark palette) just enough
// for text in it to stay readable — kMinTextContrast — on the palette's window and list
// backgrounds and on its own wash over them; the accent and secondary colours are the palette's.
[[nodiscard]] QColor color(NamedColor name, const QPalette& palette);
// `tint`'s hue and saturation with its lightness moved away from `palette`'s backgrounds until
// text in it reaches kMinTextContrast on each (Window, Base, AlternateBase) and on `tint` at up to
// kStrongestWash over them; `tint` itself when it already does. Gives the darkest (or lightest)
// shade of the hue when none reaches it.
[[nodiscard]] QColor readableOn(const QColor& tint, const QPalette& palette);
// `tint`'s lightness moved away from `background` until text in it reaches kMinTextContrast there.
[[nodiscard]] QColor readableOn(const QColor& tint, const QColor& background);

// WCAG 2 relative luminance of `c`'s sRGB components (alpha ignored), 0 (black) to 1 (white).
[[nodiscard]] double relativeLuminance(const QColor& c);
// WCAG 2 contrast ratio of two opaque colours, 1 to 21.
[[nodiscard]] double contrastRatio(const QColor& a, const QColor& b);
// `over` drawn at its own alpha on opaque `under`.
[[nodiscard]] QColor composited(const QColor& over, const QColor& under);
// Whether `palette` is a dark one: its window darker than its text.
[[nodiscard]] bool isDark(const QPalette& palette);

// `base` at `opacity` (0 to 1).
[[nodiscard]] QColor withOpacity(QColor base, qreal opacity);
[[nodiscard]] QColor windowBackground();
[[nodiscard]] QColor secondaryText();
// A hairline (a divider, a row's bottom rule): the palette's text colour at `alpha` of 255, so
// it stays faint on a light window and a dark one.
[[nodiscard]] QColor hairline(int alpha = 40);
// A colour record's sRGB components (`red`, `green`, `blue` on a 0–1 scale) at `opacity`.
template <class Rgb> [[nodiscard]] QColor toQColor(const Rgb& rgb, qreal opacity = 1.0) {
    return QColor::fromRgbF(static_cast<float>(rgb.red), static_cast<float>(rgb.green),
                            static_cast<float>(rgb.blue), static_cast<float>(opacity));
}

} // namespace lintbrook::ui
