#pragma once

#include "security/SecurityFinding.h"
#include "ui/CheckRowDelegate.h"
#include "ui/RecordListModel.h"

namespace lintbrook {

// One Security finding row between the tick box and the folder button: the threat's icon in its
// colour, then the name with a category tag and a threat tag, the detail (at most two lines) and
// the path; a divider indented 50 from the leading edge closes the row. Rows are as tall as
// their detail needs.
class SecurityRowDelegate : public ui::CheckRowDelegate {
    Q_OBJECT

public:
    explicit SecurityRowDelegate(const ui::RecordListModel<SecurityFinding>* model,
                                 QObject* parent = nullptr);

    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void paintContent(QPainter* painter, const QStyleOptionViewItem& option, const QRect& content,
                      const QModelIndex& index) const override;

private:
    struct Lines {
        int title;
        int detail;
        int path;
    };
    // Heights of the three lines of `finding` in a column `width` wide.
    [[nodiscard]] Lines lines(const SecurityFinding& finding, int width) const;
    // The text column's width in a row `rowWidth` wide.
    [[nodiscard]] int columnWidth(int rowWidth) const;

    const ui::RecordListModel<SecurityFinding>* m_model;
};

} // namespace lintbrook
