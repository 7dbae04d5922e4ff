/*
 * Shows the paths marked safe in a dialog where they can be filtered, ticked and unmarked. The
 * shared SafeList holds the marks; SafeListModel copies them into sorted rows and keeps the ticks,
 * a filter proxy narrows the rows, and a delegate paints them. A change in the list triggers a
 * reload, a tick or a removal goes through the model, and each path ends in updateState, which
 * works out the button, the page and the status line anew. Rows of the view are proxy rows and
 * must be mapped to the source before the model is asked about them.
 */
#include "ui/SafeListDialog.h"

#include "core/SafeList.h"
#include "ui/CheckRowDelegate.h"
#include "ui/Colors.h"
#include "ui/RecordListModel.h"
#include "ui/ResultListView.h"
#include "ui/Style.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSet>
#include <QSortFilterProxyModel>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace lintbrook::ui {

namespace {

// Where a mark's tab is not known (a list written before tabs were kept).
const QString kUnknownTab = QStringLiteral("\u2014");

enum SafeListRole { TabRole = FirstCustomRole };

} // namespace

// The marks, sorted by path, each with a tick kept by path: a list that is reloaded (a mark
// made elsewhere, a removal put back after a failed save) keeps what the user ticked.
class SafeListModel : public QAbstractListModel {
public:
    explicit SafeListModel(QObject* parent)
        : QAbstractListModel(parent) {}

    void reload(const SafeList& list) {
        beginResetModel();
        // The set has no order of its own, so the paths are sorted first and the tabs are looked
        // up afterwards; that way row i of m_tabs belongs to row i of m_paths. The sort goes by
        // character code, so "/B" comes before "/a".
        const QSet<QString> paths = list.safePaths();
        m_paths = QStringList(paths.cbegin(), paths.cend());
        std::sort(m_paths.begin(), m_paths.end());
        m_tabs.clear();
        for (const QString& path : std::as_const(m_paths))
            m_tabs.append(list.tabOf(path));
        endResetModel();
    }

    [[nodiscard]] const QString& path(int row) const { return m_paths.at(row); }
    [[nodiscard]] bool isTicked(int row) const { return m_ticked.contains(m_paths.at(row)); }
    // Forgets the ticks even of paths that no longer have a row. Otherwise a path removed and
    // later marked again would come back ticked.
    void untick(const QStringList& paths) {
        for (const QString& path : paths)
            m_ticked.remove(path);
        // An empty model has no first or last row to name in the signal.
        if (!m_paths.isEmpty())
            Q_EMIT dataChanged(index(0), index(rowCount() - 1), {Qt::CheckStateRole});
    }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_paths.size());
    }

    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid() || index.row() >= rowCount())
            return {};
        const QString& path = m_paths.at(index.row());
        switch (role) {
        case Qt::DisplayRole:
            // The shown text goes through oneLine; code that needs the real path must ask for
            // PathRole.
            return oneLine(path);
        case Qt::AccessibleTextRole:
        case Qt::ToolTipRole:
        case PathRole:
            return path;
        case Qt::AccessibleDescriptionRole:
        case TabRole: {
            const QString& tab = m_tabs.at(index.row());
            // The filter reads this same value, so typing the dash finds the marks whose tab is
            // not known.
            return tab.isEmpty() ? kUnknownTab : tab;
        }
        case Qt::CheckStateRole:
            return isTicked(index.row()) ? Qt::Checked : Qt::Unchecked;
        case SourceRowRole:
            return index.row();
        default:
            return {};
        }
    }

    // Changes the tick and nothing else; any other role is refused with false.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override {
        if (role != Qt::CheckStateRole || !index.isValid() || index.row() >= rowCount())
            return false;
        const QString& path = m_paths.at(index.row());
        // Only Qt::Checked (2) ticks the row; Qt::PartiallyChecked (1) and Qt::Unchecked (0) both
        // untick it.
        if (value.toInt() == Qt::Checked)
            m_ticked.insert(path);
        else
            m_ticked.remove(path);
        // Besides repainting the row, this signal makes the dialog drop its last outcome message
        // and count the ticks again.
        Q_EMIT dataChanged(index, index, {Qt::CheckStateRole});
        return true;
    }

    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override {
        // Rows are not selectable: the tick is the one way to choose a path.
        return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsUserCheckable : Qt::NoItemFlags;
    }

private:
    QStringList m_paths;
    QStringList m_tabs; // beside m_paths; empty where not known
    QSet<QString> m_ticked;
};

namespace {

// Matches the filter text anywhere in the path or the tab, ignoring case.
class SafeListFilter : public QSortFilterProxyModel {
public:
    using QSortFilterProxyModel::QSortFilterProxyModel;

    void setText(const QString& text) {
        // The text has to be stored first, because the proxy tests the rows against it when the
        // filter is invalidated.
        m_text = text;
        invalidateFilter();
    }

protected:
    [[nodiscard]] bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
        if (m_text.isEmpty())
            return true;
        const QModelIndex index = sourceModel()->index(row, 0, parent);
        return index.data(PathRole).toString().contains(m_text, Qt::CaseInsensitive) ||
               index.data(TabRole).toString().contains(m_text, Qt::CaseInsensitive);
    }

private:
    QString m_text;
};

