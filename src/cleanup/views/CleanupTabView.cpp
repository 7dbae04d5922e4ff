#include "cleanup/views/CleanupTabView.h"

#include "cleanup/CleanupScanner.h"
#include "cleanup/views/CleanupRowDelegate.h"
#include "core/ByteCount.h"
#include "ui/CategoryFilterModel.h"
#include "ui/ConfirmTrash.h"
#include "ui/PillGroup.h"
#include "ui/RecordListModel.h"
#include "ui/ResultListView.h"

#include <QPointer>
#include <QPushButton>

namespace lintbrook {

namespace {

const ui::ResultTabFrame::Setup kSetup{
    .scanTitle = QStringLiteral("Cleanup Scan"),
    .scanSymbol = QStringLiteral("paintbrush"),
    .emptySymbol = QStringLiteral("paintbrush"),
    .emptyText = QStringLiteral("Click Cleanup Scan to find reclaimable space"),
    .selectionBarSpacing = 8,
};

QVariant pillValue(const std::optional<QString>& category) {
    return category ? QVariant(*category) : QVariant();
}

} // namespace

CleanupTabView::CleanupTabView(QWidget* parent)
    : CleanupTabView(new CleanupScanner, parent) {}

CleanupTabView::CleanupTabView(CleanupScanner* scanner, QWidget* parent)
    : ui::ResultTabFrame(scanner, kSetup, parent)
    , m_scanner(scanner)
    , m_model(new ui::RecordListModel<CleanupItem>(scanner, this))
    , m_filter(new ui::CategoryFilterModel<CleanupItem>(m_model, this))
    , m_delegate(new CleanupRowDelegate(m_model, this)) {
    setObjectName(QStringLiteral("cleanupTab"));

    connect(pillGroup(), &ui::PillGroup::chosen, this, [this](const QVariant& value) {
        setCategoryFilter(value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt);
    });

    m_list = new ui::ResultListView;
    m_list->setObjectName(QStringLiteral("items"));
    m_list->setAccessibleName(QStringLiteral("Items"));
    m_list->setModel(m_filter);
    m_list->setItemDelegate(m_delegate);
    m_list->setUniformItemSizes(true); // every row is as tall as the next
    setList(m_list);

    // The categories of a new list are found with its rows (away from the main thread for a long
    // list); the pills follow when they differ.
    m_filter->setCategoriesChanged([this](const QStringList&) { rebuildPills(); });
    rebuildPills();

    // The Trash is emptied by its own button, never by ticking its row: what goes is deleted for
    // good, so it is asked for on its own.
    if (m_scanner->host().isLinux()) {
        m_emptyTrash =
            addSelectionAction(QStringLiteral("Empty Trash\u2026"), [this] { return m_hasTrashRow; });
        m_emptyTrash->setObjectName(QStringLiteral("emptyTrash"));
        connect(m_emptyTrash, &QPushButton::clicked, this, &CleanupTabView::confirmEmptyTrash);
        // The Trash row is looked for once per list, not on every tick of a long one.
        connect(m_scanner, &Scanner::itemsChanged, this, [this] {
            const bool hasTrashRow = m_scanner->trashRow() != nullptr;
            if (hasTrashRow != m_hasTrashRow) {
                m_hasTrashRow = hasTrashRow;
                refresh();
            }
        });
        m_hasTrashRow = m_scanner->trashRow() != nullptr;
        refresh();
    }
}

QMessageBox* CleanupTabView::confirmEmptyTrash() {
    const CleanupItem* row = m_scanner->trashRow();
    if (!row || m_scanner->isScanning())
        return nullptr;
    const QString count = row->detail.section(QLatin1Char(' '), 0, 0);
    const QString title = QStringLiteral("Permanently delete ") + count + QStringLiteral(" items (") +
                          row->formattedSize() + QStringLiteral(")? This cannot be undone.");
    return ui::confirmDestructive(this, title, QString(), QStringLiteral("Empty Trash"),
                                  QStringLiteral("confirmEmptyTrash"),
                                  [scanner = QPointer<CleanupScanner>(m_scanner)] {
                                      if (scanner)
                                          scanner->emptyTrash();
                                  });
}

CleanupTabView::~CleanupTabView() = default;

const std::optional<QString>& CleanupTabView::categoryFilter() const {
    return m_filter->categoryFilter();
}

void CleanupTabView::setCategoryFilter(const std::optional<QString>& category) {
    m_filter->setCategoryFilter(category);
    pillGroup()->setCurrent(pillValue(category));
}

QStringList CleanupTabView::categories() const {
    return m_filter->categories();
}

ui::FilterPill* CleanupTabView::pill(const std::optional<QString>& category) const {
    return pillGroup()->pill(pillValue(category));
}

void CleanupTabView::rebuildPills() {
    // A chosen category that the new list lacks stays the filter (the list shows nothing) and no
    // pill is active, until the user picks another.
    QList<ui::PillGroup::Pill> pills{{QStringLiteral("All"), QVariant()}};
    for (const QString& category : categories())
        pills.append({category, QVariant(category)});
    pillGroup()->setPills(pills);
}

} // namespace lintbrook
