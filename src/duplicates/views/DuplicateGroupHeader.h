#pragma once

#include "ui/GroupedListView.h"

class QLabel;

namespace lintbrook {

class DuplicateScanner;

// The header of one group of copies: the purple copies symbol, the first copy's name, a badge
// "<count> copies" and the first copy's size, on a faint purple band. Opaque, so that rows
// scrolling under it while it is pinned stay hidden.
class DuplicateGroupHeader : public ui::GroupHeader {
    Q_OBJECT

public:
    explicit DuplicateGroupHeader(const DuplicateScanner* scanner, QWidget* parent = nullptr);

    void showGroup(const ui::GroupedListModel::Group& group, bool expanded) override;

    [[nodiscard]] QLabel* nameLabel() const { return m_name; }
    [[nodiscard]] QLabel* countBadge() const { return m_count; }
    [[nodiscard]] QLabel* sizeLabel() const { return m_size; }

private:
    const DuplicateScanner* m_scanner;
    QLabel* m_name;
    QLabel* m_count;
    QLabel* m_size;
};

} // namespace lintbrook
