#include "ui/Colors.h"

#include <QApplication>
#include <QPalette>

namespace lintbrook::ui {

QColor color(NamedColor name) {
    switch (name) {
    case NamedColor::green:
        return QColor(0x34, 0xC7, 0x59);
    case NamedColor::yellow:
        return QColor(0xE6, 0xB8, 0x00);
    case NamedColor::orange:
        return QColor(0xFF, 0x95, 0x00);
    case NamedColor::red:
        return QColor(0xFF, 0x3B, 0x30);
    case NamedColor::blue:
        return QColor(0x00, 0x7A, 0xFF);
    case NamedColor::purple:
        return QColor(0xAF, 0x52, 0xDE);
    case NamedColor::accent:
        return QApplication::palette().color(QPalette::Highlight);
    case NamedColor::secondary:
        return secondaryText();
    }
    return {};
}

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

} // namespace lintbrook::ui
