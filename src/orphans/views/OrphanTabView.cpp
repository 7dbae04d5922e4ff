/*
 * Puts the orphans tab together and connects its controls. What is shown goes through the model:
 * the filter field and the rating pills set its filters, and it groups the records again. What is
 * ticked goes to the scanner, from "Select All Safe" and from each group's "All" and "None". The
 * tab keeps no copy of the filters; its getters ask the model.
 */
#include "orphans/views/OrphanTabView.h"

#include "core/ByteCount.h"
#include "orphans/OrphanScanner.h"
#include "orphans/views/CategoryHeader.h"
#include "orphans/views/OrphanListModel.h"
#include "orphans/views/OrphanRow.h"
#include "ui/GroupedListView.h"
#include "ui/PillGroup.h"
#include "ui/ScanHeader.h"
#include "ui/Style.h"

#include <QLineEdit>
#include <QPushButton>

namespace lintbrook {

namespace {

// Designated initialisers have to follow the order in which Setup declares its fields.
const ui::ResultTabFrame::Setup kSetup{
    .scanTitle = QStringLiteral("Scan"),
    .scanSymbol = QStringLiteral("magnifyingglass"),
    .emptySymbol = QStringLiteral("folder.badge.questionmark"),
    .emptyText = QStringLiteral("Click Scan to find orphaned files"),
};

} // namespace

// Makes its own scanner and leaves the rest to the other constructor, which also accepts one made
// elsewhere.
OrphanTabView::OrphanTabView(QWidget* parent)
    : OrphanTabView(new OrphanScanner, parent) {}

OrphanTabView::OrphanTabView(OrphanScanner* scanner, QWidget* parent)
    : ui::ResultTabFrame(scanner, kSetup, parent)
    , m_scanner(scanner) {
    setObjectName(QStringLiteral("orphanTabView"));

    // The filter field at the trailing end of the header.
    m_filter = new QLineEdit;
    m_filter->setObjectName(QStringLiteral("filterField"));
    m_filter->setPlaceholderText(QStringLiteral("Filter..."));
    m_filter->setAccessibleName(QStringLiteral("Filter..."));
    m_filter->setFixedWidth(180);
    scanHeader()->addTrailing(m_filter);

    // The four rating pills and "Select All Safe".
    pillGroup()->setPills(
        ui::enumPills<SafetyRating>({{QStringLiteral("All"), std::nullopt},
                                     {QStringLiteral("Safe"), SafetyRating::safe},
                                     {QStringLiteral("Probably Safe"), SafetyRating::probablySafe},
                                     {QStringLiteral("Review First"), SafetyRating::reviewFirst}},
                                    [](SafetyRating rating) { return color(rating); }));
    // The handler reaches m_model through setSafetyFilter, so no pill may be chosen before the
    // model is created further down. The "All" pill carries nullopt, which lifts the rating
    // filter.
    connect(pillGroup(), &ui::PillGroup::chosen, this,
            [this](const QVariant& value) { setSafetyFilter(ui::pillCase<SafetyRating>(value)); });
    m_selectAllSafe = ui::borderedButton(QStringLiteral("Select All Safe"), ui::captionFont());
    m_selectAllSafe->setObjectName(QStringLiteral("selectAllSafe"));
    connect(m_selectAllSafe, &QPushButton::clicked, m_scanner, &OrphanScanner::selectAllSafe);
    addFilterTrailing(m_selectAllSafe);

    // The grouped list; a group's "All" and "None" act on the whole location.
    m_model = new OrphanListModel(m_scanner, this);
    // The scanner is given only the location's id, not the rows on view, so the text and rating
    // filters have no say in what gets ticked.
    m_model->addGroupAction(QStringLiteral("All"), [this](const QString& id) { m_scanner->selectAll(id); });
    m_model->addGroupAction(QStringLiteral("None"),
                            [this](const QString& id) { m_scanner->deselectAll(id); });
    // Must read the same scanner as the model, because the source rows it looks up are positions
    // in that scanner's list.
    m_rows = new OrphanRow(m_scanner);
    m_list = new ui::GroupedListView(m_model, m_rows, [this](const QString& id, QWidget* parent) {
        // For an unknown id category() gives the last group, so there is a category to build from.
        // The header stores its own copy and doesn't depend on the reference.
        return new CategoryHeader(m_model->category(id), parent);
    });
    m_list->setObjectName(QStringLiteral("orphanList"));
    m_list->setAccessibleName(QStringLiteral("Orphans"));
    setList(m_list);
    // textChanged also fires when the text is set from code, so the model follows either way. Each
    // keystroke starts a new grouping.
    connect(m_filter, &QLineEdit::textChanged, m_model, &OrphanListModel::setSearchText);

    m_model->regroup();
}

QString OrphanTabView::searchText() const {
    return m_model->searchText();
}

std::optional<SafetyRating> OrphanTabView::safetyFilter() const {
    return m_model->safetyFilter();
}

// Used both for a click on a pill and for a call from outside, so the pill is set here too and
// shows the filter in force. The same rating again does not regroup.
void OrphanTabView::setSafetyFilter(std::optional<SafetyRating> rating) {
    m_model->setSafetyFilter(rating);
    pillGroup()->setCurrent(ui::pillValue(rating));
}

const QList<ui::FilterPill*>& OrphanTabView::pills() const {
    return pillGroup()->pills();
}

QSet<QString> OrphanTabView::expandedCategories() const {
    return m_model->expandedCategories();
}

CategoryHeader* OrphanTabView::categoryHeader(const QString& categoryID) const {
    // The cast holds because the factory given to m_list creates nothing but CategoryHeader; a
    // null header stays null.
    return static_cast<CategoryHeader*>(m_list->header(categoryID));
}

} // namespace lintbrook
