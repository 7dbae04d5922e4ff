#pragma once

#include "cleanup/CleanupItem.h"
#include "ui/ScannableView.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class QHBoxLayout;
class QLabel;
class QListView;
class QMessageBox;
class QPushButton;
class QStackedWidget;

namespace lintbrook {

class CleanupFilterModel;
class CleanupRowDelegate;
class CleanupScanner;

namespace ui {
class EmptyState;
class FilterPill;
class ScanHeader;
template <class Record> class RecordListModel;
} // namespace ui

// The Cleanup tab: "Cleanup Scan" with progress and status; a pill per category found; the
// items with tick boxes, largest first; and the selection bar ("Mark Safe", "Deselect",
// "Move to Trash" after a confirmation). Owns its scanner; every change to the data goes through
// the scanner's operations.
class CleanupTabView : public QWidget, public ui::ScannableView {
    Q_OBJECT

public:
    // A view with its own scanner for the default host and the shared safe list.
    explicit CleanupTabView(QWidget* parent = nullptr);
    // A view that takes ownership of `scanner` (tests build one over a fake home).
    explicit CleanupTabView(CleanupScanner* scanner, QWidget* parent = nullptr);
    ~CleanupTabView() override;

    [[nodiscard]] Scanner* scanner() const override;
    void startScan() override;
    [[nodiscard]] CleanupScanner* cleanupScanner() const { return m_scanner; }

    // The category whose items are listed; absent lists all. Kept across scans.
    [[nodiscard]] const std::optional<QString>& categoryFilter() const;
    void setCategoryFilter(const std::optional<QString>& category);
    // The distinct categories of the items, in ascending order (one pill each after "All").
    [[nodiscard]] QStringList categories() const;

    // What "Move to Trash" does: asks for confirmation; the answer "Move to Trash" moves the
    // selected items, hidden ones included. Returns the alert (it deletes itself when dismissed).
    QMessageBox* confirmTrash();
    // The alert while it is shown, else nullptr.
    [[nodiscard]] QMessageBox* confirmation() const { return m_confirmation; }

    // Parts, for tests and tools.
    [[nodiscard]] ui::ScanHeader* header() const { return m_header; }
    [[nodiscard]] QWidget* filterRow() const { return m_filterRow; }
    // The pill of `category` ("All" for nullopt), or nullptr when none is shown.
    [[nodiscard]] ui::FilterPill* pill(const std::optional<QString>& category) const;
    [[nodiscard]] const QList<ui::FilterPill*>& pills() const { return m_pills; }
    [[nodiscard]] ui::EmptyState* emptyState() const { return m_emptyState; }
    [[nodiscard]] QListView* listView() const { return m_list; }
    [[nodiscard]] CleanupFilterModel* filterModel() const { return m_filter; }
    [[nodiscard]] CleanupRowDelegate* rowDelegate() const { return m_delegate; }
    [[nodiscard]] QLabel* selectionLabel() const { return m_selectionLabel; }
    [[nodiscard]] QPushButton* markSafeButton() const { return m_markSafe; }
    [[nodiscard]] QPushButton* deselectButton() const { return m_deselect; }
    [[nodiscard]] QPushButton* trashButton() const { return m_trash; }

private:
    QWidget* buildBottomBar();
    void rebuildPills();
    void showActivePill();
    void refresh();

    CleanupScanner* m_scanner;
    ui::RecordListModel<CleanupItem>* m_model;
    CleanupFilterModel* m_filter;
    CleanupRowDelegate* m_delegate;
    ui::ScanHeader* m_header = nullptr;
    QWidget* m_filterRow = nullptr;
    QHBoxLayout* m_pillLayout = nullptr;
    QList<ui::FilterPill*> m_pills;
    QList<std::optional<QString>> m_pillCategories;
    QStackedWidget* m_body = nullptr;
    ui::EmptyState* m_emptyState = nullptr;
    QListView* m_list = nullptr;
    QLabel* m_selectionLabel = nullptr;
    QPushButton* m_markSafe = nullptr;
    QPushButton* m_deselect = nullptr;
    QPushButton* m_trash = nullptr;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace lintbrook
