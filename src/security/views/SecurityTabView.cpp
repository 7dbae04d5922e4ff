/*
 * Builds the Security tab and ties it to the scanner. Findings go from the scanner through the
 * record model and the filter model to the list, while the pills and the category chooser set the
 * filter. When the scanner's items change, the chooser's entries and the summary counts are
 * rebuilt and the current row is looked up again. The current finding is remembered by id, not by
 * row, since rows shift with each filter or scan; the remedy button follows that id.
 */
#include "security/views/SecurityTabView.h"

#include "security/Remedies.h"
#include "security/SecurityScanner.h"
#include "security/views/SecurityRowDelegate.h"
#include "ui/CategoryFilterModel.h"
#include "ui/Colors.h"
#include "ui/PillGroup.h"
#include "ui/RecordListModel.h"
#include "ui/ResultListView.h"
#include "ui/Style.h"
#include "ui/Symbols.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace lintbrook {

namespace {

const ui::ResultTabFrame::Setup kSetup{
    .scanTitle = QStringLiteral("Security Scan"),
    .scanSymbol = QStringLiteral("shield.lefthalf.filled"),
    .emptySymbol = QStringLiteral("shield.lefthalf.filled"),
    .emptyText = QStringLiteral("Click Security Scan to check for threats"),
    .selectionBarSpacing = 8,
};

} // namespace

SecurityTabView::SecurityTabView(QWidget* parent)
    : SecurityTabView(new SecurityScanner, parent) {}

// The filter and the delegate take m_model, so the class must declare it before them: members are
// initialised in declaration order, whatever the order written here.
SecurityTabView::SecurityTabView(SecurityScanner* scanner, QWidget* parent)
    : ui::ResultTabFrame(scanner, kSetup, parent)
    , m_scanner(scanner)
    , m_model(new ui::RecordListModel<SecurityFinding>(scanner, this))
    , m_filter(new ui::CategoryFilterModel<SecurityFinding>(m_model, this))
    , m_delegate(new SecurityRowDelegate(m_model, this)) {
    setObjectName(QStringLiteral("securityTab"));

    // The "All" pill carries no level, which setThreatFilter() takes as no filter.
    pillGroup()->setPills(ui::enumPills<ThreatLevel>({{QStringLiteral("All"), std::nullopt},
                                                      {QStringLiteral("Danger"), ThreatLevel::danger},
                                                      {QStringLiteral("Warning"), ThreatLevel::warning},
                                                      {QStringLiteral("Suspicious"), ThreatLevel::suspicious},
                                                      {QStringLiteral("Clean"), ThreatLevel::clean}},
                                                     [](ThreatLevel level) { return color(level); }));
    connect(pillGroup(), &ui::PillGroup::chosen, this,
            [this](const QVariant& value) { setThreatFilter(ui::pillCase<ThreatLevel>(value)); });
    buildCategoryChooser();

    m_list = new ui::ResultListView;
    m_list->setObjectName(QStringLiteral("findings"));
    m_list->setAccessibleName(QStringLiteral("Findings"));
    // The condition reads m_threat afresh for each finding, so a new level shows in the list only
    // after refilter(). The category is held by the filter model itself.
    m_filter->setRecordFilter(
        [this](const SecurityFinding& finding) { return !m_threat || finding.threat == *m_threat; });
    m_list->setModel(m_filter);
    m_list->setItemDelegate(m_delegate);
    m_list->setResizeMode(QListView::Adjust); // row heights follow the width the detail wraps in
    setList(m_list);

    buildSummary();
    m_selectThreats = addSelectionAction(QStringLiteral("Select Threats"));
    m_selectThreats->setObjectName(QStringLiteral("selectThreats"));
    connect(m_selectThreats, &QPushButton::clicked, this, [this] { m_scanner->selectAll(true); });
    m_remedy = addSelectionAction(QString());
    m_remedy->setObjectName(QStringLiteral("remedy"));
    m_remedy->setVisible(false);
    connect(m_remedy, &QPushButton::clicked, this, [this] {
        if (!m_currentId.isNull())
            m_scanner->applyRemedy(m_currentId);
    });
    // The first function offers a row's action: the label of its finding's remedy, or no action
    // when that label is empty. The second carries it out.
    m_list->setRowActions(
        [this](int row) {
            const SecurityFinding* finding = findingAt(row);
            const QString label = finding ? security::remedyLabel(finding->remedy) : QString();
            return label.isEmpty() ? QStringList() : QStringList{label};
        },
        [this](int row, const QString&) {
            // Making the row current first records its finding's id, so restoreCurrent() can
            // return to it once the remedy has changed the list.
            m_list->setCurrentIndex(m_filter->index(row, 0));
            if (const SecurityFinding* finding = findingAt(row))
                m_scanner->applyRemedy(finding->id);
        });
    // Connected after setModel(), because setting a model gives the view a new selection model and
    // a connection to the earlier one would be lost on it.
    connect(m_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                const SecurityFinding* finding = current.isValid() ? findingAt(current.row()) : nullptr;
                m_currentId = finding ? finding->id : QUuid();
                refreshRemedy();
            });
    connect(m_scanner, &Scanner::stateChanged, this, &SecurityTabView::refreshRemedy);
    setSelectionText([](int count) { return QStringLiteral("  %1 selected").arg(count); });
    setConfirmationTexts(
        [this] { return QStringLiteral("Move %1 items to Trash?").arg(m_scanner->selectedCount()); },
        [] {
            return QStringLiteral(
                "Selected items will be moved to Trash.\n\nSome system items may need admin privileges.");
        });

    // The current row is restored last, by walking the filtered rows for the remembered id.
    connect(m_scanner, &Scanner::itemsChanged, this, [this] {
        rebuildCategories();
        refreshSummary();
        restoreCurrent();
    });
    // Run once by hand, since nothing has filled the chooser yet: even its "All Categories" entry
    // comes from rebuildCategories().
    rebuildCategories();
    refreshSummary();
}

