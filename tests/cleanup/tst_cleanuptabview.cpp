/*
 * Drives the cleanup tab through its real widgets and checks what they show against the scanner's
 * list and the files on disk. Scan steps made of small lambdas feed chosen items to a
 * CleanupScanner, the view turns them into pills and rows, and the tests then click, tick and
 * answer message boxes. Scans, moves to the Trash and long filter runs finish in the background,
 * so a test waits for idle before it reads a result. A safe list, renewed before each test, and
 * one home directory are shared between the tests.
 */
#include "app/ContentView.h"
#include "app/LintbrookApp.h"
#include "cleanup/CleanupScanner.h"
#include "cleanup/views/CleanupRowDelegate.h"
#include "cleanup/views/CleanupTabView.h"
#include "core/ByteCount.h"
#include "core/SafeList.h"
#include "support/Fixture.h"
#include "support/ViewTesting.h"
#include "ui/CategoryFilterModel.h"
#include "ui/PillGroup.h"
#include "ui/ResultListView.h"
#include "ui/Reveal.h"
#include "ui/ScanHeader.h"
#include "ui/Style.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace lintbrook;
using namespace lintbrook::testing;

namespace {

// Works on the path as text only, so the file need not exist. The size is whatever the caller
// says, and the tick is left at its default.
CleanupItem item(const QString& path, qint64 size, const QString& category) {
    return {.name = QFileInfo(path).fileName(),
            .path = path,
            .category = category,
            .detail = QStringLiteral("detail of ") + QFileInfo(path).fileName(),
            .size = size};
}

// The order is that of the scanner's full list, not of the filtered rows, so an index here is the
// same one that setSelected() takes.
QList<bool> ticks(const CleanupScanner& scanner) {
    QList<bool> list;
    for (const CleanupItem& item : scanner.items())
        list.append(item.selected);
    return list;
}

QStringList pillTexts(const CleanupTabView& view) {
    QStringList texts;
    for (const ui::FilterPill* pill : view.pillGroup()->pills())
        texts.append(pill->text());
    return texts;
}

// Gives a list, not a single text, so that a test can tell "no pill active" and "several active"
// apart from the usual one.
QStringList activePills(const CleanupTabView& view) {
    QStringList texts;
    for (const ui::FilterPill* pill : view.pillGroup()->pills())
        if (pill->isActive())
            texts.append(pill->text());
    return texts;
}

// Reads the model attached to the list widget, so the names are the rows left after filtering, in
// the order shown.
QStringList shownNames(const CleanupTabView& view) {
    QStringList names;
    const QAbstractItemModel* model = part<ui::ResultListView>(&view, QStringLiteral("items"))->model();
    for (int row = 0; row < model->rowCount(); ++row)
        names.append(model->index(row, 0).data().toString());
    return names;
}

} // namespace

// Qt Test runs the private slots as tests, with initTestCase() once at the start and init() before
// each of them. The helpers stand outside the slots section so that they are not taken for tests.
class CleanupTabViewTest : public QObject {
    Q_OBJECT

public:
    explicit CleanupTabViewTest(const QString& home)
        : m_home(home) {}

private:
    QString m_home;
    // Declared before the safe list, so at destruction the list goes first and its directory is
    // removed after it.
    std::unique_ptr<QTemporaryDir> m_safeDir;
    std::shared_ptr<SafeList> m_safeList;

    // A shown view whose scanner yields what `*items` holds when the scan runs (one step).
    std::unique_ptr<CleanupTabView> viewWith(std::shared_ptr<QList<CleanupItem>> items, bool scan = true) {
        // The lambda holds its own reference to the shared list and reads it on each run, which
        // lets a test assign a new list between two scans. Assign only while the scanner is idle,
        // because the step runs off the test's thread.
        QList<CleanupStep> steps{{QStringLiteral("Fixture step..."), 0.5,
                                  [items](const Host&, const ScanLimits&, SkipNotes&) { return *items; }}};
        auto view = std::make_unique<CleanupTabView>(new CleanupScanner(Host(), m_safeList, steps));
        view->resize(1000, 650);
        // isVisible() is true only when the parents are shown too, so the tests' visibility checks
        // depend on this.
        view->show();
        if (scan) {
            // With scan set, the caller gets a view whose list is already complete. Without it,
            // the caller can still change settings that must be in place before the first scan.
            view->startScan();
            waitUntilIdle(*view->scanner());
        }
        return view;
    }
    // Copies the items into a shared list of its own, so later scans of this view keep yielding
    // the same items.
    std::unique_ptr<CleanupTabView> viewWith(const QList<CleanupItem>& items, bool scan = true) {
        return viewWith(std::make_shared<QList<CleanupItem>>(items), scan);
    }

