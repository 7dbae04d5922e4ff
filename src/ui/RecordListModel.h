#pragma once

#include "core/Scanner.h"

#include <QAbstractListModel>

namespace lintbrook::ui {

// Roles every result-list model answers besides Qt's own.
enum RecordRole {
    PathRole = Qt::UserRole + 1, // the record's path (QString), what the reveal button shows
    SourceRowRole,               // the row in the scanner's list (int)
    IsHeaderRole,                // a grouped list's group header row (bool)
    GroupKeyRole,                // the key of the row's group in a grouped list (QString)
    FirstCustomRole,             // where a tab's own roles start
};

// Passes a data change of the records on to `model`, a model that shows them in rows of its own
// (rowForSource(sourceRow): where a record is shown, -1 when it is not): one changed record to
// its one row, a longer range to every row (a bulk tick repaints what is on screen).
template <class Model>
void forwardDataChange(Model& model, const QModelIndex& topLeft, const QModelIndex& bottomRight,
                       const QList<int>& roles) {
    const int rows = model.rowCount();
    if (rows == 0)
        return;
    if (topLeft.row() == bottomRight.row()) {
        const int row = model.rowForSource(topLeft.row());
        if (row >= 0)
            Q_EMIT model.dataChanged(model.index(row, 0), model.index(row, 0), roles);
        return;
    }
    Q_EMIT model.dataChanged(model.index(0, 0), model.index(rows - 1, 0), roles);
}

// A list model straight over a ListScanner's records (which must have `name`, `path` and
// `selected`). A scan's new list resets the model once; a tick changes one row
// (Qt::CheckStateRole → scanner.setSelected) and repaints only that row. Filter with a
// CategoryFilterModel on top; the delegate reads the record through record(row).
template <class Record> class RecordListModel : public QAbstractListModel {
public:
    explicit RecordListModel(ListScanner<Record>* scanner, QObject* parent = nullptr)
        : QAbstractListModel(parent)
        , m_scanner(scanner) {
        QObject::connect(scanner, &Scanner::itemsChanged, this, [this] {
            beginResetModel();
            endResetModel();
        });
        QObject::connect(scanner, &Scanner::selectionChanged, this, [this](int row) {
            if (m_scanner->items().isEmpty())
                return;
            const QModelIndex first = index(row < 0 ? 0 : row);
            const QModelIndex last = index(row < 0 ? rowCount() - 1 : row);
            Q_EMIT dataChanged(first, last, {Qt::CheckStateRole});
        });
    }

    [[nodiscard]] const Record& record(int row) const { return m_scanner->items().at(row); }
    // Every record, in row order (the scanner's list).
    [[nodiscard]] const QList<Record>& records() const { return m_scanner->items(); }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_scanner->items().size());
    }

    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const Record& item = record(index.row());
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return item.name;
        case Qt::CheckStateRole:
            if (!detail::canTick(item))
                return {}; // a row without a tick box
            return item.selected ? Qt::Checked : Qt::Unchecked;
        case Qt::AccessibleDescriptionRole:
            // What the row paints beside its name, where the record says more than its path (a
            // finding's rating and detail), so that a screen reader hears it too.
            if constexpr (requires { item.accessibleDescription(); })
                return item.accessibleDescription();
            else
                return item.path;
        case Qt::ToolTipRole:
        case PathRole:
            return item.path;
        case SourceRowRole:
            return index.row();
        default:
            return {};
        }
    }

    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::CheckStateRole || !index.isValid())
            return false;
        m_scanner->setSelected(index.row(), value.toInt() == Qt::Checked);
        return true; // the scanner's selectionChanged repaints the row
    }

    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override {
        if (!index.isValid())
            return Qt::NoItemFlags;
        return detail::canTick(record(index.row())) ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable
                                                    : Qt::ItemIsEnabled;
    }

private:
    ListScanner<Record>* m_scanner;
};

} // namespace lintbrook::ui
