/*
 * Builds the common frame of a result tab around one scanner and keeps it in step with that
 * scanner. The constructor lays out the bands and connects the scanner's signals to refresh, which
 * reads the scanner afresh and sets what is visible, which page shows and which buttons are
 * enabled. The wording and the conditions a tab supplies are stored as functions and called when
 * they are needed, so they speak of the current selection. The keyboard order is worked out from
 * the layouts, so a widget added later gets its place from where it sits.
 */
#include "ui/ResultTabFrame.h"

#include "core/ByteCount.h"
#include "ui/ConfirmTrash.h"
#include "ui/PillGroup.h"
#include "ui/ScanHeader.h"
#include "ui/Style.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace lintbrook::ui {

ResultTabFrame::ResultTabFrame(SelectionScanner* scanner, const Setup& setup, QWidget* parent)
    : QWidget(parent)
    , m_scanner(scanner)
    , m_hasFilterBar(setup.filterBar)
    , m_selectionText([scanner](int count) {
        // The count comes in from refresh, but the size is asked of the scanner at the moment the
        // text is made.
        return QString::number(count) + QStringLiteral(" selected (") +
               formatByteCount(scanner->selectedSize()) + QLatin1Char(')');
    })
    , m_confirmTitle([scanner] {
        return QStringLiteral("Move ") + QString::number(scanner->selectedCount()) +
               QStringLiteral(" items to Trash?");
    })
    , m_confirmMessage([scanner] {
        return formatByteCount(scanner->selectedSize()) + QStringLiteral(" will be moved to Trash.");
    }) {
    // As a child of the frame the scanner is deleted with it, so the functions above may hold the
    // plain pointer as long as the frame keeps them.
    scanner->setParent(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    m_header = new ScanHeader(scanner, setup.scanTitle, setup.scanSymbol, this);
    m_header->setObjectName(QStringLiteral("scanHeader"));
    m_header->scanButton()->setObjectName(QStringLiteral("scanButton"));
    m_header->scanButton()->setAccessibleName(setup.scanTitle);
    connect(m_header, &ScanHeader::scanRequested, this, &ResultTabFrame::startScan);
    layout->addWidget(m_header);

    m_filterBar = new QWidget(this);
    m_filterBar->setObjectName(QStringLiteral("filterBar"));
    m_filterLayout = new QHBoxLayout(m_filterBar);
    m_filterLayout->setContentsMargins(12, 0, 12, 8);
    m_filterLayout->setSpacing(8);
    m_pills = new PillGroup(m_filterBar);
    m_filterLayout->addWidget(m_pills);
    m_filterLayout->addStretch(1);
    layout->addWidget(m_filterBar);

    layout->addWidget(divider(this));

    m_body = new QStackedWidget(this);
    m_empty = new EmptyState(setup.emptySymbol, setup.emptyText, m_body);
    m_empty->setObjectName(QStringLiteral("emptyState"));
    m_body->addWidget(m_empty);
    layout->addWidget(m_body, 1);

    layout->addWidget(divider(this));

    auto* bar = new QWidget(this);
    m_bar = bar;
    bar->setObjectName(QStringLiteral("selectionBar"));
    m_barLayout = new QHBoxLayout(bar);
    m_barLayout->setContentsMargins(12, 12, 12, 12);
    // Zero is a real spacing (buttons touching), so a negative value has to stand for "leave the
    // layout's default".
    if (setup.selectionBarSpacing >= 0)
        m_barLayout->setSpacing(setup.selectionBarSpacing);
    m_selection = secondaryCaption(QString(), bar);
    m_selection->setObjectName(QStringLiteral("selectionText"));
    m_barLayout->addWidget(m_selection);
    m_barLayout->addStretch(1);
    m_markSafe = borderedButton(QStringLiteral("Mark Safe"), captionFont(), bar);
    m_markSafe->setObjectName(QStringLiteral("markSafe"));
    m_deselect = plainButton(setup.deselect, bar);
    m_deselect->setObjectName(QStringLiteral("deselect"));
    m_trash = prominentButton(setup.trash, QStringLiteral("trash"), NamedColor::red, bar);
    m_trash->setObjectName(QStringLiteral("moveToTrash"));
    for (QPushButton* button : {m_markSafe, m_deselect, m_trash}) {
        button->setAccessibleName(button->text());
        m_barLayout->addWidget(button);
    }
    layout->addWidget(bar);
    connect(m_markSafe, &QPushButton::clicked, scanner, &SelectionScanner::markSelectedSafe);
    connect(m_deselect, &QPushButton::clicked, scanner, &SelectionScanner::deselectAll);
    connect(m_trash, &QPushButton::clicked, this, &ResultTabFrame::confirmTrash);

    connect(scanner, &Scanner::stateChanged, this, &ResultTabFrame::refresh);
    connect(scanner, &Scanner::itemsChanged, this, &ResultTabFrame::refresh);
    // A new list may bring new group headers with buttons of their own: once the tab has made
    // them, they take their place in the Tab order.
    connect(scanner, &Scanner::itemsChanged, this,
            [this] { QTimer::singleShot(0, this, &ResultTabFrame::updateTabOrder); });
    connect(scanner, &Scanner::selectionChanged, this, &ResultTabFrame::refresh);
    // Has to come last: refresh touches the filter bar, the selection text and all three buttons.
    // With no list set yet it leaves the stack alone, which shows the empty state as its first
    // page.
    refresh();
}

void ResultTabFrame::startScan() {
    if (!m_scanner->isScanning())
        m_scanner->scan();
}

// A replaced list leaves the stack but is not deleted; it stays a child of the stack until that
// goes or someone deletes it. The new list must be in the stack before refresh runs, because
// refresh may make it the current page.
void ResultTabFrame::setList(QWidget* list) {
    if (m_list)
        m_body->removeWidget(m_list);
    m_list = list;
    m_body->addWidget(list);
    refresh();
    updateTabOrder();
}

namespace {

// The widgets of `layout` that take focus by Tab, in layout order (left to right), looking into
// plain containers but not into a focusable widget's own parts.
void appendTabStops(const QLayout* layout, QList<QWidget*>& stops);

// Tests one bit of the policy: Qt::StrongFocus contains Qt::TabFocus and counts, Qt::ClickFocus
// does not. Hidden and disabled widgets are taken too, so the order still holds when refresh shows
// or enables them later.
void appendTabStops(QWidget* widget, QList<QWidget*>& stops) {
    if (widget->focusPolicy() & Qt::TabFocus)
        stops.append(widget);
    else if (const QLayout* layout = widget->layout())
        appendTabStops(layout, stops);
}

void appendTabStops(const QLayout* layout, QList<QWidget*>& stops) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        // A stretch is neither a widget nor a layout, so it falls through both tests.
        if (QWidget* widget = item->widget())
            appendTabStops(widget, stops);
        else if (const QLayout* inner = item->layout())
            appendTabStops(inner, stops);
    }
}

} // namespace

