#include "diskusage/views/DiskUsageTabView.h"

#include "core/Host.h"
#include "diskusage/DiskUsageScanner.h"
#include "diskusage/views/SunburstChart.h"
#include "ui/Colors.h"
#include "ui/Reveal.h"
#include "ui/Style.h"
#include "ui/Symbols.h"

#include <QApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace lintbrook {

namespace {

const QColor kDarkBg = QColor::fromRgbF(0.08f, 0.08f, 0.10f);

QColor accentGreen() {
    return QColor::fromRgbF(static_cast<float>(sunColors[0].red), static_cast<float>(sunColors[0].green),
                            static_cast<float>(sunColors[0].blue));
}

QColor sunQColor(int index) {
    const RgbColor& rgb = sunColor(index);
    return QColor::fromRgbF(static_cast<float>(rgb.red), static_cast<float>(rgb.green),
                            static_cast<float>(rgb.blue));
}

QFont sizedFont(int pixels, QFont::Weight weight = QFont::Normal) {
    QFont f;
    f.setPixelSize(pixels);
    f.setWeight(weight);
    return f;
}
QFont title3Font(QFont::Weight weight = QFont::Normal) {
    return sizedFont(15, weight);
}
QFont title2Font() {
    return sizedFont(17, QFont::Bold);
}
// The bundled fonts draw every digit at one width, so sizes line up without a font feature
// (which Qt 6.4 cannot select).
QFont monospacedDigits(QFont f) {
    return f;
}

QString css(const QColor& c) {
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF());
}

// A plain crumb-style button: caption font, medium weight, the given padding and radius, on
// `fill` (transparent for none).
QPushButton* crumbButton(const QString& text, const QString& symbol, int padH, int padV, int radius,
                         QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setFont(sizedFont(11, QFont::Medium));
    button->setIcon(ui::symbolIcon(symbol));
    button->setIconSize(QSize(11, 11));
    button->setCursor(Qt::PointingHandCursor);
    button->setProperty("padding", QStringLiteral("%1px %2px").arg(padV).arg(padH));
    button->setProperty("radius", radius);
    return button;
}

void setCrumbFill(QPushButton* button, const QColor& fill) {
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: %1; padding: %2; border-radius: %3px; }")
            .arg(css(fill), button->property("padding").toString())
            .arg(button->property("radius").toInt()));
}

QLabel* disc(const QColor& color, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setFixedSize(10, 10);
    label->setStyleSheet(QStringLiteral("background: %1; border-radius: 5px;").arg(css(color)));
    return label;
}

// Fills `widget`'s background with `color`; returns `widget`.
template <class Widget> Widget* filled(Widget* widget, const QColor& color) {
    widget->setAutoFillBackground(true);
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, color);
    widget->setPalette(palette);
    return widget;
}

QToolButton* rowButton(const QString& symbol, const QString& tip, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setIcon(ui::symbolIcon(symbol));
    button->setIconSize(QSize(13, 13));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QToolButton { background: rgba(0,0,0,0.05); border: 1px solid rgba(0,0,0,0.18);"
                       " border-radius: 5px; padding: 2px 4px; }"));
    return button;
}

// One of the panel's entries. Hovering or focusing it shows its details; Enter opens a folder.
class DiskRow : public QWidget {
public:
    DiskRow(const DiskNode& node, int index, DiskUsageTabView* view, QWidget* parent)
        : QWidget(parent)
        , m_node(node)
        , m_view(view) {
        setObjectName(QStringLiteral("row.") + node.name);
        setFocusPolicy(Qt::StrongFocus);
        setAccessibleName(node.name + QStringLiteral(", ") + node.formattedSize());
        setAccessibleDescription(node.isDirectory ? QStringLiteral("Folder") : QStringLiteral("File"));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(14, 6, 14, 6);
        layout->setSpacing(8);
        layout->addWidget(disc(sunQColor(index), this));
        auto* name = new QLabel(this);
        name->setFont(ui::bodyFont());
        name->setText(QFontMetrics(name->font()).elidedText(node.name, Qt::ElideMiddle, 170));
        name->setToolTip(node.name);
        layout->addWidget(name);
        layout->addStretch(1);
        auto* size = new QLabel(node.formattedSize(), this);
        size->setFont(monospacedDigits(ui::bodyFont()));
        QPalette palette = size->palette();
        palette.setColor(QPalette::WindowText, ui::secondaryText());
        size->setPalette(palette);
        layout->addWidget(size);
        auto* reveal = rowButton(QStringLiteral("folder"), QStringLiteral("Reveal in Finder"), this);
        reveal->setObjectName(QStringLiteral("reveal"));
        QObject::connect(reveal, &QToolButton::clicked, this,
                         [path = node.path] { ui::revealInFileManager(path); });
        layout->addWidget(reveal);
        if (node.isDirectory) {
            auto* open =
                rowButton(QStringLiteral("arrow.right.circle.fill"), QStringLiteral("Open folder"), this);
            open->setObjectName(QStringLiteral("open"));
            QObject::connect(open, &QToolButton::clicked, this, [this] { openIt(); });
            layout->addWidget(open);
        }
    }

