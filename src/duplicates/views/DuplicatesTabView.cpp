#include "duplicates/views/DuplicatesTabView.h"

#include "core/ByteCount.h"
#include "duplicates/DuplicateScanner.h"
#include "duplicates/views/DuplicateGroupHeader.h"
#include "duplicates/views/DuplicateRow.h"
#include "ui/Colors.h"
#include "ui/GroupedListModel.h"
#include "ui/GroupedListView.h"
#include "ui/RecordListModel.h"
#include "ui/ScanHeader.h"
#include "ui/Style.h"

#include <QHash>
#include <QLabel>
#include <QUuid>
#include <QVBoxLayout>

namespace lintbrook {

namespace {

const ui::ResultTabFrame::Setup kSetup{
    .scanTitle = QStringLiteral("Find Duplicates"),
    .scanSymbol = QStringLiteral("doc.on.doc"),
    .emptySymbol = QStringLiteral("doc.on.doc"),
    .emptyText = QStringLiteral("Click Find Duplicates to scan"),
    .deselect = QStringLiteral("Deselect All"),
    .trash = QStringLiteral("Delete Selected"),
    .filterBar = false, // nothing to filter: the groups are the whole view
};

// A caption in the secondary colour at 0.6 opacity (the faint notes of this tab).
QLabel* faintCaption(const QString& text, const QFont& font) {
    auto* label = new QLabel(text);
    label->setFont(font);
    ui::setTextColor(label, [] { return ui::withOpacity(ui::secondaryText(), 0.6); });
    return label;
}

// The scanner's groups as rows of its list: each copy found by its id, as the list may have
// changed since the groups were made.
QList<ui::GroupedListModel::Group> groupRows(const DuplicateScanner& scanner) {
    const QList<CleanupItem>& items = scanner.items();
    QHash<QUuid, int> rowOfId;
    rowOfId.reserve(items.size());
    for (int row = 0; row < items.size(); ++row)
        rowOfId.insert(items[row].id, row);
    QList<ui::GroupedListModel::Group> rows;
    for (const DuplicateScanner::Group& group : scanner.groups()) {
        ui::GroupedListModel::Group shown{group.key, {}};
        for (const CleanupItem& item : group.items) {
            const auto row = rowOfId.constFind(item.id);
            if (row != rowOfId.cend())
                shown.sourceRows.append(*row);
        }
        rows.append(std::move(shown));
    }
    return rows;
}

} // namespace

DuplicatesTabView::DuplicatesTabView(QWidget* parent)
    : DuplicatesTabView(new DuplicateScanner, parent) {}

DuplicatesTabView::DuplicatesTabView(DuplicateScanner* scanner, QWidget* parent)
    : ui::ResultTabFrame(scanner, kSetup, parent)
    , m_scanner(scanner) {
    setObjectName(QStringLiteral("duplicatesTabView"));

    m_scope = faintCaption(m_scanner->scopeText(), ui::smallCaptionFont());
    m_scope->setObjectName(QStringLiteral("scopeNote"));
    scanHeader()->addTrailing(m_scope);

    // The hint under the empty state's line.
    m_hint =
        faintCaption(QStringLiteral("Check the copies you want to delete, leave the one to keep unchecked"),
                     ui::captionFont());
    m_hint->setObjectName(QStringLiteral("emptyHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    if (auto* layout = qobject_cast<QVBoxLayout*>(emptyState()->layout())) {
        m_hint->setParent(emptyState());
        layout->insertSpacing(layout->count() - 1, 4);
        layout->insertWidget(layout->count() - 1, m_hint);
    }

    auto* source = new ui::RecordListModel<CleanupItem>(m_scanner);
    m_model = new ui::GroupedListModel(
        source, [this] { return groupRows(*m_scanner); }, this);
    source->setParent(m_model);
    m_model->setGroupTitle([this](const QString& key) {
        const ui::GroupedListModel::Group* group = m_model->groupFor(key);
        if (!group || group->sourceRows.isEmpty())
            return QStringLiteral("?");
        return m_scanner->items().at(group->sourceRows.constFirst()).name + QStringLiteral(", ") +
               QString::number(group->sourceRows.size()) + QStringLiteral(" copies");
    });
    m_rows = new DuplicateRow(m_scanner);
    m_list = new ui::GroupedListView(m_model, m_rows, [this](const QString&, QWidget* parent) {
        return new DuplicateGroupHeader(m_scanner, parent);
    });
    m_rows->setParent(m_list);
    // A group of copies has no way to reopen it once closed: its header shows no disclosure.
    m_list->setCollapsible(false);
    m_list->setObjectName(QStringLiteral("duplicateList"));
    m_list->setAccessibleName(QStringLiteral("Duplicates"));
    setList(m_list);

    setSelectionText([this](int count) {
        return QString::number(count) + QStringLiteral(" marked for deletion (") +
               formatByteCount(m_scanner->selectedSize()) + QLatin1Char(')');
    });
    setConfirmationTexts(
        [this] {
            return QStringLiteral("Delete ") + QString::number(m_scanner->selectedCount()) +
                   QStringLiteral(" duplicate files?");
        },
        [this] {
            return formatByteCount(m_scanner->selectedSize()) + QStringLiteral(" will be moved to Trash.");
        });
    m_model->regroup();
}

DuplicateGroupHeader* DuplicatesTabView::groupHeader(const QString& key) const {
    return static_cast<DuplicateGroupHeader*>(m_list->header(key));
}

} // namespace lintbrook
