#pragma once

#include "ui/RecordListModel.h"

#include <QSortFilterProxyModel>
#include <QStringList>
#include <functional>
#include <optional>

namespace lintbrook::ui {

// A result list filtered to one category (exact text; absent shows every row) and, where a tab
// has one, a filter of its own over the records (Security's threat level). List order is kept;
// nothing is sorted.
template <class Record> class CategoryFilterModel : public QSortFilterProxyModel {
public:
    explicit CategoryFilterModel(RecordListModel<Record>* source, QObject* parent = nullptr)
        : QSortFilterProxyModel(parent)
        , m_source(source) {
        setSourceModel(source);
    }

    [[nodiscard]] const std::optional<QString>& categoryFilter() const { return m_category; }
    void setCategoryFilter(const std::optional<QString>& category) {
        if (m_category == category)
            return;
        m_category = category;
        invalidateFilter();
    }

    // A tab's own filter; call refilter() when what it reads changes.
    void setRecordFilter(std::function<bool(const Record&)> accepts) {
        m_accepts = std::move(accepts);
        invalidateFilter();
    }
    void refilter() { invalidateFilter(); }

protected:
    [[nodiscard]] bool filterAcceptsRow(int sourceRow, const QModelIndex&) const override {
        const Record& record = m_source->record(sourceRow);
        return (!m_category || record.category == *m_category) && (!m_accepts || m_accepts(record));
    }

private:
    RecordListModel<Record>* m_source;
    std::optional<QString> m_category;
    std::function<bool(const Record&)> m_accepts;
};

// The distinct categories of `records`, sorted (case-sensitively): what a category filter offers.
template <class Record> QStringList sortedCategories(const QList<Record>& records) {
    QStringList categories;
    for (const Record& record : records)
        if (!categories.contains(record.category))
            categories.append(record.category);
    categories.sort(Qt::CaseSensitive);
    return categories;
}

} // namespace lintbrook::ui
