#include "ui/GroupedListView.h"

#include "ui/CheckRowDelegate.h"

#include <QHelpEvent>
#include <QToolTip>

namespace lintbrook::ui {

namespace {

// Past this many header widgets, those of groups no longer shown are dropped on a new layout,
// so a long list of groups does not keep a widget for every group it ever showed.
constexpr int kSpareHeaders = 64;

// Asked of every row when a long list is laid out: straight from the model where it is ours.
bool isHeader(const QModelIndex& index) {
    if (const auto* grouped = qobject_cast<const GroupedListModel*>(index.model()))
        return grouped->isHeader(index.row());
    return index.data(IsHeaderRole).toBool();
}

// Rows laid out per turn of the event loop: a list of 200,000 rows (of two heights, so each is
// measured) is laid out over some turns rather than in one long stop; a shorter one in one.
constexpr int kLayoutBatch = 5000;

} // namespace

GroupedRowDelegate::GroupedRowDelegate(CheckRowDelegate* rows, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_rows(rows) {
    rows->setParent(this);
}

void GroupedRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    if (!isHeader(index))
        m_rows->paint(painter, option, index);
}

QSize GroupedRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (isHeader(index))
        return {option.rect.width(), m_headerHeight};
    return m_rows->sizeHint(option, index);
}

bool GroupedRowDelegate::editorEvent(QEvent* event, QAbstractItemModel* model,
                                     const QStyleOptionViewItem& option, const QModelIndex& index) {
    return !isHeader(index) && m_rows->editorEvent(event, model, option, index);
}

bool GroupedRowDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                   const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (isHeader(index))
        return false;
    return m_rows->helpEvent(event, view, option, index);
}

GroupedListView::GroupedListView(GroupedListModel* model, CheckRowDelegate* rows, HeaderFactory headers,
                                 QWidget* parent)
    : ResultListView(parent)
    , m_model(model)
    , m_delegate(new GroupedRowDelegate(rows, this))
    , m_factory(std::move(headers)) {
    setItemDelegate(m_delegate);
    setLayoutMode(QListView::Batched);
    setBatchSize(kLayoutBatch);
    setModel(model);
    connect(model, &GroupedListModel::groupsChanged, this, &GroupedListView::refreshHeaders);
    refreshHeaders();
}

GroupHeader* GroupedListView::header(const QString& key) const {
    if (GroupHeader* found = m_headers.value(key))
        return found;
    auto* self = const_cast<GroupedListView*>(this);
    GroupHeader* made = m_factory(key, viewport());
    made->hide();
    connect(made, &GroupHeader::toggleRequested, self, [self, key] { self->toggleGroup(key); });
    connect(made, &GroupHeader::actionRequested, self,
            [self, key](const QString& name) { self->m_model->triggerGroupAction(key, name); });
    m_headers.insert(key, made);
    if (const GroupedListModel::Group* group = m_model->groupFor(key))
        made->showGroup(*group, m_model->isExpanded(key));
    if (m_headerHeight == 0) {
        // Every header of a list has the same height: the first one made sets it.
        m_headerHeight = made->sizeHint().height();
        m_delegate->setHeaderHeight(m_headerHeight);
        self->scheduleDelayedItemsLayout();
    }
    return made;
}

void GroupedListView::toggleGroup(const QString& key) {
    if (!m_collapsible)
        return;
    const GroupedListModel::Group* group = m_model->groupFor(key);
    // A group closed from its pinned header would otherwise leave the view somewhere further
    // down the list; keep its header where the user clicked it.
    const bool pinned = group && visualRect(m_model->index(group->headerRow)).top() < 0;
    m_model->toggleExpanded(key);
    if (pinned && (group = m_model->groupFor(key)))
        scrollTo(m_model->index(group->headerRow), QAbstractItemView::PositionAtTop);
}

void GroupedListView::toggleGroupAt(int row) {
    const int g = m_model->groupIndexOfRow(row);
    if (g >= 0 && m_model->isHeader(row))
        toggleGroup(m_model->groups()[g].key);
}

QStringList GroupedListView::groupActions(int row) const {
    const int g = m_model->groupIndexOfRow(row);
    if (g < 0 || !m_model->isHeader(row))
        return {};
    QStringList names = m_model->groupActionNames();
    if (m_collapsible)
        names.append(m_model->isExpanded(m_model->groups()[g].key) ? QStringLiteral("Collapse")
                                                                   : QStringLiteral("Expand"));
    return names;
}

