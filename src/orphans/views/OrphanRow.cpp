/*
 * Paints the content of one orphan's row and answers tooltips on its rating dot. Both paintContent
 * and helpEvent read the record from the scanner's list through the index's SourceRowRole, so that
 * list must be the one the model grouped. They also share dotRect, which keeps the hover area on
 * the painted dot. rowMetrics fixes the row height from the same fonts that paintContent draws
 * with, so a changed font or gap has to change in both.
 */
#include "orphans/views/OrphanRow.h"

#include "orphans/OrphanItem.h"
#include "orphans/OrphanScanner.h"
#include "ui/Colors.h"
#include "ui/RecordListModel.h"
#include "ui/Style.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>

namespace lintbrook {

namespace {

constexpr int kPadV = 4;
constexpr int kDot = 8;
constexpr int kDotGap = 6;
constexpr int kSizeWidth = 80;
constexpr int kDividerIndent = 42;

// With font heights of 17 and 13, the lines take 17 + 1 + 13 = 31 and the row is 4 + 31 + 4 + 1 =
// 40 high.
ui::CheckRowDelegate::Metrics rowMetrics() {
    ui::CheckRowDelegate::Metrics metrics;
    const int lines =
        QFontMetrics(ui::bodyFont()).height() + 1 + QFontMetrics(ui::smallCaptionFont()).height();
    metrics.height = kPadV + lines + kPadV + 1; // + the divider
    return metrics;
}

} // namespace

OrphanRow::OrphanRow(const OrphanScanner* scanner, QObject* parent)
    : ui::CheckRowDelegate(rowMetrics(), parent)
    , m_scanner(scanner) {}

QRect OrphanRow::dotRect(const QRect& row) const {
    const QRect content = contentRect(row);
    // The 1 taken off is the divider, so the dot is centred in the space above it: in a content
    // height of 40 it starts at (40 - 1 - 8) / 2 = 15.
    return {content.left(), content.top() + (content.height() - 1 - kDot) / 2, kDot, kDot};
}

void OrphanRow::paintContent(QPainter* painter, const QStyleOptionViewItem& option, const QRect& content,
                             const QModelIndex& index) const {
    // The index's own row won't do here: it counts header rows and follows the sorted groups, not
    // the scanner's order.
    const OrphanItem& item = m_scanner->items().at(index.data(ui::SourceRowRole).toInt());
    const SafetyRating rating = item.safety;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ui::color(color(rating)));
    painter->drawEllipse(dotRect(option.rect));

    const QRect body = content.adjusted(0, 0, 0, -1); // above the divider
    // QRect::right() is the last pixel inside, hence the + 1: with right at 499 the column starts
    // at 420 and covers 80 pixels.
    const QRect size(body.right() - kSizeWidth + 1, body.top(), kSizeWidth, body.height());
    painter->setFont(ui::captionFont());
    painter->setPen(ui::secondaryText());
    painter->drawText(size, Qt::AlignRight | Qt::AlignVCenter, item.formattedSize());

    const int textLeft = body.left() + kDot + kDotGap;
    // The text ends 8 short of the size column. In a very narrow view the difference turns
    // negative, and 0 then leaves no room for text instead of a negative width.
    const int textWidth = std::max(0, size.left() - 8 - textLeft);
    const QFontMetrics nameMetrics(ui::bodyFont());
    const QFontMetrics pathMetrics(ui::smallCaptionFont());
    const int block = nameMetrics.height() + 1 + pathMetrics.height();
    const int top = body.top() + (body.height() - block) / 2;
    painter->setFont(ui::bodyFont());
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(QRect(textLeft, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(ui::oneLine(item.name), Qt::ElideRight, textWidth));
    painter->setFont(ui::smallCaptionFont());
    painter->setPen(ui::secondaryText());
    // Cut in the middle, a long path keeps its start and its end, where the file name and the
    // detail are. The separator is added only when there is a detail to follow it.
    painter->drawText(
        QRect(textLeft, top + nameMetrics.height() + 1, textWidth, pathMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        pathMetrics.elidedText(ui::oneLine(item.detail.isEmpty()
                                               ? item.path
                                               : item.path + QStringLiteral(" \u00b7 ") + item.detail),
                               Qt::ElideMiddle, textWidth));

    // Drawn on the last pixel line of the row, the one rowMetrics adds for it and `body` leaves
    // out.
    painter->setPen(ui::hairline(30));
    const int y = option.rect.bottom();
    painter->drawLine(option.rect.left() + kDividerIndent, y, option.rect.right(), y);
}

// Returns true only when it has shown a tooltip. The event's position and option.rect are both in
// viewport coordinates, so they can be compared directly.
bool OrphanRow::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                          const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip)
        return false;
    // The dot is small: accept a few pixels around it.
    if (!dotRect(option.rect).adjusted(-3, -3, 3, 3).contains(event->pos())) {
        // Takes down a tooltip still showing from a dot when the pointer now rests elsewhere on a
        // row.
        QToolTip::hideText();
        return false;
    }
    const SafetyRating rating = m_scanner->items().at(index.data(ui::SourceRowRole).toInt()).safety;
    QToolTip::showText(event->globalPos(), explanation(rating), view->viewport());
    return true;
}

} // namespace lintbrook
