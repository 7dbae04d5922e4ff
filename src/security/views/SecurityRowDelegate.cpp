/*
 * Measures and paints one finding's row. sizeHint() and paintContent() both fetch the finding
 * through the index's source row, take the text width from columnWidth() and the heights from
 * lines(), so the space reserved and the space painted follow the same sums. The detail is wrapped
 * by one helper for both jobs. A change to a font, gap or line count has to reach both paths, or
 * the text will not fit the row.
 */
#include "security/views/SecurityRowDelegate.h"

#include "ui/Colors.h"
#include "ui/Style.h"
#include "ui/Symbols.h"

#include <QAbstractItemView>
#include <QPainter>
#include <QTextLayout>

namespace lintbrook {

namespace {

constexpr int kPaddingV = 6;
constexpr int kSpacing = 8;     // between the row's parts
constexpr int kIconColumn = 18; // the threat icon's column
constexpr int kIconSize = 16;
constexpr int kColumnSpacing = 2; // between the lines of the text column
constexpr int kDetailMaxLines = 2;
constexpr int kDividerIndent = 50;

// Shared by measuring and painting, so the title's height and the name's width are worked out in
// the font that is drawn.
QFont nameFont() {
    QFont font = ui::bodyFont();
    font.setWeight(QFont::Medium);
    return font;
}

// `text` broken into at most `maxLines` lines of `width`; the last one elided when more follows.
QStringList wrappedLines(const QString& text, const QFont& font, int width, int maxLines) {
    QStringList lines;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // The last permitted line takes all the remaining text and is cut to the width with an
        // ellipsis. With maxLines 2, the first line is kept as wrapped and the second starts where
        // it ended; a remainder that fits is left whole.
        if (lines.size() == maxLines - 1) {
            lines.append(QFontMetrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight, width));
            break;
        }
        lines.append(text.mid(line.textStart(), line.textLength()));
    }
    layout.endLayout();
    // The result has at least one line, so an empty detail still takes up one line's height.
    if (lines.isEmpty())
        lines.append(QString());
    return lines;
}

} // namespace

SecurityRowDelegate::SecurityRowDelegate(const ui::RecordListModel<SecurityFinding>* model, QObject* parent)
    : ui::CheckRowDelegate(Metrics{12, 20 + kSpacing, kSpacing + 20, 0}, parent)
    , m_model(model) {}

// Takes the side paddings, tick box and folder button off the row, then 18 for the icon column and
// two gaps of 8. A content width of 300 leaves 266 for text. The floor of 40 keeps the wrapping
// width positive in a very narrow row.
int SecurityRowDelegate::columnWidth(int rowWidth) const {
    const int content = rowWidth - 2 * metrics().paddingH - metrics().checkboxWidth - metrics().revealWidth;
    return std::max(40, content - kIconColumn - 2 * kSpacing);
}

// The title line is as tall as the larger of the name's font and the category tag. The detail's
// height is its real number of wrapped lines, one or two, times the caption font's height.
SecurityRowDelegate::Lines SecurityRowDelegate::lines(const SecurityFinding& finding, int width) const {
    const int title = std::max(QFontMetrics(nameFont()).height(), ui::rowTagSize(finding.category).height());
    const int detailLines =
        static_cast<int>(wrappedLines(finding.detail, ui::captionFont(), width, kDetailMaxLines).size());
    return {title, detailLines * QFontMetrics(ui::captionFont()).height(),
            QFontMetrics(ui::smallCaptionFont()).height()};
}

QSize SecurityRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    // The detail's wrapping decides the height, so this width has to agree with the
    // option.rect.width() that paintContent() wraps by. The viewport supplies it when the option
    // carries a view.
    const int width = view ? view->viewport()->width() : option.rect.width();
    const Lines heights = lines(m_model->record(index.data(ui::SourceRowRole).toInt()), columnWidth(width));
    // Three lines have two gaps between them: beyond the text heights a row adds 2 * 6 padding and
    // 2 * 2 spacing, 16 in all.
    return {width, 2 * kPaddingV + heights.title + heights.detail + heights.path + 2 * kColumnSpacing};
}

