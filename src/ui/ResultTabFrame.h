#pragma once

#include "core/Scanner.h"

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
//      is selected), flexible space, the tab's own actions (enabled when there are items),
//      "Mark Safe" and "Move to Trash" (enabled when something is selected) and "Deselect"
//      (enabled when there are items); all of them disabled while the scanner is busy (a scan
//      or a move to the Trash runs). "Move to Trash" asks for confirmation first.
// The frame follows the scanner's signals by itself; the tab supplies its pills, list, texts
// and what the buttons do.
class ResultTabFrame : public QWidget {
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
    // How many items the scanner holds and how many of them are selected.
    struct Counts {
        std::function<qsizetype()> items;
        std::function<int()> selected;
    };

    template <class Record>
    ResultTabFrame(ListScanner<Record>* scanner, const Setup& setup, QWidget* parent = nullptr)
        : ResultTabFrame(scanner,
                         Counts{[scanner] { return scanner->items().size(); },
                                [scanner] { return scanner->selectedCount(); }},
                         setup, parent) {}
    ResultTabFrame(Scanner* scanner, Counts counts, const Setup& setup, QWidget* parent = nullptr);

    // The list shown in band 4 when there are items or a scan runs.
    void setList(QWidget* list);
    // The selection text for `count` selected items (count > 0).
    void setSelectionText(std::function<QString(int count)> text);
    // The confirmation's title and message, made when "Move to Trash" is pressed.
    void setConfirmationTexts(std::function<QString()> title, std::function<QString()> message);
    // A bordered action before "Mark Safe", enabled when there are items ("Select Threats").
    QPushButton* addSelectionAction(const QString& text);
    // A widget at the leading end of the selection bar, before the selection text.
    void addSelectionLeading(QWidget* widget);
    // A widget after the pills' flexible space.
    void addFilterTrailing(QWidget* widget);

    // Asks for confirmation; "Move to Trash" in it announces trashConfirmed(). Returns the alert
    // (window-modal; it deletes itself when dismissed).
    QMessageBox* confirmTrash();
    // The alert while it is shown, else nullptr.
    [[nodiscard]] QMessageBox* confirmation() const { return m_confirmation; }

    // Shows the bands as the scanner's state asks; the frame calls it on every announcement.
    void refresh();

    // The parts, for tabs, tests and tools.
    [[nodiscard]] ScanHeader* scanHeader() const { return m_header; }
    [[nodiscard]] QWidget* filterBar() const { return m_filterBar; }
    [[nodiscard]] PillGroup* pillGroup() const { return m_pills; }
    [[nodiscard]] EmptyState* emptyState() const { return m_empty; }
    [[nodiscard]] QWidget* list() const { return m_list; }
    [[nodiscard]] QLabel* selectionLabel() const { return m_selection; }
    [[nodiscard]] QPushButton* markSafeButton() const { return m_markSafe; }
    [[nodiscard]] QPushButton* deselectButton() const { return m_deselect; }
    [[nodiscard]] QPushButton* trashButton() const { return m_trash; }

Q_SIGNALS:
    void scanRequested();
    void markSafeRequested();
    void deselectRequested();
    void trashConfirmed();

private:
    Scanner* m_scanner;
    Counts m_counts;
    bool m_hasFilterBar;
    std::function<QString(int)> m_selectionText;
    std::function<QString()> m_confirmTitle;
    std::function<QString()> m_confirmMessage;

    ScanHeader* m_header;
    QWidget* m_filterBar;
    QHBoxLayout* m_filterLayout;
    PillGroup* m_pills;
    QStackedWidget* m_body;
    EmptyState* m_empty;
    QWidget* m_list = nullptr;
    QHBoxLayout* m_barLayout;
    int m_leadingCount = 0;
    QLabel* m_selection;
    QList<QPushButton*> m_actions;
    QPushButton* m_markSafe;
    QPushButton* m_deselect;
    QPushButton* m_trash;
    QPointer<QMessageBox> m_confirmation;
};

} // namespace lintbrook::ui