    [[nodiscard]] const DiskNode& node() const { return m_node; }

protected:
    void enterEvent(QEnterEvent*) override { m_view->setHoveredNode(m_node); }
    void focusInEvent(QFocusEvent*) override {
        m_view->setHoveredNode(m_node);
        update();
    }
    void focusOutEvent(QFocusEvent*) override { update(); }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            openIt();
        else
            QWidget::keyPressEvent(event);
    }
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (m_view->hoveredNode() && m_view->hoveredNode()->id == m_node.id)
            painter.fillRect(rect(), ui::withOpacity(ui::color(NamedColor::accent), 0.1));
        if (hasFocus()) {
            painter.setPen(QPen(ui::withOpacity(ui::color(NamedColor::accent), 0.6), 1));
            painter.drawRect(rect().adjusted(0, 0, -1, -1));
        }
    }

private:
    void openIt();

    DiskNode m_node;
    DiskUsageTabView* m_view;
};

} // namespace

void DiskRow::openIt() {
    if (m_node.isDirectory)
        m_view->diskScanner()->drillInto(m_node);
}

DiskUsageTabView::DiskUsageTabView(QWidget* parent)
    : DiskUsageTabView(new DiskUsageScanner, parent) {}

DiskUsageTabView::DiskUsageTabView(DiskUsageScanner* scanner, QWidget* parent)
    : QWidget(parent)
    , m_scanner(scanner) {
    m_scanner->setParent(this);
    setObjectName(QStringLiteral("diskUsageTabView"));
    m_chooser = [](QWidget* owner) {
        return QFileDialog::getExistingDirectory(owner, QStringLiteral("Choose Folder"), Host().home(),
                                                 QFileDialog::ShowDirsOnly);
    };
    build();
    connect(m_scanner, &Scanner::stateChanged, this, &DiskUsageTabView::refreshState);
    connect(m_scanner, &Scanner::itemsChanged, this, &DiskUsageTabView::refreshTree);
    refreshState();
    refreshTree();
}

Scanner* DiskUsageTabView::scanner() const {
    return m_scanner;
}

void DiskUsageTabView::startScan() {
    if (!m_scanner->isScanning())
        m_scanner->scanPath(Host().home());
}

void DiskUsageTabView::pickFolder() {
    const QString folder = m_chooser ? m_chooser(this) : QString();
    if (!folder.isEmpty() && !m_scanner->isScanning())
        m_scanner->scanPath(folder);
}

void DiskUsageTabView::build() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildToolbar());
    layout->addWidget(buildCrumbBar());
    m_crumbDivider = ui::divider(this);
    layout->addWidget(m_crumbDivider);

    m_content = new QStackedWidget(this);
    m_empty = new ui::EmptyState(QStringLiteral("circle.grid.cross"),
                                 QStringLiteral("Click Scan Home or Choose Folder"));
    m_empty->setObjectName(QStringLiteral("emptyState"));
    m_content->addWidget(filled(m_empty, kDarkBg));

    auto* split = new QWidget(m_content);
    auto* splitLayout = new QHBoxLayout(split);
    splitLayout->setContentsMargins(0, 0, 0, 0);
    splitLayout->setSpacing(0);
    m_chart = new SunburstChart(split);
    splitLayout->addWidget(m_chart, 1);
    splitLayout->addWidget(buildPanel());
    m_content->addWidget(split);

    m_blank = filled(new QWidget(m_content), kDarkBg);
    m_blank->setObjectName(QStringLiteral("blank"));
    m_content->addWidget(m_blank);
    layout->addWidget(m_content, 1);

    connect(m_chart, &SunburstChart::segmentHovered, this, &DiskUsageTabView::setHoveredNode);
    connect(m_chart, &SunburstChart::segmentClicked, this, &DiskUsageTabView::setHoveredNode);
    connect(m_chart, &SunburstChart::hoverLeft, this, [this] {
        m_hoveredNode.reset();
        refreshDetails();
    });
    connect(m_chart, &SunburstChart::openRequested, m_scanner, &DiskUsageScanner::drillInto);
    connect(m_chart, &SunburstChart::backRequested, this, [this] {
        if (!m_scanner->navigationStack().isEmpty())
            m_scanner->goBack();
    });
}

