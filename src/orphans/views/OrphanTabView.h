#pragma once

#include "orphans/OrphanItem.h"
#include "ui/ResultTabFrame.h"

#include <QList>
#include <QSet>
#include <optional>

class QLineEdit;
class QPushButton;

namespace lintbrook {

class CategoryHeader;
class OrphanListModel;
class OrphanRow;
class OrphanScanner;

namespace ui {
class FilterPill;
class GroupedListView;
} // namespace ui

// The Orphans tab: Scan with progress and status and the "Filter..." field; the safety pills
// and "Select All Safe"; the found items grouped by location under collapsible,
// pinned headers; and the bottom bar acting on the selection ("Mark Safe", "Deselect",
// "Move to Trash" after a confirmation). Owns its scanner; every change to the data goes
// through the scanner's operations.
class OrphanTabView : public ui::ResultTabFrame {
    Q_OBJECT

public:
    // With a scanner of its own for the running program.
    explicit OrphanTabView(QWidget* parent = nullptr);
    // With `scanner` (a test's fake home); the view takes ownership.
    explicit OrphanTabView(OrphanScanner* scanner, QWidget* parent = nullptr);

    [[nodiscard]] OrphanScanner* orphanScanner() const { return m_scanner; }

    // View state.
    [[nodiscard]] QString searchText() const;
    [[nodiscard]] std::optional<SafetyRating> safetyFilter() const;
    void setSafetyFilter(std::optional<SafetyRating> rating);
    [[nodiscard]] QSet<QString> expandedCategories() const;

    // The parts, for tests and tools; the widgets are found by object name: "filterField",
    // "selectAllSafe", "orphanList".
    [[nodiscard]] const QList<ui::FilterPill*>& pills() const;
    [[nodiscard]] OrphanListModel* model() const { return m_model; }
    [[nodiscard]] OrphanRow* rowDelegate() const { return m_rows; }
    [[nodiscard]] CategoryHeader* categoryHeader(const QString& categoryID) const;

private:
    OrphanScanner* m_scanner;
    OrphanListModel* m_model = nullptr;
    QLineEdit* m_filter = nullptr;
    QPushButton* m_selectAllSafe = nullptr;
    OrphanRow* m_rows = nullptr;
    ui::GroupedListView* m_list = nullptr;
};

} // namespace lintbrook
