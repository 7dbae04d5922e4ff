// Opens the Orphans, the Cleanup and the Duplicates tab (use QT_QPA_PLATFORM=offscreen and a throw-away HOME:
// the files moved to the Trash are made there) with a large result list each, and measures how long the event
// loop stood still at each step: a 1 ms timer records the longest gap between its ticks while the step runs
// and for a settling time after it.
//   lintbrook-list-pause [--rows N] [--moves M] [--settle MS]
// Steps per tab: the result arriving (handed to the scanner as a scan's end hands it: the list
// replaced on the main thread), a filter pill chosen and then "All" again, a bulk tick (Orphans:
// "Select All Safe"; Cleanup: every row ticked, then "Deselect"), and moving M rows (real files)
// to the Trash; Duplicates: the result arriving (groups of 2 to 12 copies, every copy but the first
// ticked) and "Deselect". Prints each pause, the resident memory each list added per row beyond its path
// text, and the peak resident memory.
#include "app/LintbrookApp.h"
#include "cleanup/CleanupScanner.h"
#include "cleanup/views/CleanupTabView.h"
#include "core/HomeBoundary.h"
#include "duplicates/DuplicateScanner.h"
#include "duplicates/views/DuplicatesTabView.h"
#include "orphans/OrphanScanner.h"
#include "orphans/views/OrphanListModel.h"
#include "orphans/views/OrphanTabView.h"
#include "ui/ResultListView.h"
#include "ui/Style.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <cstdio>
#include <functional>

using namespace lintbrook;

namespace {

class BenchOrphans : public OrphanScanner {
public:
    using OrphanScanner::OrphanScanner;
    using ListScanner<OrphanItem>::replaceItems;
};

class BenchCleanup : public CleanupScanner {
public:
    using CleanupScanner::CleanupScanner;
    using ListScanner<CleanupItem>::replaceItems;
};

class BenchDuplicates : public DuplicateScanner {
public:
    using DuplicateScanner::DuplicateScanner;
    using ListScanner<CleanupItem>::replaceItems;
};

// A field of /proc/self/status in bytes (VmRSS, VmHWM).
qint64 statusBytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field)) + 1).trimmed().split(' ').first().toLongLong() * 1024;
    return 0;
}

// What a path's text costs on the heap: QString's header and its UTF-16 characters, in malloc's
// 16-byte steps with its 8-byte header.
qint64 textBytes(const QString& text) {
    const qint64 asked = 16 + 2 * (text.size() + 1) + 8;
    return (asked + 15) / 16 * 16;
}

// The longest gap between the ticks of a 1 ms timer while `step` runs and until `settled()`
// holds, then for `settleMs` more (work handed to the background shows up then).
class PauseMeter {
public:
    PauseMeter() {
        m_ticker.setTimerType(Qt::PreciseTimer);
        m_ticker.setInterval(1);
        QObject::connect(&m_ticker, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_sinceTick.elapsed());
            m_sinceTick.restart();
        });
    }

    qint64 measure(
        const std::function<void()>& step, int settleMs,
        const std::function<bool()>& settled = [] { return true; }) {
        settle(100); // whatever came before is over
        m_ticker.start();
        m_sinceTick.restart();
        m_longest = 0;
        step();
        while (!settled())
            settle(10);
        settle(settleMs);
        m_ticker.stop();
        return m_longest;
    }

    static void settle(int ms) {
        QEventLoop loop;
        QTimer::singleShot(ms, &loop, &QEventLoop::quit);
        loop.exec();
    }

private:
    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

// `moves` real files below the home, for the first rows of a list to name.
QStringList makeFiles(const QString& folder, int moves) {
    QDir().mkpath(folder);
    QStringList paths;
    for (int i = 0; i < moves; ++i) {
        const QString path = folder + QStringLiteral("/entry-%1").arg(i, 6, 10, QLatin1Char('0'));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write("0123456789") != 10) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            std::exit(1);
        }
        paths.append(path);
    }
    return paths;
}

