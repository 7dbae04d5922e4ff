#include "orphans/views/OrphanRow.h"

#include "orphans/OrphanItem.h"
#include "orphans/views/OrphanListModel.h"
#include "ui/Colors.h"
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

ui::CheckRowDelegate::Metrics rowMetrics() {
    ui::CheckRowDelegate::Metrics metrics;
    const int lines =
        QFontMetrics(ui::bodyFont()).height() + 1 + QFontMetrics(ui::smallCaptionFont()).height();
    metrics.height = kPadV + lines + kPadV + 1; // + the divider
    return metrics;
}

bool isHeader(const QModelIndex& index) {
    return index.data(OrphanListModel::IsHeaderRole).toBool();
}

} // namespace

OrphanRow::OrphanRow(QObject* parent)
    : ui::CheckRowDelegate(rowMetrics(), parent) {}

QRect OrphanRow::dotRect(const QRect& row) const {
    const QRect content = contentRect(row);
    return {content.left(), content.top() + (content.height() - 1 - kDot) / 2, kDot, kDot};
}

void OrphanRow::paintContent(QPainter* painter, const QStyleOptionViewItem& option, const QRect& content,
                             const QModelIndex& index) const {
    const auto rating = static_cast<SafetyRating>(index.data(OrphanListModel::SafetyRole).toInt());
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(ui::color(color(rating)));
    painter->drawEllipse(dotRect(option.rect));

    const QRect body = content.adjusted(0, 0, 0, -1); // above the divider
    const QRect size(body.right() - kSizeWidth + 1, body.top(), kSizeWidth, body.height());
    painter->setFont(ui::captionFont());
    painter->setPen(ui::secondaryText());
    painter->drawText(size, Qt::AlignRight | Qt::AlignVCenter,
                      index.data(OrphanListModel::SizeTextRole).toString());

    const int textLeft = body.left() + kDot + kDotGap;
    const int textWidth = std::max(0, size.left() - 8 - textLeft);
    const QFontMetrics nameMetrics(ui::bodyFont());
    const QFontMetrics pathMetrics(ui::smallCaptionFont());
    const int block = nameMetrics.height() + 1 + pathMetrics.height();
    const int top = body.top() + (body.height() - block) / 2;
    painter->setFont(ui::bodyFont());
    painter->setPen(option.palette.color(QPalette::Text));
    painter->drawText(
        QRect(textLeft, top, textWidth, nameMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
        nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, textWidth));
    painter->setFont(ui::smallCaptionFont());
    painter->setPen(ui::secondaryText());
    painter->drawText(
        QRect(textLeft, top + nameMetrics.height() + 1, textWidth, pathMetrics.height()),
        Qt::AlignLeft | Qt::AlignVCenter,
        pathMetrics.elidedText(index.data(ui::PathRole).toString(), Qt::ElideMiddle, textWidth));

    painter->setPen(QColor(0, 0, 0, 30));
    const int y = option.rect.bottom();
    painter->drawLine(option.rect.left() + kDividerIndent, y, option.rect.right(), y);
}

OrphanListDelegate::OrphanListDelegate(QObject* parent)
    : QStyledItemDelegate(parent)
    , m_row(new OrphanRow(this)) {}

void OrphanListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    if (!isHeader(index))
        m_row->paint(painter, option, index);
}

QSize OrphanListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (isHeader(index))
        return {option.rect.width(), m_headerHeight};
    return m_row->sizeHint(option, index);
}

bool OrphanListDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
    return !isHeader(index) && m_row->editorEvent(event, model, option, index);
}

bool OrphanListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (event->type() != QEvent::ToolTip || isHeader(index))
        return false;
    // The dot is small: accept a few pixels around it.
    if (!m_row->dotRect(option.rect).adjusted(-3, -3, 3, 3).contains(event->pos())) {
        QToolTip::hideText();
        return false;
    }
    const auto rating = static_cast<SafetyRating>(index.data(OrphanListModel::SafetyRole).toInt());
    QToolTip::showText(event->globalPos(), explanation(rating), view->viewport());
    return true;
}

} // namespace lintbrook
