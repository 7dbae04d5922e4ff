#pragma once

#include "orphans/OrphanItem.h"
#include "ui/ScannableView.h"

#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace lintbrook {

class CategoryHeader;
class OrphanListModel;
class OrphanListView;
class OrphanScanner;

namespace ui {
class EmptyState;
class FilterPill;
class ScanHeader;
} // namespace ui

// The Orphans tab: Scan with progress and status and the "Filter..." field; the safety pills
// and "Select All Safe"; the found items grouped by Library location under collapsible,
// pinned headers; and the bottom bar acting on the selection ("Mark Safe", "Deselect",
// "Move to Trash" after a confirmation). Owns its scanner; every change to the data goes
// through the scanner's operations.
class OrphanTabView : public QWidget, public ui::ScannableView {
    Q_OBJECT

public:
    // With a scanner of its own for the running program.
    explicit OrphanTabView(QWidget* parent = nullptr);
    // With `scanner` (a test's fake home); the view takes ownership.
    explicit OrphanTabView(OrphanScanner* scanner, QWidget* parent = nullptr);

    [[nodiscard]] Scanner* scanner() const override;
    void startScan() override;
    [[nodiscard]] OrphanScanner* orphanScanner() const { return m_scanner; }

    // View state.
    [[nodiscard]] QString searchText() const;
    [[nodiscard]] std::optional<SafetyRating> safetyFilter() const;
    void setSafetyFilter(std::optional<SafetyRating> rating);
    [[nodiscard]] QSet<QString> expandedCategories() const;
    [[nodiscard]] int selectedCount() const;
    [[nodiscard]] qint64 selectedSize() const;

    // What "Move to Trash" does: asks for confirmation; the answer "Move to Trash" moves the
    // selected items. Returns the alert (it deletes itself when dismissed).
    QMessageBox* confirmTrash();
    // The alert while it is shown, else nullptr.
    [[nodiscard]] QMessageBox* confirmation() const { return m_confirmation; }

    // The parts, for tests and tools.
    [[nodiscard]] ui::ScanHeader* scanHeader() const { return m_header; }
    [[nodiscard]] QLineEdit* filterField() const { return m_filter; }
    [[nodiscard]] QWidget* filterBar() const { return m_filterBar; }
    [[nodiscard]] const QList<ui::FilterPill*>& pills() const { return m_pills; }
    [[nodiscard]] QPushButton* selectAllSafeButton() const { return m_selectAllSafe; }
    [[nodiscard]] ui::EmptyState* emptyState() const { return m_empty; }
    [[nodiscard]] OrphanListView* listView() const { return m_list; }
    [[nodiscard]] OrphanListModel* model() const { return m_model; }
    [[nodiscard]] CategoryHeader* categoryHeader(const QString& categoryID) const;
    [[nodiscard]] QLabel* selectionLabel() const { return m_selection; }
    [[nodiscard]] QPushButton* markSafeButton() const { return m_markSafe; }
    [[nodiscard]] QPushButton* deselectButton() const { return m_deselect; }
    [[nodiscard]] QPushButton* trashButton() const { return m_trash; }

private:
    void build();
    void refresh();

    OrphanScanner* m_scanner;
    OrphanListModel* m_model = nullptr;
    ui::ScanHeader* m_header = nullptr;
    QLineEdit* m_filter = nullptr;
    QWidget* m_filterBar = nullptr;
    QList<ui::FilterPill*> m_pills;
    QList<std::optional<SafetyRating>> m_pillRatings;
    QPushButton* m_selectAllSafe = nullptr;
    QStackedWidget* m_content = nullptr;
    ui::EmptyState* m_empty = nullptr;
    OrphanListView* m_list = nullptr;
    QLabel* m_selection = nullptr;
    QPushButton* m_markSafe = nullptr;
    QPushButton* m_deselect = nullptr;
    QPushButton* m_trash = nullptr;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace lintbrook
