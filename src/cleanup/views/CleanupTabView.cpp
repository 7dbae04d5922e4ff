#include "cleanup/views/CleanupTabView.h"

#include "cleanup/CleanupScanner.h"
#include "cleanup/views/CleanupFilterModel.h"
#include "cleanup/views/CleanupRowDelegate.h"
#include "core/ByteCount.h"
#include "ui/ConfirmTrash.h"
#include "ui/RecordListModel.h"
#include "ui/ScanHeader.h"
#include "ui/Style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace lintbrook {

namespace {
const QString kScanSymbol = QStringLiteral("paintbrush");
}

CleanupTabView::CleanupTabView(QWidget* parent)
    : CleanupTabView(new CleanupScanner, parent) {}

CleanupTabView::CleanupTabView(CleanupScanner* scanner, QWidget* parent)
    : QWidget(parent)
    , m_scanner(scanner)
    , m_model(new ui::RecordListModel<CleanupItem>(scanner, this))
    , m_filter(new CleanupFilterModel(m_model, this))
    , m_delegate(new CleanupRowDelegate(m_model, this)) {
    m_scanner->setParent(this);
    setObjectName(QStringLiteral("cleanupTab"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_header = new ui::ScanHeader(m_scanner, QStringLiteral("Cleanup Scan"), kScanSymbol, this);
    m_header->setObjectName(QStringLiteral("header"));
    m_header->scanButton()->setAccessibleName(QStringLiteral("Cleanup Scan"));
    connect(m_header, &ui::ScanHeader::scanRequested, this, &CleanupTabView::startScan);
    layout->addWidget(m_header);

    // The category pills, rebuilt whenever the list is replaced.
    m_filterRow = new QWidget(this);
    m_filterRow->setObjectName(QStringLiteral("filterRow"));
    m_pillLayout = new QHBoxLayout(m_filterRow);
    m_pillLayout->setContentsMargins(12, 0, 12, 8);
    m_pillLayout->setSpacing(8);
    m_pillLayout->addStretch(1);
    layout->addWidget(m_filterRow);
    layout->addWidget(ui::divider(this));

    m_body = new QStackedWidget(this);
    m_emptyState = new ui::EmptyState(kScanSymbol,
                                      QStringLiteral("Click Cleanup Scan to find reclaimable space"), m_body);
    m_emptyState->setObjectName(QStringLiteral("emptyState"));
    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("items"));
    m_list->setAccessibleName(QStringLiteral("Items"));
    m_list->setModel(m_filter);
    m_list->setItemDelegate(m_delegate);
    m_list->setUniformItemSizes(true); // one tick repaints one row, never re-measures the list
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_body->addWidget(m_emptyState);
    m_body->addWidget(m_list);
    layout->addWidget(m_body, 1);

    layout->addWidget(ui::divider(this));
    layout->addWidget(buildBottomBar());

    connect(m_scanner, &Scanner::stateChanged, this, &CleanupTabView::refresh);
    connect(m_scanner, &Scanner::selectionChanged, this, &CleanupTabView::refresh);
    connect(m_scanner, &Scanner::itemsChanged, this, [this] {
        rebuildPills();
        refresh();
    });
    rebuildPills();
    refresh();
}

CleanupTabView::~CleanupTabView() = default;

Scanner* CleanupTabView::scanner() const {
    return m_scanner;
}

void CleanupTabView::startScan() {
    m_scanner->scan();
}

const std::optional<QString>& CleanupTabView::categoryFilter() const {
    return m_filter->categoryFilter();
}

void CleanupTabView::setCategoryFilter(const std::optional<QString>& category) {
    m_filter->setCategoryFilter(category);
    showActivePill();
}

QStringList CleanupTabView::categories() const {
    QStringList list;
    for (const CleanupItem& item : m_scanner->items())
        if (!list.contains(item.category))
            list.append(item.category);
    list.sort(Qt::CaseSensitive);
    return list;
}

ui::FilterPill* CleanupTabView::pill(const std::optional<QString>& category) const {
    const qsizetype at = m_pillCategories.indexOf(category);
    return at < 0 ? nullptr : m_pills[at];
}

QWidget* CleanupTabView::buildBottomBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("selectionBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);

    m_selectionLabel = ui::secondaryCaption(QString(), bar);
    m_selectionLabel->setObjectName(QStringLiteral("selectionText"));
    row->addWidget(m_selectionLabel);
    row->addStretch(1);

    m_markSafe = ui::borderedButton(QStringLiteral("Mark Safe"), ui::captionFont(), bar);
    m_markSafe->setObjectName(QStringLiteral("markSafe"));
    m_deselect = ui::plainButton(QStringLiteral("Deselect"), bar);
    m_deselect->setObjectName(QStringLiteral("deselect"));
    m_trash =
        ui::prominentButton(QStringLiteral("Move to Trash"), QStringLiteral("trash"), NamedColor::red, bar);
    m_trash->setObjectName(QStringLiteral("moveToTrash"));
    for (QPushButton* button : {m_markSafe, m_deselect, m_trash}) {
        button->setAccessibleName(button->text());
        row->addWidget(button);
    }
    connect(m_markSafe, &QPushButton::clicked, this, [this] { m_scanner->markSelectedSafe(); });
    connect(m_deselect, &QPushButton::clicked, this, [this] { m_scanner->deselectAll(); });
    connect(m_trash, &QPushButton::clicked, this, &CleanupTabView::confirmTrash);
    return bar;
}

void CleanupTabView::rebuildPills() {
    const std::optional<QString> none;
    QList<std::optional<QString>> wanted{none};
    for (const QString& category : categories())
        wanted.append(category);
    if (wanted == m_pillCategories)
        return;

    qDeleteAll(m_pills);
    m_pills.clear();
    m_pillCategories = wanted;
    for (qsizetype i = 0; i < wanted.size(); ++i) {
        const std::optional<QString> category = wanted[i];
        auto* pill =
            new ui::FilterPill(category.value_or(QStringLiteral("All")), NamedColor::accent, m_filterRow);
        connect(pill, &ui::FilterPill::clicked, this, [this, category] { setCategoryFilter(category); });
        m_pillLayout->insertWidget(static_cast<int>(i), pill); // before the trailing stretch
        m_pills.append(pill);
    }
    showActivePill();
}

void CleanupTabView::showActivePill() {
    // A chosen category that the new list lacks stays the filter (the list shows nothing) and no
    // pill is active, until the user picks another.
    for (qsizetype i = 0; i < m_pills.size(); ++i)
        m_pills[i]->setActive(m_pillCategories[i] == m_filter->categoryFilter());
}

void CleanupTabView::refresh() {
    const bool hasItems = !m_scanner->items().isEmpty();
    const int count = m_scanner->selectedCount();

    m_filterRow->setVisible(hasItems);
    // While a scan runs the list is empty: show an empty list, not the invitation to scan.
    m_body->setCurrentWidget(!hasItems && !m_scanner->isScanning() ? static_cast<QWidget*>(m_emptyState)
                                                                   : m_list);

    m_selectionLabel->setVisible(count > 0);
    if (count > 0) {
        m_selectionLabel->setText(QString::number(count) + QStringLiteral(" selected (") +
                                  formatByteCount(m_scanner->selectedSize()) + QLatin1Char(')'));
        m_selectionLabel->setAccessibleName(m_selectionLabel->text());
    }
    m_markSafe->setEnabled(count > 0);
    m_deselect->setEnabled(hasItems);
    m_trash->setEnabled(count > 0);
}

QMessageBox* CleanupTabView::confirmTrash() {
    const QString title = QStringLiteral("Move ") + QString::number(m_scanner->selectedCount()) +
                          QStringLiteral(" items to Trash?");
    const QString message =
        formatByteCount(m_scanner->selectedSize()) + QStringLiteral(" will be moved to Trash.");
    m_confirmation = ui::confirmTrash(this, title, message, [scanner = QPointer<CleanupScanner>(m_scanner)] {
        if (scanner)
            scanner->trashSelected();
    });
    return m_confirmation;
}

} // namespace lintbrook
