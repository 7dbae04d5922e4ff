#pragma once

#include "orphans/OrphanItem.h"
#include "ui/GroupedListView.h"

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;

namespace lintbrook {

namespace ui {
class Badge;
}

// The header of one category's group in the Orphans list: a chevron that collapses or expands
// the group, the category's symbol, name, rating badge and description, the number and total
// size of the group's visible items, and "All" / "None" buttons that act on the whole location.
// Drawn on the window background, so rows scrolling under it while it is pinned stay hidden.
class CategoryHeader : public ui::GroupHeader {
    Q_OBJECT

public:
    // The group's size is the one its grouping summed (GroupedListModel::Group::size).
    explicit CategoryHeader(const Category& category, QWidget* parent = nullptr);

    [[nodiscard]] const Category& category() const { return m_category; }
    // The safety rating of the whole location (the badge).
    [[nodiscard]] SafetyRating safety() const { return safetyRatingForLocation(m_category.id); }

    void showGroup(const ui::GroupedListModel::Group& group, bool expanded) override;
    // The group's visible items: how many and their total size.
    void setItems(qsizetype count, qint64 totalSize);
    void setExpanded(bool expanded);
    [[nodiscard]] bool isExpanded() const { return m_expanded; }

    [[nodiscard]] QToolButton* toggleButton() const { return m_toggle; }
    [[nodiscard]] QPushButton* allButton() const { return m_all; }
    [[nodiscard]] QPushButton* noneButton() const { return m_none; }
    [[nodiscard]] QLabel* countLabel() const { return m_count; }
    [[nodiscard]] QLabel* sizeLabel() const { return m_size; }
    [[nodiscard]] ui::Badge* badge() const { return m_badge; }

private:
    Category m_category;
    bool m_expanded = true;
    QToolButton* m_toggle;
    ui::Badge* m_badge;
    QLabel* m_count;
    QLabel* m_size;
    QPushButton* m_all;
    QPushButton* m_none;
};

} // namespace lintbrook