bool GroupedListView::triggerGroupAction(int row, const QString& name) {
    const int g = m_model->groupIndexOfRow(row);
    if (g < 0 || !m_model->isHeader(row))
        return false;
    const QString key = m_model->groups()[g].key;
    if (m_collapsible && (name == QLatin1String("Collapse") || name == QLatin1String("Expand"))) {
        if ((name == QLatin1String("Expand")) != m_model->isExpanded(key))
            toggleGroup(key);
        return true;
    }
    return m_model->triggerGroupAction(key, name);
}

void GroupedListView::refreshHeaders() {
    m_groupIndex.clear();
    const QList<GroupedListModel::Group>& groups = m_model->groups();
    for (qsizetype g = 0; g < groups.size(); ++g)
        m_groupIndex.insert(groups[g].key, static_cast<int>(g));
    for (auto it = m_headers.begin(); it != m_headers.end();) {
        if (const auto g = m_groupIndex.constFind(it.key()); g != m_groupIndex.cend()) {
            it.value()->showGroup(groups[*g], m_model->isExpanded(it.key()));
            ++it;
            continue;
        }
        it.value()->hide();
        if (m_headers.size() > kSpareHeaders) {
            it.value()->deleteLater();
            it = m_headers.erase(it);
        } else {
            ++it;
        }
    }
    placeHeaders();
}

void GroupedListView::placeHeaders() {
    const QList<GroupedListModel::Group>& groups = m_model->groups();
    // Only the groups from the one at the top of the viewport to the one at its bottom.
    int first = 0;
    int last = -1;
    if (!groups.isEmpty()) {
        const QModelIndex top = indexAt(QPoint(0, 0));
        const QModelIndex bottom = indexAt(QPoint(0, viewport()->height() - 1));
        first = top.isValid() ? m_model->groupIndexOfRow(top.row()) : 0;
        if (bottom.isValid()) {
            last = m_model->groupIndexOfRow(bottom.row());
        } else {
            // The list ends above the viewport's bottom, or is still being laid out: the groups
            // whose header is laid out and in sight, never a header for every group of a long list.
            last = first - 1;
            while (last + 1 < groups.size()) {
                const QRect rect = visualRect(m_model->index(groups[last + 1].headerRow));
                if (!rect.isValid() || rect.top() >= viewport()->height())
                    break;
                ++last;
            }
        }
    }
    const int width = viewport()->width();
    for (auto it = m_headers.cbegin(); it != m_headers.cend(); ++it) {
        const int g = m_groupIndex.value(it.key(), -1);
        if (g >= first && g <= last)
            continue;
        // Off screen: where its row is, out of sight.
        if (g >= 0)
            it.value()->setGeometry(0, visualRect(m_model->index(groups[g].headerRow)).top(), width,
                                    m_headerHeight);
        it.value()->hide();
    }
    GroupHeader* pinned = nullptr;
    for (int g = first; g <= last; ++g) {
        GroupHeader* widget = header(groups[g].key);
        const int headerTop = visualRect(m_model->index(groups[g].headerRow)).top();
        // Where the group ends: the next header, or the bottom of its last row.
        const int end = g + 1 < groups.size()
                            ? visualRect(m_model->index(groups[g + 1].headerRow)).top()
                            : visualRect(m_model->index(m_model->rowCount() - 1)).bottom() + 1;
        int y = headerTop;
        if (headerTop < 0) {
            y = std::max(headerTop, std::min(0, end - m_headerHeight));
            pinned = widget;
        }
        widget->setGeometry(0, y, width, m_headerHeight);
        widget->show();
    }
    if (pinned)
        pinned->raise();
}

void GroupedListView::scrollContentsBy(int dx, int dy) {
    ResultListView::scrollContentsBy(dx, dy);
    placeHeaders();
}

void GroupedListView::updateGeometries() {
    ResultListView::updateGeometries();
    placeHeaders();
}

void GroupedListView::resizeEvent(QResizeEvent* event) {
    ResultListView::resizeEvent(event);
    placeHeaders();
}

} // namespace lintbrook::ui