void SecurityRowDelegate::paintContent(QPainter* painter, const QStyleOptionViewItem& option,
                                       const QRect& content, const QModelIndex& index) const {
    const SecurityFinding& finding = m_model->record(index.data(ui::SourceRowRole).toInt());
    // The inner color() gives the level's named colour from the threat table; ui::color() turns
    // that into the QColor to paint with.
    const QColor threatColor = ui::color(color(finding.threat));
    const QColor primary = option.palette.color(QPalette::Text);
    const qreal ratio = painter->device()->devicePixelRatioF();
    painter->setRenderHint(QPainter::Antialiasing);

    // The icon is centred on the height of the content area, and its 16 pixels sit in the column
    // of 18 with one to spare on each side.
    const QRect iconRect(content.left(), content.center().y() - kIconSize / 2, kIconColumn, kIconSize);
    painter->drawPixmap(
        QRect(iconRect.left() + (kIconColumn - kIconSize) / 2, iconRect.top(), kIconSize, kIconSize),
        ui::symbolPixmap(icon(finding.threat), kIconSize, threatColor, ratio));

    const int left = content.left() + kIconColumn + kSpacing;
    const int width = columnWidth(option.rect.width());
    const Lines heights = lines(finding, width);
    int y = option.rect.top() + kPaddingV;

    // Name, then the category and threat tags; the name gives way when the line is short.
    const QString threatName = rawValue(finding.threat);
    const QSize categoryTag = ui::rowTagSize(finding.category);
    const QSize threatTag = ui::rowTagSize(threatName);
    const QFontMetrics nameMetrics(nameFont());
    // The tags and the two gaps are served first and the name gets what is left. When they use up
    // the whole width the room is 0, never negative.
    const int nameRoom = std::max(0, width - categoryTag.width() - threatTag.width() - 2 * ui::kRowTagGap);
    const QString name = nameMetrics.elidedText(ui::oneLine(finding.name), Qt::ElideRight, nameRoom);
    painter->setFont(nameFont());
    painter->setPen(primary);
    const int nameWidth = nameMetrics.horizontalAdvance(name);
    painter->drawText(QRect(left, y, nameWidth + 1, heights.title),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, name);
    int x = left + nameWidth + ui::kRowTagGap;
    // Both tags share this top, worked out from the category tag's height, so they line up with
    // each other.
    const int tagTop = y + (heights.title - categoryTag.height()) / 2;
    ui::paintRowTag(painter, QRect(QPoint(x, tagTop), categoryTag), finding.category,
                    ui::withOpacity(ui::secondaryText(), 0.15), primary);
    x += categoryTag.width() + ui::kRowTagGap;
    ui::paintRowTag(painter, QRect(QPoint(x, tagTop), threatTag), threatName,
                    ui::withOpacity(threatColor, 0.15), threatColor);
    y += heights.title + kColumnSpacing;

    painter->setFont(ui::captionFont());
    painter->setPen(ui::secondaryText());
    const int detailLine = QFontMetrics(ui::captionFont()).height();
    // Wrapped with the same font, width and limit as in lines(), so y moves down by exactly
    // heights.detail.
    for (const QString& line : wrappedLines(finding.detail, ui::captionFont(), width, kDetailMaxLines)) {
        painter->drawText(QRect(left, y, width, detailLine),
                          Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, line);
        y += detailLine;
    }
    y += kColumnSpacing;

    painter->setFont(ui::smallCaptionFont());
    painter->setPen(ui::withOpacity(ui::secondaryText(), 0.7));
    const QString path =
        QFontMetrics(ui::smallCaptionFont()).elidedText(ui::oneLine(finding.path), Qt::ElideRight, width);
    painter->drawText(QRect(left, y, width, heights.path),
                      Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip, path);

    // Measured from the row's own rectangle rather than the content area, so the divider runs
    // under the folder button to the right edge.
    painter->setPen(ui::hairline(40));
    painter->drawLine(option.rect.left() + kDividerIndent, option.rect.bottom(), option.rect.right(),
                      option.rect.bottom());
}

} // namespace lintbrook
