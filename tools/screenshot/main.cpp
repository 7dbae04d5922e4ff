// Opens the real window at 1000 × 750 (use QT_QPA_PLATFORM=offscreen) and writes one PNG per
// tab, optionally after running that tab's scan:
//   lintbrook-screenshot OUTDIR [--scan] [--home DIR] [--root DIR] [TAB...]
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

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    LintbrookApp::applyLook();
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        std::fputs("usage: lintbrook-screenshot OUTDIR [--scan] [--home DIR] [--root DIR] [TAB...]\n",
                   stderr);
        return 2;
    }
    const QString outDir = args.takeFirst();
    bool scan = false;
    Host defaults;
    QString home = defaults.home();
    QString root;
    QStringList wanted;
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--scan"))
            scan = true;
        else if (args[i] == QLatin1String("--home") && i + 1 < args.size())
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