    // The file holds a single byte and exists only so that there is something to move to the
    // Trash. Tests share the home, and writing the file again on each call replaces what an
    // earlier test moved away.
    QString homeFile(const QString& name) {
        const QString path = m_home + QLatin1Char('/') + name;
        testing::writeFile(path, "x");
        return path;
    }

    // Items of every detector's category, listed as a scan would: largest first.
    QList<CleanupItem> mixedItems() {
        // Tests address these by position: 0 is movie.mkv, 4 is old.zip. The sizes are computed as
        // int, and 2000 * 1000 * 1000 still fits below 2,147,483,647; a larger one would need a
        // 64-bit literal.
        return {
            item(homeFile(QStringLiteral("movie.mkv")), 2000 * 1000 * 1000, QStringLiteral("Large Files")),
            item(homeFile(QStringLiteral("DerivedData")), 900 * 1000 * 1000, QStringLiteral("Dev Caches")),
            item(homeFile(QStringLiteral("disk.iso")), 400 * 1000 * 1000, QStringLiteral("Large Files")),
            item(homeFile(QStringLiteral("Homebrew")), 300 * 1000 * 1000, QStringLiteral("Homebrew")),
            item(homeFile(QStringLiteral("old.zip")), 2 * 1000 * 1000, QStringLiteral("Old Downloads"))};
    }

private Q_SLOTS:
    void initTestCase() { LintbrookApp::applyLook(); }

    // A fresh safe list per test: what one test marks safe never hides another test's items.
    void init() {
        // The old list is released before the next line deletes its directory, so it never
        // outlives the files it was built on.
        m_safeList.reset();
        m_safeDir = std::make_unique<QTemporaryDir>();
        m_safeList = std::make_shared<SafeList>(m_safeDir->path());
    }

    // The header follows the running step: its status text and its share of the work.
    void headerFollowsTheRunningStep() {
        // Starts with nothing available, so the step blocks until the test releases it. That keeps
        // the scan at a known point while the header is examined.
        auto release = std::make_shared<QSemaphore>();
        QList<CleanupStep> steps{
            {QStringLiteral("Held..."), 0.5,
             [release, a = m_home + QStringLiteral("/a")](const Host&, const ScanLimits&, SkipNotes&) {
                 // Blocks only the scan's own thread; the test's thread goes on handling events,
                 // without which the header could not update.
                 release->acquire();
                 return QList<CleanupItem>{item(a, 10, QStringLiteral("Homebrew"))};
             }}};
        CleanupTabView view(new CleanupScanner(Host(), m_safeList, steps));
        view.show();
        view.scanHeader()->scanButton()->click();
        // The status arrives through the event loop, hence the retrying compare. Once it matches,
        // the step is known to be running and the progress checks below can be immediate.
        QTRY_COMPARE(frame(&view).status->text(), QStringLiteral("Held..."));
        QVERIFY(frame(&view).progress->isVisible());
        // The step was declared with 0.5, and the bar shows that fraction while it runs: with a
        // maximum of 100 it would stand at 50.
        QCOMPARE(frame(&view).progress->value(), frame(&view).progress->maximum() / 2);
        release->release();
        waitUntilIdle(*view.scanner());
        // This test writes no file for the item, so the 10 bytes come from the item's own size and
        // not from the disk.
        QCOMPARE(frame(&view).status->text(), QStringLiteral("Found 1 items (10 bytes reclaimable)"));
    }

