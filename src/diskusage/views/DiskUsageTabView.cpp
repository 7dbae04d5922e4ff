/*
 * Connects a disk scanner to a sunburst chart, a breadcrumb bar and a list of entries. User
 * actions go to the scanner, whose stateChanged and itemsChanged signals lead back to refreshTree,
 * which reads the scanner again and updates the crumbs, the visible page, the chart and, when the
 * shown folder changed, the rows. Chart and rows share one hovered entry, m_hoveredNode, and
 * refreshDetails derives the details box and the row highlights from it. The widgets must be built
 * before the first refresh, since the refresh methods use most of them without a null check.
 */
#include "diskusage/views/DiskUsageTabView.h"

#include "core/Host.h"
#include "core/PlatformWords.h"
#include "diskusage/DiskUsageScanner.h"
#include "diskusage/views/DiskRow.h"
#include "diskusage/views/SunburstChart.h"
#include "ui/Colors.h"
#include "ui/ConfirmTrash.h"
#include "ui/Reveal.h"
#include "ui/ScanHeader.h"
#include "ui/Style.h"
#include "ui/Symbols.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace lintbrook {

namespace {

// Fills `widget`'s background with `color`; returns `widget`.
template <class Widget> Widget* filled(Widget* widget, const QColor& color) {
    // Without this flag a plain child widget does not paint its palette's Window colour, and the
    // colour set below would not show.
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    return widget;
}

QColor accentTint(qreal opacity) {
    return ui::withOpacity(ui::color(NamedColor::accent), opacity);
}

} // namespace

// The scanner is created without a parent; the constructor delegated to makes the view its parent.
DiskUsageTabView::DiskUsageTabView(QWidget* parent)
    : DiskUsageTabView(new DiskUsageScanner, parent) {}

DiskUsageTabView::DiskUsageTabView(DiskUsageScanner* scanner, QWidget* parent)
    : QWidget(parent)
    , m_scanner(scanner) {
    // Parenting gives the view ownership, so the scanner is deleted along with the view's other
    // children.
    m_scanner->setParent(this);
    setObjectName(QStringLiteral("diskUsageTabView"));
    m_chooser = [](QWidget* owner) {
        // Returns an empty string when the dialog is cancelled, which pickFolder takes as "do
        // nothing".
        return QFileDialog::getExistingDirectory(owner, QStringLiteral("Choose Folder"), Host().home(),
                                                 QFileDialog::ShowDirsOnly);
    };
    // Must come before the connections and refreshTree below, which use the crumb bar, the chart
    // and the rows layout that are created here.
    build();
    // The content area also depends on whether a first scan is running.
    connect(m_scanner, &Scanner::stateChanged, this, &DiskUsageTabView::refreshTree);
    connect(m_scanner, &Scanner::itemsChanged, this, &DiskUsageTabView::refreshTree);
    // No signal has arrived yet, so this call sets the starting state: without a root the crumb
    // bar is hidden, and without a hovered entry so are the details.
    refreshTree();
}

Scanner* DiskUsageTabView::scanner() const {
    return m_scanner;
}

void DiskUsageTabView::startScan() {
    // A request made during a scan is dropped, not queued.
    if (!m_scanner->isScanning())
        m_scanner->scanPath(Host().home());
}

void DiskUsageTabView::pickFolder() {
    const QString folder = m_chooser ? m_chooser(this) : QString();
    // The scan state is checked after the chooser returns, because a dialog runs its own event
    // loop and a scan may have started while it was open. An unset chooser counts as a cancelled
    // one.
    if (!folder.isEmpty() && !m_scanner->isScanning())
        m_scanner->scanPath(folder);
}

