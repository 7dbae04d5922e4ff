/*
 * Shows one group of copies as a band with a symbol, name, count and size. The constructor builds
 * the labels and leaves the colours to a palette callback; showGroup then fills in the texts from
 * the scanner's items. The scanner is only read and must outlive the header's use of it.
 */
#include "duplicates/views/DuplicateGroupHeader.h"

#include "duplicates/DuplicateScanner.h"
#include "ui/Colors.h"
#include "ui/Style.h"
#include "ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>

namespace lintbrook {

namespace {

constexpr int kIconSize = 16;

// `tint` at `opacity` laid over the window background, as one opaque colour.
QColor overWindow(const QColor& tint, qreal opacity) {
    // Each channel is a weighted mean cut to a whole number: 175 over 255 at 0.04 gives 7 + 244.8,
    // so 251.
    const QColor base = ui::windowBackground();
    const auto mix = [&](int over, int under) {
        return static_cast<int>(over * opacity + under * (1 - opacity));
    };
    return QColor(mix(tint.red(), base.red()), mix(tint.green(), base.green()),
                  mix(tint.blue(), base.blue()));
}

} // namespace

DuplicateGroupHeader::DuplicateGroupHeader(const DuplicateScanner* scanner, QWidget* parent)
    : ui::GroupHeader(parent)
    , m_scanner(scanner) {
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
    // A plain child widget paints no background of its own; without this the band colour put in
    // the palette below would not cover what lies beneath.
    setAutoFillBackground(true);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);

    auto* symbol = new QLabel(this);
    symbol->setFixedWidth(18);
    symbol->setAlignment(Qt::AlignCenter);
    row->addWidget(symbol);

    m_name = new QLabel(this);
    QFont name = ui::bodyFont();
    name.setWeight(QFont::DemiBold);
    m_name->setFont(name);
    m_name->setTextFormat(Qt::PlainText);
    row->addWidget(m_name);

    m_count = new QLabel(this);
    m_count->setFont(ui::captionFont());
    row->addWidget(m_count);
    row->addStretch(1);

    // Everything derived from the palette is set in this one callback, including the symbol, whose
    // pixmap has its colour drawn in.
    ui::followPalette(this, [this, symbol] {
        const QColor purple = ui::color(NamedColor::purple);
        QPalette background = palette();
        background.setColor(QPalette::Window, overWindow(purple, 0.04));
        setPalette(background);
        symbol->setPixmap(
            ui::symbolPixmap(QStringLiteral("doc.on.doc.fill"), kIconSize, purple, devicePixelRatioF()));
        const QColor secondary = ui::secondaryText();
        m_count->setStyleSheet(
            QStringLiteral("QLabel { background: rgba(%1, %2, %3, 0.12); border-radius: 6px;"
                           " padding: 2px 6px; color: rgba(%4, %5, %6, %7); }")
                .arg(purple.red())
                .arg(purple.green())
                .arg(purple.blue())
                .arg(secondary.red())
                .arg(secondary.green())
                .arg(secondary.blue())
                .arg(secondary.alphaF()));
    });

    // The caption font's digits are all of one width already, so sizes line up.
    m_size = ui::secondaryCaption(QString(), this);
    row->addWidget(m_size);
}

// The group holds row numbers into the scanner's items, so it must belong to the list the scanner
// holds now. An empty group shows "?", "0 copies" and no size. The expanded flag is ignored, as
// nothing drawn here depends on it.
void DuplicateGroupHeader::showGroup(const ui::GroupedListModel::Group& group, bool) {
    const CleanupItem* first =
        group.sourceRows.isEmpty() ? nullptr : &m_scanner->items().at(group.sourceRows.constFirst());
    m_name->setText(first ? first->name : QStringLiteral("?"));
    m_count->setText(QString::number(group.sourceRows.size()) + QStringLiteral(" copies"));
    m_size->setText(first ? first->formattedSize() : QString());
    setAccessibleName(m_name->text() + QStringLiteral(", ") + m_count->text());
}

} // namespace lintbrook
