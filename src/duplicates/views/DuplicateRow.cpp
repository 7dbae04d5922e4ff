/*
 * Paints one copy's row from the scanner's current items, storing nothing per row. The model index
 * gives the item's number in the scanner's list, and from that come the verdict, the text and the
 * date. paintContent lays its parts out from both ends, the verdict from the left and the date
 * from the right, and gives the name and folder what remains. The column widths are measured once,
 * before the base class is built, with the same fonts the painting uses.
 */
#include "duplicates/views/DuplicateRow.h"

#include "duplicates/DuplicateScanner.h"
#include "ui/Colors.h"
#include "ui/GroupedListModel.h"
#include "ui/RecordListModel.h"
#include "ui/Style.h"
#include "ui/Symbols.h"

#include <QApplication>
#include <QPainter>

namespace lintbrook {

namespace {

constexpr int kIconWidth = 16;
constexpr int kLabelWidth = 40;
constexpr int kGap = 8;
const QString kReveal = QStringLiteral("Reveal");

// A free function because its result is passed to the base constructor. The widths follow the
// fonts: a body font 17 pixels high gives a row of 31, and the button is its word plus 20 pixels.
ui::CheckRowDelegate::Metrics rowMetrics() {
    ui::CheckRowDelegate::Metrics metrics;
    metrics.checkboxWidth = 20 + kGap;
    metrics.revealWidth = QFontMetrics(ui::captionFont()).horizontalAdvance(kReveal) + 20;
    metrics.height = QFontMetrics(ui::bodyFont()).height() + 14;
    return metrics;
}

// Whether the row at `index` is the last shown row of its group.
bool endsGroup(const QModelIndex& index) {
    // Rows of the grouped list include headers: with a header at 0, copies at 1 and 2 and a header
    // at 3, row 2 ends its group. Under another model no row does, so no divider is drawn.
    const auto* model = qobject_cast<const ui::GroupedListModel*>(index.model());
    if (!model)
        return false;
    const int next = index.row() + 1;
    return next >= model->rowCount() || model->isHeader(next);
}

} // namespace

DuplicateRow::DuplicateRow(const DuplicateScanner* scanner, QObject* parent)
    : ui::CheckRowDelegate(rowMetrics(), parent)
    , m_scanner(scanner) {}

QString DuplicateRow::shownText(const QModelIndex& index) const {
    // The source row is needed because the index's own row also counts the headers above it.
    const CleanupItem& item = m_scanner->items().at(index.data(ui::SourceRowRole).toInt());
    // The group's name is its first copy's, as its header shows it.
    QString groupName = item.name;
    // Without a grouped model or a filled group the item's own name stands in, so the two names
    // passed on are equal.
    if (const auto* model = qobject_cast<const ui::GroupedListModel*>(index.model()))
        if (const ui::GroupedListModel::Group* group =
                model->groupFor(index.data(ui::GroupKeyRole).toString());
            group && !group->sourceRows.isEmpty())
            groupName = m_scanner->items().at(group->sourceRows.constFirst()).name;
    return DuplicateScanner::rowText(item, groupName);
}

QString DuplicateRow::shownDate(const QModelIndex& index) const {
    const CleanupItem& item = m_scanner->items().at(index.data(ui::SourceRowRole).toInt());
    return DuplicateScanner::dateText(m_scanner->modified(item.path));
}

void DuplicateRow::paintContent(QPainter* painter, const QStyleOptionViewItem& option, const QRect& content,
                                const QModelIndex& index) const {
    const CleanupItem& item = m_scanner->items().at(index.data(ui::SourceRowRole).toInt());
    const QColor verdict = ui::color(item.selected ? NamedColor::red : NamedColor::green);
    // Drawn first and over the whole row, so that everything else lands on top of the tint.
    if (item.selected)
        painter->fillRect(option.rect, ui::withOpacity(ui::color(NamedColor::red), 0.04));

    const QFont caption = ui::captionFont();
    const int side = QFontMetrics(caption).height();
    const QRect icon(content.left(), content.center().y() - side / 2, kIconWidth, side);
    const QString symbol =
        item.selected ? QStringLiteral("trash.fill") : QStringLiteral("checkmark.circle.fill");
    // The symbol stays square and within its column: a caption 15 pixels high gives 15, one of 22
    // gives 16.
    const int pixels = std::min(side, kIconWidth);
    painter->drawPixmap(QRect(icon.center().x() - pixels / 2, icon.center().y() - pixels / 2, pixels, pixels),
                        ui::symbolPixmap(symbol, pixels, verdict, painter->device()->devicePixelRatioF()));

    QFont label = ui::smallCaptionFont();
    label.setWeight(QFont::Medium);
    painter->setFont(label);
    painter->setPen(verdict);
    // QRect::right() is the last pixel inside, hence the + 1. With content starting at 30 the icon
    // covers 30 to 45, the label 50 to 89, and the detail text starts at 98.
    const QRect labelRect(icon.right() + 1 + kGap / 2, content.top(), kLabelWidth, content.height());
    painter->drawText(labelRect, Qt::AlignLeft | Qt::AlignVCenter,
                      item.selected ? QStringLiteral("Delete") : QStringLiteral("Keep"));

    // The date at the trailing end, the name and folder in what is left (shortened in the middle).
    painter->setFont(caption);
    painter->setPen(ui::secondaryText());
    const QFontMetrics metrics(caption);
    const QString date = shownDate(index);
    // Marks where the detail text must end. With a content edge at 500 this is 492; a date 70
    // pixels wide moves it to 406, leaving a gap of 16. Without a date the text may use that
    // space.
    int detailRight = content.right() - kGap;
    if (!date.isEmpty()) {
        const int dateWidth = metrics.horizontalAdvance(date);
        painter->drawText(QRect(detailRight - dateWidth, content.top(), dateWidth + 1, content.height()),
                          Qt::AlignRight | Qt::AlignVCenter, date);
        detailRight -= dateWidth + 2 * kGap;
    }
    int detailLeft = labelRect.right() + 1 + kGap;
    if (m_scanner->isInReferenceFolder(item.path)) {
        // A copy in a folder the user keeps: a lock before its folder.
        painter->drawPixmap(QRect(detailLeft, icon.center().y() - pixels / 2, pixels, pixels),
                            ui::symbolPixmap(QStringLiteral("lock.fill"), pixels, ui::secondaryText(),
                                             painter->device()->devicePixelRatioF()));
        detailLeft += pixels + kGap / 2;
    }
    // In a very narrow row the left edge can pass the right one, and the width must not go
    // negative.
    const int detailWidth = std::max(0, detailRight - detailLeft);
    painter->drawText(QRect(detailLeft, content.top(), detailWidth, content.height()),
                      Qt::AlignLeft | Qt::AlignVCenter,
                      metrics.elidedText(ui::oneLine(shownText(index)), Qt::ElideMiddle, detailWidth));

    // Uses the full row rectangle, not the content part, so the divider also runs under the tick
    // box and the button.
    if (endsGroup(index)) {
        painter->setPen(ui::hairline(30));
        painter->drawLine(option.rect.left(), option.rect.bottom(), option.rect.right(),
                          option.rect.bottom());
    }
}

void DuplicateRow::paintReveal(QPainter* painter, const QStyleOptionViewItem& option,
                               const QRect& reveal) const {
    // A bordered button, as the platform draws one, with the word "Reveal".
    QStyleOptionButton button;
    const int height = QFontMetrics(ui::captionFont()).height() + 8;
    button.rect = QRect(reveal.left(), reveal.center().y() - height / 2, reveal.width(), height);
    button.state = QStyle::State_Enabled | QStyle::State_Raised;
    button.text = kReveal;
    button.fontMetrics = QFontMetrics(ui::captionFont());
    // The option may come without a widget; the application's style then draws the button.
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    // The style draws the text with the painter's font; the metrics in the option alone would not
    // change it.
    painter->setFont(ui::captionFont());
    style->drawControl(QStyle::CE_PushButton, &button, painter, option.widget);
}

} // namespace lintbrook
