#pragma once

#include "ui/CheckRowDelegate.h"

namespace lintbrook {

class OrphanScanner;

// One orphan's row: tick box, a dot in the rating's colour (its explanation as tooltip), the
// name over the path, the size (80 wide, trailing) and the folder button that reveals the item;
// a divider indented 42 below it. A click elsewhere on the row toggles its tick.
class OrphanRow : public ui::CheckRowDelegate {
    Q_OBJECT

public:
    explicit OrphanRow(const OrphanScanner* scanner, QObject* parent = nullptr);

    // The rating dot of the row at `row` (for the tooltip and for tests).
    [[nodiscard]] QRect dotRect(const QRect& row) const;

    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

protected:
    void paintContent(QPainter* painter, const QStyleOptionViewItem& option, const QRect& content,
                      const QModelIndex& index) const override;

private:
    const OrphanScanner* m_scanner;
};

} // namespace lintbrook
