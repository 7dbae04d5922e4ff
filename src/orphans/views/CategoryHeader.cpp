/*
 * Builds the header strip of one category and keeps its texts in step with the group it stands
 * for. The constructor lays out what stays fixed: symbol, name, rating badge and description. The
 * rest arrives through showGroup, which passes the group's row count and size to setItems and its
 * open state to setExpanded. Clicks change nothing here: they leave as toggleRequested or
 * actionRequested, and the header shows a new state only once it is called with one.
 */
#include "orphans/views/CategoryHeader.h"

#include "core/ByteCount.h"
#include "ui/Colors.h"
#include "ui/Style.h"
#include "ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace lintbrook {

namespace {
constexpr int kIconSize = 16;
}

CategoryHeader::CategoryHeader(const Category& category, QWidget* parent)
    : ui::GroupHeader(parent)
    , m_category(category) {
    setObjectName(QStringLiteral("categoryHeader.") + category.id);
    setAccessibleName(category.name);
    // It lives on the list's viewport, whose roles (Base, Text) children would otherwise inherit.
    setBackgroundRole(QPalette::Window);
    setForegroundRole(QPalette::WindowText);
    setAutoFillBackground(true);
    ui::followPalette(this, [this] {
        QPalette background = palette();
        background.setColor(QPalette::Window, ui::windowBackground());
        setPalette(background);
    });

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(8);
    outer->addLayout(row);
    outer->addWidget(ui::divider(this));

    // Symbol and text match the initial m_expanded of true. They have to agree, because
    // setExpanded(true) on a new header returns early and would not correct them.
    m_toggle = ui::iconButton(QStringLiteral("chevron.down"), QStringLiteral("Collapse"), 11, this);
    m_toggle->setFixedWidth(14);
    row->addWidget(m_toggle);

    auto* symbol = new QLabel(this);
    // The icon is copied into the lambda: `category` is the caller's reference and may be gone
    // when a later palette change draws the symbol again.
    ui::followPalette(symbol, [this, symbol, icon = category.icon] {
        symbol->setPixmap(ui::symbolPixmap(icon, kIconSize, ui::secondaryText(), devicePixelRatioF()));
    });
    symbol->setFixedWidth(20);
    symbol->setAlignment(Qt::AlignCenter);
    row->addWidget(symbol);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    auto* name = new QLabel(category.name, this);
    name->setFont(ui::headlineFont());
    nameLine->addWidget(name);
    const SafetyRating rating = safety();
    m_badge = new ui::Badge(rawValue(rating), icon(rating), color(rating), this);
    nameLine->addWidget(m_badge);
    nameLine->addStretch(1);
    titles->addLayout(nameLine);
    titles->addWidget(ui::secondaryCaption(category.description, this));
    row->addLayout(titles);

    row->addStretch(1);
    m_count = ui::secondaryCaption(QString(), this);
    row->addWidget(m_count);
    m_size = ui::secondaryCaption(QString(), this);
    // Room for the widest size text ("999.9 MB") at the user's font size, 70 at the least.
    m_size->setFixedWidth(
        std::max(70, QFontMetrics(m_size->font()).horizontalAdvance(QStringLiteral("999.9 MB")) + 8));
    // With the width fixed, size texts of any length end at the same place in front of the
    // buttons. A text advance of 58 gives 66, so 70 is used; an advance of 75 gives 83.
    m_size->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(m_size);
    m_all = ui::borderedButton(QStringLiteral("All"), ui::smallCaptionFont(), this);
    row->addWidget(m_all);
    m_none = ui::borderedButton(QStringLiteral("None"), ui::smallCaptionFont(), this);
    row->addWidget(m_none);

    connect(m_toggle, &QToolButton::clicked, this, &CategoryHeader::toggleRequested);
    // The button's own text is the name of the action. OrphanTabView registers its group actions
    // under the same "All" and "None", so a label can only change together with the title there.
    connect(m_all, &QPushButton::clicked, this, [this] { Q_EMIT actionRequested(m_all->text()); });
    connect(m_none, &QPushButton::clicked, this, [this] { Q_EMIT actionRequested(m_none->text()); });
    // Gives both labels a text before the first showGroup.
    setItems(0, 0);
}

void CategoryHeader::showGroup(const ui::GroupedListModel::Group& group, bool expanded) {
    setItems(group.sourceRows.size(), group.size);
    setExpanded(expanded);
}

void CategoryHeader::setItems(qsizetype count, qint64 totalSize) {
    m_count->setText(QString::number(count) + QStringLiteral(" items"));
    m_size->setText(formatByteCount(totalSize));
}

void CategoryHeader::setExpanded(bool expanded) {
    // The symbol, accessible name and tooltip depend on this flag alone, so an unchanged state
    // needs no update.
    if (expanded == m_expanded)
        return;
    m_expanded = expanded;
    ui::setSymbol(m_toggle, expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    const QString action = expanded ? QStringLiteral("Collapse") : QStringLiteral("Expand");
    m_toggle->setAccessibleName(action);
    m_toggle->setToolTip(action);
}

} // namespace lintbrook