SecurityTabView::~SecurityTabView() = default;

const std::optional<QString>& SecurityTabView::categoryFilter() const {
    return m_filter->categoryFilter();
}

const std::optional<ThreatLevel>& SecurityTabView::threatFilter() const {
    return m_threat;
}

// Also brings the chooser into step, so a filter set from code shows there just as one the user
// picked.
void SecurityTabView::setCategoryFilter(const std::optional<QString>& category) {
    m_filter->setCategoryFilter(category);
    showCategoryFilter();
}

// Refilters only on a real change, but sets the pill in either case so that it matches the filter.
void SecurityTabView::setThreatFilter(const std::optional<ThreatLevel>& threat) {
    if (m_threat != threat) {
        m_threat = threat;
        m_filter->refilter();
    }
    pillGroup()->setCurrent(ui::pillValue(threat));
}

ui::FilterPill* SecurityTabView::threatPill(std::optional<ThreatLevel> level) const {
    return pillGroup()->pill(ui::pillValue(level));
}

// Gives the number label made by buildSummary(), or null if no box exists for the level.
QLabel* SecurityTabView::summaryCount(ThreatLevel level) const {
    for (const Count& count : m_counts)
        if (count.level == level)
            return count.number;
    return nullptr;
}

void SecurityTabView::buildCategoryChooser() {
    auto* label = new QLabel(QStringLiteral("Category"));
    label->setFont(ui::captionFont());
    m_categoryChooser = new QComboBox;
    m_categoryChooser->setObjectName(QStringLiteral("categoryChooser"));
    m_categoryChooser->setAccessibleName(QStringLiteral("Category"));
    m_categoryChooser->setFont(ui::captionFont());
    m_categoryChooser->setFixedWidth(180);
    label->setBuddy(m_categoryChooser);
    // Only the user's choice sets the filter; rebuilding the entries after a scan must not.
    connect(m_categoryChooser, &QComboBox::activated, this, [this](int index) {
        // "All Categories" is added without data, so its value is invalid and clears the filter.
        // The other entries carry their category as data, and that exact text becomes the filter.
        const QVariant value = m_categoryChooser->itemData(index);
        setCategoryFilter(value.isValid() ? std::optional<QString>(value.toString()) : std::nullopt);
    });
    addFilterTrailing(label);
    addFilterTrailing(m_categoryChooser);
}

