#pragma once

#include "security/SecurityFinding.h"
#include "ui/ResultTabFrame.h"

#include <QList>
#include <QUuid>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QPushButton;

namespace lintbrook {

class SecurityRowDelegate;
class SecurityScanner;

namespace ui {
class FilterPill;
class ResultListView;
template <class Record> class RecordListModel;
template <class Record> class CategoryFilterModel;
} // namespace ui

// The Security tab: the scan header, the threat pills and category chooser, the findings list
// with tick boxes, the summary and selection bar with its actions, and the confirmation before
// anything goes to the Trash. Where the current row's finding offers a fix of its own ("Disable
// for Me", "Disable", "Fix Permissions"), the bar shows it as a button acting on that row, and the
// row offers it as a named action on the accessibility bus.
class SecurityTabView : public ui::ResultTabFrame {
    Q_OBJECT

public:
    // A view with its own scanner for the default host and the shared safe list.
    explicit SecurityTabView(QWidget* parent = nullptr);
    // A view that takes ownership of `scanner` (tests build one over a fake system).
    explicit SecurityTabView(SecurityScanner* scanner, QWidget* parent = nullptr);
    ~SecurityTabView() override;

    [[nodiscard]] SecurityScanner* securityScanner() const { return m_scanner; }

    // The filters; absent means all.
    [[nodiscard]] const std::optional<QString>& categoryFilter() const;
    [[nodiscard]] const std::optional<ThreatLevel>& threatFilter() const;
    void setCategoryFilter(const std::optional<QString>& category);
    void setThreatFilter(const std::optional<ThreatLevel>& threat);

    // Parts, for tests and tools; the widgets are found by object name: "categoryChooser",
    // "findings", "selectThreats", "remedy".
    [[nodiscard]] ui::FilterPill* threatPill(std::optional<ThreatLevel> level) const;
    [[nodiscard]] ui::CategoryFilterModel<SecurityFinding>* filterModel() const { return m_filter; }
    [[nodiscard]] SecurityRowDelegate* rowDelegate() const { return m_delegate; }
    // The summary count of `level`: its label, hidden when the count is not shown.
    [[nodiscard]] QLabel* summaryCount(ThreatLevel level) const;

private:
    struct Count {
        ThreatLevel level;
        QWidget* box;
        QLabel* number;
    };

    void buildCategoryChooser();
    void buildSummary();
    void rebuildCategories();
    void showCategoryFilter();
    void refreshSummary();
    // The finding of the list's row `row` (a row of the filtered list); nullptr when none.
    [[nodiscard]] const SecurityFinding* findingAt(int row) const;
    // Shows the current row's fix on the bar's remedy button, or hides the button.
    void refreshRemedy();
    // Makes the row of the finding `id` current again once the list was rebuilt.
    void restoreCurrent();

    SecurityScanner* m_scanner;
    ui::RecordListModel<SecurityFinding>* m_model;
    ui::CategoryFilterModel<SecurityFinding>* m_filter;
    std::optional<ThreatLevel> m_threat;
    SecurityRowDelegate* m_delegate;
    QComboBox* m_categoryChooser = nullptr;
    ui::ResultListView* m_list = nullptr;
    QWidget* m_summary = nullptr;
    QList<Count> m_counts;
    QPushButton* m_selectThreats = nullptr;
    QPushButton* m_remedy = nullptr;
    QUuid m_currentId;
};

} // namespace lintbrook
