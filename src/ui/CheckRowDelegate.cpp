/*
 * Lays out, paints and handles clicks for a row split into three side-by-side columns. The same
 * rectangle methods serve painting and hit testing, so what is drawn and what reacts stay in step
 * when the metrics change. Painting goes from the hover fill up to the subclass's content, and a
 * click becomes a write to the model or a call to the file manager. No row state is kept here: it
 * is read from the index each time.
 */
#include "ui/CheckRowDelegate.h"

#include "ui/Colors.h"
#include "ui/RecordListModel.h"
#include "ui/Reveal.h"
#include "ui/Style.h"
#include "ui/Symbols.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace lintbrook::ui {

namespace {
constexpr int kRevealIcon = 14;
}

CheckRowDelegate::CheckRowDelegate(Metrics metrics, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_metrics(metrics) {}

QRect CheckRowDelegate::checkboxRect(const QRect& row) const {
    return {row.left() + m_metrics.paddingH, row.top(), m_metrics.checkboxWidth, row.height()};
}

// QRect::right() is the last pixel inside, hence the + 1. With the default metrics, a row 400 wide
// from x 0 gives 399 - 12 - 36 + 1 = 352, so the column covers 352 to 387.
QRect CheckRowDelegate::revealRect(const QRect& row) const {
    return {row.right() - m_metrics.paddingH - m_metrics.revealWidth + 1, row.top(), m_metrics.revealWidth,
            row.height()};
}

// Takes what the two columns leave, 42 to 351 in a 400 wide row. Below 90 pixels they overlap and
// the width turns negative, so subclasses must cope with an invalid rectangle.
QRect CheckRowDelegate::contentRect(const QRect& row) const {
    const QRect check = checkboxRect(row);
    const QRect reveal = revealRect(row);
    return {check.right() + 1, row.top(), reveal.left() - check.right() - 1, row.height()};
}

QSize CheckRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return {m_metrics.paddingH * 2 + m_metrics.checkboxWidth + m_metrics.revealWidth + 200, m_metrics.height};
}

void CheckRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                             const QModelIndex& index) const {
    painter->save();
    if (option.state & QStyle::State_MouseOver)
        painter->fillRect(option.rect, hairline(10));
    if (option.state & QStyle::State_HasFocus) {
        // The keyboard's current row (Space ticks it, Enter reveals it).
        painter->setPen(QPen(withOpacity(color(NamedColor::accent), 0.8), 1));
        // Without this, drawRect would fill the row with whatever brush the painter came with.
        painter->setBrush(Qt::NoBrush);
        // A one pixel outline reaches one pixel past the rectangle's width and height, so the
        // right and bottom edges are pulled in to keep it inside the row.
        painter->drawRect(option.rect.adjusted(1, 0, -2, -1));
    }

    // A row without a check state (one that only informs) has no tick box to draw.
    const QVariant checkState = index.data(Qt::CheckStateRole);
    if (checkState.isValid()) {
        QStyleOptionButton box;
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        const int indicator = style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, option.widget);
        const QRect check = checkboxRect(option.rect);
        box.rect = QRect(check.left(), check.center().y() - indicator / 2, indicator, indicator);
        box.state = QStyle::State_Enabled |
                    (checkState.toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off);
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
    }

    paintReveal(painter, option, revealRect(option.rect));
    painter->restore();

    // A second save gives the subclass the caller's painter state, not the pen and brush set
    // above.
    painter->save();
    paintContent(painter, option, contentRect(option.rect), index);
    painter->restore();
}

void CheckRowDelegate::paintReveal(QPainter* painter, const QStyleOptionViewItem&,
                                   const QRect& reveal) const {
    const QRect icon(reveal.center().x() - kRevealIcon / 2, reveal.center().y() - kRevealIcon / 2,
                     kRevealIcon, kRevealIcon);
    painter->drawPixmap(icon, symbolPixmap(QStringLiteral("folder"), kRevealIcon, {},
                                           painter->device()->devicePixelRatioF()));
}

bool CheckRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    const auto toggle = [&] {
        // An invalid value would read as 0, which is Qt::Unchecked, and the click would then write
        // a tick.
        if (!index.data(Qt::CheckStateRole).isValid())
            return; // nothing to tick
        const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
        model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    };
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        // The press is claimed but changes nothing; the release acts.
        return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // Letting go outside the row cancels the click.
        if (mouse->button() != Qt::LeftButton || !option.rect.contains(mouse->position().toPoint()))
            return false;
        // The whole column counts, not just the icon, while the padding to its right still
        // toggles.
        if (revealRect(option.rect).contains(mouse->position().toPoint()))
            revealInFileManager(index.data(PathRole).toString());
        else
            toggle();
        return true;
    }
    default:
        return false;
    }
}

QSize rowTagSize(const QString& text) {
    constexpr int paddingH = 6;
    constexpr int paddingV = 1;
    // Must be the font paintRowTag draws with, or the text will not fit its box.
    const QFontMetrics metrics(smallCaptionFont());
    return {metrics.horizontalAdvance(text) + 2 * paddingH, metrics.height() + 2 * paddingV};
}

// Leaves its pen, brush and font set on the painter, so callers that draw on must set their own.
void paintRowTag(QPainter* painter, const QRect& box, const QString& text, const QColor& fill,
                 const QColor& ink) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(QRectF(box), 4, 4);
    painter->setFont(smallCaptionFont());
    painter->setPen(ink);
    painter->drawText(box, Qt::AlignCenter, text);
}

} // namespace lintbrook::ui
