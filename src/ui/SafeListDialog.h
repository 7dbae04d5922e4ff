#pragma once

#include <QDialog>
#include <memory>

class QLabel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QStackedWidget;

namespace lintbrook {
class SafeList;
}

namespace lintbrook::ui {

class ResultListView;
class SafeListModel;

// The safe list made visible: every marked path with the tab it was marked in ("—" where that is
// not known), a filter over both, and a button that takes the ticked marks off the list. Removing
// saves at once; a save that fails says so in the dialog and the marks stay listed (and ticked,
// to try again). Only the rows the filter shows are removed: a tick hidden by the filter is never
// acted on. The next scan of a tab offers whatever was taken off.
//
// Rows are ticked as in every result list (click, Space, the bus's "Toggle"); Enter or the folder
// button reveals the path. The dialog follows the list: marks made elsewhere show up at once.
class SafeListDialog : public QDialog {
    Q_OBJECT

public:
    explicit SafeListDialog(std::shared_ptr<SafeList> list, QWidget* parent = nullptr);
    ~SafeListDialog() override;

    [[nodiscard]] QLineEdit* filterField() const { return m_filter; }
    [[nodiscard]] ResultListView* listView() const { return m_view; }
    [[nodiscard]] QPushButton* removeButton() const { return m_remove; }
    [[nodiscard]] QPushButton* doneButton() const { return m_done; }
    // The count of marks, what the last removal did, or why it failed.
    [[nodiscard]] QLabel* statusLabel() const { return m_status; }
    // The paths the list shows now, top to bottom.
    [[nodiscard]] QStringList shownPaths() const;

    // Takes the ticked rows the filter shows off the safe list; what happened goes to the
    // status line. Returns false when the list could not be saved (the marks stay).
    bool removeTicked();

private:
    void updateState();

    std::shared_ptr<SafeList> m_list;
    SafeListModel* m_model;
    QSortFilterProxyModel* m_proxy;
    QLineEdit* m_filter;
    QStackedWidget* m_content;
    ResultListView* m_view;
    QWidget* m_empty;
    QLabel* m_status;
    QPushButton* m_remove;
    QPushButton* m_done;
    QString m_outcome; // the last removal's result, shown until the ticks change
    bool m_failed = false;
};

} // namespace lintbrook::ui
