#pragma once

#include "security/SecurityFinding.h"
#include "ui/ScannableView.h"

#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

class QComboBox;
class QLabel;
class QListView;
class QMessageBox;
class QPushButton;
class QStackedWidget;

namespace lintbrook {

class FindingFilterModel;
class SecurityRowDelegate;
class SecurityScanner;

namespace ui {
class EmptyState;
class FilterPill;
class ScanHeader;
template <class Record> class RecordListModel;
} // namespace ui

// The Security tab: the scan header, the threat pills and category chooser, the findings list
// with tick boxes, the summary and selection bar with its four actions, and the confirmation
// before anything goes to the Trash.
class SecurityTabView : public QWidget, public ui::ScannableView {
    Q_OBJECT

public:
    // A view with its own scanner for the default host and the shared safe list.
    explicit SecurityTabView(QWidget* parent = nullptr);
    // A view that takes ownership of `scanner` (tests build one over a fake system).
    explicit SecurityTabView(SecurityScanner* scanner, QWidget* parent = nullptr);
    ~SecurityTabView() override;

    [[nodiscard]] Scanner* scanner() const override;
    void startScan() override;

    [[nodiscard]] SecurityScanner* securityScanner() const { return m_scanner; }

    // The filters; absent means all.
    [[nodiscard]] const std::optional<QString>& categoryFilter() const;
    [[nodiscard]] const std::optional<ThreatLevel>& threatFilter() const;
    void setCategoryFilter(const std::optional<QString>& category);
    void setThreatFilter(const std::optional<ThreatLevel>& threat);

    // Parts, for tests and tools.
    [[nodiscard]] ui::ScanHeader* header() const { return m_header; }
    [[nodiscard]] QWidget* filterRow() const { return m_filterRow; }
    [[nodiscard]] ui::FilterPill* threatPill(std::optional<ThreatLevel> level) const;
    [[nodiscard]] QComboBox* categoryChooser() const { return m_categoryChooser; }
    [[nodiscard]] ui::EmptyState* emptyState() const { return m_emptyState; }
    [[nodiscard]] QListView* listView() const { return m_list; }
    [[nodiscard]] FindingFilterModel* filterModel() const { return m_filter; }
    [[nodiscard]] SecurityRowDelegate* rowDelegate() const { return m_delegate; }
    // The summary count of `level`: its label, hidden when the count is not shown.
    [[nodiscard]] QLabel* summaryCount(ThreatLevel level) const;
    [[nodiscard]] QLabel* selectionLabel() const { return m_selectionLabel; }
    [[nodiscard]] QPushButton* selectThreatsButton() const { return m_selectThreats; }
    [[nodiscard]] QPushButton* markSafeButton() const { return m_markSafe; }
    [[nodiscard]] QPushButton* deselectButton() const { return m_deselect; }
    [[nodiscard]] QPushButton* trashButton() const { return m_trash; }
    // The open Trash confirmation, or nullptr.
    [[nodiscard]] QMessageBox* confirmDialog() const;

private:
    struct Pill {
        std::optional<ThreatLevel> level;
        ui::FilterPill* pill;
    };
    struct Count {
        ThreatLevel level;
        QWidget* box;
        QLabel* number;
    };

    QWidget* buildFilterRow();
    QWidget* buildBottomBar();
    void rebuildCategories();
    void showCategoryFilter();
    void refresh();
    void confirmTrash();

    SecurityScanner* m_scanner;
    ui::RecordListModel<SecurityFinding>* m_model;
    FindingFilterModel* m_filter;
    SecurityRowDelegate* m_delegate;
    ui::ScanHeader* m_header = nullptr;
    QWidget* m_filterRow = nullptr;
    QList<Pill> m_pills;
    QComboBox* m_categoryChooser = nullptr;
    QStackedWidget* m_body = nullptr;
    ui::EmptyState* m_emptyState = nullptr;
    QListView* m_list = nullptr;
    QWidget* m_summary = nullptr;
    QList<Count> m_counts;
    QLabel* m_selectionLabel = nullptr;
    QPushButton* m_selectThreats = nullptr;
    QPushButton* m_markSafe = nullptr;
    QPushButton* m_deselect = nullptr;
    QPushButton* m_trash = nullptr;
    QPointer<QMessageBox> m_confirm;
};

} // namespace lintbrook
