#include "ui/Style.h"

#include "ui/Colors.h"
#include "ui/Symbols.h"

#include <QFrame>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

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

QPushButton* borderedButton(const QString& text, const QFont& font, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(font);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: rgba(0,0,0,0.05); border: 1px solid rgba(0,0,0,0.18);"
                       " border-radius: 5px; padding: 2px 8px; }"
                       "QPushButton:pressed { background: rgba(0,0,0,0.14); }"
                       "QPushButton:disabled { color: rgba(0,0,0,0.3); }"));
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
    setText(title);
    setFont(captionFont());
    setAccessibleName(title);
    setCursor(Qt::PointingHandCursor);
}

void FilterPill::setActive(bool active) {
    if (m_active == active)
        return;
    m_active = active;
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
