#pragma once

#include <QList>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QProgressBar;
class QPushButton;

namespace lintbrook {
class Scanner;
}

namespace lintbrook::ui {

// The header row every scanning tab starts with: the prominent scan button (disabled while the
// scanner runs), a 120-wide progress bar shown only while it runs, the status line in caption
// font and secondary colour, flexible space, then whatever the tab adds (a filter field). A tab
// with a second way to start a scan adds its button after the scan button. Spacing 12, padding
// 12. Follows the scanner's state by itself. The progress bar and status line are named
// "scanProgress" and "scanStatus".
class ScanHeader : public QWidget {
    Q_OBJECT

public:
    ScanHeader(Scanner* scanner, const QString& buttonText, const QString& symbol, QWidget* parent = nullptr);

    // Places `widget` after the flexible space, at the trailing end.
    void addTrailing(QWidget* widget);
    // Places `widget` right after the status line (and anything placed there before).
    void addAfterStatus(QWidget* widget);
    // A button in the default style, body font, placed after the scan button (and any added
    // before it); disabled while the scanner runs, like the scan button. The tab connects it.
    [[nodiscard]] QPushButton* addButton(const QString& text, const QString& symbol);
    // For a scanner that tells no fraction done: the bar runs as a busy indicator instead.
    void setProgressIndeterminate(bool indeterminate);

    [[nodiscard]] QPushButton* scanButton() const { return m_button; }

Q_SIGNALS:
    // The scan button was pressed.
    void scanRequested();

private:
    void refresh();

    Scanner* m_scanner;
    QHBoxLayout* m_layout;
    QPushButton* m_button;
    QList<QPushButton*> m_buttons; // added by addButton
    QProgressBar* m_progress;
    QLabel* m_status;
};

} // namespace lintbrook::ui
