/*
 * Sorts the scanner's records into one group per shown category, leaving out those the text and
 * rating filters reject. A changed filter is stored and followed by regroup(), which makes the
 * base class ask for groups again. Each grouping first takes an OrphanGroupingInput and then runs
 * groupsOf on that alone, so the same function serves the direct and the background path. Groups
 * hold row numbers into the scanner's list, which item() uses to get back to the record.
 */
#include "orphans/views/OrphanListModel.h"

#include "orphans/OrphanScanner.h"

#include <algorithm>

namespace lintbrook {

// What the grouping reads: the records (shared with the scanner's list, not copied), the groups
// in display order and the filters.
struct OrphanGroupingInput {
    QList<OrphanItem> items;
    QList<Category> shown;
    QString lowerSearchText;
    std::optional<SafetyRating> safetyFilter;
};

namespace {

// The text filter: the lower-cased name or path contains the lower-cased text. Nothing is kept per
// record for it (a lower-cased copy of every path would cost as much memory as the paths).
bool passesFilters(const OrphanItem& item, const OrphanGroupingInput& input) {
    // The rating is compared first because it is cheap; the text test makes lower-cased copies of
    // the name and perhaps the path.
    if (input.safetyFilter && item.safety != *input.safetyFilter)
        return false;
    if (input.lowerSearchText.isEmpty())
        return true;
    return item.name.toLower().contains(input.lowerSearchText) ||
           item.path.toLower().contains(input.lowerSearchText);
}

// Returns one group per shown category, in the same order, so an index into `shown` is also an
// index into the result. A category without a match keeps its place with no rows and size 0.
QList<ui::GroupedListModel::Group> groupsOf(const OrphanGroupingInput& input) {
    const QList<OrphanItem>& items = input.items;
    QList<ui::GroupedListModel::Group> groups(input.shown.size());
    for (qsizetype c = 0; c < input.shown.size(); ++c)
        groups[c].key = input.shown[c].id;

    qsizetype last = 0; // records of one location mostly come together
    for (int row = 0; row < items.size(); ++row) {
        const OrphanItem& item = items[row];
        if (!passesFilters(item, input))
            continue;
        // Without any category, shown[last] below would read past the end of an empty list.
        if (input.shown.isEmpty())
            break;
        // The search runs only when the location changes: for records in A, A, C, C it runs once,
        // at the first C. A record whose location is not shown is skipped and leaves `last` as it
        // was.
        if (input.shown[last].id != item.location) {
            const auto found =
                std::find_if(input.shown.cbegin(), input.shown.cend(),
                             [&](const Category& category) { return category.id == item.location; });
            if (found == input.shown.cend())
                continue;
            last = found - input.shown.cbegin();
        }
        groups[last].sourceRows.append(row);
        groups[last].size += item.size;
    }
    // Largest first; a scan's list already is, which costs the check only.
    const auto larger = [&](int a, int b) { return items[a].size > items[b].size; };
    // Equal sizes count as sorted and the sort is stable, so they stay in the scanner's order.
    // Sizes 5, 9, 9 in rows 0, 1, 2 give rows 1, 2, 0.
    for (ui::GroupedListModel::Group& group : groups)
        if (!std::is_sorted(group.sourceRows.cbegin(), group.sourceRows.cend(), larger))
            std::stable_sort(group.sourceRows.begin(), group.sourceRows.end(), larger);
    return groups;
}

} // namespace

// The grouping lambda handed to the base class reads m_scanner and the filters, which are
// initialised after the base. It must not run before the constructor's body, where regroup() asks
// for the first grouping.
OrphanListModel::OrphanListModel(OrphanScanner* scanner, QObject* parent)
    : ui::GroupedListModel(
          new ui::RecordListModel<OrphanItem>(scanner), [this] { return groupsOf(groupingInput()); }, parent)
    , m_scanner(scanner) {
    // The source model is created without a parent in the initialiser list; from here on this
    // model owns it.
    sourceModel()->setParent(this);
    // The outer lambda takes the input, the inner one works on that copy and does not capture
    // `this`. A background grouping therefore never reads filters that change while it runs.
    setBackgroundGrouping([this] { return [input = groupingInput()] { return groupsOf(input); }; });
    setGroupTitle([this](const QString& id) {
        for (const Category& category : categories())
            if (category.id == id)
                return category.name;
        return id;
    });
    regroup();
}

// The values are matched to the fields by position, so they must follow the order in
// OrphanGroupingInput.
OrphanGroupingInput OrphanListModel::groupingInput() const {
    return {m_scanner->items(), categories(), m_lowerSearchText, m_safetyFilter};
}

const QList<Category>& OrphanListModel::categories() const {
    return Category::shown(m_scanner->host().profile());
}

const Category& OrphanListModel::category(const QString& id) const {
    const QList<Category>& shown = categories();
    for (const Category& category : shown)
        if (category.id == id)
            return category;
    // Needs at least one shown category, as constLast() requires a list that is not empty.
    return shown.constLast();
}

void OrphanListModel::setSearchText(const QString& text) {
    if (text == m_searchText)
        return;
    // The text is kept as typed for searchText() and the comparison above, and lower-cased once
    // here rather than for each record.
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

// The pointer goes straight into the scanner's list, so use it at once and don't keep it across a
// change of that list.
const OrphanItem* OrphanListModel::item(int row) const {
    const int source = sourceRow(row);
    return source < 0 ? nullptr : &m_scanner->items()[source];
}

} // namespace lintbrook