QWidget* DiskUsageTabView::buildToolbar() {
    auto* bar = new QWidget(this);
    auto* layout = new QHBoxLayout(bar);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(12);
    m_scanHome =
        ui::prominentButton(QStringLiteral("Scan Home"), QStringLiteral("house"), NamedColor::accent, bar);
    m_scanHome->setObjectName(QStringLiteral("scanHome"));
    connect(m_scanHome, &QPushButton::clicked, this, &DiskUsageTabView::startScan);
    m_chooseFolder = new QPushButton(ui::symbolIcon(QStringLiteral("folder.badge.plus")),
                                     QStringLiteral("Choose Folder"), bar);
    m_chooseFolder->setObjectName(QStringLiteral("chooseFolder"));
    m_chooseFolder->setFont(ui::bodyFont());
    connect(m_chooseFolder, &QPushButton::clicked, this, &DiskUsageTabView::pickFolder);
    m_busy = new QProgressBar(bar);
    m_busy->setRange(0, 0); // indeterminate
    m_busy->setFixedSize(60, 8);
    m_busy->setTextVisible(false);
    m_busy->setAccessibleName(QStringLiteral("Progress"));
    m_scanning = ui::secondaryCaption(QStringLiteral("Scanning..."), bar);
    layout->addWidget(m_scanHome);
    layout->addWidget(m_chooseFolder);
    layout->addWidget(m_busy);
    layout->addWidget(m_scanning);
    layout->addStretch(1);
    return bar;
}

QWidget* DiskUsageTabView::buildCrumbBar() {
    m_crumbBar = new QWidget(this);
    m_crumbBar->setObjectName(QStringLiteral("breadcrumbBar"));
    auto* layout = new QHBoxLayout(m_crumbBar);
    layout->setContentsMargins(12, 0, 12, 6);
    layout->setSpacing(8);
    m_back = crumbButton(QStringLiteral("Back"), QStringLiteral("chevron.left"), 10, 4, 6, m_crumbBar);
    m_back->setObjectName(QStringLiteral("back"));
    setCrumbFill(m_back, ui::withOpacity(ui::color(NamedColor::accent), 0.15));
    connect(m_back, &QPushButton::clicked, m_scanner, &DiskUsageScanner::goBack);
    m_homeCrumb = crumbButton(QStringLiteral("/"), QStringLiteral("house"), 8, 3, 4, m_crumbBar);
    m_homeCrumb->setObjectName(QStringLiteral("homeCrumb"));
    connect(m_homeCrumb, &QPushButton::clicked, m_scanner, &DiskUsageScanner::goToRoot);
    layout->addWidget(m_back);
    layout->addWidget(m_homeCrumb);
    m_crumbs = new QHBoxLayout;
    m_crumbs->setSpacing(8);
    layout->addLayout(m_crumbs);
    layout->addStretch(1);
    m_revealHovered = ui::borderedButton(QStringLiteral("Reveal in Finder"), ui::captionFont(), m_crumbBar);
    m_revealHovered->setObjectName(QStringLiteral("revealHovered"));
    m_revealHovered->setIcon(ui::symbolIcon(QStringLiteral("folder")));
    m_revealHovered->setIconSize(QSize(11, 11));
    connect(m_revealHovered, &QPushButton::clicked, this, [this] {
        if (m_hoveredNode)
            ui::revealInFileManager(m_hoveredNode->path);
    });
    layout->addWidget(m_revealHovered);
    return m_crumbBar;
}

