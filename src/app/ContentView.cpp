/*
 * Builds the tab bar and swaps the view below it. A button's click or shortcut reaches
 * setSelectedTab, which passes on only a real change; showTab then marks the buttons, deletes the
 * old view and puts the new one into the layout. The safe-list dialog hangs on the window instead
 * of a tab's view, so it survives a tab change.
 */
#include "app/ContentView.h"

#include "core/PlatformWords.h"
#include "core/SafeList.h"
#include "ui/ChosenButton.h"
#include "ui/Colors.h"
#include "ui/SafeListDialog.h"
#include "ui/Style.h"
#include "ui/Symbols.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace lintbrook {

namespace {
constexpr int kIconSize = 16;
constexpr int kIconSpacing = 6;
constexpr int kPadH = 16;
constexpr int kPadV = 8;
} // namespace

TabButton::TabButton(AppTab tab, QWidget* parent)
    : QAbstractButton(parent)
    , m_tab(tab) {
    ui::makeChoosable(this);
    setText(title(tab));
    setFont(ui::bodyFont());
    setAccessibleName(title(tab));
    setCursor(Qt::PointingHandCursor);
}

void TabButton::setSelected(bool selected) {
    // showTab calls this on every button, so a switch repaints just the two whose state changes.
    if (m_selected == selected)
        return;
    m_selected = selected;
    ui::setChosen(this, selected);
    update();
}

QSize TabButton::sizeHint() const {
    const QFontMetrics metrics(font());
    // Must add up to the offsets paintEvent draws at. A title 60 px wide in a font 18 px high
    // gives 16 + 16 + 6 + 60 + 16 = 114 by 8 + 18 + 8 = 34.
    return {kPadH + kIconSize + kIconSpacing + metrics.horizontalAdvance(text()) + kPadH,
            kPadV + std::max(kIconSize, metrics.height()) + kPadV};
}

void TabButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_selected) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::withOpacity(ui::color(NamedColor::accent), 0.15));
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
    }
    // Centres the icon: in a button 34 px high it starts at y = 9.
    const int y = (height() - kIconSize) / 2;
    painter.drawPixmap(kPadH, y,
                       ui::symbolPixmap(lintbrook::icon(m_tab), kIconSize, {}, devicePixelRatioF()));
    painter.setPen(palette().color(QPalette::WindowText));
    const int textX = kPadH + kIconSize + kIconSpacing;
    painter.drawText(QRect(textX, 0, width() - textX, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

ContentView::ContentView(QWidget* parent)
    : QWidget(parent) {
    setMinimumSize(950, 700);
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setAutoFillBackground(true);
    ui::followPalette(bar, [bar] {
        QPalette barPalette = bar->palette();
        barPalette.setColor(QPalette::Window, ui::windowBackground());
        bar->setPalette(barPalette);
    });
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(12, 6, 12, 6);
    barLayout->setSpacing(0);
    // Qt's digit keys are consecutive, so Key_0 + 1 is Key_1 for the first tab. This holds up to
    // 9; a tenth tab would get the key after Key_9, which is no digit.
    int number = 1;
    for (AppTab tab : kAllTabs) {
        auto* button = new TabButton(tab, bar);
        // Ctrl+1 … Ctrl+5, in tab-bar order (Cmd on macOS).
        button->setShortcut(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_0 + number++)));
        // The tab is captured by value because the loop variable is gone when a click comes.
        connect(button, &QAbstractButton::clicked, this, [this, tab] { setSelectedTab(tab); });
        barLayout->addWidget(button);
        m_buttons.append(button);
    }
    barLayout->addStretch(1);
    // The Linux window can show the safe list; the macOS one stays as it always was. The list is
    // reached only when asked for: merely opening the window reads and writes nothing.
    if (kPlatformProfile == Profile::Linux) {
        m_safeListButton = ui::borderedButton(QStringLiteral("Safe List\u2026"), ui::bodyFont(), bar);
        m_safeListButton->setObjectName(QStringLiteral("safeList"));
        m_safeListButton->setFocusPolicy(Qt::StrongFocus);
        m_safeListButton->setToolTip(QStringLiteral("Paths marked safe, to bring back"));
        connect(m_safeListButton, &QPushButton::clicked, this, [this] { showSafeList(); });
        barLayout->addWidget(m_safeListButton);
    }
    m_layout->addWidget(bar);
    m_layout->addWidget(ui::divider(this));
    // Goes straight to showTab, since setSelectedTab would return early for the initial tab and
    // leave the window without a view.
    showTab(m_selectedTab);
}

ui::SafeListDialog* ContentView::showSafeList() {
    // The QPointer turns null once the closed dialog has been deleted, so the next call builds a
    // new one.
    if (!m_safeListDialog) {
        m_safeListDialog = new ui::SafeListDialog(SafeList::shared(), window());
        m_safeListDialog->setAttribute(Qt::WA_DeleteOnClose);
    }
    m_safeListDialog->open();
    m_safeListDialog->raise();
    m_safeListDialog->activateWindow();
    return m_safeListDialog;
}

void ContentView::setSelectedTab(AppTab tab) {
    if (tab == m_selectedTab)
        return;
    showTab(tab);
}

void ContentView::showTab(AppTab tab) {
    m_selectedTab = tab;
    for (TabButton* button : m_buttons)
        button->setSelected(button->tab() == tab);
    // The old view goes now, with its scanner; a scan it started finishes in the background
    // and its results are dropped.
    delete m_tabView;
    m_tabView = createTabView(tab, this);
    // The deleted view has already left the layout, so the new one lands below the divider, and
    // its stretch of 1 gives it the spare height.
    m_layout->addWidget(m_tabView, 1);
}

} // namespace lintbrook
