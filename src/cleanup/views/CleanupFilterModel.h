#pragma once

#include "cleanup/CleanupItem.h"
#include "ui/RecordListModel.h"

#include <QSortFilterProxyModel>
#include <optional>

namespace lintbrook {

// The Cleanup list filtered to one category (exact text); absent shows every item. List order
// is kept; nothing is sorted.
class CleanupFilterModel : public QSortFilterProxyModel {
public:
    explicit CleanupFilterModel(ui::RecordListModel<CleanupItem>* source, QObject* parent = nullptr);

    [[nodiscard]] const std::optional<QString>& categoryFilter() const { return m_category; }
    void setCategoryFilter(const std::optional<QString>& category);

protected:
    [[nodiscard]] bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    ui::RecordListModel<CleanupItem>* m_source;
    std::optional<QString> m_category;
};

} // namespace lintbrook
