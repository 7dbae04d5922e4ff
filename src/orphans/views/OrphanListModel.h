#pragma once

#include "orphans/OrphanItem.h"
#include "ui/GroupedListModel.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace lintbrook {

class OrphanScanner;
struct OrphanGroupingInput;

// The Orphans list: for each category of Category::shown that has visible items, its header row
// and (when open) its items, largest first. The text and rating filters decide which items are
// visible; a group with none has no header either. A long list is grouped in the background.
class OrphanListModel : public ui::GroupedListModel {
    Q_OBJECT

public:
    explicit OrphanListModel(OrphanScanner* scanner, QObject* parent = nullptr);

    // The text filter: items whose lower-cased name or path contains the lower-cased text
    // (not trimmed); empty shows all.
    void setSearchText(const QString& text);
    [[nodiscard]] const QString& searchText() const { return m_searchText; }
    // The rating filter; nullopt shows all ratings.
    void setSafetyFilter(std::optional<SafetyRating> rating);
    [[nodiscard]] std::optional<SafetyRating> safetyFilter() const { return m_safetyFilter; }

    // The groups, in display order: the folders the scanner's profile scans.
    [[nodiscard]] const QList<Category>& categories() const;
    // The group `id`; the last one for an id no group has.
    [[nodiscard]] const Category& category(const QString& id) const;

    // The ids of the open categories.
    [[nodiscard]] QSet<QString> expandedCategories() const;

    // The item at `row`; nullptr for a header or an invalid row.
    [[nodiscard]] const OrphanItem* item(int row) const;

private:
    // What a grouping reads, taken now.
    [[nodiscard]] OrphanGroupingInput groupingInput() const;

    OrphanScanner* m_scanner;
    QString m_searchText;
    QString m_lowerSearchText;
    std::optional<SafetyRating> m_safetyFilter;
};

} // namespace lintbrook
