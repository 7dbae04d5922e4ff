/*
 * Turns colour names into concrete colours and keeps coloured text readable. A lookup by name goes
 * through a cache for the current application palette, then to the palette itself or to a fixed
 * hue. On Linux that hue is passed to readableOn, which steps its lightness until the worst
 * contrast over the backgrounds is high enough. The luminance, contrast and compositing functions
 * underneath are pure calculations; the cache is the one state kept between calls.
 */
#include "ui/Colors.h"

#include "core/Host.h"

#include <QApplication>
#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

namespace lintbrook::ui {

namespace {

// The hue of each meaning colour, as the macOS system shows it.
QColor systemColor(NamedColor name) {
    // The accent and secondary colours have no fixed hue and give an invalid QColor here;
    // color(name, palette) answers both before it gets this far.
    switch (name) {
    case NamedColor::green:
        return {0x34, 0xC7, 0x59};
    case NamedColor::yellow:
        return {0xE6, 0xB8, 0x00};
    case NamedColor::orange:
        return {0xFF, 0x95, 0x00};
    case NamedColor::red:
        return {0xFF, 0x3B, 0x30};
    case NamedColor::blue:
        return {0x00, 0x7A, 0xFF};
    case NamedColor::purple:
        return {0xAF, 0x52, 0xDE};
    case NamedColor::accent:
    case NamedColor::secondary:
        break;
    }
    return {};
}

// Undoes the sRGB encoding, since luminance has to be summed over linear light: an encoded 0.5 is
// only about 0.214 linear.
double linear(double channel) {
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

// The least contrast of text in `tint` on each of `backgrounds` and on `tint`'s wash over them.
double worstContrast(const QColor& tint, std::initializer_list<QColor> backgrounds, qreal wash) {
    // 21 is the highest ratio there is, black against white, so the first background measured can
    // only lower or equal it.
    double worst = 21;
    for (const QColor& background : backgrounds) {
        worst = std::min(worst, contrastRatio(tint, background));
        // The wash is made from the shade under test, so it changes with each step and has to be
        // measured again.
        if (wash > 0)
            worst = std::min(worst, contrastRatio(tint, composited(withOpacity(tint, wash), background)));
    }
    return worst;
}

// Moves `tint`'s HSL lightness one hundredth at a time (down on a light background, up on a dark
// one) until `enough` holds; hue and saturation stay.
template <class Enough> QColor shifted(const QColor& tint, bool lighten, Enough enough) {
    // Tested before the HSL conversion so that a tint that already passes comes back exactly as
    // given, alpha included.
    if (enough(tint))
        return tint;
    QColor shade = tint.toHsl();
    shade.setAlpha(255);
    // Hue and saturation are read once and reused for each step, so rounding in the shades made
    // along the way cannot make them drift.
    const float hue = shade.hslHueF();
    const float saturation = shade.hslSaturationF();
    float lightness = shade.lightnessF();
    while (!enough(shade)) {
        lightness += lighten ? 0.01F : -0.01F;
        // Also ends the loop when no shade passes: the step that would reach pure black or white
        // is dropped and the last shade before it is returned.
        if (lightness <= 0 || lightness >= 1)
            break;
        shade = QColor::fromHslF(hue, saturation, lightness);
    }
    return shade.toRgb();
}

} // namespace

double relativeLuminance(const QColor& c) {
    const QColor rgb = c.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

// The lighter colour goes on top, so the order of the arguments does not matter. Black and white
// give 1.05 / 0.05 = 21, equal colours give 1.
double contrastRatio(const QColor& a, const QColor& b) {
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Mixes the encoded components, not linear light: white at alpha 0.2 over black gives 0.2 in each
// channel. The result is opaque, whatever the alpha of `under`.
QColor composited(const QColor& over, const QColor& under) {
    const QColor top = over.toRgb();
    const QColor bottom = under.toRgb();
    const float a = top.alphaF();
    const auto mix = [a](float t, float b) { return t * a + b * (1 - a); };
    return QColor::fromRgbF(mix(top.redF(), bottom.redF()), mix(top.greenF(), bottom.greenF()),
                            mix(top.blueF(), bottom.blueF()));
}

bool isDark(const QPalette& palette) {
    return relativeLuminance(palette.color(QPalette::Window)) <
           relativeLuminance(palette.color(QPalette::WindowText));
}

QColor readableOn(const QColor& tint, const QPalette& palette) {
    // The list's array lives as long as `backgrounds`, and the lambda that refers to it runs only
    // within this call.
    const auto backgrounds = {palette.color(QPalette::Window), palette.color(QPalette::Base),
                              palette.color(QPalette::AlternateBase)};
    return shifted(tint, isDark(palette), [&](const QColor& shade) {
        return worstContrast(shade, backgrounds, kStrongestWash) >= kMinTextContrast;
    });
}

QColor readableOn(const QColor& tint, const QColor& background) {
    // Near this luminance black and white text contrast about equally: at 0.18, white reaches 1.05
    // / 0.23 = 4.57 and black 0.23 / 0.05 = 4.6. Darker backgrounds leave more room upwards,
    // lighter ones downwards.
    const bool lighten = relativeLuminance(background) < 0.18;
    return shifted(tint, lighten, [&](const QColor& shade) {
        return worstContrast(shade, {background}, 0) >= kMinTextContrast;
    });
}

QColor color(NamedColor name, const QPalette& palette) {
    switch (name) {
    case NamedColor::accent:
        return palette.color(QPalette::Highlight);
    case NamedColor::secondary:
        return palette.color(QPalette::PlaceholderText);
    default:
        break;
    }
    const QColor hue = systemColor(name);
    return kPlatformProfile == Profile::Linux ? readableOn(hue, palette) : hue;
}

QColor color(NamedColor name) {
    // Rows ask for their colour on every paint: the shades are worked out once per palette.
    static qint64 cachedFor = 0;
    static std::array<QColor, 8> cached;
    const QPalette palette = QApplication::palette();
    // The key changes when the palette does, and all shades are dropped together because each was
    // fitted to the old backgrounds.
    if (palette.cacheKey() != cachedFor) {
        cachedFor = palette.cacheKey();
        cached.fill(QColor());
    }
    // The name's numeric value is the index, so the array has to grow with NamedColor; at() throws
    // for a value past the end.
    QColor& slot = cached.at(static_cast<size_t>(name));
    if (!slot.isValid())
        slot = color(name, palette);
    return slot;
}

// Replaces the alpha `base` had instead of multiplying it.
QColor withOpacity(QColor base, qreal opacity) {
    base.setAlphaF(static_cast<float>(opacity));
    return base;
}

QColor windowBackground() {
    return QApplication::palette().color(QPalette::Window);
}

QColor secondaryText() {
    return QApplication::palette().color(QPalette::PlaceholderText);
}

QColor hairline(int alpha) {
    QColor line = QApplication::palette().color(QPalette::WindowText);
    line.setAlpha(alpha);
    return line;
}

} // namespace lintbrook::ui