QList<QWidget*> ResultTabFrame::tabChain() const {
    QList<QWidget*> stops;
    appendTabStops(static_cast<QWidget*>(m_header), stops);
    appendTabStops(m_filterBar, stops);
    if (m_list) {
        // The list, then what it holds that takes focus of its own (a pinned group header's
        // buttons), in the order they were made.
        appendTabStops(m_list, stops);
        // findChildren searches all levels. If the list is a plain container, the call above has
        // already taken the stops in its layout, and the contains test keeps those from being
        // listed twice.
        for (QWidget* part : m_list->findChildren<QWidget*>())
            if ((part->focusPolicy() & Qt::TabFocus) && !stops.contains(part))
                stops.append(part);
    }
    appendTabStops(m_bar, stops);
    return stops;
}

void ResultTabFrame::updateTabOrder() {
    const QList<QWidget*> stops = tabChain();
    // Links neighbours in pairs: for A, B, C it sets A before B, then B before C. The pairs must
    // run front to back, since each call moves its second widget to just after the first. Fewer
    // than two stops leave nothing to do.
    for (qsizetype i = 1; i < stops.size(); ++i)
        setTabOrder(stops[i - 1], stops[i]);
}

void ResultTabFrame::showEvent(QShowEvent* event) {
    // Adding an action, a leading widget or a trailing filter does not renew the order by itself;
    // this catches what was added before the frame is shown.
    updateTabOrder();
    QWidget::showEvent(event);
}