void DiskUsageTabView::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_header = new ui::ScanHeader(m_scanner, QStringLiteral("Scan Home"), QStringLiteral("house"), this);
    m_header->setObjectName(QStringLiteral("scanHeader"));
    m_header->scanButton()->setObjectName(QStringLiteral("scanHome"));
    // A measure tells no fraction done.
    m_header->setProgressIndeterminate(true);
    connect(m_header, &ui::ScanHeader::scanRequested, this, &DiskUsageTabView::startScan);
    m_chooseFolder =
        m_header->addButton(QStringLiteral("Choose Folder"), QStringLiteral("folder.badge.plus"));
    m_chooseFolder->setObjectName(QStringLiteral("chooseFolder"));
    connect(m_chooseFolder, &QPushButton::clicked, this, &DiskUsageTabView::pickFolder);
    // For other scanners the toggle and Stop pointers stay null, which is why refreshTree tests
    // m_stop before it calls refreshToggles.
    if (m_scanner->walksWholeTree())
        buildToggles();
    layout->addWidget(m_header);
    layout->addWidget(buildCrumbBar());
    m_crumbDivider = ui::divider(this);
    layout->addWidget(m_crumbDivider);

    // The order in which pages are added matters: the prompt is page 0, the chart with its panel
    // page 1 and the blank page 2. refreshTree selects the chart page by its number, so a page
    // inserted ahead of it would break that call.
    m_content = new QStackedWidget(this);
    m_empty = new ui::EmptyState(QStringLiteral("circle.grid.cross"),
                                 QStringLiteral("Click Scan Home or Choose Folder"));
    m_empty->setObjectName(QStringLiteral("emptyState"));
    m_content->addWidget(filled(m_empty, ui::toQColor(kDarkBg)));

    auto* split = new QWidget(m_content);
    auto* splitLayout = new QHBoxLayout(split);
    splitLayout->setContentsMargins(0, 0, 0, 0);
    splitLayout->setSpacing(0);
    m_chart = new SunburstChart(split);
    // The walked tree knows each folder's own figure: a ring shows every entry's true share of
    // its folder, and what the folder holds beyond the entries shown stays a gap.
    if (m_scanner->walksWholeTree())
        m_chart->setRingScale(RingScale::parentFigure);
    // The stretch of 1 gives the chart all the width the fixed-width panel leaves.
    splitLayout->addWidget(m_chart, 1);
    splitLayout->addWidget(buildPanel());
    m_content->addWidget(split);

    m_blank = filled(new QWidget(m_content), ui::toQColor(kDarkBg));
    m_blank->setObjectName(QStringLiteral("blank"));
    m_content->addWidget(m_blank);
    layout->addWidget(m_content, 1);

    connect(m_chart, &SunburstChart::segmentHovered, this, &DiskUsageTabView::setHoveredNode);
    connect(m_chart, &SunburstChart::segmentClicked, this, &DiskUsageTabView::setHoveredNode);
    // Leaving the chart clears the hovered entry, whereas leaving a row keeps it. That lets the
    // pointer travel from a row to the buttons in the details box without the box disappearing.
    connect(m_chart, &SunburstChart::hoverLeft, this, [this] {
        m_hoveredNode.reset();
        refreshDetails();
    });
    connect(m_chart, &SunburstChart::openRequested, m_scanner, &DiskUsageScanner::drillInto);
    connect(m_chart, &SunburstChart::backRequested, this, [this] {
        // The chart may ask to go back while the root is shown; with nothing on the stack the
        // request is ignored.
        if (!m_scanner->navigationStack().isEmpty())
            m_scanner->goBack();
    });
}

