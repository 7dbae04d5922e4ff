/*
 * Makes a list view cheap to tick, usable by keyboard and readable row by row to assistive
 * technology. Keys and accessible actions end in the same methods, toggleRow, revealRow and the
 * group hooks, which act through the model; a tick then comes back as a data change and is
 * repainted by dataChanged. Accessible row objects are made on demand and kept in a hash by row
 * number. Since a number says nothing about which record it stands for, the hash is emptied when
 * the model is replaced or reset and when rows are inserted or removed.
 */
#include "ui/ResultListView.h"

#include "ui/RecordListModel.h"
#include "ui/Reveal.h"

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPointer>

namespace lintbrook::ui {

namespace {

const QString kRevealAction = QStringLiteral("Reveal");
const QString kCollapseAction = QStringLiteral("Collapse");
const QString kExpandAction = QStringLiteral("Expand");

// One row of a ResultListView as assistive technology sees it.
class RowInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    RowInterface(ResultListView* view, int row)
        : m_view(view)
        , m_row(row) {}

    // Checked before the model is read on behalf of a client, which may ask about a row after the
    // list has shrunk or the view has gone.
    [[nodiscard]] bool isValid() const override {
        return m_view && m_view->model() && m_row < m_view->model()->rowCount();
    }
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override {
        return m_view ? m_view->window()->windowHandle() : nullptr;
    }
    [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    [[nodiscard]] QAccessibleInterface* parent() const override {
        return m_view ? QAccessible::queryAccessibleInterface(m_view.data()) : nullptr;
    }
    [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    [[nodiscard]] QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        switch (t) {
        case QAccessible::Name: {
            // A model that gives no accessible text still gets its rows named, by their display
            // text.
            const QString name = index().data(Qt::AccessibleTextRole).toString();
            return name.isEmpty() ? index().data(Qt::DisplayRole).toString() : name;
        }
        case QAccessible::Description:
            return index().data(Qt::AccessibleDescriptionRole).toString();
        default:
            return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    [[nodiscard]] QRect rect() const override {
        if (!isValid())
            return {};
        const QRect local = m_view->visualRect(index());
        // visualRect answers in viewport coordinates, while accessibility clients expect screen
        // coordinates.
        return QRect(m_view->viewport()->mapToGlobal(local.topLeft()), local.size());
    }
    [[nodiscard]] QAccessible::Role role() const override {
        if (isHeader())
            return QAccessible::Heading;
        // A row with a tick is a check box: Qt 6.4's AT-SPI bridge passes the checked state on
        // but drops "checkable", so a list item would not tell a screen reader that it can be
        // ticked while it is not.
        return index().flags() & Qt::ItemIsUserCheckable ? QAccessible::CheckBox : QAccessible::ListItem;
    }
    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State state;
        if (!isValid()) {
            state.invalid = true;
            return state;
        }
        const QRect shown = m_view->visualRect(index());
        // A row scrolled out of view stays valid and is only flagged: in a viewport 400 pixels
        // high, a row whose rectangle starts at 420 is offscreen.
        if (!shown.intersects(m_view->viewport()->rect()))
            state.offscreen = true;
        state.focusable = true;
        state.focused = m_view->hasFocus() && m_view->currentIndex().row() == m_row;
        if (isHeader()) {
            state.expandable = true;
            // The open state is read from the group's action names, so an override of groupActions
            // must offer exactly "Collapse" for an open group. Under any other name the header is
            // announced as collapsed.
            const bool open = actionNames().contains(kCollapseAction);
            state.expanded = open;
            state.collapsed = !open;
        } else if (index().flags() & Qt::ItemIsUserCheckable) {
            state.checkable = true;
            state.checked = index().data(Qt::CheckStateRole).toInt() == Qt::Checked;
        }
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override {
        // The cast matters because the result is a void pointer: with two base classes, the action
        // part lies at a different address from the object itself.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    [[nodiscard]] QStringList actionNames() const override {
        if (!isValid())
            return {};
        if (isHeader())
            return m_view->groupActions(m_row);
        return QStringList{toggleAction(), kRevealAction, setFocusAction()} + m_view->rowActions(m_row);
    }
    void doAction(const QString& name) override {
        if (!isValid())
            return;
        // Headers are handled first, so a name such as "Reveal" on a header goes to the group and
        // never to the item branches below.
        if (isHeader()) {
            m_view->triggerGroupAction(m_row, name);
        } else if (name == toggleAction() || name == pressAction()) {
            m_view->toggleRow(m_row);
        } else if (name == kRevealAction) {
            m_view->revealRow(m_row);
        } else if (name == setFocusAction()) {
            m_view->setCurrentIndex(index());
            m_view->setFocus(Qt::OtherFocusReason);
        } else {
            // Whatever is not built in is taken for one of the tab's own actions; triggerRowAction
            // drops names the row does not offer.
            m_view->triggerRowAction(m_row, name);
        }
    }
    [[nodiscard]] QStringList keyBindingsForAction(const QString& name) const override {
        if (name == toggleAction())
            return {QStringLiteral("Space")};
        if (name == kRevealAction)
            return {QStringLiteral("Return")};
        return {};
    }

    [[nodiscard]] int row() const { return m_row; }

private:
    [[nodiscard]] QModelIndex index() const { return m_view->model()->index(m_row, 0); }
    [[nodiscard]] bool isHeader() const { return index().data(IsHeaderRole).toBool(); }

    // Becomes null by itself when the view is destroyed, which isValid relies on.
    QPointer<ResultListView> m_view;
    int m_row;
};

// The list itself: a list whose children are its rows (not Qt's table cells, whose "Toggle"
// selects rather than ticks and which hide what the delegate paints).
class ListInterface : public QAccessibleWidget {
public:
    explicit ListInterface(ResultListView* view)
        : QAccessibleWidget(view, QAccessible::List) {}

    [[nodiscard]] ResultListView* view() const { return static_cast<ResultListView*>(widget()); }

    [[nodiscard]] int childCount() const override {
        return view()->model() ? view()->model()->rowCount() : 0;
    }
    [[nodiscard]] QAccessibleInterface* child(int index) const override {
        // Child indexes are row numbers, and an interface is made only for the row asked for, so a
        // list of 50,000 rows does not create 50,000 objects up front.
        return index >= 0 && index < childCount() ? view()->rowInterface(index) : nullptr;
    }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override {
        // The cast filters out interfaces that are not list rows; those, like rows no longer
        // valid, give -1.
        const auto* row = dynamic_cast<const RowInterface*>(child);
        return row && row->isValid() ? row->row() : -1;
    }
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override {
        const QModelIndex index = view()->indexAt(view()->viewport()->mapFromGlobal(QPoint(x, y)));
        return index.isValid() ? view()->rowInterface(index.row()) : nullptr;
    }
    [[nodiscard]] QAccessibleInterface* focusChild() const override {
        const QModelIndex current = view()->currentIndex();
        return current.isValid() ? view()->rowInterface(current.row()) : nullptr;
    }
};

QAccessibleInterface* listFactory(const QString& className, QObject* object) {
    // Qt tries an object's class name and then those of its base classes, so a subclass such as
    // GroupedListView is served here too. The name must include the namespace, and returning null
    // leaves the object to other factories.
    if (className == QLatin1String("lintbrook::ui::ResultListView") && object && object->isWidgetType())
        return new ListInterface(static_cast<ResultListView*>(object));
    return nullptr;
}

} // namespace

ResultListView::ResultListView(QWidget* parent)
    : QListView(parent) {
    // A static initializer runs once, so the factory is installed with the first view and not
    // again for each further one.
    static const bool installed = (QAccessible::installFactory(listFactory), true);
    (void)installed;
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    // Header rows and item rows may differ in height, so the size of one row cannot stand for all.
    setUniformItemSizes(false);
    setFocusPolicy(Qt::StrongFocus);
}

ResultListView::~ResultListView() {
    // Row interfaces have no QObject behind them, so Qt does not drop them along with the view;
    // they have to be deleted here.
    forgetRowInterfaces();
}

void ResultListView::setModel(QAbstractItemModel* model) {
    forgetRowInterfaces();
    QListView::setModel(model);
}

bool ResultListView::isHeaderRow(int row) const {
    // A model that does not know this role answers with an invalid variant, which reads as false,
    // so in a plain list every row is an item.
    return model() && model()->index(row, 0).data(IsHeaderRole).toBool();
}

void ResultListView::toggleRow(int row) {
    if (!model() || row < 0 || row >= model()->rowCount() || isHeaderRow(row))
        return;
    const QModelIndex index = model()->index(row, 0);
    if (!(index.flags() & Qt::ItemIsUserCheckable))
        return;
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    // Nothing is repainted here: the view waits for the model to report the change, so it shows
    // what the model really holds.
    model()->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

void ResultListView::revealRow(int row) {
    if (!model() || row < 0 || row >= model()->rowCount() || isHeaderRow(row))
        return;
    revealInFileManager(model()->index(row, 0).data(PathRole).toString());
}

void ResultListView::setRowActions(std::function<QStringList(int)> names,
                                   std::function<void(int, const QString&)> run) {
    m_rowActionNames = std::move(names);
    m_runRowAction = std::move(run);
}

QStringList ResultListView::rowActions(int row) const {
    if (!m_rowActionNames || !model() || row < 0 || row >= model()->rowCount() || isHeaderRow(row))
        return {};
    return m_rowActionNames(row);
}

void ResultListView::triggerRowAction(int row, const QString& name) {
    // The names are asked for again at this moment, because a client may act on a list it fetched
    // before the row changed.
    if (m_runRowAction && rowActions(row).contains(name))
        m_runRowAction(row, name);
}

// The three group methods are inert defaults for a list without groups; GroupedListView overrides
// them.
void ResultListView::toggleGroupAt(int) {}

QStringList ResultListView::groupActions(int) const {
    return {};
}

bool ResultListView::triggerGroupAction(int, const QString&) {
    return false;
}

QAccessibleInterface* ResultListView::rowInterface(int row) const {
    if (const auto found = m_rowInterfaces.constFind(row); found != m_rowInterfaces.cend())
        return QAccessible::accessibleInterface(*found);
    auto* iface = new RowInterface(const_cast<ResultListView*>(this), row);
    // Registering hands the interface to Qt's accessibility cache, which owns it from then on. The
    // hash keeps only the id, so asking twice for a row yields the same object.
    m_rowInterfaces.insert(row, QAccessible::registerAccessibleInterface(iface));
    return iface;
}

void ResultListView::forgetRowInterfaces() {
    for (QAccessible::Id id : std::as_const(m_rowInterfaces))
        QAccessible::deleteAccessibleInterface(id);
    // The ids are dead once deleted; left in the hash, rowInterface would look them up instead of
    // making new interfaces.
    m_rowInterfaces.clear();
}

void ResultListView::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                                 const QList<int>& roles) {
    // QListView lays out every row again on any data change, in case a size changed: with
    // 50,000 rows that makes each tick cost as much as a new list. A tick changes no size, so it
    // only repaints its rows.
    if (roles == QList<int>{Qt::CheckStateRole}) {
        // With RecordListModel, selectionChanged(7) arrives as 7 to 7 and takes the single-row
        // path below. A negative row in a list of 50 arrives as 0 to 49 and ends here, without an
        // accessibility event per row.
        if (topLeft != bottomRight) {
            // Many ticks at once ("Select All", "Deselect"): repaint what is on screen. The base
            // class would ask every changed row for its rectangle first, a pass over 200,000
            // rows for a list that long.
            viewport()->update();
            return;
        }
        // Calls the grandparent on purpose: going through QListView would bring back the full
        // layout.
        QAbstractItemView::dataChanged(topLeft, bottomRight, roles);
        if (QAccessible::isActive() && topLeft == bottomRight && topLeft.isValid()) {
            QAccessible::State changed;
            // The bits in this event say which states changed, not their new values, so checked is
            // set for an untick as well. The client reads the new value from the row's state().
            changed.checked = true;
            QAccessibleStateChangeEvent event(rowInterface(topLeft.row()), changed);
            QAccessible::updateAccessibility(&event);
        }
        return;
    }
    QListView::dataChanged(topLeft, bottomRight, roles);
}

void ResultListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    // Combinations with a modifier, and keys pressed while no row is current, keep the base
    // class's behaviour.
    if (current.isValid() && event->modifiers() == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Select:
            if (isHeaderRow(current.row()))
                toggleGroupAt(current.row());
            else
                toggleRow(current.row());
            event->accept();
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (isHeaderRow(current.row()))
                toggleGroupAt(current.row());
            else
                revealRow(current.row());
            event->accept();
            return;
        default:
            break;
        }
    }
    QListView::keyPressEvent(event);
}

void ResultListView::reset() {
    forgetRowInterfaces();
    QListView::reset();
}

void ResultListView::rowsInserted(const QModelIndex& parent, int start, int end) {
    // Inserting 3 rows at row 5 turns the old row 6 into row 9, so kept interfaces would speak for
    // the wrong records. All are dropped rather than renumbered.
    forgetRowInterfaces();
    QListView::rowsInserted(parent, start, end);
}

void ResultListView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) {
    forgetRowInterfaces();
    QListView::rowsAboutToBeRemoved(parent, start, end);
}

} // namespace lintbrook::ui