    // "All", then the categories present in ascending order; a pill filters the list.
    void categoryPills() {
        auto view = viewWith(mixedItems());
        // Five items give five pills: the two large files share one, which leaves four categories
        // plus "All".
        QCOMPARE(pillTexts(*view),
                 (QStringList{QStringLiteral("All"), QStringLiteral("Dev Caches"), QStringLiteral("Homebrew"),
                              QStringLiteral("Large Files"), QStringLiteral("Old Downloads")}));
        QCOMPARE(activePills(*view), QStringList{QStringLiteral("All")});
        QCOMPARE(shownNames(*view).size(), 5);

        // A list this short is filtered at once, so the checks that follow need no waiting.
        QTest::mouseClick(view->pill(QStringLiteral("Large Files")), Qt::LeftButton);
        QCOMPARE(view->categoryFilter(), std::optional(QStringLiteral("Large Files")));
        QCOMPARE(activePills(*view), QStringList{QStringLiteral("Large Files")});
        // Filtering keeps the scanner's order, here the larger file first.
        QCOMPARE(shownNames(*view), (QStringList{QStringLiteral("movie.mkv"), QStringLiteral("disk.iso")}));

        // An empty optional stands for the "All" pill, both when looking a pill up and as the
        // filter's value.
        QTest::mouseClick(view->pill(std::nullopt), Qt::LeftButton);
        QCOMPARE(view->categoryFilter(), std::nullopt);
        QCOMPARE(shownNames(*view).size(), 5);

        // Only the categories present: two of them give three pills.
        auto fewer = viewWith({item(m_home + QStringLiteral("/b"), 5, QStringLiteral("Old Downloads")),
                               item(m_home + QStringLiteral("/a"), 3, QStringLiteral("Homebrew"))});
        // The items were given with "Old Downloads" first, so this order can only come from
        // sorting and not from the order of arrival.
        QCOMPARE(pillTexts(*fewer), (QStringList{QStringLiteral("All"), QStringLiteral("Homebrew"),
                                                 QStringLiteral("Old Downloads")}));
    }

    // The selection counts every ticked item, also those the filter hides, and the Trash moves
    // them too.
    void hiddenSelectedItemsAreCountedAndMoved() {
        // Kept apart from the scanner's list, because the paths are still needed for the disk
        // checks after the moved items have left that list.
        const QList<CleanupItem> items = mixedItems();
        auto view = viewWith(items);
        CleanupScanner* scanner = view->cleanupScanner();
        view->setCategoryFilter(QStringLiteral("Dev Caches"));
        QCOMPARE(shownNames(*view), QStringList{QStringLiteral("DerivedData")});
        scanner->setSelected(0, true); // movie.mkv, hidden
        scanner->setSelected(2, true); // disk.iso, hidden
        // The two ticked items add up to 2000 + 400 = 2400 MB. That is beyond a 32-bit int, so the
        // product starts from a long long.
        const QString size = formatByteCount(2400LL * 1000 * 1000);
        QVERIFY(frame(view.get()).selection->isVisible());
        QCOMPARE(frame(view.get()).selection->text(),
                 QStringLiteral("2 selected (") + size + QLatin1Char(')'));
        // Spells the size out as well: the compare above uses formatByteCount() for the expected
        // text and would not notice a change in its format.
        QCOMPARE(frame(view.get()).selection->text(), QStringLiteral("2 selected (2.4 GB)"));
        QVERIFY(frame(view.get()).trash->isEnabled());
        QVERIFY(frame(view.get()).markSafe->isEnabled());

        // Cancel first: nothing happens.
        frame(view.get()).trash->click();
        // The click returns with the box still open, so the test itself can press its buttons. The
        // QPointer turns null once the box is deleted.
        QPointer<QMessageBox> box = view->confirmation();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Move 2 items to Trash?"));
        QCOMPARE(box->informativeText(), size + QStringLiteral(" will be moved to Trash."));
        boxButton(box, QStringLiteral("Cancel"))->click();
        QTRY_VERIFY(!view->confirmation());
        QVERIFY(QFile::exists(items[0].path));
        // The ticks must survive a cancel; the second attempt below relies on them and does not
        // tick again.
        QCOMPARE(ticks(*scanner), (QList<bool>{true, false, true, false, false}));

        frame(view.get()).trash->click();
        box = view->confirmation();
        QVERIFY(box);
        boxButton(box, QStringLiteral("Move to Trash"))->click();
        // The move runs in the background: the header shows it and nothing can act on the list.
        QVERIFY(scanner->isScanning());
        // Read straight after the click with no event handling in between, so the busy state and
        // its text must be set before the click returns. isScanning() covers a move to the Trash
        // as well as a scan.
        QCOMPARE(frame(view.get()).status->text(), QStringLiteral("Moving 2 items to Trash..."));
        QVERIFY(!frame(view.get()).progress->isHidden());
        for (QPushButton* button : {view->scanHeader()->scanButton(), frame(view.get()).trash,
                                    frame(view.get()).markSafe, frame(view.get()).deselect})
            QVERIFY2(!button->isEnabled(), qPrintable(button->text()));
        QTRY_VERIFY(!scanner->isScanning());
        QVERIFY(frame(view.get()).progress->isHidden());
        // Three items remain, and that is enough for this button even though no tick is left.
        QVERIFY(frame(view.get()).deselect->isEnabled());
        QVERIFY(!QFile::exists(items[0].path));
        QVERIFY(!QFile::exists(items[2].path));
        // DerivedData was the one row on screen but was not ticked: being shown does not make an
        // item part of the move.
        QVERIFY(QFile::exists(items[1].path));
        // What remains is 900 + 300 + 2 = 1202 MB, summed over the whole list and not just the
        // filtered row.
        QCOMPARE(scanner->statusText(), QString::fromUtf8("Moved 2 items to Trash \xE2\x80\x94 ") +
                                            formatByteCount(1202 * 1000 * 1000) +
                                            QStringLiteral(" remaining"));
        QCOMPARE(frame(view.get()).status->text(), scanner->statusText());
        // The moved items leave the list without another scan.
        QCOMPARE(scanner->items().size(), 3);
        QVERIFY(!frame(view.get()).selection->isVisible());
        QVERIFY(!frame(view.get()).trash->isEnabled());
        // No large file is left: its pill goes; the chosen filter stays.
        QCOMPARE(pillTexts(*view),
                 (QStringList{QStringLiteral("All"), QStringLiteral("Dev Caches"), QStringLiteral("Homebrew"),
                              QStringLiteral("Old Downloads")}));
        QCOMPARE(activePills(*view), QStringList{QStringLiteral("Dev Caches")});
    }