// A row: the path (shortened in the middle, where a long path is least telling) and its tab as a
// tag at the trailing end.
class SafeListRowDelegate : public CheckRowDelegate {
public:
    explicit SafeListRowDelegate(QObject* parent)
        : CheckRowDelegate(Metrics{12, 30, 36, rowHeight()}, parent) {}

    // The path's line with 9 above and below, and at least the tick box's 34.
    static int rowHeight() {
        // The tallest of three needs wins. With a body font 17 high and a tag 20 high these are
        // 34, 35 and 32, so the row is 35; with a font 14 high the second drops to 32 and the tick
        // box's 34 decides.
        return std::max({34, QFontMetrics(bodyFont()).height() + 18,
                         rowTagSize(QStringLiteral("Orphans")).height() + 12});
    }

protected:
    void paintContent(QPainter* painter, const QStyleOptionViewItem& option, const QRect& content,
                      const QModelIndex& index) const override {
        const QColor primary = option.palette.color(QPalette::Text);
        painter->setRenderHint(QPainter::Antialiasing);
        const QString tab = index.data(TabRole).toString();
        const QSize tag = rowTagSize(tab);
        // QRect::right() is the last column inside the rectangle, hence the + 1. For content from
        // 0 to 199 and a tag 50 wide the tag starts at 150 and ends at 199.
        const QRect tagBox(QPoint(content.right() - tag.width() + 1, content.center().y() - tag.height() / 2),
                           tag);
        paintRowTag(painter, tagBox, tab, withOpacity(secondaryText(), 0.15), primary);

        const QFontMetrics metrics(bodyFont());
        // The tag is measured first and the path gets what is left. In a row narrower than the tag
        // and its gap this would be negative, so it stops at 0.
        const int width = std::max(0, content.width() - tag.width() - kRowTagGap);
        painter->setFont(bodyFont());
        painter->setPen(primary);
        painter->drawText(QRect(content.left(), content.top(), width, content.height()),
                          Qt::AlignLeft | Qt::AlignVCenter,
                          metrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, width));
    }
};

// Just 1 takes the singular; zero reads "0 paths".
QString pathCount(qsizetype count) {
    return QString::number(count) + (count == 1 ? QStringLiteral(" path") : QStringLiteral(" paths"));
}

} // namespace

SafeListDialog::SafeListDialog(std::shared_ptr<SafeList> list, QWidget* parent)
    : QDialog(parent)
    , m_list(std::move(list))
    , m_model(new SafeListModel(this))
    , m_proxy(new SafeListFilter(this)) {
    // The member was created as a SafeListFilter in the initializer list; the cast gets back its
    // setText, which the base class does not have.
    auto* filter = static_cast<SafeListFilter*>(m_proxy);
    setWindowTitle(QStringLiteral("Safe List"));
    setObjectName(QStringLiteral("safeListDialog"));
    setWindowModality(Qt::WindowModal);
    resize(640, 460);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);

    auto* title = new QLabel(QStringLiteral("Safe List"), this);
    title->setFont(title3Font());
    layout->addWidget(title);
    QLabel* about =
        secondaryCaption(QStringLiteral("Paths marked safe are never offered again. Remove a mark "
                                        "and the next scan offers its path again."),
                         this);
    about->setWordWrap(true);
    layout->addWidget(about);

    m_filter = new QLineEdit(this);
    m_filter->setObjectName(QStringLiteral("filter"));
    m_filter->setPlaceholderText(QStringLiteral("Filter..."));
    m_filter->setAccessibleName(QStringLiteral("Filter"));
    m_filter->setClearButtonEnabled(true);
    m_filter->setFont(bodyFont());
    layout->addWidget(m_filter);

    m_proxy->setSourceModel(m_model);
    m_view = new ResultListView(this);
    m_view->setObjectName(QStringLiteral("marks"));
    m_view->setAccessibleName(QStringLiteral("Marked paths"));
    m_view->setModel(m_proxy);
    m_view->setItemDelegate(new SafeListRowDelegate(m_view));
    m_view->setFrameShape(QFrame::StyledPanel);
    m_empty = new EmptyState(QStringLiteral("checkmark.shield.fill"),
                             QStringLiteral("No paths are marked safe"), this);
    m_content = new QStackedWidget(this);
    m_content->addWidget(m_view);
    m_content->addWidget(m_empty);
    layout->addWidget(m_content, 1);

    auto* bar = new QHBoxLayout;
    bar->setSpacing(8);
    m_status = secondaryCaption(QString(), this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);
    bar->addWidget(m_status, 1);
    m_remove = borderedButton(QStringLiteral("Remove from Safe List"), captionFont(), this);
    m_remove->setObjectName(QStringLiteral("remove"));
    m_done = plainButton(QStringLiteral("Done"), this);
    m_done->setObjectName(QStringLiteral("done"));
    // Enter belongs to the filter field and the list (which reveals); neither closes the dialog.
    for (QPushButton* button : {m_remove, m_done}) {
        button->setAutoDefault(false);
        // Keeps both buttons reachable by Tab, which the order set below counts on.
        button->setFocusPolicy(Qt::StrongFocus);
        bar->addWidget(button);
    }
    layout->addLayout(bar);
    setTabOrder(m_filter, m_view);
    setTabOrder(m_view, m_remove);
    setTabOrder(m_remove, m_done);

    // The filter must be applied before updateState, which counts the rows left in the proxy. The
    // message of an earlier removal stays while the user types.
    connect(m_filter, &QLineEdit::textChanged, this, [this, filter](const QString& text) {
        filter->setText(text);
        updateState();
    });
    // Runs for a tick by the user and also for the model's untick, so a new outcome must be set
    // after unticking, as removeTicked does.
    connect(m_model, &QAbstractItemModel::dataChanged, this, [this] {
        m_outcome.clear();
        updateState();
    });
    connect(m_remove, &QPushButton::clicked, this, &SafeListDialog::removeTicked);
    connect(m_done, &QPushButton::clicked, this, &QDialog::accept);
    // The list is shared and may outlive the dialog; with the dialog as context the connection
    // ends when the dialog goes. A reload resets the model and does not send dataChanged, so
    // updateState is called here directly.
    connect(m_list.get(), &SafeList::safePathsChanged, this, [this] {
        m_model->reload(*m_list);
        updateState();
    });
    m_model->reload(*m_list);
    updateState();
    m_filter->setFocus();
}

