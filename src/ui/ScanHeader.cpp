/*
 * Turns one scanner's state into a row of widgets. The scanner's stateChanged signal runs
 * refresh(), which reads the scanner afresh and sets the buttons, bar and status line together, so
 * no second copy of its state is kept. A press only emits scanRequested(); starting the scan is
 * left to whoever is connected.
 */
#include "ui/ScanHeader.h"

#include "core/Scanner.h"
#include "ui/Style.h"
#include "ui/Symbols.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace lintbrook::ui {

namespace {
// The bar counts in whole steps, so a fraction is scaled up first: 0.4567 becomes step 457.
constexpr int kProgressSteps = 1000;
}

// `scanner` is read right here and kept as a plain pointer, so it must not be null and must
// outlive the header.
ScanHeader::ScanHeader(Scanner* scanner, const QString& buttonText, const QString& symbol, QWidget* parent)
    : QWidget(parent)
    , m_scanner(scanner)
    , m_layout(new QHBoxLayout(this))
    , m_button(prominentButton(buttonText, symbol, NamedColor::accent, this))
    , m_progress(new QProgressBar(this))
    , m_status(secondaryCaption(scanner->statusText(), this)) {
    m_layout->setContentsMargins(12, 12, 12, 12);
    m_layout->setSpacing(12);
    m_progress->setRange(0, kProgressSteps);
    m_progress->setFixedWidth(120);
    m_progress->setTextVisible(false);
    m_progress->setObjectName(QStringLiteral("scanProgress"));
    m_progress->setAccessibleName(QStringLiteral("Progress"));
    m_status->setObjectName(QStringLiteral("scanStatus"));
    m_status->setTextInteractionFlags(Qt::NoTextInteraction);
    m_layout->addWidget(m_button);
    m_layout->addWidget(m_progress);
    m_layout->addWidget(m_status);
    m_layout->addStretch(1);
    connect(m_button, &QPushButton::clicked, this, &ScanHeader::scanRequested);
    connect(scanner, &Scanner::stateChanged, this, &ScanHeader::refresh);
    // No signal comes for the state the scanner is already in; without this call the bar would
    // show while idle.
    refresh();
}

void ScanHeader::addTrailing(QWidget* widget) {
    widget->setParent(this);
    m_layout->addWidget(widget);
}

void ScanHeader::addAfterStatus(QWidget* widget) {
    widget->setParent(this);
    // Before the flexible space, which is the first stretch after the status line.
    int at = m_layout->indexOf(m_status) + 1;
    // The stretch has no widget, which ends the loop. With the status line at 2 and an earlier
    // addition at 3, the new widget goes in at 4 and pushes the stretch to 5.
    while (at < m_layout->count() && m_layout->itemAt(at)->widget())
        ++at;
    m_layout->insertWidget(at, widget);
}

QPushButton* ScanHeader::addButton(const QString& text, const QString& symbol) {
    auto* button = new QPushButton(text, this);
    setSymbol(button, symbol);
    button->setFont(bodyFont());
    // A button may be added in the middle of a scan, after the last refresh().
    button->setEnabled(!m_scanner->isScanning());
    m_layout->insertWidget(m_layout->indexOf(m_progress), button);
    m_buttons.append(button);
    return button;
}

void ScanHeader::setProgressIndeterminate(bool indeterminate) {
    // Qt shows a bar whose range is 0 to 0 as busy; refresh() then leaves its value alone.
    m_progress->setRange(0, indeterminate ? 0 : kProgressSteps);
    refresh();
}

void ScanHeader::refresh() {
    const bool scanning = m_scanner->isScanning();
    m_button->setEnabled(!scanning);
    for (QPushButton* button : std::as_const(m_buttons))
        button->setEnabled(!scanning);
    m_progress->setVisible(scanning);
    if (m_progress->maximum() > 0)
        m_progress->setValue(qRound(std::clamp(m_scanner->progress(), 0.0, 1.0) * kProgressSteps));
    m_status->setText(m_scanner->statusText());
    // A summary that says what was left out can run past the header's width: all of it on hover.
    m_status->setToolTip(m_scanner->statusText());
}

} // namespace lintbrook::ui
