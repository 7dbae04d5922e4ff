#include "ui/Style.h"

#include "core/FileAccess.h"
#include "ui/ChosenButton.h"
#include "ui/Colors.h"
#include "ui/Symbols.h"

#include <QFile>
#include <QFontInfo>
#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

namespace lintbrook::ui {

namespace {

QFont sizedFont(int pixels, int weight = QFont::Normal) {
    QFont font;
    font.setPixelSize(pixels);
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

QString cssColor(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

} // namespace

QFont title2Font() {
    return sizedFont(17, QFont::Bold);
}
QFont title3Font() {
    return sizedFont(15);
}
QString oneLine(const QString& text) {
    const bool plain = std::none_of(text.cbegin(), text.cend(),
                                    [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
    return plain ? text : escapedFileName(QFile::encodeName(text));
}

QFont bodyFont() {
    return sizedFont(13);
}
QFont captionFont() {
    return sizedFont(11);
}
QFont smallCaptionFont() {
    return sizedFont(10);
}
QFont headlineFont() {
    return sizedFont(13, QFont::DemiBold);
}

QFont weighted(QFont font, QFont::Weight weight) {
    font.setWeight(weight);
    return font;
}

QLabel* secondaryCaption(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setFont(captionFont());
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, secondaryText());
    label->setPalette(palette);
    return label;
}

QPushButton* prominentButton(const QString& text, const QString& symbol, NamedColor tint, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(bodyFont());
    if (!symbol.isEmpty()) {
        button->setIcon(symbolIcon(symbol, Qt::white));
        button->setIconSize(QSize(14, 14));
    }
    const QColor fill = color(tint);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; border: none;"
                       " border-radius: 6px; padding: 4px 12px; }"
                       "QPushButton:pressed { background: %2; }"
                       "QPushButton:disabled { background: %3; color: rgba(255,255,255,0.8); }")
            .arg(cssColor(fill), cssColor(fill.darker(120)), cssColor(withOpacity(fill, 0.4))));
    return button;
}

// The bordered look, for a push button (`kind` "QPushButton", padded 2 × 8) or an icon-only tool
// button ("QToolButton", padded 2 × 4).
QString borderedSheet(const QString& kind, int padH) {
    return QStringLiteral("%1 { background: rgba(0,0,0,0.05); border: 1px solid rgba(0,0,0,0.18);"
                          " border-radius: 5px; padding: 2px %2px; }"
                          "%1:pressed { background: rgba(0,0,0,0.14); }"
                          "%1:disabled { color: rgba(0,0,0,0.3); }")
        .arg(kind)
        .arg(padH);
}

QPushButton* borderedButton(const QString& text, const QFont& font, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(font);
    button->setStyleSheet(borderedSheet(QStringLiteral("QPushButton"), 8));
    return button;
}

QToolButton* borderedIconButton(const QString& symbol, const QString& accessibleName, int iconSize,
                                QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(symbolIcon(symbol));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(borderedSheet(QStringLiteral("QToolButton"), 4));
    return button;
}

QPushButton* plainButton(const QString& text, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(captionFont());
    return button;
}

QToolButton* iconButton(const QString& symbol, const QString& accessibleName, int iconSize, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(symbolIcon(symbol));
    button->setIconSize(QSize(iconSize, iconSize));
    button->setAutoRaise(true);
    button->setAccessibleName(accessibleName);
    button->setToolTip(accessibleName);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

FilterPill::FilterPill(const QString& title, NamedColor tint, QWidget* parent)
    : QAbstractButton(parent)
    , m_tint(tint) {
    makeChoosable(this);
    setText(title);
    setFont(captionFont());
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
}

void FilterPill::setActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
    setChosen(this, active);
    update();
}

QSize FilterPill::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(text()) + 20, metrics.height() + 8};
}

void FilterPill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor tint = color(m_tint);
    painter.setPen(QPen(m_active ? tint : withOpacity(secondaryText(), 0.3), 1));
    painter.setBrush(m_active ? withOpacity(tint, 0.2) : QColor(Qt::transparent));
    const qreal radius = std::min<qreal>(12, box.height() / 2);
    painter.drawRoundedRect(box, radius, radius);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

Badge::Badge(const QString& text, const QString& symbol, NamedColor tint, QWidget* parent)
    : QWidget(parent)
    , m_text(text)
    , m_symbol(symbol)
    , m_tint(tint) {
    setFont(smallCaptionFont());
    setAccessibleName(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize Badge::sizeHint() const {
    const QFontMetrics metrics(font());
    const int iconWidth = m_symbol.isEmpty() ? 0 : metrics.height() + 3;
    return {iconWidth + metrics.horizontalAdvance(m_text) + 12, metrics.height() + 4};
}

void Badge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tint = color(m_tint);
    painter.setPen(Qt::NoPen);
    painter.setBrush(withOpacity(tint, 0.12));
    const qreal radius = std::min<qreal>(8, height() / 2.0);
    painter.drawRoundedRect(QRectF(rect()), radius, radius);
    const QFontMetrics metrics(font());
    int x = 6;
    if (!m_symbol.isEmpty()) {
        const int side = metrics.height() - 2;
        painter.drawPixmap(x, (height() - side) / 2, symbolPixmap(m_symbol, side, tint, devicePixelRatioF()));
        x += side + 3;
    }
    painter.setPen(tint);
    painter.drawText(QRect(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

EmptyState::EmptyState(const QString& symbol, const QString& text, QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto* icon = new QLabel(this);
    icon->setPixmap(symbolPixmap(symbol, 40, secondaryText(), devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);
    m_text = new QLabel(text, this);
    m_text->setAlignment(Qt::AlignCenter);
    QPalette palette = m_text->palette();
    palette.setColor(QPalette::WindowText, secondaryText());
    m_text->setPalette(palette);
    layout->addWidget(m_text);
    layout->addStretch(1);
}

QString EmptyState::text() const {
    return m_text->text();
}

TintedButton::TintedButton(const QString& text, const QString& symbol, const QFont& font, QMargins padding,
                           int radius, QWidget* parent)
    : QPushButton(text, parent)
    , m_symbol(symbol)
    , m_padding(padding)
    , m_radius(radius) {
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TintedButton::setFill(const QColor& fill) {
    if (m_fill == fill)
        return;
    m_fill = fill;
    update();
}

QSize TintedButton::sizeHint() const {
    const QFontMetrics metrics(font());
    const int icon = QFontInfo(font()).pixelSize();
    return {m_padding.left() + icon + 4 + metrics.horizontalAdvance(text()) + m_padding.right(),
            m_padding.top() + metrics.height() + m_padding.bottom()};
}

void TintedButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(isDown() ? m_fill.darker(115) : m_fill);
    painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
    if (hasFocus()) {
        painter.setPen(QPen(withOpacity(color(NamedColor::accent), 0.6), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }
    const int side = QFontInfo(font()).pixelSize();
    const QRect content = rect().marginsRemoved(m_padding);
    painter.drawPixmap(content.left(), content.top() + (content.height() - side) / 2,
                       symbolPixmap(m_symbol, side, {}, devicePixelRatioF()));
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    painter.drawText(content.adjusted(side + 4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text());
}

ColorDot::ColorDot(const QColor& color, int diameter, QWidget* parent)
    : QWidget(parent)
    , m_color(color) {
    setFixedSize(diameter, diameter);
}

void ColorDot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    painter.drawEllipse(QRectF(rect()));
}

QWidget* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    QPalette palette = line->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 0, 40));
    line->setPalette(palette);
    return line;
}

} // namespace lintbrook::ui