// Ticks the first `count` rows as the bench's set-up, unannounced (one announcement per row would
// measure the set-up, not the step).
void tickQuietly(SelectionScanner& scanner, int count) {
    const QSignalBlocker quiet(scanner);
    for (int row = 0; row < count; ++row) {
        if (auto* orphans = dynamic_cast<OrphanScanner*>(&scanner))
            orphans->setSelected(row, true);
        else if (auto* cleanup = dynamic_cast<ListScanner<CleanupItem>*>(&scanner))
            cleanup->setSelected(row, true);
    }
}

void print(const char* tab, const char* step, qint64 pause) {
    std::printf("%-8s %-34s longest pause %5lld ms\n", tab, step, static_cast<long long>(pause));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv) {
    int rows = 200000;
    int moves = 50000;
    int settleMs = 1500;
    for (int i = 1; i + 1 < argc; ++i) {
        const QByteArray arg = argv[i];
        if (arg == "--rows")
            rows = QByteArray(argv[++i]).toInt();
        else if (arg == "--moves")
            moves = QByteArray(argv[++i]).toInt();
        else if (arg == "--settle")
            settleMs = QByteArray(argv[++i]).toInt();
    }
    moves = std::min(moves, rows);

    QApplication app(argc, argv);
    LintbrookApp::applyLook();
    PauseMeter meter;
    const QString home = QDir::homePath();

    // Orphans: every location of the Linux profile, largest first as a scan hands them over.
    {
        const QStringList files = makeFiles(home + QStringLiteral("/.cache/list-bench"), moves);
        const QList<Category>& shown = Category::shown(Profile::Linux);
        auto* scanner = new BenchOrphans(Host(), nullptr);
        auto* view = new OrphanTabView(scanner);
        view->resize(1000, 700);
        view->show();
        PauseMeter::settle(300);
        const qint64 before = statusBytes("VmRSS:");
        qint64 pathText = 0;
        {
            QList<OrphanItem> items;
            items.reserve(rows);
            for (int i = 0; i < rows; ++i) {
                const bool real = i < moves;
                const Category& category = shown[real ? 0 : i % shown.size()];
                OrphanItem item;
                item.path = real ? files[i]
                                 : home + QStringLiteral("/.local/share/left-behind-%1/data")
                                              .arg(i, 6, 10, QLatin1Char('0'));
                item.name = QFileInfo(item.path).fileName();
                item.location = category.id;
                item.size = rows - i;
                // Nearly all safe, so that "Select All Safe" ticks nearly every row.
                item.safety = i % 8 == 7 ? SafetyRating::probablySafe : SafetyRating::safe;
                item.identity = real ? identityOf(item.path) : FileIdentity{};
                pathText += textBytes(item.path);
                items.append(std::move(item));
            }
            print("Orphans", "results arriving",
                  meter.measure([&] { scanner->replaceItems(std::move(items)); }, settleMs,
                                [&] { return view->model()->rowCount() > rows; }));
        }
        PauseMeter::settle(500);
        if (QAccessible::isActive())
            std::printf("Orphans  accessibility active: %lld row interfaces made for %d rows\n",
                        static_cast<long long>(view->findChild<ui::ResultListView*>()->rowInterfaceCount()),
                        view->model()->rowCount());
        const qint64 after = statusBytes("VmRSS:");
        std::printf("Orphans  memory per row beyond its path text: %lld bytes (%lld MB for %d rows)\n",
                    static_cast<long long>((after - before - pathText) / rows),
                    static_cast<long long>((after - before) >> 20), rows);
        print("Orphans", "pill \"Safe\"", meter.measure([&] { view->pills().at(1)->click(); }, settleMs));
        print("Orphans", "pill \"All\"", meter.measure([&] { view->pills().at(0)->click(); }, settleMs));
        auto* selectAllSafe = view->findChild<QPushButton*>(QStringLiteral("selectAllSafe"));
        print("Orphans", "\"Select All Safe\"", meter.measure([&] { selectAllSafe->click(); }, settleMs));
        std::printf("Orphans  %d selected\n", scanner->selectedCount());
        print("Orphans", "\"Deselect\"", meter.measure([&] { scanner->deselectAll(); }, settleMs));
        tickQuietly(*scanner, moves);
        QElapsedTimer move;
        move.start();
        print("Orphans", "moving to the Trash",
              meter.measure([&] { scanner->trashSelected(); }, settleMs,
                            [&] { return !scanner->isScanning(); }));
        std::printf("Orphans  %s (%lld ms), %lld rows left\n", qPrintable(scanner->statusText()),
                    static_cast<long long>(move.elapsed() - settleMs),
                    static_cast<long long>(scanner->itemCount()));
        delete view;
    }

    // Cleanup: five categories in turn.
    {
        const QStringList files = makeFiles(home + QStringLiteral("/Downloads/list-bench"), moves);
        const QStringList categories{QStringLiteral("Large Files"), QStringLiteral("Old Downloads"),
                                     QStringLiteral("Dev Caches"), QStringLiteral("Logs"),
                                     QStringLiteral("Duplicates")};
        auto* scanner = new BenchCleanup(Host(), nullptr);
        auto* view = new CleanupTabView(scanner);
        view->resize(1000, 700);
        view->show();
        PauseMeter::settle(300);
        {
            QList<CleanupItem> items;
            items.reserve(rows);
            for (int i = 0; i < rows; ++i) {
                const bool real = i < moves;
                CleanupItem item;
                item.path =
                    real
                        ? files[i]
                        : home + QStringLiteral("/Projects/p%1/target/debug").arg(i, 6, 10, QLatin1Char('0'));
                item.name = QFileInfo(item.path).fileName();
                item.category = categories[i % categories.size()];
                item.detail = QStringLiteral("bench");
                item.size = rows - i;
                item.identity = real ? identityOf(item.path) : FileIdentity{};
                items.append(std::move(item));
            }
            print("Cleanup", "results arriving",
                  meter.measure([&] { scanner->replaceItems(std::move(items)); }, settleMs));
        }
        print("Cleanup", "pill \"Dev Caches\"",
              meter.measure([&] { view->setCategoryFilter(QStringLiteral("Dev Caches")); }, settleMs));
        print("Cleanup", "pill \"All\"",
              meter.measure([&] { view->setCategoryFilter(std::nullopt); }, settleMs));
        tickQuietly(*scanner, rows);
        print("Cleanup", "\"Deselect\" of every row",
              meter.measure([&] { scanner->deselectAll(); }, settleMs));
        tickQuietly(*scanner, moves);
        QElapsedTimer move;
        move.start();
        print("Cleanup", "moving to the Trash",
              meter.measure([&] { scanner->trashSelected(); }, settleMs,
                            [&] { return !scanner->isScanning(); }));
        std::printf("Cleanup  %s (%lld ms), %lld rows left\n", qPrintable(scanner->statusText()),
                    static_cast<long long>(move.elapsed() - settleMs),
                    static_cast<long long>(scanner->itemCount()));
        delete view;
    }
    // Duplicates: groups of 2 to 12 copies, largest first, every copy but the first ticked.
    {
        auto* scanner = new BenchDuplicates(Host(), nullptr);
        auto* view = new DuplicatesTabView(scanner);
        view->resize(1000, 700);
        view->show();
        PauseMeter::settle(300);
        {
            QList<CleanupItem> items;
            items.reserve(rows);
            int group = 0;
            while (items.size() < rows) {
                const int copies = std::min<int>(2 + group % 11, rows - static_cast<int>(items.size()));
                const QString key = QStringLiteral("%1").arg(group, 64, 16, QLatin1Char('0'));
                for (int copy = 0; copy < copies; ++copy) {
                    CleanupItem item;
                    item.path = home + QStringLiteral("/Documents/copies-%1/file-%2.bin")
                                           .arg(copy)
                                           .arg(group, 6, 10, QLatin1Char('0'));
                    item.name = QFileInfo(item.path).fileName();
                    item.category = QStringLiteral("Duplicates");
                    item.size = 1000000 - group;
                    item.groupID = key;
                    item.selected = copy > 0;
                    items.append(std::move(item));
                }
                ++group;
            }
            print("Dupes", "results arriving",
                  meter.measure([&] { scanner->replaceItems(std::move(items)); }, settleMs,
                                [&] { return view->model()->rowCount() > rows; }));
        }
        std::printf("Dupes    %d selected\n", scanner->selectedCount());
        print("Dupes", "\"Deselect\"", meter.measure([&] { scanner->deselectAll(); }, settleMs));
        delete view;
    }
    std::printf("peak resident memory: %lld MB\n", static_cast<long long>(statusBytes("VmHWM:") >> 20));
    return 0;
}
