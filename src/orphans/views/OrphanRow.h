#pragma once

#include "ui/CheckRowDelegate.h"

#include <QStyledItemDelegate>

namespace lintbrook {

// One orphan's row: tick box, a dot in the rating's colour (its explanation as tooltip), the
// name over the path, the size (80 wide, trailing) and the folder button that reveals the item;
// a divider indented 42 below it. A click elsewhere on the row toggles its tick.
class OrphanRow : public ui::CheckRowDelegate {
    Q_OBJECT

public:
    explicit OrphanRow(QObject* parent = nullptr);

    // The rating dot of the row at `row` (for the tooltip and for tests).
    [[nodiscard]] QRect dotRect(const QRect& row) const;

protected:
    void paintContent(QPainter* painter, const QStyleOptionViewItem& option, const QRect& content,
                      const QModelIndex& index) const override;
};

// The Orphans list's delegate: header rows are covered by their CategoryHeader widget (the list
// view places them) and only need their height; item rows are OrphanRows.
class OrphanListDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit OrphanListDelegate(QObject* parent = nullptr);

    void setHeaderHeight(int height) { m_headerHeight = height; }
    [[nodiscard]] const OrphanRow& row() const { return *m_row; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    OrphanRow* m_row;
    int m_headerHeight = 48;
};

} // namespace lintbrook
