#include "orphans/views/OrphanTabView.h"

#include "core/ByteCount.h"
#include "orphans/OrphanScanner.h"
#include "orphans/views/CategoryHeader.h"
#include "orphans/views/OrphanListModel.h"
#include "orphans/views/OrphanListView.h"
#include "ui/ConfirmTrash.h"
#include "ui/ScanHeader.h"
#include "ui/Style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <tuple>

namespace lintbrook {

OrphanTabView::OrphanTabView(QWidget* parent)
    : OrphanTabView(new OrphanScanner, parent) {}

OrphanTabView::OrphanTabView(OrphanScanner* scanner, QWidget* parent)
    : QWidget(parent)
    , m_scanner(scanner) {
    m_scanner->setParent(this);
    setObjectName(QStringLiteral("orphanTabView"));
    build();
    refresh();
}

Scanner* OrphanTabView::scanner() const {
    return m_scanner;
}

void OrphanTabView::startScan() {
    if (!m_scanner->isScanning())
        m_scanner->scan();
}

void OrphanTabView::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Header row: Scan, progress, status, then the filter field at the trailing end.
    m_header = new ui::ScanHeader(m_scanner, QStringLiteral("Scan"), QStringLiteral("magnifyingglass"), this);
    m_header->scanButton()->setObjectName(QStringLiteral("scanButton"));
    m_filter = new QLineEdit;
    m_filter->setObjectName(QStringLiteral("filterField"));
    m_filter->setPlaceholderText(QStringLiteral("Filter..."));
    m_filter->setAccessibleName(QStringLiteral("Filter..."));
    m_filter->setFixedWidth(180);
    m_header->addTrailing(m_filter);
    layout->addWidget(m_header);
    connect(m_header, &ui::ScanHeader::scanRequested, this, &OrphanTabView::startScan);

    // Filter bar: the four rating pills and "Select All Safe"; only when there are items.
    m_filterBar = new QWidget(this);
    m_filterBar->setObjectName(QStringLiteral("filterBar"));
    auto* bar = new QHBoxLayout(m_filterBar);
    bar->setContentsMargins(12, 0, 12, 8);
    bar->setSpacing(8);
    const QList<std::tuple<QString, std::optional<SafetyRating>, NamedColor>> pills{
        {QStringLiteral("All"), std::nullopt, NamedColor::accent},
        {QStringLiteral("Safe"), SafetyRating::safe, color(SafetyRating::safe)},
        {QStringLiteral("Probably Safe"), SafetyRating::probablySafe, color(SafetyRating::probablySafe)},
        {QStringLiteral("Review First"), SafetyRating::reviewFirst, color(SafetyRating::reviewFirst)},
    };
    for (const auto& [title, rating, tint] : pills) {
        auto* pill = new ui::FilterPill(title, tint, m_filterBar);
        pill->setObjectName(QStringLiteral("pill.") + title);
        connect(pill, &ui::FilterPill::clicked, this, [this, rating = rating] { setSafetyFilter(rating); });
        bar->addWidget(pill);
        m_pills.append(pill);
        m_pillRatings.append(rating);
    }
    bar->addStretch(1);
    m_selectAllSafe = ui::borderedButton(QStringLiteral("Select All Safe"), ui::captionFont(), m_filterBar);
    m_selectAllSafe->setObjectName(QStringLiteral("selectAllSafe"));
    connect(m_selectAllSafe, &QPushButton::clicked, m_scanner, &OrphanScanner::selectAllSafe);
    bar->addWidget(m_selectAllSafe);
    layout->addWidget(m_filterBar);

    layout->addWidget(ui::divider(this));

    // Content: the empty state before anything was found, else the grouped list.
    m_content = new QStackedWidget(this);
    m_empty = new ui::EmptyState(QStringLiteral("folder.badge.questionmark"),
                                 QStringLiteral("Click Scan to find orphaned files"), m_content);
    m_empty->setObjectName(QStringLiteral("emptyState"));
    m_content->addWidget(m_empty);
    m_model = new OrphanListModel(m_scanner, this);
    m_list = new OrphanListView(m_model, m_content);
    m_content->addWidget(m_list);
    connect(m_list, &OrphanListView::selectAllRequested, m_scanner,
            [this](const QString& id) { m_scanner->selectAll(id); });
    connect(m_list, &OrphanListView::deselectAllRequested, m_scanner,
            [this](const QString& id) { m_scanner->deselectAll(id); });
    layout->addWidget(m_content, 1);
    connect(m_filter, &QLineEdit::textChanged, m_model, &OrphanListModel::setSearchText);