// Adds the controls that only a whole-tree scan has. Each toggle starts from the scanner's current
// setting, and its signal is connected afterwards, so setting the initial state does not reach the
// scanner as a user's change.
void DiskUsageTabView::buildToggles() {
    const auto toggle = [this](const QString& text, const QString& name, bool on, const QString& symbol) {
        QPushButton* button = m_header->addButton(text, symbol);
        button->setObjectName(name);
        button->setCheckable(true);
        button->setChecked(on);
        return button;
    };
    m_hidden = toggle(QStringLiteral("Hidden Items"), QStringLiteral("hiddenItems"), m_scanner->showsHidden(),
                      QStringLiteral("eye.fill"));
    m_apparent = toggle(QStringLiteral("Apparent Sizes"), QStringLiteral("apparentSizes"),
                        m_scanner->walkOptions().apparentSizes, QStringLiteral("doc.fill"));
    m_oneFileSystem = toggle(QStringLiteral("This File System Only"), QStringLiteral("oneFileSystem"),
                             m_scanner->walkOptions().oneFileSystem, QStringLiteral("cylinder.split.1x2"));
    // Listing hidden entries or not needs no new walk; the sizes and the file-system rule do.
    connect(m_hidden, &QPushButton::toggled, m_scanner, &DiskUsageScanner::setShowHidden);
    // Shared by both toggles, so it reads both buttons and not just the one that changed. Starting
    // from the scanner's current options keeps the fields that have no button here. The new walk
    // begins at the root's path even when a subfolder is shown, and without a root there is
    // nothing to walk again, so the options are just set.
    const auto rewalk = [this] {
        DiskWalkOptions options = m_scanner->walkOptions();
        options.apparentSizes = m_apparent->isChecked();
        options.oneFileSystem = m_oneFileSystem->isChecked();
        m_scanner->setWalkOptions(options);
        if (m_scanner->rootNode() && !m_scanner->isScanning())
            m_scanner->scanPath(m_scanner->rootNode()->path);
    };
    connect(m_apparent, &QPushButton::toggled, this, rewalk);
    connect(m_oneFileSystem, &QPushButton::toggled, this, rewalk);
    m_stop = ui::borderedButton(QStringLiteral("Stop"), ui::captionFont(), m_header);
    m_stop->setObjectName(QStringLiteral("stopWalk"));
    connect(m_stop, &QPushButton::clicked, m_scanner, &DiskUsageScanner::stopWalk);
    m_header->addAfterStatus(m_stop);
    // Hidden until refreshToggles finds a walk running.
    m_stop->hide();
    connect(m_scanner, &Scanner::stateChanged, this, &DiskUsageTabView::refreshToggles);
}

// Shows Stop during a scan, except when the status text begins with "Moving". The test is
// case-sensitive and depends on the scanner's wording, so a change to that status text has to be
// made here too.
void DiskUsageTabView::refreshToggles() {
    if (m_stop)
        m_stop->setVisible(m_scanner->isScanning() &&
                           !m_scanner->statusText().startsWith(QStringLiteral("Moving")));
}

// Returns null without asking while a scan runs, so callers must not count on getting a box.
// Otherwise the question is put, and the scanner is told to move the entry only from the
// confirmation callback.
QMessageBox* DiskUsageTabView::confirmTrash(const DiskNode& node) {
    if (m_scanner->isScanning())
        return nullptr;
    // Worded as the other tabs word it.
    const QString title = QStringLiteral("Move \u201C") + node.name + QStringLiteral("\u201D to Trash?");
    const QString message = node.formattedSize() + QStringLiteral(" will be moved to Trash.");
    // The node is captured by value because the answer can come after the row or hovered entry
    // that supplied it is gone. The QPointer turns null if the scanner is deleted first, and the
    // callback then does nothing.
    return ui::confirmTrash(this, title, message, [scanner = QPointer<DiskUsageScanner>(m_scanner), node] {
        if (scanner)
            scanner->trashNode(node);
    });
}

