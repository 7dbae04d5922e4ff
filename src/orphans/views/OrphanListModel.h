#pragma once

#include "orphans/OrphanItem.h"
#include "ui/RecordListModel.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>
#include <optional>

namespace lintbrook {

class OrphanScanner;

// The Orphans list as one flat model straight over the scanner's items: for each category of
// Category::all that has visible items, a header row followed (when the group is expanded) by
// its items, largest first. The text and rating filters decide which items are visible; a
// group with none has no header either.
//
// Rows refer to the scanner's list by index, nothing is copied. A tick repaints its one row;
// a new scan, a filter change or removed rows rebuild the rows once (a reset); collapsing or
// expanding a group removes or inserts just that group's rows.
class OrphanListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role {
        IsHeaderRole = ui::SourceRowRole + 1, // bool
        CategoryRole,                         // the category id of the row's group (QString)
        SafetyRole,                           // the item's rating (int, SafetyRating)
        SizeTextRole,                         // the item's formatted size
    };

    // A category with visible items: where its header row is and what the header shows.
    struct Group {
        int category = 0;      // index into Category::all()
        int headerRow = 0;     // the header's row in this model
        QList<int> sourceRows; // visible items, largest first (rows of scanner.items())
        qint64 totalSize = 0;  // of the visible items
    };

    explicit OrphanListModel(OrphanScanner* scanner, QObject* parent = nullptr);

    // The text filter: items whose lower-cased name or path contains the lower-cased text
    // (not trimmed); empty shows all.
    void setSearchText(const QString& text);
    [[nodiscard]] const QString& searchText() const { return m_searchText; }
    // The rating filter; nullopt shows all ratings.
    void setSafetyFilter(std::optional<SafetyRating> rating);
    [[nodiscard]] std::optional<SafetyRating> safetyFilter() const { return m_safetyFilter; }

    [[nodiscard]] bool isExpanded(const QString& categoryID) const { return m_expanded.contains(categoryID); }
    [[nodiscard]] const QSet<QString>& expandedCategories() const { return m_expanded; }
    void toggleExpanded(const QString& categoryID);

    [[nodiscard]] const QList<Group>& groups() const { return m_groups; }
    [[nodiscard]] const Group* groupFor(const QString& categoryID) const;
    // The group the row belongs to (its header or one of its items); -1 for an invalid row.
    [[nodiscard]] int groupIndexOfRow(int row) const;
    [[nodiscard]] bool isHeader(int row) const;
    // The item at `row`; nullptr for a header or an invalid row.
    [[nodiscard]] const OrphanItem* item(int row) const;
    // Where the scanner's `sourceRow` is shown; -1 when filtered out or collapsed.
    [[nodiscard]] int rowForSource(int sourceRow) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    // The groups (which exist, their counts, sizes, header rows or expansion) changed.
    void groupsChanged();

private:
    void itemsReplaced();
    void rebuild();
    void buildGroups();
    void layoutRows();
    [[nodiscard]] bool passesFilters(int sourceRow) const;

    OrphanScanner* m_scanner;
    QString m_searchText;
    QString m_lowerSearchText;
    std::optional<SafetyRating> m_safetyFilter;
    QSet<QString> m_expanded;

    // Lower-cased name and path per item, made once per list: filtering on each keystroke then
    // costs no case conversion.
    QList<QString> m_lowerNames;
    QList<QString> m_lowerPaths;

    QList<Group> m_groups;
    // Each row: a source row (>= 0), or the header of group g as -1 - g.
    QList<int> m_rows;
    QList<int> m_sourceToRow;
};

} // namespace lintbrook