    // Ticks all five rows and marks them in one go. Unlike the Trash, this asks nothing and is
    // finished when the click returns, so the checks follow without waiting.
    void markingEverythingSafeShowsTheEmptyStateAgain() {
        auto view = viewWith(mixedItems());
        for (int row = 0; row < 5; ++row)
            view->cleanupScanner()->setSelected(row, true);
        frame(view.get()).markSafe->click();
        QCOMPARE(frame(view.get()).status->text(), QStringLiteral("Marked 5 items as safe"));
        QVERIFY(view->cleanupScanner()->items().isEmpty());
        QVERIFY(view->emptyState()->isVisible());
        QVERIFY(!frame(view.get()).filterBar->isVisible());
        QVERIFY(!frame(view.get()).deselect->isEnabled());
        // Asks the safe list shared with the scanner, which shows that the mark was recorded there
        // and the row not merely dropped from the view.
        QVERIFY(m_safeList->isSafe(QFileInfo(m_home + QStringLiteral("/movie.mkv")).filePath()));
    }

    // Deselect is there whenever the list has items, even with nothing ticked.
    void deselect() {
        auto view = viewWith(mixedItems());
        CleanupScanner* scanner = view->cleanupScanner();
        QVERIFY(frame(view.get()).deselect->isEnabled());
        // Marking safe needs at least one tick, while deselecting needs only a list that is not
        // empty.
        QVERIFY(!frame(view.get()).markSafe->isEnabled());
        frame(view.get()).deselect->click();
        QCOMPARE(ticks(*scanner), (QList<bool>{false, false, false, false, false}));
        scanner->setSelected(1, true);
        scanner->setSelected(4, true);
        // Rows 1 and 4 add up to 900 + 2 = 902 MB.
        QCOMPARE(frame(view.get()).selection->text(), QStringLiteral("2 selected (902 MB)"));
        // Remembered to show that clearing the ticks leaves the status text of the last scan in
        // place.
        const QString status = scanner->statusText();
        frame(view.get()).deselect->click();
        QCOMPARE(ticks(*scanner), (QList<bool>{false, false, false, false, false}));
        QVERIFY(!frame(view.get()).selection->isVisible());
        QCOMPARE(scanner->statusText(), status);
    }

    // The filter survives a scan; a category the new list lacks shows an empty list (not the
    // empty state) with no pill active, until another pill is chosen.
    void filterKeptAcrossScans() {
        // Held through a shared pointer so that the second scan can yield a different list to the
        // same view.
        auto items = std::make_shared<QList<CleanupItem>>(mixedItems());
        auto view = viewWith(items);
        view->setCategoryFilter(QStringLiteral("Homebrew"));
        *items = {item(m_home + QStringLiteral("/x/big"), 500, QStringLiteral("Large Files")),
                  item(m_home + QStringLiteral("/x/old"), 400, QStringLiteral("Old Downloads"))};
        view->scanHeader()->scanButton()->click();
        waitUntilIdle(*view->scanner());
        QCOMPARE(view->categoryFilter(), std::optional(QStringLiteral("Homebrew")));
        // "Homebrew" is still the filter, but the new list has no such category and so no pill
        // that could be lit.
        QVERIFY(activePills(*view).isEmpty());
        QVERIFY(shownNames(*view).isEmpty());
        QVERIFY(part<ui::ResultListView>(view.get(), QStringLiteral("items"))->isVisible());
        // The empty state depends on the scanner's list, which has two items here, and not on the
        // number of rows that pass the filter.
        QVERIFY(!view->emptyState()->isVisible());
        QTest::mouseClick(view->pill(QStringLiteral("Old Downloads")), Qt::LeftButton);
        QCOMPARE(shownNames(*view), QStringList{QStringLiteral("old")});
        QCOMPARE(activePills(*view), QStringList{QStringLiteral("Old Downloads")});
    }

