/*
 * Lays real header widgets over the header rows of a painted list and keeps the one at the top
 * edge in view. The constructor makes a hidden header per category; refreshHeaders fills in those
 * of the current groups whenever the model reports groupsChanged. placeHeaders then works out
 * their positions from the row rectangles. It also runs after each scroll, geometry update and
 * resize, since these move the rows or change the width without changing the groups.
 */
#include "orphans/views/OrphanListView.h"

#include "orphans/OrphanItem.h"
#include "orphans/views/CategoryHeader.h"
#include "orphans/views/OrphanListModel.h"
#include "orphans/views/OrphanRow.h"

#include <QScrollBar>

namespace lintbrook {

OrphanListView::OrphanListView(OrphanListModel* model, QWidget* parent)
    : QListView(parent)
    , m_model(model)
    , m_delegate(new OrphanListDelegate(this)) {
    setObjectName(QStringLiteral("orphanList"));
    setAccessibleName(QStringLiteral("Orphans"));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    // Header rows and item rows differ in height, so one row's size can't stand for the others.
    setUniformItemSizes(false);

    // The order matters: refreshHeaders and placeHeaders use a group's `category` as an index into
    // m_headers. The headers are children of the viewport so that their positions share the
    // coordinates of visualRect().
    for (const Category& category : Category::all()) {
        auto* header = new CategoryHeader(category, viewport());
        header->hide();
        const QString id = category.id;
        connect(header, &CategoryHeader::toggleRequested, this, [this, id] { toggle(id); });
        connect(header, &CategoryHeader::selectAllRequested, this,
                [this, id] { Q_EMIT selectAllRequested(id); });
        connect(header, &CategoryHeader::deselectAllRequested, this,
                [this, id] { Q_EMIT deselectAllRequested(id); });
        m_headers.append(header);
        // The tallest header sets the height for all of them. Row and widget must use the same
        // value, or a header would leave a gap or cover the first item.
        m_headerHeight = std::max(m_headerHeight, header->sizeHint().height());
    }
    m_delegate->setHeaderHeight(m_headerHeight);
    setItemDelegate(m_delegate);
    // Comes after the headers are made, because once a model is set Qt can call updateGeometries,
    // and placeHeaders then looks up m_headers.
    setModel(model);

    connect(model, &OrphanListModel::groupsChanged, this, &OrphanListView::refreshHeaders);
    refreshHeaders();
}

CategoryHeader* OrphanListView::header(const QString& categoryID) const {
    for (CategoryHeader* header : m_headers)
        if (header->category().id == categoryID)
            return header;
    return nullptr;
}

void OrphanListView::toggle(const QString& categoryID) {
    const OrphanListModel::Group* group = m_model->groupFor(categoryID);
    // A group collapsed from its pinned header would otherwise leave the view somewhere further
    // down the list; keep its header where the user clicked it.
    const bool pinned = group && visualRect(m_model->index(group->headerRow)).top() < 0;
    m_model->toggleExpanded(categoryID);
    // The group is looked up again because toggling can rebuild the groups, which would leave the
    // old pointer and header row out of date.
    if (pinned && (group = m_model->groupFor(categoryID)))
        scrollTo(m_model->index(group->headerRow), QAbstractItemView::PositionAtTop);
}

// Hides all headers first: a category that has lost its last visible item is no longer among the
// groups, and its header would otherwise stay on screen.
void OrphanListView::refreshHeaders() {
    for (CategoryHeader* header : m_headers)
        header->hide();
    for (const OrphanListModel::Group& group : m_model->groups()) {
        CategoryHeader* header = m_headers.at(group.category);
        header->setItems(group.sourceRows.size(), group.totalSize);
        header->setExpanded(m_model->isExpanded(header->category().id));
    }
    placeHeaders();
}

void OrphanListView::placeHeaders() {
    const QList<OrphanListModel::Group>& groups = m_model->groups();
    const int width = viewport()->width();
    CategoryHeader* pinned = nullptr;
    for (qsizetype g = 0; g < groups.size(); ++g) {
        const int top = visualRect(m_model->index(groups[g].headerRow)).top();
        // Where the group ends: the next header, or the bottom of its last row.
        const int end = g + 1 < groups.size()
                            ? visualRect(m_model->index(groups[g + 1].headerRow)).top()
                            : visualRect(m_model->index(m_model->rowCount() - 1)).bottom() + 1;
        int y = top;
        // The header stops at 0 until its group's end pushes it up. With a height of 40 and top
        // -100, an end of 300 gives y = 0 and an end of 25 gives y = -15. The outer max keeps it
        // from rising above its own row. Groups run from top to bottom, so `pinned` ends as the
        // last one that starts above the edge.
        if (top < 0) {
            y = std::max(top, std::min(0, end - m_headerHeight));
            pinned = m_headers.at(groups[g].category);
        }
        CategoryHeader* header = m_headers.at(groups[g].category);
        header->setGeometry(0, y, width, m_headerHeight);
        header->show();
    }
    if (pinned)
        pinned->raise();
}

void OrphanListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                 const QList<int>& roles) {
    // QListView lays out every row again on any data change, in case a size changed: with
    // 50,000 rows that makes each tick cost as much as a new list. A tick changes no size, so it
    // only repaints its row.
    if (roles == QList<int>{Qt::CheckStateRole}) {
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        return;
    }
    QListView::dataChanged(topLeft, bottomRight, roles);
}

void OrphanListView::scrollContentsBy(int dx, int dy) {
    // The base class goes first, so that visualRect() gives the new positions. Scrolling the
    // viewport also carries its child widgets along, so a pinned header has to be put back.
    QListView::scrollContentsBy(dx, dy);
    placeHeaders();
}

void OrphanListView::updateGeometries() {
    QListView::updateGeometries();
    placeHeaders();
}

void OrphanListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    placeHeaders();
}

} // namespace lintbrook