    layout->addWidget(ui::divider(this));

    // Bottom bar: the selection and what to do with it.
    auto* bottom = new QWidget(this);
    auto* actions = new QHBoxLayout(bottom);
    actions->setContentsMargins(12, 12, 12, 12);
    m_selection = ui::secondaryCaption(QString(), bottom);
    m_selection->setObjectName(QStringLiteral("selectionText"));
    actions->addWidget(m_selection);
    actions->addStretch(1);
    m_markSafe = ui::borderedButton(QStringLiteral("Mark Safe"), ui::captionFont(), bottom);
    m_markSafe->setObjectName(QStringLiteral("markSafe"));
    connect(m_markSafe, &QPushButton::clicked, m_scanner, &OrphanScanner::markSelectedSafe);
    actions->addWidget(m_markSafe);
    m_deselect = ui::plainButton(QStringLiteral("Deselect"), bottom);
    m_deselect->setObjectName(QStringLiteral("deselect"));
    connect(m_deselect, &QPushButton::clicked, m_scanner, [this] { m_scanner->deselectAll(); });
    actions->addWidget(m_deselect);
    m_trash = ui::prominentButton(QStringLiteral("Move to Trash"), QStringLiteral("trash"), NamedColor::red,
                                  bottom);
    m_trash->setObjectName(QStringLiteral("moveToTrash"));
    connect(m_trash, &QPushButton::clicked, this, &OrphanTabView::confirmTrash);
    actions->addWidget(m_trash);
    layout->addWidget(bottom);

    connect(m_scanner, &Scanner::stateChanged, this, &OrphanTabView::refresh);
    connect(m_scanner, &Scanner::itemsChanged, this, &OrphanTabView::refresh);
    connect(m_scanner, &Scanner::selectionChanged, this, &OrphanTabView::refresh);
}

void OrphanTabView::refresh() {
    const bool hasItems = !m_scanner->items().isEmpty();
    m_filterBar->setVisible(hasItems);
    // While a scan runs the list is empty: show an empty list, not the invitation to scan.
    m_content->setCurrentWidget(!hasItems && !m_scanner->isScanning() ? static_cast<QWidget*>(m_empty)
                                                                      : m_list);

    const int count = selectedCount();
    m_selection->setVisible(count > 0);
    if (count > 0)
        m_selection->setText(QString::number(count) + QStringLiteral(" selected (") +
                             formatByteCount(selectedSize()) + QLatin1Char(')'));
    m_markSafe->setEnabled(count > 0);
    m_trash->setEnabled(count > 0);
    m_deselect->setEnabled(hasItems);

    for (qsizetype i = 0; i < m_pills.size(); ++i)
        m_pills[i]->setActive(m_pillRatings[i] == m_model->safetyFilter());
}

QString OrphanTabView::searchText() const {
    return m_model->searchText();
}

std::optional<SafetyRating> OrphanTabView::safetyFilter() const {
    return m_model->safetyFilter();
}

void OrphanTabView::setSafetyFilter(std::optional<SafetyRating> rating) {
    m_model->setSafetyFilter(rating);
    refresh();
}

QSet<QString> OrphanTabView::expandedCategories() const {
    return m_model->expandedCategories();
}

int OrphanTabView::selectedCount() const {
    return m_scanner->selectedCount();
}

qint64 OrphanTabView::selectedSize() const {
    return m_scanner->selectedSize();
}

CategoryHeader* OrphanTabView::categoryHeader(const QString& categoryID) const {
    return m_list->header(categoryID);
}

QMessageBox* OrphanTabView::confirmTrash() {
    const QString title =
        QStringLiteral("Move ") + QString::number(selectedCount()) + QStringLiteral(" items to Trash?");
    const QString message = formatByteCount(selectedSize()) + QStringLiteral(" will be moved to Trash.");
    m_confirmation = ui::confirmTrash(this, title, message, [scanner = QPointer<OrphanScanner>(m_scanner)] {
        if (scanner)
            scanner->trashSelected();
    });
    return m_confirmation;
}

} // namespace lintbrook
