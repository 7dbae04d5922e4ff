#pragma once

#include "ui/CheckRowDelegate.h"

namespace lintbrook {

class DuplicateScanner;

// One copy's row: tick box, the verdict its tick gives — a green "Keep" with a tick mark, or a
// red "Delete" with a bin and a faint red background — a lock when the copy lies in a reference
// folder, the copy's folder (after its own name where that differs from its group's), its
// modification date, and a bordered "Reveal" button. A click
// elsewhere on the row toggles the tick; "Reveal" never does. The last row of a group draws the divider that
// closes it.
class DuplicateRow : public ui::CheckRowDelegate {
    Q_OBJECT

public:
    explicit DuplicateRow(const DuplicateScanner* scanner, QObject* parent = nullptr);

    // What the row at `index` (of the grouped list) shows after its verdict, and its date.
    [[nodiscard]] QString shownText(const QModelIndex& index) const;
    [[nodiscard]] QString shownDate(const QModelIndex& index) const;

protected:
    void paintContent(QPainter* painter, const QStyleOptionViewItem& option, const QRect& content,
                      const QModelIndex& index) const override;
    void paintReveal(QPainter* painter, const QStyleOptionViewItem& option,
                     const QRect& reveal) const override;

private:
    const DuplicateScanner* m_scanner;
};

} // namespace lintbrook