void ResultTabFrame::setSelectionText(std::function<QString(int)> text) {
    // The refresh puts the new wording on screen at once if something is selected. An empty
    // function leaves the label's text as it was.
    m_selectionText = std::move(text);
    refresh();
}

void ResultTabFrame::setConfirmationTexts(std::function<QString()> title, std::function<QString()> message) {
    // No refresh is needed, as these run when confirmTrash is called. An empty function gives an
    // empty text, not the default wording.
    m_confirmTitle = std::move(title);
    m_confirmMessage = std::move(message);
}

void ResultTabFrame::setConfirmButtonText(std::function<QString()> text) {
    m_confirmButton = std::move(text);
}

QPushButton* ResultTabFrame::addSelectionAction(const QString& text, std::function<bool()> enabledWhen,
                                                std::function<bool()> shownWhen) {
    auto* button = borderedButton(text, captionFont(), m_markSafe->parentWidget());
    button->setAccessibleName(text);
    // Inserting at the place of "Mark Safe" pushes it along, so actions stand in the order they
    // were added. With no leading widgets the text is at 0, the space at 1 and "Mark Safe" at 2:
    // the first action goes to 2, the second to 3.
    m_barLayout->insertWidget(m_barLayout->indexOf(m_markSafe), button);
    // Both conditions are called again on every refresh, so whatever they capture must stay valid
    // as long as the frame can refresh.
    m_actions.append({button, std::move(enabledWhen), std::move(shownWhen)});
    refresh();
    return button;
}

void ResultTabFrame::addSelectionLeading(QWidget* widget) {
    widget->setParent(m_markSafe->parentWidget());
    // The counter is the next free leading place: the first widget goes to 0, the second to 1, and
    // the selection text moves to 2.
    m_barLayout->insertWidget(m_leadingCount++, widget);
}

void ResultTabFrame::addFilterTrailing(QWidget* widget) {
    widget->setParent(m_filterBar);
    m_filterLayout->addWidget(widget);
}

QMessageBox* ResultTabFrame::confirmTrash() {
    const QString title = m_confirmTitle ? m_confirmTitle() : QString();
    const QString message = m_confirmMessage ? m_confirmMessage() : QString();
    QString button = m_confirmButton ? m_confirmButton() : QString();
    if (button.isEmpty())
        button = QStringLiteral("Move to Trash");
    // The alert can outlast this call, so its action holds a guarded pointer and does nothing if
    // the scanner has been deleted meanwhile. m_confirmation is guarded as well and turns null
    // when the alert is deleted.
    m_confirmation = ui::confirmTrash(
        this, title, message,
        [scanner = QPointer<SelectionScanner>(m_scanner)] {
            if (scanner)
                scanner->trashSelected();
        },
        button);
    return m_confirmation;
}

void ResultTabFrame::refresh() {
    const bool hasItems = m_scanner->itemCount() > 0;
    const int selected = m_scanner->selectedCount();
    m_filterBar->setVisible(m_hasFilterBar && hasItems);
    if (m_list)
        m_body->setCurrentWidget(!hasItems && !m_scanner->isScanning() ? static_cast<QWidget*>(m_empty)
                                                                       : m_list);
    m_selection->setVisible(selected > 0);
    // With nothing selected the label is hidden and keeps its old text, so the text function is
    // never called with 0.
    if (selected > 0 && m_selectionText) {
        m_selection->setText(m_selectionText(selected));
        m_selection->setAccessibleName(m_selection->text());
    }
    // While a scan or a move to the Trash runs, the list is not the user's to act on.
    const bool idle = !m_scanner->isScanning();
    for (const Action& action : m_actions) {
        // Without shownWhen the visibility is not touched, so a tab that shows or hides the button
        // itself is not overruled here.
        if (action.shownWhen)
            action.button->setVisible(action.shownWhen());
        action.button->setEnabled(idle && (action.enabledWhen ? action.enabledWhen() : hasItems));
    }
    // For example, an idle scanner with 5 items and none selected has "Deselect" enabled, and
    // "Mark Safe" and the Trash button disabled.
    m_markSafe->setEnabled(idle && selected > 0);
    m_deselect->setEnabled(idle && hasItems);
    m_trash->setEnabled(idle && selected > 0);
}

} // namespace lintbrook::ui
