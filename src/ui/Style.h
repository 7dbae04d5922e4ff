#pragma once

#include "core/NamedColor.h"

#include <QAbstractButton>
#include <QColor>
#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QWidget>
#include <functional>

namespace lintbrook::ui {

// Text styles (pixel sizes of a desktop UI: title2 17 bold, title3 15, body 13, caption 11,
// smaller caption 10). On Linux body is the desktop's own font and the others keep their ratio to
// it, so they follow the size the user chose. The bundled fonts draw every digit at one width, so sizes in a
// column line up without a font feature (which Qt 6.4 cannot select).
[[nodiscard]] QFont title2Font();
[[nodiscard]] QFont title3Font();
[[nodiscard]] QFont bodyFont();
[[nodiscard]] QFont captionFont();
[[nodiscard]] QFont smallCaptionFont();
[[nodiscard]] QFont headlineFont();
// A file's name or path as one line of a row: a newline or other control character in it (a
// name may hold one) is shown as \xNN instead of breaking the row over the lines below it.
[[nodiscard]] QString oneLine(const QString& text);
// `font` at `weight` (medium, semibold).
[[nodiscard]] QFont weighted(QFont font, QFont::Weight weight);

// Calls `apply` now and again whenever the application's palette changes (the desktop went dark
// or light), for as long as `owner` lives: for colours a widget was given once (a style sheet, a
// text colour) rather than asked for at each paint.
void followPalette(QObject* owner, std::function<void()> apply);
// Gives `widget` the text colour `ink` returns, now and after each palette change.
void setTextColor(QWidget* widget, std::function<QColor()> ink);

// Shows `symbol` as `button`'s icon, drawn again in the new colours after a palette change.
void setSymbol(QAbstractButton* button, const QString& symbol);

// A label in caption font and the secondary colour (status lines, counts, sizes).
[[nodiscard]] QLabel* secondaryCaption(const QString& text, QWidget* parent = nullptr);

// The filled, prominent button style (Scan, Move to Trash); `tint` is its fill colour.
[[nodiscard]] QPushButton* prominentButton(const QString& text, const QString& symbol = {},
                                           NamedColor tint = NamedColor::accent, QWidget* parent = nullptr);
// The bordered button style; caption font unless `font` says otherwise.
[[nodiscard]] QPushButton* borderedButton(const QString& text, const QFont& font = captionFont(),
                                          QWidget* parent = nullptr);
// A plain button in the platform's default style, caption font.
[[nodiscard]] QPushButton* plainButton(const QString& text, QWidget* parent = nullptr);
// An icon-only button in the bordered style; `accessibleName` says what it does and is its tooltip.
[[nodiscard]] QToolButton* borderedIconButton(const QString& symbol, const QString& accessibleName,
                                              int iconSize = 13, QWidget* parent = nullptr);
// A borderless icon-only button; `accessibleName` says what it does ("Reveal").
[[nodiscard]] QToolButton* iconButton(const QString& symbol, const QString& accessibleName, int iconSize = 14,
                                      QWidget* parent = nullptr);

// A rounded filter pill: caption text padded 10 × 4, radius 12; filled with `tint` at 0.2 and
// outlined in `tint` when active, outlined in the secondary colour at 0.3 otherwise.
class FilterPill : public QAbstractButton {
    Q_OBJECT

public:
    FilterPill(const QString& title, NamedColor tint, QWidget* parent = nullptr);

    void setActive(bool active);
    [[nodiscard]] bool isActive() const { return m_active; }
    [[nodiscard]] QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    NamedColor m_tint;
    bool m_active = false;
};

// A small coloured tag: an optional symbol and a text in smaller caption font, both in `tint`,
// padded 6 × 2 on `tint` at 0.12, radius 8.
class Badge : public QWidget {
    Q_OBJECT

public:
    Badge(const QString& text, const QString& symbol, NamedColor tint, QWidget* parent = nullptr);
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] const QString& text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QString m_symbol;
    NamedColor m_tint;
};

// The centred empty state of a result list: a large symbol and a line of secondary text.
class EmptyState : public QWidget {
    Q_OBJECT

public:
    EmptyState(const QString& symbol, const QString& text, QWidget* parent = nullptr);
    [[nodiscard]] QString text() const;

private:
    QLabel* m_text;
};

// A plain button (no border) on a rounded fill: a symbol and a text 4 apart, padded by
// `padding`; the fill is clear until setFill gives one (a highlighted crumb).
class TintedButton : public QPushButton {
    Q_OBJECT

public:
    TintedButton(const QString& text, const QString& symbol, const QFont& font, QMargins padding, int radius,
                 QWidget* parent = nullptr);

    void setFill(const QColor& fill);
    [[nodiscard]] const QColor& fill() const { return m_fill; }
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_symbol;
    QMargins m_padding;
    int m_radius;
    QColor m_fill = Qt::transparent;
};

// A small filled disc (a legend mark).
class ColorDot : public QWidget {
    Q_OBJECT

public:
    explicit ColorDot(const QColor& color, int diameter = 10, QWidget* parent = nullptr);
    [[nodiscard]] const QColor& color() const { return m_color; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

// A horizontal divider line.
[[nodiscard]] QWidget* divider(QWidget* parent = nullptr);

} // namespace lintbrook::ui