void SecurityTabView::buildSummary() {
    m_summary = new QWidget;
    m_summary->setObjectName(QStringLiteral("summary"));
    auto* summary = new QHBoxLayout(m_summary);
    summary->setContentsMargins(0, 0, 0, 0);
    summary->setSpacing(12);
    // One box per level, most serious first. Each is kept in m_counts with its number label, where
    // refreshSummary() finds it to fill in or hide.
    for (ThreatLevel level :
         {ThreatLevel::danger, ThreatLevel::warning, ThreatLevel::suspicious, ThreatLevel::clean}) {
        auto* box = new QWidget(m_summary);
        auto* boxLayout = new QHBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->setSpacing(3);
        auto* icon = new QLabel(box);
        auto* number = new QLabel(box);
        number->setFont(ui::captionFont());
        ui::followPalette(box, [this, icon, number, level] {
            const QColor tint = ui::color(color(level));
            // The namespace is spelled out because the local label named icon hides the function
            // of that name.
            icon->setPixmap(ui::symbolPixmap(lintbrook::icon(level), 12, tint, devicePixelRatioF()));
            QPalette palette = number->palette();
            palette.setColor(QPalette::WindowText, tint);
            number->setPalette(palette);
        });
        // The visible text is a bare number, so the level's name is given to assistive tools as
        // the description.
        number->setAccessibleDescription(rawValue(level));
        boxLayout->addWidget(icon);
        boxLayout->addWidget(number);
        summary->addWidget(box);
        m_counts.append({level, box, number});
    }
    addSelectionLeading(m_summary);
}

void SecurityTabView::rebuildCategories() {
    const QStringList categories = ui::sortedCategories(m_scanner->findings());
    // Clearing and refilling moves the chooser's current index, and the blocker keeps those steps
    // from being signalled. showCategoryFilter() sets a second blocker; each restores the state it
    // found, so they nest.
    const QSignalBlocker blocker(m_categoryChooser);
    m_categoryChooser->clear();
    // Must stay the first entry: showCategoryFilter() selects index 0 when there is no category
    // filter.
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
    // findData() returns -1 for a category without an entry, and index -1 is what leaves the
    // chooser blank.
    m_categoryChooser->setCurrentIndex(chosen ? m_categoryChooser->findData(*chosen) : 0);
}

// Counts cover all the scanner's findings, whatever the filters hide. The clean box shows even at
// 0, the others only above 0: two danger findings alone give "2" for danger and "0" for clean.
// With no findings the whole summary is hidden.
void SecurityTabView::refreshSummary() {
    const QList<SecurityFinding>& findings = m_scanner->findings();
    m_summary->setVisible(!findings.isEmpty());
    for (const Count& count : m_counts) {
        const auto number =
            std::count_if(findings.begin(), findings.end(),
                          [&](const SecurityFinding& finding) { return finding.threat == count.level; });
        count.number->setText(QString::number(number));
        count.number->setAccessibleName(count.number->text());
        count.box->setVisible(count.level == ThreatLevel::clean || number > 0);
    }
}

// Maps a row of the filtered list to its finding by way of the source row. If the first row shown
// comes from source row 5, row 0 gives findings[5]. Out-of-range rows give null. The pointer leads
// into the scanner's list, so use it at once and keep the id instead.
const SecurityFinding* SecurityTabView::findingAt(int row) const {
    if (row < 0 || row >= m_filter->rowCount())
        return nullptr;
    const int source = m_filter->index(row, 0).data(ui::SourceRowRole).toInt();
    const QList<SecurityFinding>& findings = m_scanner->findings();
    return source >= 0 && source < findings.size() ? &findings[source] : nullptr;
}

// With no current finding the remedy is none. An empty label hides the button and leaves its old
// text in place, unseen.
void SecurityTabView::refreshRemedy() {
    const Remedy remedy = m_currentId.isNull() ? Remedy::none : m_scanner->remedyOf(m_currentId);
    const QString label = security::remedyLabel(remedy);
    if (!label.isEmpty()) {
        m_remedy->setText(label);
        m_remedy->setAccessibleName(label);
    }
    m_remedy->setVisible(!label.isEmpty());
}

void SecurityTabView::restoreCurrent() {
    // A rebuilt list has no current row; after a fix the rescanned row keeps the finding's id,
    // so the keyboard stays where it was.
    if (!m_currentId.isNull()) {
        for (int row = 0; row < m_filter->rowCount(); ++row) {
            if (const SecurityFinding* finding = findingAt(row); finding && finding->id == m_currentId) {
                // A change of current row runs the currentChanged handler, which stores the id and
                // refreshes the remedy button, so nothing more is done here.
                m_list->setCurrentIndex(m_filter->index(row, 0));
                return;
            }
        }
    }
    // Reached when no finding was current or its id is not among the filtered rows; forgetting the
    // id keeps the remedy button from acting on a finding the list does not show.
    m_currentId = QUuid();
    refreshRemedy();
}

} // namespace lintbrook
