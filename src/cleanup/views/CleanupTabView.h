#pragma once

#include "cleanup/CleanupItem.h"
#include "ui/ResultTabFrame.h"

#include <QStringList>
#include <optional>

namespace lintbrook {

class CleanupRowDelegate;
class CleanupScanner;

namespace ui {
class FilterPill;
class ResultListView;
template <class Record> class RecordListModel;
template <class Record> class CategoryFilterModel;
} // namespace ui

// The Cleanup tab: "Cleanup Scan" with progress and status; a pill per category found; the
// items with tick boxes, largest first; and the selection bar ("Mark Safe", "Deselect",
// "Move to Trash" after a confirmation). Owns its scanner; every change to the data goes through
// the scanner's operations.
class CleanupTabView : public ui::ResultTabFrame {
    Q_OBJECT

public:
    // A view with its own scanner for the default host and the shared safe list.
    explicit CleanupTabView(QWidget* parent = nullptr);
    // A view that takes ownership of `scanner` (tests build one over a fake home).
    explicit CleanupTabView(CleanupScanner* scanner, QWidget* parent = nullptr);
    ~CleanupTabView() override;

    [[nodiscard]] CleanupScanner* cleanupScanner() const { return m_scanner; }

    // The category whose items are listed; absent lists all. Kept across scans.
    [[nodiscard]] const std::optional<QString>& categoryFilter() const;
    void setCategoryFilter(const std::optional<QString>& category);
    // The distinct categories of the items, in ascending order (one pill each after "All").
    [[nodiscard]] QStringList categories() const;

    // Parts, for tests and tools; the list is found by its object name, "items".
    // The pill of `category` ("All" for nullopt), or nullptr when none is shown.
    [[nodiscard]] ui::FilterPill* pill(const std::optional<QString>& category) const;
    [[nodiscard]] ui::CategoryFilterModel<CleanupItem>* filterModel() const { return m_filter; }
    [[nodiscard]] CleanupRowDelegate* rowDelegate() const { return m_delegate; }
    // "Empty Trash…" (object name "emptyTrash"): shown on Linux, enabled while the list holds the
    // Trash's row and nothing runs.
    [[nodiscard]] QPushButton* emptyTrashButton() const { return m_emptyTrash; }

    // Asks "Permanently delete <n> items (<size>)? This cannot be undone."; its "Empty Trash"
    // button empties the Trash, "Cancel" changes nothing. Returns the alert (window-modal; it
    // deletes itself when dismissed), or nullptr when there is no Trash row.
    QMessageBox* confirmEmptyTrash();

private:
    void rebuildPills();

    CleanupScanner* m_scanner;
    ui::RecordListModel<CleanupItem>* m_model;
    ui::CategoryFilterModel<CleanupItem>* m_filter;
    CleanupRowDelegate* m_delegate;
    ui::ResultListView* m_list = nullptr;
    QPushButton* m_emptyTrash = nullptr;
    // Whether the list holds the Trash's row: looked up once per list, not on every tick.
    bool m_hasTrashRow = false;
};

} // namespace lintbrook
