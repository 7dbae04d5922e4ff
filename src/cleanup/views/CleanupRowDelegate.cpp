/*
 * Paints a row in an order that later steps depend on: the size first, because its width decides
 * what the text column gets, then the name with its tag, the detail and the path while y moves
 * down, and the divider last. rowHeight() adds up the same paddings, fonts and gaps that
 * paintContent() steps through, so a change to one must be made in the other.
 */
#include "cleanup/views/CleanupRowDelegate.h"

#include "ui/Colors.h"
#include "ui/Style.h"

#include <QPainter>

namespace lintbrook {

namespace {

constexpr int kPaddingV = 6;
constexpr int kSpacing = 8;     // between the text column and the size
constexpr int kLineSpacing = 2; // between the lines of the text column
constexpr int kDividerIndent = 42;

QFont nameFont() {
    QFont font = ui::bodyFont();
    font.setWeight(QFont::Medium);
    return font;
}

QFont sizeFont() {
    QFont font = ui::captionFont();
    font.setWeight(QFont::DemiBold); // the bundled fonts' digits are of equal width already
    return font;
}

// The name and its tag share one line, so the taller of the two sets its height.
int titleHeight() {
    return std::max(QFontMetrics(nameFont()).height(), ui::rowTagSize(QStringLiteral("Xg")).height());
}

} // namespace

CleanupRowDelegate::CleanupRowDelegate(const ui::RecordListModel<CleanupItem>* model, QObject* parent)
    : ui::CheckRowDelegate(Metrics{12, 30, 30, rowHeight()}, parent)
    , m_model(model) {}

int CleanupRowDelegate::rowHeight() {
    const int caption = QFontMetrics(ui::captionFont()).height();
    // With a title of 20 and captions of 14 this is 12 + 20 + 28 + 4 = 64; painting starts the
    // lines at 6, 28 and 44 and ends at 58, leaving 6 below.
    return 2 * kPaddingV + titleHeight() + 2 * caption + 2 * kLineSpacing;
}

void CleanupRowDelegate::paintContent(QPainter* painter, const QStyleOptionViewItem& option,
                                      const QRect& content, const QModelIndex& index) const {
    // The view may show a filtered list, so the record is looked up by its source row, not by
    // index.row().
    const CleanupItem& item = m_model->record(index.data(ui::SourceRowRole).toInt());
    const QColor primary = option.palette.color(QPalette::Text);
    painter->setRenderHint(QPainter::Antialiasing);

    // The size at the trailing end, centred vertically; the text column takes what is left.
    const QString size = item.formattedSize();
    const QFontMetrics sizeMetrics(sizeFont());
    const int sizeWidth = sizeMetrics.horizontalAdvance(size);
    painter->setFont(sizeFont());
    painter->setPen(primary);
    // QRect::right() is left + width - 1, so the extra pixel makes the box end exactly at the
    // content's edge: right 499 and a size 60 wide give 439 to 499.
    painter->drawText(QRect(content.right() - sizeWidth, content.top(), sizeWidth + 1, content.height()),
                      Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip, size);

    const int left = content.left();
    const int width = std::max(0, content.width() - sizeWidth - kSpacing);
    int y = option.rect.top() + kPaddingV;

    // Name, then the category tag; the name gives way when the line is short.
    const int title = titleHeight();
    const QSize tag = ui::rowTagSize(item.category);
    const QFontMetrics nameMetrics(nameFont());
    // The tag keeps its full width and the name is cut to what remains; max() keeps a very narrow
    // row from asking for a negative width.
    const QString name = nameMetrics.elidedText(ui::oneLine(item.name), Qt::ElideRight,
                                                std::max(0, width - tag.width() - ui::kRowTagGap));
    const int nameWidth = nameMetrics.horizontalAdvance(name);
    painter->setFont(nameFont());
    painter->drawText(QRect(left, y, nameWidth + 1, title),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, name);
    const QRect tagBox(QPoint(left + nameWidth + ui::kRowTagGap, y + (title - tag.height()) / 2), tag);
    ui::paintRowTag(painter, tagBox, item.category, ui::withOpacity(ui::secondaryText(), 0.15), primary);
    y += title + kLineSpacing;

    // The detail, then the path, one line each.
    const QFontMetrics caption(ui::captionFont());
    painter->setFont(ui::captionFont());
    painter->setPen(ui::secondaryText());
    painter->drawText(QRect(left, y, width, caption.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      caption.elidedText(item.detail, Qt::ElideRight, width));
    y += caption.height() + kLineSpacing;
    painter->setPen(ui::withOpacity(ui::secondaryText(), 0.7));
    painter->drawText(QRect(left, y, width, caption.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      caption.elidedText(ui::oneLine(item.path), Qt::ElideRight, width));

    painter->setPen(ui::hairline(40));
    painter->drawLine(option.rect.left() + kDividerIndent, option.rect.bottom(), option.rect.right(),
                      option.rect.bottom());
}

} // namespace lintbrook
