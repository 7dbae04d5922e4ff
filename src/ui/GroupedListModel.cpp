/*
 * Shows grouped source rows as one flat list of numbers. A source reset or a filter change leads
 * to regroup(), which has the groups made at once or on another thread; swapIn() then installs the
 * result within one model reset. The groups, the row table and the reverse table from source to
 * shown rows describe the same layout and have to be replaced together, on the main thread.
 * Lookups and data() read these tables and fetch the records themselves from the source.
 */
#include "ui/GroupedListModel.h"

#include "core/Scanner.h"

#include <QPointer>
#include <algorithm>

namespace lintbrook::ui {

GroupedListModel::GroupedListModel(QAbstractItemModel* source, Grouping grouping, QObject* parent)
    : QAbstractListModel(parent)
    , m_source(source)
    , m_grouping(std::move(grouping))
    , m_title([](const QString& key) { return key; }) {
    // Of the source's changes only resets and data changes are followed, so a source has to
    // announce a new list by a reset, not by inserting or removing rows.
    connect(source, &QAbstractItemModel::modelReset, this, [this] {
        // Rows laid out for the records before refer to rows that are no longer theirs: while
        // the new groups are made in the background the list shows none.
        if (groupsInBackground() && !m_rows.isEmpty()) {
            beginResetModel();
            m_groups.clear();
            m_rows.clear();
            m_sourceToRow.clear();
            endResetModel();
            Q_EMIT groupsChanged();
        }
        sourceReset();
    });
    connect(source, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QList<int>& roles) {
                forwardDataChange(*this, topLeft, bottomRight, roles);
            });
}

void GroupedListModel::setGroupTitle(std::function<QString(const QString&)> title) {
    m_title = std::move(title);
}

void GroupedListModel::addGroupAction(const QString& name, std::function<void(const QString&)> run) {
    m_actions.append({name, std::move(run)});
}

QStringList GroupedListModel::groupActionNames() const {
    QStringList names;
    for (const Action& action : m_actions)
        names.append(action.name);
    return names;
}

bool GroupedListModel::triggerGroupAction(const QString& key, const QString& name) {
    // With two actions of the same name, the one added first runs.
    for (const Action& action : m_actions) {
        if (action.name == name) {
            action.run(key);
            return true;
        }
    }
    return false;
}

void GroupedListModel::setBackgroundGrouping(BackgroundGrouping prepare, int fromRows) {
    m_prepare = std::move(prepare);
    m_backgroundFrom = fromRows;
}

bool GroupedListModel::groupsInBackground() const {
    return m_prepare && m_source->rowCount() >= m_backgroundFrom;
}

void GroupedListModel::regroup() {
    // Foreground runs take a number too. The first is 1, which leaves 0 free to mean that nothing
    // is awaited.
    const quint64 started = ++m_lastStarted;
    if (!groupsInBackground()) {
        m_pending = 0; // whatever a background grouping brings is older than this
        Layout layout;
        layout.groups = m_grouping();
        // This layout carries groups but no rows, which makes swapIn() lay them out itself.
        swapIn(std::move(layout), m_collapsed);
        return;
    }
    m_pending = started;
    // m_prepare() runs here, on the main thread, and the closed keys and row count are copied, so
    // the worker reads no member of the model.
    detail::runInBackground([work = m_prepare(), collapsed = m_collapsed, sourceRows = m_source->rowCount(),
                             model = QPointer<GroupedListModel>(this), started] {
        Layout layout;
        layout.groups = work();
        layOut(layout, collapsed, sourceRows);
        detail::postToMainThread([model, started, collapsed, layout = std::move(layout)]() mutable {
            // Drops results that were overtaken: if runs 4 and 5 are both under way, m_pending is
            // 5 and the result of 4 is ignored. The QPointer covers a model deleted in the
            // meantime.
            if (model && model->m_pending == started)
                model->swapIn(std::move(layout), collapsed);
        });
    });
}

void GroupedListModel::swapIn(Layout layout, const QSet<QString>& collapsed) {
    beginResetModel();
    // Cleared before endResetModel() and groupsChanged(), so that their listeners already see
    // isRegrouping() as false.
    m_pending = 0;
    // A group opened or closed meanwhile: its rows are laid out again, here.
    const bool laidOut = collapsed == m_collapsed && layout.sourceToRow.size() == m_source->rowCount() &&
                         !layout.rows.isEmpty();
    if (laidOut) {
        m_groups = std::move(layout.groups);
        m_rows = std::move(layout.rows);
        m_sourceToRow = std::move(layout.sourceToRow);
    } else {
        m_groups = std::move(layout.groups);
        layoutRows();
    }
    endResetModel();
    Q_EMIT groupsChanged();
}

