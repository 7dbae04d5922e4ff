#pragma once

#include "ui/CheckRowDelegate.h"

namespace lintbrook {

class DuplicateScanner;

// One copy's row: tick box, the verdict its tick gives — a green "Keep" with a tick mark, or a
// red "Delete" with a bin and a faint red background — the copy's folder, and a bordered
// "Reveal" button. A click elsewhere on the row toggles the tick; "Reveal" never does. The last
// row of a group draws the divider that closes it.
class DuplicateRow : public ui::CheckRowDelegate {
    Q_OBJECT

public:
    explicit DuplicateRow(const DuplicateScanner* scanner, QObject* parent = nullptr);

protected:
    void paintContent(QPainter* painter, const QStyleOptionViewItem& option, const QRect& content,
                      const QModelIndex& index) const override;
    void paintReveal(QPainter* painter, const QStyleOptionViewItem& option,
                     const QRect& reveal) const override;

private:
    const DuplicateScanner* m_scanner;
};

} // namespace lintbrook
