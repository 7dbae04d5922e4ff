#pragma once

#include "diskusage/DiskNode.h"

#include <QColor>
#include <QWidget>

namespace lintbrook {

// One entry of the Disk Usage list panel: a disc in the colour of the entry's ring segment, its
// name, its size, a bordered "Reveal in Finder" button, "Move to Trash" for an entry of a
// whole-tree scan and, for a folder, "Open folder". A mount point says so beside its name.
// Focusable, so the list can be walked with Tab: hovering or focusing the row asks for its
// details, Enter or Return opens a folder (a file does nothing).
class DiskRow : public QWidget {
    Q_OBJECT

public:
    DiskRow(const DiskNode& node, const QColor& disc, QWidget* parent = nullptr);

    [[nodiscard]] const DiskNode& node() const { return m_node; }
    // Drawn on the accent tint while the entry is the one whose details are shown.
    void setHighlighted(bool highlighted);
    [[nodiscard]] bool isHighlighted() const { return m_highlighted; }

Q_SIGNALS:
    // The pointer entered the row or the row took the focus.
    void hovered(const DiskNode& node);
    // "Open folder" or Enter on a folder.
    void openRequested(const DiskNode& node);
    // "Move to Trash" (offered for entries of a whole-tree scan only).
    void trashRequested(const DiskNode& node);

protected:
    void enterEvent(QEnterEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void openIt();

    DiskNode m_node;
    bool m_highlighted = false;
};

} // namespace lintbrook
