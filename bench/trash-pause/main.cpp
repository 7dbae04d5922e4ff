// Moves N files to the Trash from an open Cleanup tab (use QT_QPA_PLATFORM=offscreen and a
// throw-away HOME: the files and the Trash are both made there) and measures how long the event
// loop stood still meanwhile: a 1 ms timer records the longest gap between its ticks.
//   lintbrook-trash-pause [--items N] [--sync] [--screenshot FILE] [--quit-mid-move]
// --sync moves the way the tab used to, on the main thread inside the click's handler, for
// comparison. --screenshot saves the window once the move is under way. --quit-mid-move closes
// the window and quits a moment after the move starts, then counts where the files ended.
#include "app/LintbrookApp.h"
#include "cleanup/CleanupScanner.h"
#include "cleanup/views/CleanupTabView.h"
#include "core/ByteCount.h"
#include "core/Host.h"
#include "core/Trash.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <cstdio>

using namespace lintbrook;

namespace {

class BenchScanner : public CleanupScanner {
public:
    using CleanupScanner::CleanupScanner;
    using ListScanner<CleanupItem>::replaceItems;

    // What trashSelected did before it moved off the main thread: every move inside the call.
    void trashSelectedOnTheMainThread() {
        QList<trash::Item> selected;
        for (const CleanupItem& item : items())
            if (item.selected)
                selected.append(trash::Item{item.path, item.identity});
        const int moved = trash::movePaths(selected, host().home()).moved;
        removeWhere([](const CleanupItem& item) { return item.selected; });
        qint64 left = 0;
        for (const CleanupItem& item : items())
            left += item.size;
        setStatusText(QStringLiteral("Moved ") + QString::number(moved) +
                      QStringLiteral(" items to Trash \u2014 ") + formatByteCount(left) +
                      QStringLiteral(" remaining"));
    }
};

int filesIn(const QString& folder) {
    return int(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size());
}

} // namespace

int main(int argc, char** argv) {
    int count = 5000;
    bool sync = false;
    bool quitMidMove = false;
    QString screenshot;
    for (int i = 1; i < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--items" && i + 1 < argc)
            count = QByteArray(argv[++i]).toInt();
        else if (arg == "--sync")
            sync = true;
        else if (arg == "--quit-mid-move")
            quitMidMove = true;
        else if (arg == "--screenshot" && i + 1 < argc)
            screenshot = QString::fromLocal8Bit(argv[++i]);
    }

    const QString folder = QDir::homePath() + QStringLiteral("/Downloads/trash-bench");
    const QString trashFiles = QDir::homePath() + QStringLiteral("/.local/share/Trash/files");
    QDir().mkpath(folder);
    QList<CleanupItem> rows;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/file %1.bin").arg(i, 5, 10, QLatin1Char('0'));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("0123456789") != 10) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        rows.append(CleanupItem{.name = QFileInfo(path).fileName(),
                                .path = path,
                                .category = QStringLiteral("Old Downloads"),
                                .detail = QStringLiteral("bench"),
                                .size = 10,
                                .identity = identityOf(path)}); // as a scan's end records it
    }
    const int trashedBefore = filesIn(trashFiles);

    qint64 movingPause = 0; // the longest gap while the files moved
    qint64 finalPause = 0;  // the gap in which the result arrived
    qint64 moveMs = 0;
    QString status;
    {
        QApplication app(argc, argv);
        LintbrookApp::applyLook();
        auto* scanner = new BenchScanner(Host(), nullptr);
        QPointer<CleanupTabView> view = new CleanupTabView(scanner);
        view->resize(1000, 700);
        view->show();
        scanner->replaceItems(rows);
        for (int row = 0; row < count; ++row)
            scanner->setSelected(row, true);

        // Each tick records the gap since the one before. The gap in which the result arrived
        // (the list and status updated) is kept apart from those while the files moved.
        QElapsedTimer sinceTick;
        QElapsedTimer move;
        bool measuring = false;
        bool ended = false;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        ticker.setInterval(1);
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            const qint64 gap = sinceTick.elapsed();
            sinceTick.restart();
            if (!measuring)
                return;
            if (ended) {
                finalPause = gap;
                measuring = false;
                QCoreApplication::quit();
                return;
            }
            movingPause = std::max(movingPause, gap);
            if (!screenshot.isEmpty() && scanner->isScanning() && scanner->progress() >= 0.3) {
                view->grab().save(screenshot);
                screenshot.clear();
                sinceTick.restart(); // the grab is not the move's pause
            }
        });
        auto end = [&] {
            moveMs = move.elapsed();
            status = scanner->statusText();
            ended = true;
        };
        QObject::connect(scanner, &Scanner::stateChanged, [&] {
            if (!sync && measuring && !scanner->isScanning())
                end();
        });
        QTimer::singleShot(300, [&] { // the window settled: start as the confirmation's button does
            sinceTick.restart();
            measuring = true;
            move.start();
            if (sync) {
                scanner->trashSelectedOnTheMainThread();
                end();
            } else {
                scanner->trashSelected();
            }
            if (quitMidMove)
                QTimer::singleShot(50, [&] {
                    status = scanner->statusText();
                    delete view; // the tab goes, its scanner with it
                    QCoreApplication::quit();
                });
        });
        ticker.start();
        app.exec();
        if (quitMidMove)
            moveMs = move.elapsed();
        delete view;
    } // the application waits for the pool here: a move under way ends before the process does

    const int left = filesIn(folder);
    const int trashed = filesIn(trashFiles) - trashedBefore;
    std::printf("%s move of %d items: %lld ms in all, longest event-loop pause %lld ms "
                "(while moving %lld ms, as the result arrived %lld ms)\n",
                quitMidMove ? "quit mid" : (sync ? "main-thread" : "background"), count,
                static_cast<long long>(moveMs), static_cast<long long>(std::max(movingPause, finalPause)),
                static_cast<long long>(movingPause), static_cast<long long>(finalPause));
    std::printf("status: %s\nafter exit: %d left in place, %d in the Trash\n", qPrintable(status), left,
                trashed);
    return left + trashed == count ? 0 : 1;
}
