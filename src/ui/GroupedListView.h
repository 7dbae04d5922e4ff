#pragma once

#include "ui/GroupedListModel.h"
#include "ui/ResultListView.h"

#include <QHash>
#include <QStyledItemDelegate>
#include <QWidget>
#include <functional>

namespace lintbrook::ui {

class CheckRowDelegate;

// The header of one group: a widget laid over the group's header row. Each tab draws its own
// (what the group is, its count and size, its buttons); the list places, pins and feeds them.
class GroupHeader : public QWidget {
    Q_OBJECT

public:
    using QWidget::QWidget;

    // The group's visible rows and whether it is open, whenever either changes.
    virtual void showGroup(const GroupedListModel::Group& group, bool expanded) = 0;

Q_SIGNALS:
    // The chevron: open or close the group.
    void toggleRequested();
    // One of the group's actions (by the name the model knows it under).
    void actionRequested(const QString& name);
};

// Paints a grouped list's rows: header rows only take their height (the header widget covers
// them), item rows are painted and handled by the tab's row delegate.
class GroupedRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    GroupedRowDelegate(CheckRowDelegate* rows, QObject* parent = nullptr);

    void setHeaderHeight(int height) { m_headerHeight = height; }
    [[nodiscard]] CheckRowDelegate* rows() const { return m_rows; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    [[nodiscard]] QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    CheckRowDelegate* m_rows;
    int m_headerHeight = 48;
};

// A result list in groups: GroupedListModel's rows, with a GroupHeader widget over each header
// row. The header of the group at the top of the viewport stays pinned there while its group
// scrolls, and is pushed up by the next group's header. Headers are made on first show by the
// tab's factory; only those of the groups on screen are placed.
class GroupedListView : public ResultListView {
    Q_OBJECT

public:
    using HeaderFactory = std::function<GroupHeader*(const QString& key, QWidget* parent)>;

    GroupedListView(GroupedListModel* model, CheckRowDelegate* rows, HeaderFactory headers,
                    QWidget* parent = nullptr);

    [[nodiscard]] GroupedListModel* groupedModel() const { return m_model; }
    [[nodiscard]] GroupedRowDelegate* groupedDelegate() const { return m_delegate; }
    // The header widget of group `key`, made if need be (hidden while the group shows nothing).
    [[nodiscard]] GroupHeader* header(const QString& key) const;
    // Opens or closes group `key`, keeping a pinned header where the user clicked it.
    void toggleGroup(const QString& key);
    // Whether groups open and close at all (by key, action or a header's own button); a list
    // whose headers offer no way to reopen a group keeps every group open.
    void setCollapsible(bool collapsible) { m_collapsible = collapsible; }
    [[nodiscard]] bool isCollapsible() const { return m_collapsible; }

    void toggleGroupAt(int row) override;
    [[nodiscard]] QStringList groupActions(int row) const override;
    bool triggerGroupAction(int row, const QString& name) override;

protected:
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshHeaders();
    void placeHeaders();

    GroupedListModel* m_model;
    GroupedRowDelegate* m_delegate;
    HeaderFactory m_factory;
    mutable QHash<QString, GroupHeader*> m_headers;
    QHash<QString, int> m_groupIndex; // key → index in the model's groups
    mutable int m_headerHeight = 0;
    bool m_collapsible = true;
};

} // namespace lintbrook::ui
