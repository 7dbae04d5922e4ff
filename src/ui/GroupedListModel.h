#pragma once

#include "ui/RecordListModel.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QString>
#include <functional>

namespace lintbrook::ui {

// A result list in groups, as one flat model over a record list model (one row per record, a
// RecordListModel): for each group that has visible records, a header row followed (when the
// group is open) by its records. The tab says what the groups are and which records they show
// (its filters live there); the model lays the rows out and keeps which groups are closed, and
// the group actions ("All", "None") run from a header's buttons and from assistive technology
// alike.
//
// Rows refer to the source by row, nothing is copied. A tick repaints its one row; a new list
// or a filter change (regroup()) rebuilds the rows once; closing or opening a group removes or
// inserts just that group's rows.
//
// A long list is grouped away from the main thread (setBackgroundGrouping): the filtering,
// sorting and summing over every record would otherwise stop the window for as long. Meanwhile a
// filter change keeps showing the rows shown before, and a new list shows none; the groups, once
// ready, are swapped in with one reset.
class GroupedListModel : public QAbstractListModel {
    Q_OBJECT

public:
    struct Group {
        QString key;           // identifies the group across regroupings (a category id)
        QList<int> sourceRows; // the group's visible records, in display order
        qint64 size = 0;       // what the grouping summed over those records, where it sums one
        int headerRow = 0;     // set by the model
    };
    // The groups in display order; a group without rows is left out.
    using Grouping = std::function<QList<Group>()>;
    // The same split in two: called on the main thread, it takes what the grouping reads (a copy
    // of the records is cheap, they stay shared while nobody writes them) and returns the work,
    // which runs on another thread and touches nothing else.
    using BackgroundGrouping = std::function<std::function<QList<Group>()>()>;
    // From this many source rows on, a background grouping is used.
    static constexpr int kBackgroundFrom = 5000;

    // Starts with no rows: call regroup() once the grouping can run (a subclass's grouping
    // reads members that do not exist yet while this constructor runs).
    GroupedListModel(QAbstractItemModel* source, Grouping grouping, QObject* parent = nullptr);

    // The header's text (what assistive technology reads for the header row).
    void setGroupTitle(std::function<QString(const QString& key)> title);
    // An action every group header offers, run with the group's key.
    void addGroupAction(const QString& name, std::function<void(const QString& key)> run);
    [[nodiscard]] QStringList groupActionNames() const;
    // Runs the action `name` on the group `key`; false when there is no such action.
    bool triggerGroupAction(const QString& key, const QString& name);

    // Asks the grouping again (a filter changed).
    void regroup();
    // Groups lists of `fromRows` source rows or more with `prepare`, in the background.
    void setBackgroundGrouping(BackgroundGrouping prepare, int fromRows = kBackgroundFrom);
    // From how many source rows on the background grouping is used (tests lower it).
    void setBackgroundFrom(int fromRows) { m_backgroundFrom = fromRows; }
    // True while groups are being made in the background; groupsChanged() follows.
    [[nodiscard]] bool isRegrouping() const { return m_pending != 0; }

    // Groups are open unless closed; a group keeps its state across regroupings and new lists.
    [[nodiscard]] bool isExpanded(const QString& key) const { return !m_collapsed.contains(key); }
    [[nodiscard]] const QSet<QString>& collapsedKeys() const { return m_collapsed; }
    void toggleExpanded(const QString& key);

    [[nodiscard]] QAbstractItemModel* sourceModel() const { return m_source; }
    [[nodiscard]] const QList<Group>& groups() const { return m_groups; }
    [[nodiscard]] const Group* groupFor(const QString& key) const;
    // The group the row belongs to (its header or one of its records); -1 for an invalid row.
    [[nodiscard]] int groupIndexOfRow(int row) const;
    [[nodiscard]] bool isHeader(int row) const;
    // The source row shown at `row`; -1 for a header or an invalid row.
    [[nodiscard]] int sourceRow(int row) const;
    // Where the source's `sourceRow` is shown; -1 when filtered out or its group is closed.
    [[nodiscard]] int rowForSource(int sourceRow) const;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;

Q_SIGNALS:
    // The groups (which exist, their rows, header rows or expansion) changed.
    void groupsChanged();

protected:
    // The source has a new list; regroups. A subclass that keeps something per record renews
    // it here first.
    virtual void sourceReset() { regroup(); }

private:
    struct Action {
        QString name;
        std::function<void(const QString&)> run;
    };

    // Rows laid out for groups: each row, and where each source row is shown.
    struct Layout {
        QList<Group> groups;
        QList<int> rows;
        QList<int> sourceToRow;
    };
    static void layOut(Layout& layout, const QSet<QString>& collapsed, int sourceRows);

    void layoutRows();
    [[nodiscard]] bool groupsInBackground() const;
    void swapIn(Layout layout, const QSet<QString>& collapsed);

    QAbstractItemModel* m_source;
    Grouping m_grouping;
    std::function<QString(const QString&)> m_title;
    QList<Action> m_actions;
    QSet<QString> m_collapsed;

    BackgroundGrouping m_prepare;
    int m_backgroundFrom = kBackgroundFrom;
    // The background grouping whose result is awaited (0: none); a later one supersedes it.
    quint64 m_pending = 0;
    quint64 m_lastStarted = 0;

    QList<Group> m_groups;
    // Each row: a source row (>= 0), or the header of group g as -1 - g.
    QList<int> m_rows;
    QList<int> m_sourceToRow;
};

} // namespace lintbrook::ui
