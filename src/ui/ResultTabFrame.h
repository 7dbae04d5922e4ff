#pragma once

#include "core/Scanner.h"
#include "ui/ScannableView.h"

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;

class QPushButton;
class QStackedWidget;

namespace lintbrook::ui {

class EmptyState;
class PillGroup;
class ScanHeader;

// The frame every result tab is built in, five bands top to bottom:
//   1. the scan header (scan button, progress while scanning, status; trailing extras),
//   2. the filter bar (pills, flexible space, trailing extras), shown only when there are items,
//   3. a divider,
//   4. the empty state when there are no items and no scan runs, else the tab's list (so a
//      running scan shows an empty list, not the invitation to scan),
//   5. a divider and the selection bar: leading extras, the selection text (only when something
//      is selected), flexible space, the tab's own actions (enabled when there are items, or when the tab
//      says), "Mark Safe" and "Move to Trash" (enabled when something is selected) and "Deselect" (enabled
//      when there are items); all of them disabled while the scanner is busy (a scan or a move to the Trash
//      runs). "Move to Trash" asks for confirmation first.
// The frame takes the tab's scanner, owns it and wires it once for every tab: the Scan button
// starts it, the bar's buttons act on it, its signals refresh the bands. The tab supplies only
// its pills, its list, its own actions and, where its wording differs, its texts.
class ResultTabFrame : public QWidget, public ScannableView {
    Q_OBJECT

public:
    struct Setup {
        QString scanTitle;
        QString scanSymbol;
        QString emptySymbol;
        QString emptyText;
        QString deselect = QStringLiteral("Deselect");
        QString trash = QStringLiteral("Move to Trash");
        int selectionBarSpacing = -1; // -1: the style's default
        bool filterBar = true;        // false: a tab without filters shows no filter bar at all
    };

    // Takes ownership of `scanner`.
    ResultTabFrame(SelectionScanner* scanner, const Setup& setup, QWidget* parent = nullptr);

    [[nodiscard]] Scanner* scanner() const override { return m_scanner; }
    // What the Scan button does: a scan, unless one (or a move) runs.
    void startScan() override;

    // The list shown in band 4 when there are items or a scan runs.
    void setList(QWidget* list);
    // The selection text for `count` selected items (count > 0); by default "<n> selected (<size>)".
    void setSelectionText(std::function<QString(int count)> text);
    // The confirmation's title and message, made when "Move to Trash" is pressed; by default
    // "Move <n> items to Trash?" and "<size> will be moved to Trash.".
    void setConfirmationTexts(std::function<QString()> title, std::function<QString()> message);
    // The text of the confirmation's destructive button, made with the texts; by default and
    // whenever `text` gives nothing, "Move to Trash".
    void setConfirmButtonText(std::function<QString()> text);
    // A bordered action before "Mark Safe" ("Select Threats"). Every refresh enables it while
    // nothing runs and `enabledWhen` holds (by default: while there are items), and, when
    // `shownWhen` is given, shows it only while that holds; without it the tab decides.
    QPushButton* addSelectionAction(const QString& text, std::function<bool()> enabledWhen = {},
                                    std::function<bool()> shownWhen = {});
    // A widget at the leading end of the selection bar, before the selection text.
    void addSelectionLeading(QWidget* widget);
    // A widget after the pills' flexible space.
    void addFilterTrailing(QWidget* widget);

    // Asks for confirmation; "Move to Trash" in it moves the selection. Returns the alert
    // (window-modal; it deletes itself when dismissed).
    QMessageBox* confirmTrash();
    // The alert while it is shown, else nullptr.
    [[nodiscard]] QMessageBox* confirmation() const { return m_confirmation; }

    // Shows the bands as the scanner's state asks; the frame calls it on every announcement.
    void refresh();

    // The keyboard's Tab order follows the screen, band by band and left to right: header,
    // filters, list, selection bar, whatever order the tab made its widgets in. Kept up to date
    // whenever the frame is shown.
    void updateTabOrder();
    // The widgets Tab visits, in that order.
    [[nodiscard]] QList<QWidget*> tabChain() const;

    // The parts the tabs build on. Tests find the others by object name: "scanButton",
    // "scanProgress", "scanStatus", "filterBar", "emptyState", "selectionBar", "selectionText",
    // "markSafe", "deselect", "moveToTrash".
    [[nodiscard]] ScanHeader* scanHeader() const { return m_header; }
    [[nodiscard]] PillGroup* pillGroup() const { return m_pills; }
    [[nodiscard]] EmptyState* emptyState() const { return m_empty; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    SelectionScanner* m_scanner;
    bool m_hasFilterBar;
    std::function<QString(int)> m_selectionText;
    std::function<QString()> m_confirmTitle;
    std::function<QString()> m_confirmMessage;
    std::function<QString()> m_confirmButton;

    ScanHeader* m_header;
    QWidget* m_filterBar;
    QHBoxLayout* m_filterLayout;
    PillGroup* m_pills;
    QStackedWidget* m_body;
    EmptyState* m_empty;
    QWidget* m_list = nullptr;
    QWidget* m_bar;
    QHBoxLayout* m_barLayout;
    int m_leadingCount = 0;
    QLabel* m_selection;
    struct Action {
        QPushButton* button;
        std::function<bool()> enabledWhen;
        std::function<bool()> shownWhen;
    };
    QList<Action> m_actions;
    QPushButton* m_markSafe;
    QPushButton* m_deselect;
    QPushButton* m_trash;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace lintbrook::ui
