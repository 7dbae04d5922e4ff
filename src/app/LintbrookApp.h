#pragma once

#include <QMainWindow>

namespace lintbrook {

class ContentView;

// The program's one window: title bar, ContentView, 1000 × 750 at start.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    [[nodiscard]] ContentView* contentView() const { return m_content; }

private:
    ContentView* m_content;
};

// The entry type: sets up the application's look and opens the window.
class LintbrookApp {
public:
    // Style and palette shared by the app, the screenshot tool and the view tests.
    static void applyLook();
    static int run(int argc, char** argv);
};

} // namespace lintbrook
