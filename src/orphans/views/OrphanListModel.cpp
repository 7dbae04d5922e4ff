#include "orphans/views/OrphanListModel.h"

#include "orphans/OrphanScanner.h"

#include <algorithm>

namespace lintbrook {

OrphanListModel::OrphanListModel(OrphanScanner* scanner, QObject* parent)
    : ui::GroupedListModel(
          new ui::RecordListModel<OrphanItem>(scanner), [this] { return grouping(); }, parent)
    , m_scanner(scanner) {
    sourceModel()->setParent(this);
    setGroupTitle([this](const QString& id) {
        for (const Category& category : categories())
            if (category.id == id)
                return category.name;
        return id;
    });
    sourceReset();
}

const QList<Category>& OrphanListModel::categories() const {
    return Category::shown(m_scanner->host().profile());
}

const Category& OrphanListModel::category(const QString& id) const {
    const QList<Category>& shown = categories();
    for (const Category& category : shown)
        if (category.id == id)
            return category;
    return shown.constLast();
}

void OrphanListModel::sourceReset() {
    const QList<OrphanItem>& items = m_scanner->items();
    m_lowerNames.resize(items.size());
    m_lowerPaths.resize(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        m_lowerNames[i] = items[i].name.toLower();
        m_lowerPaths[i] = items[i].path.toLower();
    }
    regroup();
}

void OrphanListModel::setSearchText(const QString& text) {
    if (text == m_searchText)
        return;
    m_searchText = text;
    m_lowerSearchText = text.toLower();
    regroup();
}

void OrphanListModel::setSafetyFilter(std::optional<SafetyRating> rating) {
    if (rating == m_safetyFilter)
        return;
    m_safetyFilter = rating;
    regroup();
}

QSet<QString> OrphanListModel::expandedCategories() const {
    QSet<QString> ids;
    for (const Category& category : categories())
        if (isExpanded(category.id))
            ids.insert(category.id);
    return ids;
}

bool OrphanListModel::passesFilters(int sourceRow) const {
    if (m_safetyFilter && m_scanner->items()[sourceRow].safety != *m_safetyFilter)
        return false;
    if (m_searchText.isEmpty())
        return true;
    return m_lowerNames[sourceRow].contains(m_lowerSearchText) ||
           m_lowerPaths[sourceRow].contains(m_lowerSearchText);
}

QList<ui::GroupedListModel::Group> OrphanListModel::grouping() const {
    const QList<OrphanItem>& items = m_scanner->items();
    const QList<Category>& shown = categories();
    QList<Group> groups(shown.size());
    for (qsizetype c = 0; c < shown.size(); ++c)
        groups[c].key = shown[c].id;

    for (int row = 0; row < items.size(); ++row) {
        if (!passesFilters(row))
            continue;
        for (qsizetype c = 0; c < shown.size(); ++c) {
            if (shown[c].id == items[row].location) {
                groups[c].sourceRows.append(row);
                break;
            }
        }
    }
    for (Group& group : groups)
        std::stable_sort(group.sourceRows.begin(), group.sourceRows.end(),
                         [&](int a, int b) { return items[a].size > items[b].size; });
    return groups;
}

const OrphanItem* OrphanListModel::item(int row) const {
    const int source = sourceRow(row);
    return source < 0 ? nullptr : &m_scanner->items()[source];
}

} // namespace lintbrook
