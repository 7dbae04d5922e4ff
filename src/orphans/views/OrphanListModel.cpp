#include "orphans/views/OrphanListModel.h"

#include "orphans/OrphanScanner.h"

#include <algorithm>

namespace lintbrook {

OrphanListModel::OrphanListModel(OrphanScanner* scanner, QObject* parent)
    : QAbstractListModel(parent)
    , m_scanner(scanner) {
    for (const Category& category : Category::all())
        m_expanded.insert(category.id);
    connect(scanner, &Scanner::itemsChanged, this, &OrphanListModel::itemsReplaced);
    connect(scanner, &Scanner::selectionChanged, this, [this](int sourceRow) {
        if (m_rows.isEmpty())
            return;
        if (sourceRow < 0) {
            Q_EMIT dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
            return;
        }
        const int row = rowForSource(sourceRow);
        if (row >= 0)
            Q_EMIT dataChanged(index(row), index(row), {Qt::CheckStateRole});
    });
    itemsReplaced();
}

void OrphanListModel::itemsReplaced() {
    const QList<OrphanItem>& items = m_scanner->items();
    m_lowerNames.resize(items.size());
    m_lowerPaths.resize(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        m_lowerNames[i] = items[i].name.toLower();
        m_lowerPaths[i] = items[i].path.toLower();
    }
    rebuild();
}

void OrphanListModel::setSearchText(const QString& text) {
    if (text == m_searchText)
        return;
    m_searchText = text;
    m_lowerSearchText = text.toLower();
    rebuild();
}

void OrphanListModel::setSafetyFilter(std::optional<SafetyRating> rating) {
    if (rating == m_safetyFilter)
        return;
    m_safetyFilter = rating;
    rebuild();
}

void OrphanListModel::rebuild() {
    beginResetModel();
    buildGroups();
    layoutRows();
    endResetModel();
    Q_EMIT groupsChanged();
}

bool OrphanListModel::passesFilters(int sourceRow) const {
    if (m_safetyFilter && m_scanner->items()[sourceRow].safety != *m_safetyFilter)
        return false;
    if (m_searchText.isEmpty())
        return true;
    return m_lowerNames[sourceRow].contains(m_lowerSearchText) ||
           m_lowerPaths[sourceRow].contains(m_lowerSearchText);
}

void OrphanListModel::buildGroups() {
    const QList<OrphanItem>& items = m_scanner->items();
    const QList<Category>& categories = Category::all();
    QList<Group> byCategory(categories.size());
    for (qsizetype c = 0; c < categories.size(); ++c)
        byCategory[c].category = static_cast<int>(c);

    for (int row = 0; row < items.size(); ++row) {
        if (!passesFilters(row))
            continue;
        for (qsizetype c = 0; c < categories.size(); ++c) {
            if (categories[c].id == items[row].location) {
                byCategory[c].sourceRows.append(row);
                byCategory[c].totalSize += items[row].size;
                break;
            }
        }
    }

    m_groups.clear();
    for (Group& group : byCategory) {
        if (group.sourceRows.isEmpty())
            continue;
        std::stable_sort(group.sourceRows.begin(), group.sourceRows.end(),
                         [&](int a, int b) { return items[a].size > items[b].size; });
        m_groups.append(std::move(group));
    }
}

void OrphanListModel::layoutRows() {
    m_rows.clear();
    m_sourceToRow.fill(-1, m_scanner->items().size());
    const QList<Category>& categories = Category::all();
    for (qsizetype g = 0; g < m_groups.size(); ++g) {
        Group& group = m_groups[g];
        group.headerRow = static_cast<int>(m_rows.size());
        m_rows.append(-1 - static_cast<int>(g));
        if (!m_expanded.contains(categories[group.category].id))
            continue;
        for (int source : group.sourceRows) {
            m_sourceToRow[source] = static_cast<int>(m_rows.size());
            m_rows.append(source);
        }
    }
}

void OrphanListModel::toggleExpanded(const QString& categoryID) {
    const bool expanding = !m_expanded.contains(categoryID);
    const Group* group = groupFor(categoryID);
    const int count = group ? static_cast<int>(group->sourceRows.size()) : 0;
    const int first = group ? group->headerRow + 1 : 0;

    if (expanding) {
        if (count > 0)
            beginInsertRows({}, first, first + count - 1);
        m_expanded.insert(categoryID);
        layoutRows();
        if (count > 0)
            endInsertRows();
    } else {
        if (count > 0)
            beginRemoveRows({}, first, first + count - 1);
        m_expanded.remove(categoryID);
        layoutRows();
        if (count > 0)
            endRemoveRows();
    }
    Q_EMIT groupsChanged();
}

const OrphanListModel::Group* OrphanListModel::groupFor(const QString& categoryID) const {
    for (const Group& group : m_groups)
        if (Category::all()[group.category].id == categoryID)
            return &group;
    return nullptr;
}

int OrphanListModel::groupIndexOfRow(int row) const {
    if (row < 0 || row >= m_rows.size())
        return -1;
    // Groups are few (at most eight): the last one whose header is at or above the row.
    for (qsizetype g = m_groups.size() - 1; g >= 0; --g)
        if (m_groups[g].headerRow <= row)
            return static_cast<int>(g);
    return -1;
}

bool OrphanListModel::isHeader(int row) const {
    return row >= 0 && row < m_rows.size() && m_rows[row] < 0;
}

const OrphanItem* OrphanListModel::item(int row) const {
    if (row < 0 || row >= m_rows.size() || m_rows[row] < 0)
        return nullptr;
    return &m_scanner->items()[m_rows[row]];
}

int OrphanListModel::rowForSource(int sourceRow) const {
    return sourceRow >= 0 && sourceRow < m_sourceToRow.size() ? m_sourceToRow[sourceRow] : -1;
}

int OrphanListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant OrphanListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const int entry = m_rows[index.row()];
    if (entry < 0) {
        const Category& category = Category::all()[m_groups[-1 - entry].category];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return category.name;
        case IsHeaderRole:
            return true;
        case CategoryRole:
            return category.id;
        default:
            return {};
        }
    }
    const OrphanItem& item = m_scanner->items()[entry];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return item.name;
    case Qt::AccessibleDescriptionRole:
    case ui::PathRole:
        return item.path;
    case Qt::CheckStateRole:
        return item.selected ? Qt::Checked : Qt::Unchecked;
    case ui::SourceRowRole:
        return entry;
    case IsHeaderRole:
        return false;
    case CategoryRole:
        return item.location;
    case SafetyRole:
        return static_cast<int>(item.safety);
    case SizeTextRole:
        return item.formattedSize();
    default:
        return {};
    }
}

bool OrphanListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || isHeader(index.row()) ||
        index.row() >= m_rows.size())
        return false;
    m_scanner->setSelected(m_rows[index.row()], value.toInt() == Qt::Checked);
    return true; // the scanner's selectionChanged repaints the row
}

Qt::ItemFlags OrphanListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return isHeader(index.row()) ? Qt::ItemIsEnabled : Qt::ItemIsEnabled | Qt::ItemIsUserCheckable;
}

} // namespace lintbrook