SafeListDialog::~SafeListDialog() = default;

// Gives the paths that pass the filter, in the order the view shows them.
QStringList SafeListDialog::shownPaths() const {
    QStringList paths;
    for (int row = 0; row < m_proxy->rowCount(); ++row)
        paths.append(m_proxy->index(row, 0).data(PathRole).toString());
    return paths;
}

// Takes the ticked paths among the rows the filter lets through. With 3 ticked and 1 of them
// shown, that one is removed and the other 2 keep their ticks. Returns false if the list could not
// be saved, and true also when there was nothing to remove.
bool SafeListDialog::removeTicked() {
    QStringList paths;
    // The paths are collected before the list is changed, because a reload would shift the rows
    // under this loop.
    for (int row = 0; row < m_proxy->rowCount(); ++row) {
        const int source = m_proxy->mapToSource(m_proxy->index(row, 0)).row();
        if (m_model->isTicked(source))
            paths.append(m_model->path(source));
    }
    if (paths.isEmpty())
        return true;
    const bool saved = m_list->unmark(paths);
    if (saved) {
        // Must come before the outcome is set: the signal it sends clears m_outcome. After a
        // failed save the ticks are left alone, so the same removal can be tried again.
        m_model->untick(paths);
        m_outcome =
            QStringLiteral("Removed ") + pathCount(paths.size()) +
            (paths.size() == 1 ? QStringLiteral(" from the safe list; the next scan offers it again")
                               : QStringLiteral(" from the safe list; the next scan offers them again"));
    } else {
        m_outcome = QStringLiteral("Could not save the safe list: ") + m_list->saveError();
    }
    // Set before updateState, which picks the colour of the status line from it.
    m_failed = !saved;
    updateState();
    return saved;
}

void SafeListDialog::updateState() {
    int ticked = 0;
    // Counts ticks in the shown rows, the same rows removeTicked takes, so the button is enabled
    // exactly when a removal has something to do.
    for (int row = 0; row < m_proxy->rowCount(); ++row)
        if (m_model->isTicked(m_proxy->mapToSource(m_proxy->index(row, 0)).row()))
            ++ticked;
    m_remove->setEnabled(ticked > 0);
    // Goes by the model, not the proxy: a filter that matches nothing shows an empty list, not the
    // claim that no paths are marked.
    m_content->setCurrentWidget(m_model->rowCount() == 0 ? m_empty : m_view);

    QString text;
    // The first case that applies wins: outcome, ticks, filter, total. With 40 marks, a filter
    // that leaves 3 gives "3 of 40 paths shown", ticking one of them gives "1 selected", and
    // without filter or ticks it is "40 paths marked safe".
    if (!m_outcome.isEmpty())
        text = m_outcome;
    else if (ticked > 0)
        text = QString::number(ticked) + QStringLiteral(" selected");
    else if (m_proxy->rowCount() < m_model->rowCount())
        text = QString::number(m_proxy->rowCount()) + QStringLiteral(" of ") +
               pathCount(m_model->rowCount()) + QStringLiteral(" shown");
    else
        text = pathCount(m_model->rowCount()) + QStringLiteral(" marked safe");
    // A failure lasts as long as its message; once a tick has cleared the message, the line goes
    // back to the secondary colour.
    if (m_outcome.isEmpty())
        m_failed = false;
    m_status->setText(text);
    QPalette palette = m_status->palette();
    palette.setColor(QPalette::WindowText, m_failed ? color(NamedColor::red) : secondaryText());
    m_status->setPalette(palette);
}

} // namespace lintbrook::ui
