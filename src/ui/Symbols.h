#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QStringList>

namespace lintbrook::ui {

// Symbol names ("folder.badge.questionmark", "trash") are how the program names its icons.
// symbols.txt maps each to a bundled picture; a name missing from it draws a visible "?" mark
// rather than a blank square (and symbolsTest catches it).

[[nodiscard]] bool hasSymbol(const QString& name);
[[nodiscard]] QStringList knownSymbols();

// The symbol at `size` logical pixels, tinted with `tint` when it is valid.
[[nodiscard]] QPixmap symbolPixmap(const QString& name, int size, const QColor& tint = {},
                                   qreal devicePixelRatio = 1.0);
[[nodiscard]] QIcon symbolIcon(const QString& name, const QColor& tint = {});

} // namespace lintbrook::ui
