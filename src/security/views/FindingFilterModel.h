#pragma once

#include "security/SecurityFinding.h"
#include "ui/RecordListModel.h"

#include <QSortFilterProxyModel>
#include <optional>

namespace lintbrook {

// The Security list's filters over the scanner's findings: a category (exact text) and a threat
// level, either absent for "all". List order is kept; nothing is sorted.
class FindingFilterModel : public QSortFilterProxyModel {
public:
    explicit FindingFilterModel(ui::RecordListModel<SecurityFinding>* source, QObject* parent = nullptr);

    [[nodiscard]] const std::optional<QString>& categoryFilter() const { return m_category; }
    [[nodiscard]] const std::optional<ThreatLevel>& threatFilter() const { return m_threat; }
    void setCategoryFilter(const std::optional<QString>& category);
    void setThreatFilter(const std::optional<ThreatLevel>& threat);

protected:
    [[nodiscard]] bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    ui::RecordListModel<SecurityFinding>* m_source;
    std::optional<QString> m_category;
    std::optional<ThreatLevel> m_threat;
};

} // namespace lintbrook
