#include "ui/GroupedListModel.h"

#include <algorithm>

namespace lintbrook::ui {

GroupedListModel::GroupedListModel(QAbstractItemModel* source, Grouping grouping, QObject* parent)
    : QAbstractListModel(parent)
    , m_source(source)
    , m_grouping(std::move(grouping))
    , m_title([](const QString& key) { return key; }) {
    connect(source, &QAbstractItemModel::modelReset, this, [this] { sourceReset(); });
    connect(source, &QAbstractItemModel::dataChanged, this, &GroupedListModel::sourceDataChanged);
}

void GroupedListModel::setGroupTitle(std::function<QString(const QString&)> title) {
    m_title = std::move(title);
}

void GroupedListModel::addGroupAction(const QString& name, std::function<void(const QString&)> run) {
    m_actions.append({name, std::move(run)});
}

QStringList GroupedListModel::groupActionNames() const {
    QStringList names;
    for (const Action& action : m_actions)
        names.append(action.name);
    return names;
}

bool GroupedListModel::triggerGroupAction(const QString& key, const QString& name) {
    for (const Action& action : m_actions) {
        if (action.name == name) {
            action.run(key);
            return true;
        }
    }
    return false;
}

void GroupedListModel::regroup() {
    beginResetModel();
    m_groups.clear();
    for (Group& group : m_grouping())
        if (!group.sourceRows.isEmpty())
            m_groups.append(std::move(group));
    layoutRows();
    endResetModel();
    Q_EMIT groupsChanged();
}

void GroupedListModel::layoutRows() {
    m_rows.clear();
    m_sourceToRow.fill(-1, m_source->rowCount());
    for (qsizetype g = 0; g < m_groups.size(); ++g) {
        Group& group = m_groups[g];
        group.headerRow = static_cast<int>(m_rows.size());
        m_rows.append(-1 - static_cast<int>(g));
        if (m_collapsed.contains(group.key))
            continue;
        for (int source : std::as_const(group.sourceRows)) {
            if (source >= 0 && source < m_sourceToRow.size())
                m_sourceToRow[source] = static_cast<int>(m_rows.size());
            m_rows.append(source);
        }
    }
}

void GroupedListModel::sourceDataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                         const QList<int>& roles) {
    if (m_rows.isEmpty())
        return;
    if (topLeft.row() == bottomRight.row()) {
        const int row = rowForSource(topLeft.row());
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), roles);
        return;
    }
    Q_EMIT dataChanged(index(0), index(rowCount() - 1), roles);
}

void GroupedListModel::toggleExpanded(const QString& key) {
    const bool expanding = m_collapsed.contains(key);
    const Group* group = groupFor(key);
    const int count = group ? static_cast<int>(group->sourceRows.size()) : 0;
    const int first = group ? group->headerRow + 1 : 0;

    if (expanding) {
        if (count > 0)
            beginInsertRows({}, first, first + count - 1);
        m_collapsed.remove(key);
        layoutRows();
        if (count > 0)
            endInsertRows();
    } else {
        if (count > 0)
            beginRemoveRows({}, first, first + count - 1);
        m_collapsed.insert(key);
        layoutRows();
        if (count > 0)
            endRemoveRows();
    }
    Q_EMIT groupsChanged();
}

const GroupedListModel::Group* GroupedListModel::groupFor(const QString& key) const {
    for (const Group& group : m_groups)
        if (group.key == key)
            return &group;
    return nullptr;
}

int GroupedListModel::groupIndexOfRow(int row) const {
    if (row < 0 || row >= m_rows.size())
        return -1;
    // The last group whose header is at or above the row.
    const auto after = std::upper_bound(m_groups.begin(), m_groups.end(), row,
                                        [](int r, const Group& group) { return r < group.headerRow; });
    return static_cast<int>(after - m_groups.begin()) - 1;
}

bool GroupedListModel::isHeader(int row) const {
    return row >= 0 && row < m_rows.size() && m_rows[row] < 0;
}

int GroupedListModel::sourceRow(int row) const {
    return row >= 0 && row < m_rows.size() && m_rows[row] >= 0 ? m_rows[row] : -1;
}

int GroupedListModel::rowForSource(int source) const {
    return source >= 0 && source < m_sourceToRow.size() ? m_sourceToRow[source] : -1;
}

int GroupedListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant GroupedListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const int entry = m_rows[index.row()];
    if (entry < 0) {
        const Group& group = m_groups[-1 - entry];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return m_title(group.key);
        case IsHeaderRole:
            return true;
        case GroupKeyRole:
            return group.key;
        default:
            return {};
        }
    }
    switch (role) {
    case IsHeaderRole:
        return false;
    case GroupKeyRole:
        return m_groups[groupIndexOfRow(index.row())].key;
    default:
        return m_source->index(entry, 0).data(role);
    }
}

bool GroupedListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const int source = index.isValid() ? sourceRow(index.row()) : -1;
    return source >= 0 && m_source->setData(m_source->index(source, 0), value, role);
}

Qt::ItemFlags GroupedListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    const int source = sourceRow(index.row());
    return source < 0 ? Qt::ItemIsEnabled : m_source->flags(m_source->index(source, 0));
}

} // namespace lintbrook::ui
