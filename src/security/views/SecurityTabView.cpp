#include "security/views/SecurityTabView.h"

#include "security/SecurityScanner.h"
#include "security/views/FindingFilterModel.h"
#include "security/views/SecurityRowDelegate.h"
#include "ui/Colors.h"
#include "ui/ConfirmTrash.h"
#include "ui/RecordListModel.h"
#include "ui/ScanHeader.h"
#include "ui/Style.h"
#include "ui/Symbols.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace lintbrook {

namespace {

const QString kScanSymbol = QStringLiteral("shield.lefthalf.filled");

} // namespace

SecurityTabView::SecurityTabView(QWidget* parent)
    : SecurityTabView(new SecurityScanner, parent) {}

SecurityTabView::SecurityTabView(SecurityScanner* scanner, QWidget* parent)
    : QWidget(parent)
    , m_scanner(scanner)
    , m_model(new ui::RecordListModel<SecurityFinding>(scanner, this))
    , m_filter(new FindingFilterModel(m_model, this))
    , m_delegate(new SecurityRowDelegate(m_model, this)) {
    m_scanner->setParent(this);
    setObjectName(QStringLiteral("securityTab"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_header = new ui::ScanHeader(m_scanner, QStringLiteral("Security Scan"), kScanSymbol, this);
    m_header->setObjectName(QStringLiteral("header"));
    m_header->scanButton()->setAccessibleName(QStringLiteral("Security Scan"));
    connect(m_header, &ui::ScanHeader::scanRequested, this, &SecurityTabView::startScan);
    layout->addWidget(m_header);
    layout->addWidget(buildFilterRow());
    layout->addWidget(ui::divider(this));

    m_body = new QStackedWidget(this);
    m_emptyState =
        new ui::EmptyState(kScanSymbol, QStringLiteral("Click Security Scan to check for threats"), m_body);
    m_emptyState->setObjectName(QStringLiteral("emptyState"));
    m_list = new QListView(m_body);
    m_list->setObjectName(QStringLiteral("findings"));
    m_list->setAccessibleName(QStringLiteral("Findings"));
    m_list->setModel(m_filter);
    m_list->setItemDelegate(m_delegate);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setResizeMode(QListView::Adjust); // row heights follow the width the detail wraps in
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_body->addWidget(m_emptyState);
    m_body->addWidget(m_list);
    layout->addWidget(m_body, 1);

    layout->addWidget(ui::divider(this));
    layout->addWidget(buildBottomBar());

    connect(m_scanner, &Scanner::stateChanged, this, &SecurityTabView::refresh);
    connect(m_scanner, &Scanner::selectionChanged, this, &SecurityTabView::refresh);
    connect(m_scanner, &Scanner::itemsChanged, this, [this] {
        rebuildCategories();
        refresh();
    });
    rebuildCategories();
    refresh();
}

SecurityTabView::~SecurityTabView() = default;

Scanner* SecurityTabView::scanner() const {
    return m_scanner;
}

void SecurityTabView::startScan() {
    m_scanner->scan();
}

const std::optional<QString>& SecurityTabView::categoryFilter() const {
    return m_filter->categoryFilter();
}

const std::optional<ThreatLevel>& SecurityTabView::threatFilter() const {
    return m_filter->threatFilter();
}

void SecurityTabView::setCategoryFilter(const std::optional<QString>& category) {
    m_filter->setCategoryFilter(category);
    showCategoryFilter();
}

void SecurityTabView::setThreatFilter(const std::optional<ThreatLevel>& threat) {
    m_filter->setThreatFilter(threat);
    for (const Pill& pill : m_pills)
        pill.pill->setActive(pill.level == threat);
}

ui::FilterPill* SecurityTabView::threatPill(std::optional<ThreatLevel> level) const {
    for (const Pill& pill : m_pills)
        if (pill.level == level)
            return pill.pill;
    return nullptr;
}

QLabel* SecurityTabView::summaryCount(ThreatLevel level) const {
    for (const Count& count : m_counts)
        if (count.level == level)
            return count.number;
    return nullptr;
}

QWidget* SecurityTabView::buildFilterRow() {
    m_filterRow = new QWidget(this);
    m_filterRow->setObjectName(QStringLiteral("filterRow"));
    auto* row = new QHBoxLayout(m_filterRow);
    row->setContentsMargins(12, 0, 12, 8);
    row->setSpacing(8);

    const auto addPill = [&](const QString& label, std::optional<ThreatLevel> level) {
        auto* pill = new ui::FilterPill(label, level ? color(*level) : NamedColor::accent, m_filterRow);
        connect(pill, &ui::FilterPill::clicked, this, [this, level] { setThreatFilter(level); });
        row->addWidget(pill);
        m_pills.append({level, pill});
    };
    addPill(QStringLiteral("All"), std::nullopt);
    addPill(QStringLiteral("Danger"), ThreatLevel::danger);
    addPill(QStringLiteral("Warning"), ThreatLevel::warning);
    addPill(QStringLiteral("Suspicious"), ThreatLevel::suspicious);
    addPill(QStringLiteral("Clean"), ThreatLevel::clean);
    setThreatFilter(std::nullopt);
    row->addStretch(1);

    auto* label = new QLabel(QStringLiteral("Category"), m_filterRow);
    label->setFont(ui::captionFont());
    m_categoryChooser = new QComboBox(m_filterRow);
    m_categoryChooser->setObjectName(QStringLiteral("categoryChooser"));
    m_categoryChooser->setAccessibleName(QStringLiteral("Category"));
    m_categoryChooser->setFont(ui::captionFont());
    m_categoryChooser->setFixedWidth(180);
    label->setBuddy(m_categoryChooser);
    // Only the user's choice sets the filter; rebuilding the entries after a scan must not.
    connect(m_categoryChooser, &QComboBox::activated, this, [this](int index) {
        const QVariant value = m_categoryChooser->itemData(index);
        setCategoryFilter(value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt);
    });
    row->addWidget(label);
    row->addWidget(m_categoryChooser);
    return m_filterRow;
}

QWidget* SecurityTabView::buildBottomBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("selectionBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(12, 12, 12, 12);
    row->setSpacing(8);

    m_summary = new QWidget(bar);
    m_summary->setObjectName(QStringLiteral("summary"));
    auto* summary = new QHBoxLayout(m_summary);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(12);
    for (ThreatLevel level :
         {ThreatLevel::danger, ThreatLevel::warning, ThreatLevel::suspicious, ThreatLevel::clean}) {
        const QColor tint = ui::color(color(level));
        auto* box = new QWidget(m_summary);
        auto* boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->setSpacing(3);
        auto* icon = new QLabel(box);
        icon->setPixmap(ui::symbolPixmap(lintbrook::icon(level), 12, tint, devicePixelRatioF()));
        auto* number = new QLabel(box);
        number->setFont(ui::captionFont());
        QPalette palette = number->palette();
        palette.setColor(QPalette::WindowText, tint);
        number->setPalette(palette);
        number->setAccessibleDescription(rawValue(level));
        boxLayout->addWidget(icon);
        boxLayout->addWidget(number);
        summary->addWidget(box);
        m_counts.append({level, box, number});
    }
    row->addWidget(m_summary);

    m_selectionLabel = ui::secondaryCaption(QString(), bar);
    m_selectionLabel->setObjectName(QStringLiteral("selectionText"));
    row->addWidget(m_selectionLabel);
    row->addStretch(1);

    m_selectThreats = ui::borderedButton(QStringLiteral("Select Threats"), ui::captionFont(), bar);
    m_markSafe = ui::borderedButton(QStringLiteral("Mark Safe"), ui::captionFont(), bar);
    m_deselect = ui::plainButton(QStringLiteral("Deselect"), bar);
    m_trash =
        ui::prominentButton(QStringLiteral("Move to Trash"), QStringLiteral("trash"), NamedColor::red, bar);
    for (QPushButton* button : {m_selectThreats, m_markSafe, m_deselect, m_trash}) {
        button->setAccessibleName(button->text());
        row->addWidget(button);
    }
    connect(m_selectThreats, &QPushButton::clicked, this, [this] { m_scanner->selectAll(true); });
    connect(m_markSafe, &QPushButton::clicked, this, [this] { m_scanner->markSelectedSafe(); });
    connect(m_deselect, &QPushButton::clicked, this, [this] { m_scanner->deselectAll(); });
    connect(m_trash, &QPushButton::clicked, this, &SecurityTabView::confirmTrash);
    return bar;
}

void SecurityTabView::rebuildCategories() {
    QStringList categories;
    for (const SecurityFinding& finding : m_scanner->findings())
        if (!categories.contains(finding.category))
            categories.append(finding.category);
    categories.sort(Qt::CaseSensitive);

    const QSignalBlocker blocker(m_categoryChooser);
    m_categoryChooser->clear();
    m_categoryChooser->addItem(QStringLiteral("All Categories"));
    for (const QString& category : categories)
        m_categoryChooser->addItem(category, category);
    showCategoryFilter();
}

void SecurityTabView::showCategoryFilter() {
    // A chosen category that the findings lack stays the filter (the list shows nothing) and the
    // chooser shows no entry, until the user picks another.
    const QSignalBlocker blocker(m_categoryChooser);
    const std::optional<QString>& chosen = m_filter->categoryFilter();
    m_categoryChooser->setCurrentIndex(chosen ? m_categoryChooser->findData(*chosen) : 0);
}

void SecurityTabView::refresh() {
    const QList<SecurityFinding>& findings = m_scanner->findings();
    const bool hasFindings = !findings.isEmpty();
    const int selected = m_scanner->selectedCount();

    m_filterRow->setVisible(hasFindings);
    m_body->setCurrentWidget(!hasFindings && !m_scanner->isScanning() ? static_cast<QWidget*>(m_emptyState)
                                                                      : m_list);

    m_summary->setVisible(hasFindings);
    for (const Count& count : m_counts) {
        const auto number =
            std::count_if(findings.begin(), findings.end(),
                          [&](const SecurityFinding& finding) { return finding.threat == count.level; });
        count.number->setText(QString::number(number));
        count.number->setAccessibleName(count.number->text());
        count.box->setVisible(count.level == ThreatLevel::clean || number > 0);
    }

    m_selectionLabel->setText(QStringLiteral("  %1 selected").arg(selected));
    m_selectionLabel->setAccessibleName(m_selectionLabel->text());
    m_selectionLabel->setVisible(selected > 0);

    m_selectThreats->setEnabled(hasFindings);
    m_markSafe->setEnabled(selected > 0);
    m_deselect->setEnabled(hasFindings);
    m_trash->setEnabled(selected > 0);
}

QMessageBox* SecurityTabView::confirmDialog() const {
    return m_confirm;
}

void SecurityTabView::confirmTrash() {
    m_confirm = ui::confirmTrash(
        this, QStringLiteral("Move %1 items to Trash?").arg(m_scanner->selectedCount()),
        QStringLiteral(
            "Selected items will be moved to Trash.\n\nSome system items may need admin privileges."),
        [this] { m_scanner->trashSelected(); });
}

} // namespace lintbrook
