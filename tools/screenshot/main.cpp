// Opens the real window at 1000 × 750 (use QT_QPA_PLATFORM=offscreen) and writes one PNG per
// tab, optionally after running that tab's scan:
//   lintbrook-screenshot OUTDIR [--scan] [--home DIR] [--root DIR] [--dark] [--font-size PT] [TAB...]
// --dark and --font-size stand in for a desktop set to dark mode or to a larger font, which the
// offscreen platform has no theme to give: the dark palette is applied once the window is up, the
// way a desktop switching to dark mode changes it under a running program.
// TAB is a tab title's lower-case form without spaces (orphans, cleanup, duplicates, diskusage,
// security); all five when none is given. "safelist" adds the safe list's dialog, open over the
// window, as it shows the list of the home given.
#include "app/ContentView.h"
#include "app/LintbrookApp.h"
#include "core/Host.h"
#include "core/Scanner.h"
#include "ui/ScannableView.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QPalette>
#include <cstdio>

using namespace lintbrook;

namespace {

QString slug(AppTab tab) {
    return title(tab).toLower().remove(QLatin1Char(' '));
}

void settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// A dark desktop palette (the colours of a common dark theme).
QPalette darkPalette() {
    QPalette palette;
    const auto set = [&palette](QPalette::ColorRole role, const QColor& color) {
        palette.setColor(QPalette::All, role, color);
    };
    set(QPalette::Window, QColor(0x31, 0x36, 0x3b));
    set(QPalette::WindowText, QColor(0xfc, 0xfc, 0xfc));
    set(QPalette::Base, QColor(0x1b, 0x1e, 0x20));
    set(QPalette::AlternateBase, QColor(0x23, 0x26, 0x29));
    set(QPalette::Text, QColor(0xfc, 0xfc, 0xfc));
    set(QPalette::Button, QColor(0x31, 0x36, 0x3b));
    set(QPalette::ButtonText, QColor(0xfc, 0xfc, 0xfc));
    set(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    set(QPalette::HighlightedText, QColor(0xfc, 0xfc, 0xfc));
    set(QPalette::PlaceholderText, QColor(0xa1, 0xa9, 0xb1));
    set(QPalette::ToolTipBase, QColor(0x31, 0x36, 0x3b));
    set(QPalette::ToolTipText, QColor(0xfc, 0xfc, 0xfc));
    set(QPalette::Light, QColor(0x40, 0x45, 0x4b));
    set(QPalette::Midlight, QColor(0x3a, 0x3f, 0x45));
    set(QPalette::Mid, QColor(0x25, 0x28, 0x2b));
    set(QPalette::Dark, QColor(0x1b, 0x1e, 0x20));
    set(QPalette::Shadow, QColor(0x0f, 0x10, 0x11));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x6e, 0x72, 0x76));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(0x6e, 0x72, 0x76));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, QColor(0x6e, 0x72, 0x76));
    return palette;
}

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    LintbrookApp::applyLook();
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        std::fputs(
            "usage: lintbrook-screenshot OUTDIR [--scan] [--home DIR] [--root DIR] [--dark] [--font-size PT] "
            "[TAB...]\n",
            stderr);
        return 2;
    }
    const QString outDir = args.takeFirst();
    bool scan = false;
    Host defaults;
    QString home = defaults.home();
    QString root;
    QStringList wanted;
    bool dark = false;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--scan"))
            scan = true;
        else if (args[i] == QLatin1String("--dark"))
            dark = true;
        else if (args[i] == QLatin1String("--font-size") && i + 1 < args.size()) {
            QFont font = QApplication::font();
            font.setPointSizeF(args[++i].toDouble());
            QApplication::setFont(font);
        } else if (args[i] == QLatin1String("--home") && i + 1 < args.size())
            home = QDir(args[++i]).absolutePath();
        else if (args[i] == QLatin1String("--root") && i + 1 < args.size())
            root = QDir(args[++i]).absolutePath();
        else
            wanted.append(args[i]);
    }
    Host(home, root).useAsDefault();
    QDir().mkpath(outDir);

    MainWindow window;
    window.resize(1000, 750);
    window.show();
    settle(200);
    if (dark) {
        QApplication::setPalette(darkPalette());
        settle(200);
    }

    int written = 0;
    for (AppTab tab : kAllTabs) {
        if (!wanted.isEmpty() && !wanted.contains(slug(tab)))
            continue;
        window.contentView()->setSelectedTab(tab);
        settle(100);
        if (scan) {
            if (auto* view = dynamic_cast<ui::ScannableView*>(window.contentView()->currentTabView())) {
                view->startScan();
                QElapsedTimer timer;
                timer.start();
                while (view->scanner()->isScanning() && timer.elapsed() < 600000)
                    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            }
            settle(200);
        }
        const QString file = outDir + QLatin1Char('/') + slug(tab) + QStringLiteral(".png");
        if (!window.grab().save(file)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(file));
            return 1;
        }
        std::printf("%s\n", qPrintable(file));
        ++written;
    }
    if (wanted.contains(QLatin1String("safelist"))) {
        ui::SafeListDialog* dialog = window.contentView()->showSafeList();
        settle(200);
        const QString file = outDir + QStringLiteral("/safelist.png");
        if (!dialog->grab().save(file)) {
            std::fprintf(stderr, "could not write %s\n", qPrintable(file));
            return 1;
        }
        std::printf("%s\n", qPrintable(file));
        ++written;
    }
    return written > 0 ? 0 : 2;
}
