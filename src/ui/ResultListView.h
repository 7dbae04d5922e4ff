#pragma once

#include <QAccessible>
#include <QHash>
#include <QListView>
#include <functional>

namespace lintbrook::ui {

class CheckRowDelegate;

// The scrolling list of a result tab. Rows are the model's (RecordListModel or a model over it),
// painted by the tab's delegate; what the view adds is the same everywhere:
// - a tick repaints its one row instead of laying out the whole list again;
// - the keyboard does what the mouse does: Space ticks the current row (or opens and closes a
//   group header), Enter reveals it in the file manager;
// - assistive technology sees each row as a list item named by its text, with its tick as a
//   checkable, checked state; its actions are "Toggle" (ticks it), "Reveal", "SetFocus" (makes it
//   the current row, which the selection bar's row actions act on) and the tab's own actions for
//   that row, and a group header's are its group's actions ("All", "None") and "Collapse" or
//   "Expand".
class ResultListView : public QListView {
    Q_OBJECT

public:
    explicit ResultListView(QWidget* parent = nullptr);
    ~ResultListView() override;

    // Ticks or unticks the item row `row`; nothing for a header row.
    void toggleRow(int row);
    // Reveals the item row `row` in the file manager.
    void revealRow(int row);
    // Opens or closes the group whose header is at `row`; nothing in a list without groups.
    virtual void toggleGroupAt(int row);
    // The named actions of a group header row, in order; none in a list without groups.
    [[nodiscard]] virtual QStringList groupActions(int row) const;
    // Runs the named action of a group header row; false when it has none by that name.
    virtual bool triggerGroupAction(int row, const QString& name);

    // A tab's own actions on one item row, offered on the accessibility bus beside "Toggle" and
    // "Reveal": `names(row)` gives the row's (none for most), `run(row, name)` carries one out.
    void setRowActions(std::function<QStringList(int row)> names,
                       std::function<void(int row, const QString& name)> run);
    [[nodiscard]] QStringList rowActions(int row) const;
    void triggerRowAction(int row, const QString& name);

    // The accessible interface of `row`, made on first use and kept until the rows change.
    [[nodiscard]] QAccessibleInterface* rowInterface(int row) const;
    // How many row interfaces exist now (assistive technology asks for the rows it reads only).
    [[nodiscard]] qsizetype rowInterfaceCount() const { return m_rowInterfaces.size(); }

    void setModel(QAbstractItemModel* model) override;

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles) override;
    void keyPressEvent(QKeyEvent* event) override;
    void reset() override;
    void rowsInserted(const QModelIndex& parent, int start, int end) override;
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;

    [[nodiscard]] bool isHeaderRow(int row) const;

private:
    void forgetRowInterfaces();

    mutable QHash<int, QAccessible::Id> m_rowInterfaces;
    std::function<QStringList(int)> m_rowActionNames;
    std::function<void(int, const QString&)> m_runRowAction;
};

} // namespace lintbrook::ui
