/*
 * Passes on the source rows whose finding meets both optional filters, and has the rows judged
 * again when a setter changes a value.
 */
#include "security/views/FindingFilterModel.h"

namespace lintbrook {

FindingFilterModel::FindingFilterModel(ui::RecordListModel<SecurityFinding>* source, QObject* parent)
    : QSortFilterProxyModel(parent)
    , m_source(source) {
    // filterAcceptsRow() reads m_source, so it is set before the source model is attached.
    setSourceModel(source);
}

void FindingFilterModel::setCategoryFilter(const std::optional<QString>& category) {
    if (m_category == category)
        return;
    m_category = category;
    invalidateFilter();
}

void FindingFilterModel::setThreatFilter(const std::optional<ThreatLevel>& threat) {
    if (m_threat == threat)
        return;
    m_threat = threat;
    invalidateFilter();
}

// An absent filter accepts any finding; with both set, a finding must match both.
bool FindingFilterModel::filterAcceptsRow(int sourceRow, const QModelIndex&) const {
    const SecurityFinding& finding = m_source->record(sourceRow);
    return (!m_category || finding.category == *m_category) && (!m_threat || finding.threat == *m_threat);
}

} // namespace lintbrook
