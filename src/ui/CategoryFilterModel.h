#pragma once

#include "ui/RecordListModel.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

namespace lintbrook::ui {

template <class Record> QStringList sortedCategories(const QList<Record>& records);

// A result list filtered to one category (exact text; absent shows every row) and, where a tab
// has one, a filter of its own over the records (Security's threat level). List order is kept;
// nothing is sorted. A tick repaints its one row.
//
// A long list (kBackgroundFrom records or more) is filtered away from the main thread, so that a
// new list or a pill chosen over 200,000 rows does not stop the window: meanwhile a filter change
// keeps showing the rows shown before, and a new list shows none; the rows, once ready, are
// swapped in with one reset. A tab's own filter reads the tab, so with one set the list is always
// filtered here, at once.
template <class Record> class CategoryFilterModel : public QAbstractListModel {
public:
    static constexpr int kBackgroundFrom = 5000;

    explicit CategoryFilterModel(RecordListModel<Record>* source, QObject* parent = nullptr)
        : QAbstractListModel(parent)
        , m_source(source) {
        QObject::connect(source, &QAbstractItemModel::modelReset, this, [this] {
            m_newList = true;
            // The rows shown refer to records that are no longer theirs.
            if (inBackground() && !m_rows.isEmpty()) {
                beginResetModel();
                m_rows.clear();
                m_sourceToRow.clear();
                endResetModel();
            }
            refilter();
        });
        QObject::connect(
            source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                forwardDataChange(*this, topLeft, bottomRight, roles);
            });
        refilter();
    }

    [[nodiscard]] RecordListModel<Record>* sourceModel() const { return m_source; }

    [[nodiscard]] const std::optional<QString>& categoryFilter() const { return m_category; }
    void setCategoryFilter(const std::optional<QString>& category) {
        if (m_category == category)
            return;
        m_category = category;
        refilter();
    }

    // A tab's own filter; call refilter() when what it reads changes.
    void setRecordFilter(std::function<bool(const Record&)> accepts) {
        m_accepts = std::move(accepts);
        refilter();
    }
    void refilter() {
        const quint64 started = ++m_lastStarted;
        const bool newList = std::exchange(m_newList, false);
        if (!inBackground()) {
            m_pending = 0; // whatever the background brings is older than this
            QList<int> rows;
            const QList<Record>& records = m_source->records();
            for (int row = 0; row < records.size(); ++row)
                if (accepts(records[row], m_category) && (!m_accepts || m_accepts(records[row])))
                    rows.append(row);
            swapIn(std::move(rows), newList ? std::optional(sortedCategories(records)) : std::nullopt);
            return;
        }
        m_pending = started;
        // A filter changed while the categories of a new list are still being found: they are
        // found again with these rows.
        const bool findCategories = newList || m_categoriesPending;
        m_categoriesPending = findCategories;
        detail::runInBackground([records = m_source->records(), category = m_category,
                                 model = QPointer<CategoryFilterModel>(this), started, findCategories] {
            QList<int> rows;
            for (int row = 0; row < records.size(); ++row)
                if (accepts(records[row], category))
                    rows.append(row);
            std::optional<QStringList> categories;
            if (findCategories)
                categories = sortedCategories(records);
            detail::postToMainThread(
                [model, started, rows = std::move(rows), categories = std::move(categories)]() mutable {
                    if (model && model->m_pending == started)
                        model->swapIn(std::move(rows), std::move(categories));
                });
        });
    }

    // The distinct categories of the records (sortedCategories), found with the rows of each new
    // list (for a long list in the background, with them): `changed(categories)` hears of each
    // list that brings others.
    void setCategoriesChanged(std::function<void(const QStringList&)> changed) {
        m_categoriesChanged = std::move(changed);
    }
    [[nodiscard]] const QStringList& categories() const { return m_categories; }

    // From how many records on the list is filtered in the background (tests lower it).
    void setBackgroundFrom(int records) { m_backgroundFrom = records; }
    // True while the rows are being filtered in the background.
    [[nodiscard]] bool isFiltering() const { return m_pending != 0; }

    // The source row shown at `row` (-1 for an invalid row), and where `sourceRow` is shown (-1
    // when filtered out).
    [[nodiscard]] int sourceRow(int row) const { return row >= 0 && row < m_rows.size() ? m_rows[row] : -1; }
    [[nodiscard]] int rowForSource(int sourceRow) const {
        return sourceRow >= 0 && sourceRow < m_sourceToRow.size() ? m_sourceToRow[sourceRow] : -1;
    }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
        const int source = index.isValid() ? sourceRow(index.row()) : -1;
        return source < 0 ? QVariant() : m_source->index(source, 0).data(role);
    }
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        const int source = index.isValid() ? sourceRow(index.row()) : -1;
        return source >= 0 && m_source->setData(m_source->index(source, 0), value, role);
    }
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override {
        const int source = index.isValid() ? sourceRow(index.row()) : -1;
        return source < 0 ? Qt::NoItemFlags : m_source->flags(m_source->index(source, 0));
    }

private:
    static bool accepts(const Record& record, const std::optional<QString>& category) {
        return !category || record.category == *category;
    }

    [[nodiscard]] bool inBackground() const { return !m_accepts && m_source->rowCount() >= m_backgroundFrom; }

    void swapIn(QList<int> rows, std::optional<QStringList> categories) {
        beginResetModel();
        m_pending = 0;
        m_rows = std::move(rows);
        m_sourceToRow.fill(-1, m_source->rowCount());
        for (int row = 0; row < m_rows.size(); ++row)
            if (m_rows[row] < m_sourceToRow.size())
                m_sourceToRow[m_rows[row]] = row;
        endResetModel();
        if (categories) {
            m_categoriesPending = false;
            if (*categories != m_categories) {
                m_categories = std::move(*categories);
                if (m_categoriesChanged)
                    m_categoriesChanged(m_categories);
            }
        }
    }

    RecordListModel<Record>* m_source;
    std::optional<QString> m_category;
    std::function<bool(const Record&)> m_accepts;
    int m_backgroundFrom = kBackgroundFrom;
    // The background filtering whose rows are awaited (0: none); a later one supersedes it.
    quint64 m_pending = 0;
    quint64 m_lastStarted = 0;
    QList<int> m_rows;
    QList<int> m_sourceToRow;
    bool m_newList = true;
    bool m_categoriesPending = false;
    QStringList m_categories;
    std::function<void(const QStringList&)> m_categoriesChanged;
};

// The distinct categories of `records`, sorted (case-sensitively): what a category filter offers.
template <class Record> QStringList sortedCategories(const QList<Record>& records) {
    QStringList categories;
    const QString* last = nullptr; // records of one category mostly come together
    for (const Record& record : records) {
        if (last && record.category == *last)
            continue;
        if (!categories.contains(record.category))
            categories.append(record.category);
        last = &record.category;
    }
    categories.sort(Qt::CaseSensitive);
    return categories;
}

} // namespace lintbrook::ui