    // A tick goes through the filtered model to the right item of the scanner's list.
    void tickThroughTheFilter() {
        auto view = viewWith(mixedItems());
        view->setCategoryFilter(QStringLiteral("Old Downloads"));
        QAbstractItemModel* model = part<ui::ResultListView>(view.get(), QStringLiteral("items"))->model();
        QVERIFY(model->setData(model->index(0, 0), Qt::Checked, Qt::CheckStateRole));
        // Row 0 of the filtered model is old.zip, which is item 4 in the scanner's list.
        QCOMPARE(ticks(*view->cleanupScanner()), (QList<bool>{false, false, false, false, true}));
        QCOMPARE(model->index(0, 0).data(Qt::CheckStateRole).toInt(), static_cast<int>(Qt::Checked));
    }

    // A long list is filtered in the background: a new list shows no rows until its rows are
    // ready, a pill keeps the rows shown before until then, and ticks reach the right items.
    void aLongListIsFilteredInTheBackground() {
        auto items = std::make_shared<QList<CleanupItem>>(mixedItems());
        // Not scanned yet: the threshold on the next line has to be set before the first list
        // arrives.
        auto view = viewWith(items, false);
        // Lowers the length from which filtering goes to the background to one item, so five items
        // already take the path of a long list.
        view->filterModel()->setBackgroundFrom(1);
        view->startScan();
        waitUntilIdle(*view->scanner());
        // An idle scanner is not enough here, since filtering the new list can still be running
        // after the scan has ended.
        QTRY_VERIFY(!view->filterModel()->isFiltering());
        QCOMPARE(shownNames(*view).size(), 5);

        view->setCategoryFilter(QStringLiteral("Large Files"));
        // The filtering may already be over when the test gets here, so the rows in between are
        // checked only if it is still running.
        if (view->filterModel()->isFiltering())
            QCOMPARE(shownNames(*view).size(), 5); // the rows before, until the new ones are ready
        QTRY_VERIFY(!view->filterModel()->isFiltering());
        QCOMPARE(shownNames(*view), (QStringList{QStringLiteral("movie.mkv"), QStringLiteral("disk.iso")}));

        QAbstractItemModel* model = part<ui::ResultListView>(view.get(), QStringLiteral("items"))->model();
        // Created after the filtering has finished, so that it counts only the signals caused by
        // the tick.
        QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
        QVERIFY(model->setData(model->index(1, 0), Qt::Checked, Qt::CheckStateRole));
        // Row 1 of the filtered model is disk.iso, item 2 of the scanner's list.
        QCOMPARE(ticks(*view->cleanupScanner()), (QList<bool>{false, false, true, false, false}));
        QCOMPARE(changed.count(), 1); // one row repainted
        // The signal names the row as the filtered model counts it, so 1 and not the scanner's 2.
        QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), 1);

        // A new list while the filter is ready: none of the old rows stay meanwhile.
        *items = {item(m_home + QStringLiteral("/x/big"), 500, QStringLiteral("Large Files"))};
        view->scanHeader()->scanButton()->click();
        waitUntilIdle(*view->scanner());
        QTRY_VERIFY(!view->filterModel()->isFiltering());
        // The "Large Files" filter is still set and matches the new item, so it appears without a
        // pill being clicked.
        QCOMPARE(shownNames(*view), QStringList{QStringLiteral("big")});
    }

    void theCleanupTabShowsThisView() {
        ContentView content;
        content.setSelectedTab(AppTab::cleanup);
        QVERIFY(qobject_cast<CleanupTabView*>(content.currentTabView()));
        // dynamic_cast finds the interface even if that type is not a QObject, which qobject_cast
        // could not do.
        QVERIFY(dynamic_cast<ui::ScannableView*>(content.currentTabView()));
    }

    // The Trash's row has no tick box; "Empty Trash…" asks first, and Cancel changes nothing;
    // confirmed, it deletes in the background with its progress in the header.
    void emptyTrashAsksFirst() {
        FakeSystem system;
        const QString trash = system.homeDir(QStringLiteral(".local/share/Trash"));
        for (const QString& name : {QStringLiteral("a.txt"), QStringLiteral("b.txt")}) {
            // A Trash on Linux keeps each item as a pair: the content under files/ and a record of
            // the same name plus .trashinfo under info/.
            testing::writeFile(trash + QStringLiteral("/files/") + name, QByteArray(3000, 'x'));
            testing::writeFile(trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"),
                               "[Trash Info]\nPath=/tmp/" + name.toUtf8() +
                                   "\nDeletionDate=2026-01-02T03:04:05\n");
        }
        Host host = system.host();
        // Set explicitly so that the test follows the Linux rules on whichever platform it is run.
        host.setProfile(Profile::Linux);
        // Takes only the last of the standard Linux steps, the one that reports the Trash, so
        // nothing else can add rows to the list.
        CleanupTabView view(
            new CleanupScanner(host, m_safeList, {CleanupScanner::standardSteps(Profile::Linux).last()}));
        view.resize(1000, 650);
        view.show();
        QPushButton* empty = view.emptyTrashButton();
        QVERIFY(empty);
        QCOMPARE(empty->text(), QString::fromUtf8("Empty Trash\u2026"));
        // Before a scan the view knows of no Trash contents, so there is nothing to offer for
        // emptying.
        QVERIFY(!empty->isEnabled());
        view.startScan();
        waitUntilIdle(*view.scanner());
        CleanupScanner* scanner = view.cleanupScanner();
        // The whole Trash is a single row, although it holds two files.
        QCOMPARE(scanner->items().size(), 1);
        const QModelIndex row =
            part<ui::ResultListView>(&view, QStringLiteral("items"))->model()->index(0, 0);
        // An invalid value, as opposed to "unchecked", is what tells a view to draw no tick box.
        // The row cannot be ticked, so the button that moves ticked items stays disabled below.
        QVERIFY(!row.data(Qt::CheckStateRole).isValid());
        QVERIFY(!(row.flags() & Qt::ItemIsUserCheckable));
        QVERIFY(empty->isEnabled());
        QVERIFY(!frame(&view).trash->isEnabled());

        empty->click();
        QPointer<QMessageBox> box = view.findChild<QMessageBox*>(QStringLiteral("confirmEmptyTrash"));
        QVERIFY(box);
        // The question counts the two trashed files, not the one row and not the four files on
        // disk. The size is taken from the row, so both always agree.
        QCOMPARE(box->text(), QStringLiteral("Permanently delete 2 items (") +
                                  scanner->items().first().formattedSize() +
                                  QStringLiteral(")? This cannot be undone."));
        boxButton(box, QStringLiteral("Cancel"))->click();
        // The box is deleted through the event loop, and the QPointer turning null shows that it
        // is gone.
        QTRY_VERIFY(!box);
        QVERIFY(!scanner->isScanning());
        QCOMPARE(treeOf(trash + QStringLiteral("/files")),
                 (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
        QCOMPARE(scanner->items().size(), 1);

        empty->click();
        box = view.findChild<QMessageBox*>(QStringLiteral("confirmEmptyTrash"));
        QVERIFY(box);
        boxButton(box, QStringLiteral("Empty Trash"))->click();
        // Emptying also counts as scanning and starts within the click, so the button is already
        // disabled and cannot be pressed twice.
        QVERIFY(scanner->isScanning());
        QVERIFY(!empty->isEnabled());
        waitUntilIdle(*scanner);
        QCOMPARE(frame(&view).status->text(), QStringLiteral("Deleted 2 items from the Trash"));
        QCOMPARE(treeOf(trash + QStringLiteral("/files")), QStringList{});
        QVERIFY(scanner->items().isEmpty());
        QVERIFY(!empty->isEnabled());
    }
};

// Written out because the test object needs the home's path. The home is created before the
// application and, as the first local, destroyed last. The result of qExec() becomes the exit
// code, which is not zero when a test fails.
int main(int argc, char** argv) {
    // Trashing in these tests goes to a throw-away home, never the user's own Trash.
    const testing::ThrowAwayHome home;
    QApplication app(argc, argv);
    CleanupTabViewTest test(home.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_cleanuptabview.moc"
