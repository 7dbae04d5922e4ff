#pragma once

#include "ui/ResultTabFrame.h"

class QLabel;
class QMessageBox;
class QPushButton;

namespace lintbrook {

class DuplicateFoldersDialog;
class DuplicateGroupHeader;
class DuplicateRow;
class DuplicateScanner;

namespace ui {
class GroupedListModel;
class GroupedListView;
} // namespace ui

// The Duplicates tab: "Find Duplicates" and "Choose Folders…" with progress and status and the
// note of what it scans;
// the groups of copies, largest files first, each under a pinned header, one row per copy marked
// "Keep" or, once ticked, "Delete"; the bytes keeping one copy of each would free beside the
// status; and the bottom bar acting on the ticked copies ("Select Copies" by a rule, "Mark
// Safe", "Deselect All", "Delete Selected" after a confirmation that warns first when a group
// would lose every copy). Nothing is ticked until the user asks.
// Owns its scanner; every change to the data goes through the scanner's operations.
class DuplicatesTabView : public ui::ResultTabFrame {
    Q_OBJECT

public:
    // With a scanner of its own for the running program.
    explicit DuplicatesTabView(QWidget* parent = nullptr);
    // With `scanner` (a test's fake home); the view takes ownership.
    explicit DuplicatesTabView(DuplicateScanner* scanner, QWidget* parent = nullptr);

    [[nodiscard]] DuplicateScanner* duplicateScanner() const { return m_scanner; }

    // The parts, for tests and tools; the widgets are found by object name: "duplicateList",
    // "scopeNote", "emptyHint", "freeableSize", "selectCopies" (its menu "selectCopiesMenu"),
    // "shareStorage".
    [[nodiscard]] ui::GroupedListModel* model() const { return m_model; }
    [[nodiscard]] DuplicateRow* rowDelegate() const { return m_rows; }
    [[nodiscard]] DuplicateGroupHeader* groupHeader(const QString& key) const;

    // "Choose Folders…": opens the dialog (window-modal, deleting itself when closed); "Save" in
    // it keeps the list in the program's config folder and the next scan walks it.
    DuplicateFoldersDialog* chooseFolders();
    // "Share Storage" (shown only where the scanned folders clone files): asks first, then shares
    // the ticked copies' storage with the copy each group keeps. Returns the dialog.
    QMessageBox* confirmShareStorage();

private:
    void refreshFreeable();

    DuplicateScanner* m_scanner;
    QLabel* m_freeable = nullptr;
    QPushButton* m_selectCopies = nullptr;
    QPushButton* m_share = nullptr;
    ui::GroupedListModel* m_model = nullptr;
    DuplicateRow* m_rows = nullptr;
    ui::GroupedListView* m_list = nullptr;
    QLabel* m_scope = nullptr;
    QLabel* m_hint = nullptr;
};

} // namespace lintbrook
