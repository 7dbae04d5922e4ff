// The app as its own main() runs it, on the fake home and system named by the first two
// arguments. As soon as the window is up it starts the Orphans scan the way the Scan button does,
// and once the tool named by the third argument (a fake that never ends) has started, it closes
// the window as a user quitting mid-scan would. The program must then end at once.
#include "app/ContentView.h"
#include "app/LintbrookApp.h"
#include "core/Host.h"
#include "support/Fixture.h"
#include "ui/ScannableView.h"

#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <cstdio>

using namespace lintbrook;

namespace {

QString g_tool;

MainWindow* mainWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<MainWindow*>(widget))
            return window;
    return nullptr;
}

void closeWhenToolRuns(MainWindow* window) {
    if (testing::toolProcessIds(g_tool).isEmpty()) {
        QTimer::singleShot(20, window, [window] { closeWhenToolRuns(window); });
        return;
    }
    window->close(); // the last window: the application quits
}

void startScanWhenShown() {
    MainWindow* window = mainWindow();
    if (!window || !window->isVisible()) {
        QTimer::singleShot(20, startScanWhenShown);
        return;
    }
    auto* view = dynamic_cast<ui::ScannableView*>(window->contentView()->currentTabView());
    if (!view) {
        std::fputs("the first tab has no scan\n", stderr);
        QCoreApplication::exit(3);
        return;
    }
    view->startScan();
    closeWhenToolRuns(window);
}

// Runs when the app's own start has made the application object.
void onApplicationMade() {
    QTimer::singleShot(0, startScanWhenShown);
}
Q_COREAPP_STARTUP_FUNCTION(onApplicationMade)

} // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: quit_mid_scan_helper HOME ROOT TOOL\n", stderr);
        return 2;
    }
    Host(QString::fromLocal8Bit(argv[1]), QString::fromLocal8Bit(argv[2])).useAsDefault();
    g_tool = QString::fromLocal8Bit(argv[3]);
    return LintbrookApp::run(1, argv);
}