QWidget* DiskUsageTabView::buildPanel() {
    auto* panel = filled(new QWidget(this), ui::windowBackground());
    panel->setObjectName(QStringLiteral("listPanel"));
    panel->setFixedWidth(380);
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* header = new QWidget(panel);
    auto* headerLayout = new QHBoxLayout(header);
    headerLayout->setContentsMargins(12, 12, 12, 12);
    headerLayout->addWidget(disc(accentGreen(), header));
    m_panelName = new QLabel(header);
    m_panelName->setFont(title3Font(QFont::DemiBold));
    headerLayout->addWidget(m_panelName);
    headerLayout->addStretch(1);
    m_panelSize = new QLabel(header);
    m_panelSize->setFont(monospacedDigits(title3Font()));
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
    m_detailsName->setFont(sizedFont(13, QFont::Medium));
    m_detailsName->setWordWrap(true);
    m_detailsName->setMaximumHeight(QFontMetrics(m_detailsName->font()).lineSpacing() * 2);
    title->addWidget(m_detailsIcon);
    title->addWidget(m_detailsName, 1);
    details->addLayout(title);
    m_detailsSize = new QLabel(m_details);
    m_detailsSize->setFont(monospacedDigits(title2Font()));
    details->addWidget(m_detailsSize);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    auto* reveal = ui::borderedButton(QStringLiteral("Reveal"), ui::bodyFont(), m_details);
    reveal->setObjectName(QStringLiteral("detailsReveal"));
    reveal->setIcon(ui::symbolIcon(QStringLiteral("folder")));
    connect(reveal, &QPushButton::clicked, this, [this] {
        if (m_hoveredNode)
            ui::revealInFileManager(m_hoveredNode->path);
    });
    m_detailsOpen = ui::borderedButton(QStringLiteral("Open"), ui::bodyFont(), m_details);
    m_detailsOpen->setObjectName(QStringLiteral("detailsOpen"));
    m_detailsOpen->setIcon(ui::symbolIcon(QStringLiteral("arrow.right.circle.fill")));
    connect(m_detailsOpen, &QPushButton::clicked, this, [this] {
        if (m_hoveredNode)
            m_scanner->drillInto(DiskNode(*m_hoveredNode));
    });
    buttons->addWidget(reveal);
    buttons->addWidget(m_detailsOpen);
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
    m_rows->addStretch(1);
    scroll->setWidget(rows);
    layout->addWidget(scroll, 1);
    return panel;
}

void DiskUsageTabView::refreshState() {
    const bool scanning = m_scanner->isScanning();
    m_scanHome->setEnabled(!scanning);
    m_chooseFolder->setEnabled(!scanning);
    m_busy->setVisible(scanning);
    m_scanning->setVisible(scanning);
    refreshTree(); // the content area depends on whether a first scan is running
}

bool DiskUsageTabView::homeCrumbHighlighted() const {
    return m_scanner->navigationStack().isEmpty();
}

void DiskUsageTabView::refreshTree() {
    const std::optional<DiskNode>& root = m_scanner->rootNode();
    const QList<DiskNode>& stack = m_scanner->navigationStack();
    m_crumbBar->setVisible(root.has_value());
    m_crumbDivider->setVisible(root.has_value());
    m_back->setVisible(!stack.isEmpty());
    m_homeCrumb->setText(root ? root->name : QStringLiteral("/"));
    setCrumbFill(m_homeCrumb, stack.isEmpty() ? ui::withOpacity(ui::color(NamedColor::accent), 0.2)
                                              : QColor(Qt::transparent));
    while (QLayoutItem* item = m_crumbs->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const DiskNode& node : stack) {
        auto* chevron = new QLabel(m_crumbBar);
        chevron->setPixmap(
            ui::symbolPixmap(QStringLiteral("chevron.right"), 10, ui::secondaryText(), devicePixelRatioF()));
        m_crumbs->addWidget(chevron);
        auto* crumb = new QLabel(node.name, m_crumbBar);
        crumb->setFont(sizedFont(11, QFont::Medium));
        m_crumbs->addWidget(crumb);
    }

    const DiskNode* current = m_scanner->currentNode();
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
        m_shownNode = QUuid();
    }
    refreshDetails();
}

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
    const qsizetype shown = std::min<qsizetype>(current->children.size(), 20);
    for (qsizetype i = 0; i < shown; ++i) {
        auto* row = new DiskRow(current->children[i], static_cast<int>(i), this, m_rows->parentWidget());
        m_rows->insertWidget(static_cast<int>(i), row);
        // Shown now, not when the layout gets to it: a hidden row cannot take the focus.
        row->setVisible(m_rows->parentWidget()->isVisible());
    }
    if (focusInRows) {
        if (QWidget* first = m_rows->itemAt(0)->widget())
            first->setFocus(Qt::OtherFocusReason);
        else
            m_chart->setFocus(Qt::OtherFocusReason);
    }
}

QList<QWidget*> DiskUsageTabView::rows() const {
    QList<QWidget*> list;
    for (int i = 0; i < m_rows->count(); ++i)
        if (QWidget* row = m_rows->itemAt(i)->widget())
            list.append(row);
    return list;
}

void DiskUsageTabView::setHoveredNode(const DiskNode& node) {
    m_hoveredNode = node;
    refreshDetails();
}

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
    }
    for (QWidget* row : rows())
        row->update();
}

} // namespace lintbrook