QWidget* DiskUsageTabView::buildCrumbBar() {
    m_crumbBar = new QWidget(this);
    m_crumbBar->setObjectName(QStringLiteral("breadcrumbBar"));
    auto* layout = new QHBoxLayout(m_crumbBar);
    layout->setContentsMargins(12, 0, 12, 6);
    layout->setSpacing(8);
    const QFont crumbFont = ui::weighted(ui::captionFont(), QFont::Medium);
    m_back = new ui::TintedButton(QStringLiteral("Back"), QStringLiteral("chevron.left"), crumbFont,
                                  QMargins(10, 4, 10, 4), 6, m_crumbBar);
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setFill(accentTint(0.15));
    connect(m_back, &QPushButton::clicked, m_scanner, &DiskUsageScanner::goBack);
    m_homeCrumb = new ui::TintedButton(QStringLiteral("/"), QStringLiteral("house"), crumbFont,
                                       QMargins(8, 3, 8, 3), 4, m_crumbBar);
    m_homeCrumb->setObjectName(QStringLiteral("homeCrumb"));
    connect(m_homeCrumb, &QPushButton::clicked, m_scanner, &DiskUsageScanner::goToRoot);
    layout->addWidget(m_back);
    layout->addWidget(m_homeCrumb);
    // The drilled-into folders have a layout of their own, so refreshTree can empty it without
    // touching Back, the root crumb or the buttons to the right.
    m_crumbs = new QHBoxLayout;
    m_crumbs->setSpacing(8);
    layout->addLayout(m_crumbs);
    layout->addStretch(1);
    if (m_scanner->walksWholeTree()) {
        m_largestToggle = ui::borderedButton(QStringLiteral("Largest Files"), ui::captionFont(), m_crumbBar);
        m_largestToggle->setObjectName(QStringLiteral("largestFiles"));
        m_largestToggle->setCheckable(true);
        ui::setSymbol(m_largestToggle, QStringLiteral("doc.fill"));
        connect(m_largestToggle, &QPushButton::toggled, this, [this](bool on) {
            m_largestFiles = on;
            // The folder itself has not changed, so its id would still match and refreshTree would
            // keep the old rows. A null id makes the comparison fail and forces the switch between
            // entries and largest files.
            m_shownNode = QUuid(); // the rows are built again
            refreshTree();
        });
        layout->addWidget(m_largestToggle);
    }
    m_revealHovered =
        ui::borderedButton(platformWord(PlatformWord::revealInFileManager), ui::captionFont(), m_crumbBar);
    m_revealHovered->setObjectName(QStringLiteral("revealHovered"));
    ui::setSymbol(m_revealHovered, QStringLiteral("folder"));
    m_revealHovered->setIconSize(QSize(11, 11));
    connect(m_revealHovered, &QPushButton::clicked, this, [this] {
        // The entry is looked up at the time of the click, so the button follows whatever is
        // hovered by then.
        if (m_hoveredNode)
            ui::revealInFileManager(m_hoveredNode->path);
    });
    layout->addWidget(m_revealHovered);
    return m_crumbBar;
}

