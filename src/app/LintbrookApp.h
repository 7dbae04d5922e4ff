#pragma once

#include <QIcon>
#include <QMainWindow>

namespace lintbrook {

class ContentView;

// The program's one window: title bar, ContentView, 1000 × 750 at start.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    [[nodiscard]] ContentView* contentView() const { return m_content; }
    // Shows the window above the others and gives it the focus: un-minimised, raised, activated.
    // `activationToken` is the token a later start received from the desktop (may be empty).
    void bringToFront(const QString& activationToken = QString());

private:
    ContentView* m_content;
};

// The entry type: sets up the application's look and opens the window, once per session.
class LintbrookApp {
public:
    // Reverse-DNS id: desktop entry, icon name, AppStream id and session-bus name.
    static const QString& appId();
    // The application icon, drawn by the project and bundled into the binary.
    static QIcon icon();
    // Style, palette and font shared by the app, the screenshot tool and the view tests: on macOS
    // a fixed light look; on Linux nothing is forced (the desktop's own look applies).
    static void applyLook();
    static int run(int argc, char** argv);
};

} // namespace lintbrook
