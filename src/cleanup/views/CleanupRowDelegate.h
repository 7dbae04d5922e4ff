#pragma once

#include "cleanup/CleanupItem.h"
#include "ui/CheckRowDelegate.h"
#include "ui/RecordListModel.h"

namespace lintbrook {

// One Cleanup row between the tick box and the folder button: the name with its category tag,
// the detail, the path, and the size at the trailing end; a divider indented from the leading
// edge closes the row. Every row has the same height.
class CleanupRowDelegate : public ui::CheckRowDelegate {
    Q_OBJECT

public:
    explicit CleanupRowDelegate(const ui::RecordListModel<CleanupItem>* model, QObject* parent = nullptr);

    // The height every row has.
    [[nodiscard]] static int rowHeight();

protected:
    void paintContent(QPainter* painter, const QStyleOptionViewItem& option, const QRect& content,
                      const QModelIndex& index) const override;

private:
    const ui::RecordListModel<CleanupItem>* m_model;
};

} // namespace lintbrook