// Builds the panel from top to bottom: the shown folder's name and size, the details box with its
// divider, then the scrolling rows. Texts are left empty here; refreshTree fills in the folder's
// and refreshDetails the hovered entry's.
QWidget* DiskUsageTabView::buildPanel() {
    auto* panel = new QWidget(this);
    ui::followPalette(panel, [panel] { filled(panel, ui::windowBackground()); });
    panel->setObjectName(QStringLiteral("listPanel"));
    panel->setFixedWidth(380);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(panel);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(12, 12, 12, 12);
    headerLayout->addWidget(new ui::ColorDot(ui::toQColor(sunColors[0]), 10, header));
    m_panelName = new QLabel(header);
    m_panelName->setFont(ui::weighted(ui::title3Font(), QFont::DemiBold));
    headerLayout->addWidget(m_panelName);
    headerLayout->addStretch(1);
    m_panelSize = new QLabel(header);
    m_panelSize->setFont(ui::title3Font());
    headerLayout->addWidget(m_panelSize);
    layout->addWidget(header);
    layout->addWidget(ui::divider(panel));

    m_details = new QWidget(panel);
    m_details->setObjectName(QStringLiteral("details"));
    auto* details = new QVBoxLayout(m_details);
    details->setContentsMargins(12, 12, 12, 12);
    details->setSpacing(4);
    auto* title = new QHBoxLayout;
    m_detailsIcon = new QLabel(m_details);
    m_detailsName = new QLabel(m_details);
    m_detailsName->setFont(ui::weighted(ui::bodyFont(), QFont::Medium));
    m_detailsName->setWordWrap(true);
    // Room for two lines of the wrapped name: with a line spacing of 17 pixels the limit is 34,
    // and a longer name is cut off instead of pushing the rows down.
    m_detailsName->setMaximumHeight(QFontMetrics(m_detailsName->font()).lineSpacing() * 2);
    title->addWidget(m_detailsIcon);
    title->addWidget(m_detailsName, 1);
    details->addLayout(title);
    m_detailsSize = new QLabel(m_details);
    m_detailsSize->setFont(ui::title2Font());
    details->addWidget(m_detailsSize);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* reveal = ui::borderedButton(QStringLiteral("Reveal"), ui::bodyFont(), m_details);
    reveal->setObjectName(QStringLiteral("detailsReveal"));
    ui::setSymbol(reveal, QStringLiteral("folder"));
    connect(reveal, &QPushButton::clicked, this, [this] {
        if (m_hoveredNode)
            ui::revealInFileManager(m_hoveredNode->path);
    });
    m_detailsOpen = ui::borderedButton(QStringLiteral("Open"), ui::bodyFont(), m_details);
    m_detailsOpen->setObjectName(QStringLiteral("detailsOpen"));
    ui::setSymbol(m_detailsOpen, QStringLiteral("arrow.right.circle.fill"));
    connect(m_detailsOpen, &QPushButton::clicked, this, [this] {
        // Passes a copy, because drilling in can lead to refreshTree, which may reset
        // m_hoveredNode while the scanner still uses its argument.
        if (m_hoveredNode)
            m_scanner->drillInto(DiskNode(*m_hoveredNode));
    });
    m_detailsTrash = ui::borderedButton(QStringLiteral("Move to Trash"), ui::bodyFont(), m_details);
    m_detailsTrash->setObjectName(QStringLiteral("detailsTrash"));
    ui::setSymbol(m_detailsTrash, QStringLiteral("trash"));
    connect(m_detailsTrash, &QPushButton::clicked, this, [this] {
        // Goes through the same question as a row's Trash button, so neither path moves anything
        // unasked.
        if (m_hoveredNode)
            confirmTrash(*m_hoveredNode);
    });
    m_detailsRefresh = ui::borderedButton(QStringLiteral("Refresh"), ui::bodyFont(), m_details);
    m_detailsRefresh->setObjectName(QStringLiteral("detailsRefresh"));
    ui::setSymbol(m_detailsRefresh, QStringLiteral("arrow.triangle.2.circlepath"));
    connect(m_detailsRefresh, &QPushButton::clicked, this, [this] {
        if (m_hoveredNode)
            m_scanner->refreshNode(*m_hoveredNode);
    });
    buttons->addWidget(reveal);
    buttons->addWidget(m_detailsOpen);
    buttons->addWidget(m_detailsTrash);
    buttons->addWidget(m_detailsRefresh);
    buttons->addStretch(1);
    details->addLayout(buttons);
    layout->addWidget(m_details);
    m_detailsDivider = ui::divider(panel);
    layout->addWidget(m_detailsDivider);

    auto* scroll = new QScrollArea(panel);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget(scroll);
    rows->setObjectName(QStringLiteral("rows"));
    m_rows = new QVBoxLayout(rows);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    // This stretch stays the last item of the layout for good. It keeps a short list at the top,
    // and rebuildRows relies on it by removing items until one is left and inserting rows ahead of
    // it.
    m_rows->addStretch(1);
    scroll->setWidget(rows);
    layout->addWidget(scroll, 1);
    return panel;
}

