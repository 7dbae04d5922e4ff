/*
 * Passes through the source rows whose category equals the chosen one, reading the record by
 * source row number; setting a different choice makes the proxy test its rows again.
 */
#include "cleanup/views/CleanupFilterModel.h"

namespace lintbrook {

CleanupFilterModel::CleanupFilterModel(ui::RecordListModel<CleanupItem>* source, QObject* parent)
    : QSortFilterProxyModel(parent)
    , m_source(source) {
    setSourceModel(source);
}

void CleanupFilterModel::setCategoryFilter(const std::optional<QString>& category) {
    if (m_category == category)
        return;
    m_category = category;
    invalidateFilter();
}

bool CleanupFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    return !m_category || m_source->record(sourceRow).category == *m_category;
}

} // namespace lintbrook