// Works on its arguments alone, because it also runs on the worker thread. Example with five
// source rows: A {4, 2} open, B {0} closed and C {1} open give the rows -1, 4, 2, -2, -3, 1, the
// header rows 0, 3, 4 and the reverse table -1, 5, 2, -1, 1.
void GroupedListModel::layOut(Layout& layout, const QSet<QString>& collapsed, int sourceRows) {
    // Has to come first: the header entries below hold positions in this list, which a later
    // removal would shift.
    layout.groups.removeIf([](const Group& group) { return group.sourceRows.isEmpty(); });
    qsizetype shown = layout.groups.size();
    for (const Group& group : std::as_const(layout.groups))
        if (!collapsed.contains(group.key))
            shown += group.sourceRows.size();
    layout.rows.clear();
    layout.rows.reserve(shown);
    layout.sourceToRow.fill(-1, sourceRows);
    for (qsizetype g = 0; g < layout.groups.size(); ++g) {
        Group& group = layout.groups[g];
        group.headerRow = static_cast<int>(layout.rows.size());
        // The offset of one keeps the header of group 0 (-1) apart from source row 0.
        layout.rows.append(-1 - static_cast<int>(g));
        if (collapsed.contains(group.key))
            continue;
        for (int source : std::as_const(group.sourceRows)) {
            if (source >= 0 && source < sourceRows)
                layout.sourceToRow[source] = static_cast<int>(layout.rows.size());
            layout.rows.append(source);
        }
    }
}

void GroupedListModel::layoutRows() {
    Layout layout{std::move(m_groups), {}, {}};
    layOut(layout, m_collapsed, m_source->rowCount());
    m_groups = std::move(layout.groups);
    m_rows = std::move(layout.rows);
    m_sourceToRow = std::move(layout.sourceToRow);
}

// Opening and closing concern the same range, the rows right below the header: with a header at
// row 3 and two records, rows 4 to 5. Views need the begin call before the tables change and the
// end call after.
void GroupedListModel::toggleExpanded(const QString& key) {
    const bool expanding = m_collapsed.contains(key);
    const Group* group = groupFor(key);
    // Read before layoutRows(), which moves the groups out and back and may drop some, so `group`
    // must not be used after it. A key with no shown group still changes its state, but moves no
    // rows; an empty range must not be announced.
    const int count = group ? static_cast<int>(group->sourceRows.size()) : 0;
    const int first = group ? group->headerRow + 1 : 0;

    if (expanding) {
        if (count > 0)
            beginInsertRows({}, first, first + count - 1);
        m_collapsed.remove(key);
        // All rows are laid out again, since the headers and records of later groups shift too.
        layoutRows();
        if (count > 0)
            endInsertRows();
    } else {
        if (count > 0)
            beginRemoveRows({}, first, first + count - 1);
        m_collapsed.insert(key);
        layoutRows();
        if (count > 0)
            endRemoveRows();
    }
    Q_EMIT groupsChanged();
}

// The pointer is good only until the groups are next laid out or replaced.
const GroupedListModel::Group* GroupedListModel::groupFor(const QString& key) const {
    for (const Group& group : m_groups)
        if (group.key == key)
            return &group;
    return nullptr;
}

int GroupedListModel::groupIndexOfRow(int row) const {
    if (row < 0 || row >= m_rows.size())
        return -1;
    // The last group whose header is at or above the row.
    const auto after = std::upper_bound(m_groups.begin(), m_groups.end(), row,
                                        [](int r, const Group& group) { return r < group.headerRow; });
    return static_cast<int>(after - m_groups.begin()) - 1;
}

bool GroupedListModel::isHeader(int row) const {
    return row >= 0 && row < m_rows.size() && m_rows[row] < 0;
}

int GroupedListModel::sourceRow(int row) const {
    return row >= 0 && row < m_rows.size() && m_rows[row] >= 0 ? m_rows[row] : -1;
}

int GroupedListModel::rowForSource(int source) const {
    return source >= 0 && source < m_sourceToRow.size() ? m_sourceToRow[source] : -1;
}

int GroupedListModel::rowCount(const QModelIndex& parent) const {
    // A flat list has no children, so a valid parent has zero rows.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant GroupedListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const int entry = m_rows[index.row()];
    if (entry < 0) {
        // Reverses the header encoding: entry -2 is group 1.
        const Group& group = m_groups[-1 - entry];
        switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return m_title(group.key);
        case IsHeaderRole:
            return true;
        case GroupKeyRole:
            return group.key;
        default:
            return {};
        }
    }
    switch (role) {
    case IsHeaderRole:
        return false;
    case GroupKeyRole:
        return m_groups[groupIndexOfRow(index.row())].key;
    default:
        return m_source->index(entry, 0).data(role);
    }
}

bool GroupedListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    const int source = index.isValid() ? sourceRow(index.row()) : -1;
    // Emits nothing itself: the change comes back through the source's dataChanged, connected in
    // the constructor. Headers are refused.
    return source >= 0 && m_source->setData(m_source->index(source, 0), value, role);
}

Qt::ItemFlags GroupedListModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    const int source = sourceRow(index.row());
    // Headers are enabled but not selectable; records keep the flags the source gives them.
    return source < 0 ? Qt::ItemIsEnabled : m_source->flags(m_source->index(source, 0));
}

} // namespace lintbrook::ui