// Brings the whole tab in line with the scanner and can be called at any time after build. The
// crumbs are made anew on each call, but the rows only when another node is shown, so a mere
// status change keeps the rows and their focus.
void DiskUsageTabView::refreshTree() {
    const std::optional<DiskNode>& root = m_scanner->rootNode();
    const QList<DiskNode>& stack = m_scanner->navigationStack();
    m_crumbBar->setVisible(root.has_value());
    m_crumbDivider->setVisible(root.has_value());
    m_back->setVisible(!stack.isEmpty());
    m_homeCrumb->setText(root ? root->name : QStringLiteral("/"));
    // The root crumb is tinted while the root itself is the shown folder, and turns transparent
    // once a folder has been opened.
    m_homeCrumb->setFill(stack.isEmpty() ? accentTint(0.2) : QColor(Qt::transparent));
    // takeAt hands over the layout item, and deleting that does not delete its widget, so both are
    // deleted. This can happen at once because crumbs are plain labels with no click handler that
    // could still be running.
    while (QLayoutItem* item = m_crumbs->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // The stack runs from the outermost folder inwards: with "Documents" and "Work" on it, the bar
    // reads root, Documents, Work, with a chevron before each of the last two.
    for (const DiskNode& node : stack) {
        auto* chevron = new QLabel(m_crumbBar);
        chevron->setPixmap(
            ui::symbolPixmap(QStringLiteral("chevron.right"), 10, ui::secondaryText(), devicePixelRatioF()));
        m_crumbs->addWidget(chevron);
        auto* crumb = new QLabel(node.name, m_crumbBar);
        crumb->setFont(ui::weighted(ui::captionFont(), QFont::Medium));
        m_crumbs->addWidget(crumb);
    }

    // An entry that left the tree (moved to the Trash) has no details to show any more.
    if (const DiskTree* tree = m_scanner->tree(); m_hoveredNode && tree &&
                                                  m_hoveredNode->treeIndex < tree->size() &&
                                                  tree->has(m_hoveredNode->treeIndex, DiskTree::removed))
        m_hoveredNode.reset();
    if (m_stop)
        refreshToggles();

    const DiskNode* current = m_scanner->currentNode();
    // A folder with entries shows the chart page. Otherwise the prompt appears only if there is no
    // root and no scan running; a first scan in progress or an empty folder gets the blank page,
    // so the prompt does not flash up during a scan.
    if (current && !current->children.isEmpty()) {
        m_content->setCurrentIndex(1);
        m_chart->setNode(current, !stack.isEmpty());
        if (current->id != m_shownNode) {
            m_shownNode = current->id;
            m_panelName->setText(current->name);
            m_panelSize->setText(current->formattedSize());
            rebuildRows();
        }
    } else {
        m_content->setCurrentWidget(!root && !m_scanner->isScanning() ? static_cast<QWidget*>(m_empty)
                                                                      : m_blank);
        m_chart->setNode(nullptr, false);
        // Forgetting the id makes the name, size and rows be set again when a folder with entries
        // returns, even if it is the same one.
        m_shownNode = QUuid();
    }
    // Comes last so that rows just created by rebuildRows get their highlight, and a hovered entry
    // dropped above loses its details.
    refreshDetails();
}

// Replaces all rows with ones for the current node. The node is dereferenced unchecked, so a
// caller has to make sure there is one, as refreshTree does. Old rows leave the layout at once,
// though they are deleted later, so rows() no longer returns them.
void DiskUsageTabView::rebuildRows() {
    // A keyboard user who opened a folder from its row stays in the rows: hiding the focused row
    // would otherwise hand the focus on to the next widget in the chain, the first tab button.
    QWidget* focused = QApplication::focusWidget();
    const bool focusInRows = focused && m_rows->parentWidget()->isAncestorOf(focused);
    // Later, not now: the row whose button asked for this is still handling its click.
    while (m_rows->count() > 1) {
        QLayoutItem* item = m_rows->takeAt(0);
        item->widget()->hide();
        item->widget()->deleteLater();
        delete item;
    }
    const DiskNode* current = m_scanner->currentNode();
    // Kept in a named variable because `listed` below is a reference: it refers either to this
    // list or to the node's children, without copying the latter.
    const QList<DiskNode> largest = m_largestFiles ? m_scanner->largestFiles(*current) : QList<DiskNode>();
    const QList<DiskNode>& listed = m_largestFiles ? largest : current->children;
    // Entries are capped at 20: a folder with 35 shows 20 rows and one with 7 shows 7. The largest
    // files are shown in full, as many as the scanner returned.
    const qsizetype shown = m_largestFiles ? listed.size() : std::min<qsizetype>(listed.size(), 20);
    for (qsizetype i = 0; i < shown; ++i) {
        // The disc matches the child's ring-0 segment; a file from deeper down has none.
        const QColor disc =
            m_largestFiles ? ui::secondaryText() : ui::toQColor(sunColor(static_cast<int>(i)));
        auto* row = new DiskRow(listed[i], disc, m_rows->parentWidget());
        // Files from different folders can share a name, so the full path tells them apart.
        if (m_largestFiles)
            row->setToolTip(listed[i].path);
        connect(row, &DiskRow::hovered, this, &DiskUsageTabView::setHoveredNode);
        connect(row, &DiskRow::openRequested, m_scanner, &DiskUsageScanner::drillInto);
        connect(row, &DiskRow::trashRequested, this, &DiskUsageTabView::confirmTrash);
        // Inserting at position i keeps the rows in list order and the stretch behind them.
        m_rows->insertWidget(static_cast<int>(i), row);
        // Shown now, not when the layout gets to it: a hidden row cannot take the focus.
        row->setVisible(m_rows->parentWidget()->isVisible());
    }
    // With no rows, item 0 is the stretch, whose widget is null, and the chart takes the focus. A
    // row that takes it emits hovered from its focusInEvent, so the details box moves to the first
    // entry of the newly opened folder.
    if (focusInRows) {
        if (QWidget* first = m_rows->itemAt(0)->widget())
            first->setFocus(Qt::OtherFocusReason);
        else
            m_chart->setFocus(Qt::OtherFocusReason);
    }
}

void DiskUsageTabView::setHoveredNode(const DiskNode& node) {
    // Stores a copy, so the entry outlives the row that reported it.
    m_hoveredNode = node;
    refreshDetails();
}

// Derives everything that depends on the hovered entry: the visibility of the box, its texts and
// buttons, and the row highlights. It must run after each change to m_hoveredNode and after the
// rows are rebuilt.
void DiskUsageTabView::refreshDetails() {
    const bool shown = m_hoveredNode.has_value();
    m_revealHovered->setVisible(shown);
    m_details->setVisible(shown);
    m_detailsDivider->setVisible(shown);
    if (shown) {
        m_detailsIcon->setPixmap(ui::symbolPixmap(m_hoveredNode->isDirectory ? QStringLiteral("folder.fill")
                                                                             : QStringLiteral("doc.fill"),
                                                  16, ui::secondaryText(), devicePixelRatioF()));
        m_detailsName->setText(m_hoveredNode->name);
        m_detailsSize->setText(m_hoveredNode->formattedSize());
        m_detailsOpen->setVisible(m_hoveredNode->isDirectory);
        // In a tree of 500 nodes, indices 0 to 499 count as inside, while an entry with index
        // 0xffffffff offers neither Trash nor Refresh. Index 0 can be refreshed if it is a folder,
        // but not moved to the Trash.
        const bool inTree = m_scanner->tree() && m_hoveredNode->treeIndex < m_scanner->tree()->size();
        m_detailsTrash->setVisible(inTree && m_hoveredNode->treeIndex != 0);
        m_detailsRefresh->setVisible(inTree && m_hoveredNode->isDirectory);
        // Matches the check in confirmTrash, which refuses during a scan; a disabled button shows
        // that before the click.
        m_detailsTrash->setEnabled(!m_scanner->isScanning());
        m_detailsRefresh->setEnabled(!m_scanner->isScanning());
    }
    for (QWidget* row : rows())
        static_cast<DiskRow*>(row)->setHighlighted(shown && static_cast<DiskRow*>(row)->node().id ==
                                                                m_hoveredNode->id);
}

QList<QWidget*> DiskUsageTabView::rows() const {
    QList<QWidget*> list;
    for (int i = 0; i < m_rows->count(); ++i)
        if (QWidget* row = m_rows->itemAt(i)->widget())
            list.append(row);
    return list;
}

} // namespace lintbrook
