#pragma once

#include <QList>
#include <QListView>

namespace lintbrook {

class CategoryHeader;
class OrphanListDelegate;
class OrphanListModel;

// The scrolling Orphans list: OrphanListModel's rows painted by OrphanListDelegate, with one
// CategoryHeader widget per category laid over its header row. The header of the group at the
// top of the viewport stays pinned there while its group scrolls, and is pushed up by the next
// group's header. Only the (at most eight) headers are widgets; rows are painted.
class OrphanListView : public QListView {
    Q_OBJECT

public:
    explicit OrphanListView(OrphanListModel* model, QWidget* parent = nullptr);

    [[nodiscard]] OrphanListModel* orphanModel() const { return m_model; }
    [[nodiscard]] OrphanListDelegate* orphanDelegate() const { return m_delegate; }
    // The header widget of the category at `index` of Category::all().
    [[nodiscard]] CategoryHeader* header(int categoryIndex) const { return m_headers.at(categoryIndex); }
    [[nodiscard]] CategoryHeader* header(const QString& categoryID) const;

Q_SIGNALS:
    void selectAllRequested(const QString& categoryID);
    void deselectAllRequested(const QString& categoryID);

protected:
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void refreshHeaders();
    void placeHeaders();
    void toggle(const QString& categoryID);

    OrphanListModel* m_model;
    OrphanListDelegate* m_delegate;
    QList<CategoryHeader*> m_headers;
    int m_headerHeight = 0;
};

} // namespace lintbrook
