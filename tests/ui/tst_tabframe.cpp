/*
 * Builds each list tab over its own fixture and runs the same checks on all of them, from the
 * state before a scan to ticking, revealing, repainting and Tab order. A test takes an index from
 * tabTable(), looks up the TabCase in tabs(), and calls its build function, which returns a shown
 * BuiltTab. The test then scans, finds widgets by object name, and compares them with the texts in
 * the TabCase. What differs between tabs stays in the table and in the BuiltTab subclasses, so the
 * test bodies need no branch per tab. The reveal handler is shared by the whole program and is
 * reset after each test.
 */
#include "app/LintbrookApp.h"
#include "cleanup/CleanupScanner.h"
#include "cleanup/views/CleanupRowDelegate.h"
#include "cleanup/views/CleanupTabView.h"
#include "core/SafeList.h"
#include "duplicates/DuplicateScanner.h"
#include "duplicates/views/DuplicateRow.h"
#include "duplicates/views/DuplicatesTabView.h"
#include "orphans/OrphanFixture.h"
#include "orphans/OrphanScanner.h"
#include "orphans/views/OrphanListModel.h"
#include "orphans/views/OrphanRow.h"
#include "orphans/views/OrphanTabView.h"
#include "security/SecurityScanner.h"
#include "security/views/SecurityRowDelegate.h"
#include "security/views/SecurityTabView.h"
#include "support/Fixture.h"
#include "support/ViewTesting.h"
#include "ui/CheckRowDelegate.h"
#include "ui/GroupedListModel.h"
#include "ui/ResultListView.h"
#include "ui/Reveal.h"
#include "ui/ScanHeader.h"
#include "ui/Style.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <memory>

using namespace lintbrook;
using namespace lintbrook::testing;

// The behaviour every list tab gets from the frame it is built on, checked once per tab: each
// tab is one row of a table (how to build it over a fixture, the texts it shows), and each frame
// behaviour one test that runs over the table.
namespace {

// One tab built over its fixture and shown. The fixture (fake home, safe list) outlives the view.
struct BuiltTab {
    // Tests hold a subclass through a pointer to this base, so the virtual destructor is what lets
    // the fixture, the safe list and the view be destroyed.
    virtual ~BuiltTab() = default;
    // Set by the subclass constructor and null until then. The subclass's tab member owns the
    // view, so neither this pointer nor rows may be used after the BuiltTab is gone.
    ui::ResultTabFrame* view = nullptr;
    ui::CheckRowDelegate* rows = nullptr;
    // One item every fixture holds: its name as the list shows it and the path Reveal opens.
    QString itemName;
    // The full path, compared exactly with what the reveal handler receives. The name alone would
    // not do: the Duplicates fixture has two files called disk.iso.
    QString itemPath;
    // The list row showing that item, after a scan.
    std::function<int()> itemRow;

    // Must run after the subclass constructor, which sets view; factory() keeps that order. The
    // fixed size gives the mouse and repaint tests the same room in every tab.
    void show() {
        view->resize(1000, 700);
        view->show();
    }
    // Runs a scan to its end, then lets pending events through so that the list is up to date
    // before a test asks for rows or rectangles. The scanner has to report that it is scanning as
    // soon as startScan() returns. A failed check here ends this helper only; the calling test
    // goes on but is still recorded as failed.
    void scan() const {
        view->startScan();
        QVERIFY(view->scanner()->isScanning());
        waitUntilIdle(*view->scanner());
        QCoreApplication::processEvents();
    }
    // The cast is not checked at run time, so a tab added to the table must have a scanner that
    // derives from SelectionScanner.
    [[nodiscard]] SelectionScanner* scanner() const {
        return static_cast<SelectionScanner*>(view->scanner());
    }
};

// What the tests expect of one tab. The rows in tabs() fill it by position, so a new or moved
// field means changing each row in the same order; several neighbours are QStrings, and the
// compiler would accept two of them swapped.
struct TabCase {
    const char* name;
    QString scanTitle;
    QString emptyText;
    QString deselect;
    QString trash;
    QString listName;        // the list's object name
    bool filters;            // whether the tab has a filter bar at all
    QStringList buttons;     // button texts shown after a scan of the fixture
    QStringList ownTabStops; // object names of the tab's own controls the Tab key must reach
    // Builds the tab over its fixture with `fillers` more items than the fixture's own.
    std::function<std::unique_ptr<BuiltTab>(int fillers)> build;
};

// Orphans: a fake home whose Linux data folders hold leftovers of removed programs; fillers are
// stale caches.
struct OrphanTab : BuiltTab {
    // The order of these members matters: the safe list needs system.home() when it is built, and
    // destruction runs backwards, so the view goes first and the safe list and fake home after it.
    FakeSystem system;
    std::shared_ptr<SafeList> safeList = std::make_shared<SafeList>(SafeList::directoryFor(system.home()));
    std::unique_ptr<OrphanTabView> tab;

    explicit OrphanTab(int fillers) {
        fakeDiskUsage(system);
        // Names are padded to three digits and each size differs: filler 3 is "Stale Cache 003"
        // with 1000 + 3 * 10 = 1030 bytes.
        for (int i = 0; i < fillers; ++i)
            system.homeFile(QStringLiteral(".cache/Stale Cache %1").arg(i, 3, 10, QLatin1Char('0')),
                            QByteArray(1000 + i * 10, 'c'));
        system.homeFile(QStringLiteral(".config/com.gone.alpha.conf"), QByteArray(700, 'p'));
        sizedFolder(system, QStringLiteral(".var/app/com.gone.sandbox"), 20);
        sizedFolder(system, QStringLiteral(".local/share/Gone Editor"), 40);
        tab = std::make_unique<OrphanTabView>(new OrphanScanner(system.host(), safeList));
        view = tab.get();
        rows = tab->rowDelegate();
        itemName = QStringLiteral("com.gone.sandbox");
        itemPath = system.home() + QStringLiteral("/.var/app/com.gone.sandbox");
        // Looks the row up afresh at each call, since a row is known only after a scan. Rows for
        // which the model has no item are passed over, and -1 means that the item is not listed.
        // The lambda holds `this`, so the object must stay where it was built, which the
        // unique_ptr from factory() ensures.
        itemRow = [this] {
            for (int row = 0; row < tab->model()->rowCount(); ++row)
                if (const OrphanItem* item = tab->model()->item(row); item && item->name == itemName)
                    return row;
            return -1;
        };
    }
};

// Duplicates: copies in Downloads and Documents; fillers are more pairs of copies.
struct DuplicatesTab : BuiltTab {
    FakeSystem system;
    std::shared_ptr<SafeList> safeList = std::make_shared<SafeList>(SafeList::directoryFor(system.home()));
    std::unique_ptr<DuplicatesTabView> tab;

    explicit DuplicatesTab(int fillers) {
        // Two pairs with no fillers: disk.iso with 200,000 bytes and note.txt with 12, each once
        // in Downloads and once in Documents.
        const QByteArray image(200000, 'i');
        system.homeFile(QStringLiteral("Downloads/disk.iso"), image);
        system.homeFile(QStringLiteral("Documents/Images/disk.iso"), image);
        system.homeFile(QStringLiteral("Downloads/note.txt"), "twelve bytes");
        system.homeFile(QStringLiteral("Documents/Archive/note.txt"), "twelve bytes");
        // A pair adds two files, so 400 fillers make 200 pairs and an odd number is rounded down.
        // The contents differ from pair to pair, which keeps them from joining into one large
        // group: pair 1 is 100 bytes of "1", pair 11 is 200 bytes of "1", and pairs 12 and 21 have
        // equal length but different text.
        for (int i = 0; i < fillers / 2; ++i) {
            const QByteArray content = QByteArray::number(i).repeated(100);
            const QString name = QStringLiteral("copy %1.txt").arg(i, 3, 10, QLatin1Char('0'));
            system.homeFile(QStringLiteral("Downloads/") + name, content);
            system.homeFile(QStringLiteral("Documents/") + name, content);
        }
        tab = std::make_unique<DuplicatesTabView>(new DuplicateScanner(system.host(), safeList));
        view = tab.get();
        rows = tab->rowDelegate();
        itemName = QStringLiteral("disk.iso");
        itemPath = system.home() + QStringLiteral("/Downloads/disk.iso");
        // Both copies are named disk.iso, so the row is picked by the end of its path. A view row
        // is first mapped to an index into the scanner's items; a negative result means a row with
        // no item behind it, and must be ruled out before at() is called.
        itemRow = [this] {
            ui::GroupedListModel* model = tab->model();
            for (int row = 0; row < model->rowCount(); ++row)
                if (const int source = model->sourceRow(row);
                    source >= 0 && tab->duplicateScanner()->items().at(source).path.endsWith(
                                       QStringLiteral("/Downloads/disk.iso")))
                    return row;
            return -1;
        };
    }
};

// Cleanup and Security: scanners fed their rows by one injected step, over a throw-away safe list.
struct CleanupTab : BuiltTab {
    // Counts the fixtures built in this process. Each gets a folder of its own in the shared home,
    // cleanup-fixture-1, then cleanup-fixture-2, so files left by one test are not among those of
    // the next.
    static inline int s_built = 0;
    QTemporaryDir safeDir;
    std::shared_ptr<SafeList> safeList = std::make_shared<SafeList>(safeDir.path());
    std::unique_ptr<CleanupTabView> tab;

    explicit CleanupTab(int fillers) {
        // The scanner offers only what exists in the home: the items are files there.
        const QString home =
            QDir::homePath() + QStringLiteral("/cleanup-fixture-") + QString::number(++s_built);
        // Writes a one-byte file whatever size is asked for: the size goes into the item as a
        // number, so movie.mkv can claim 2,000,000,000 bytes without filling the disk. `home` is
        // captured by reference, which is enough because the lambda is used only inside this
        // constructor.
        auto item = [&home](const QString& name, qint64 size, const QString& category) {
            const QString path = home + QLatin1Char('/') + name;
            writeFile(path, "x");
            return CleanupItem{.name = QFileInfo(path).fileName(),
                               .path = path,
                               .category = category,
                               .detail = QStringLiteral("detail of ") + QFileInfo(path).fileName(),
                               .size = size};
        };
        // Their three categories are the ones the table expects as filter buttons. Fillers bring
        // in a fourth, Homebrew, so the button texts are compared only on a tab built without
        // fillers.
        QList<CleanupItem> items{item(QStringLiteral("movie.mkv"), 2000000000, QStringLiteral("Large Files")),
                                 item(QStringLiteral("DerivedData"), 900000000, QStringLiteral("Dev Caches")),
                                 item(QStringLiteral("old.zip"), 2000000, QStringLiteral("Old Downloads"))};
        // Sizes fall by one from 1000, so filler 399 has 601 bytes. All are smaller than the three
        // items above and stay positive for up to 1000 fillers.
        for (int i = 0; i < fillers; ++i)
            items.append(item(QStringLiteral("filler %1").arg(i), 1000 - i, QStringLiteral("Homebrew")));
        // The step captures the items by value because it runs during a scan, long after this
        // constructor and its local list are gone.
        QList<CleanupStep> steps{{QStringLiteral("Fixture step..."), 0.5,
                                  [items](const Host&, const ScanLimits&, SkipNotes&) { return items; }}};
        tab = std::make_unique<CleanupTabView>(new CleanupScanner(Host(), safeList, steps));
        view = tab.get();
        rows = tab->rowDelegate();
        itemName = QStringLiteral("DerivedData");
        itemPath = home + QStringLiteral("/DerivedData");
        // Asks the model for the accessible text, the same text that assistive technology gets, so
        // this lookup depends on rows being named after their item. It returns -1 before a scan,
        // when nothing is listed.
        itemRow = [this] {
            const QAbstractItemModel* model =
                part<QAbstractItemView>(tab.get(), QStringLiteral("items"))->model();
            for (int row = 0; row < model->rowCount(); ++row)
                if (model->index(row, 0).data(Qt::AccessibleTextRole).toString() == itemName)
                    return row;
            return -1;
        };
    }
};

struct SecurityTab : BuiltTab {
    QTemporaryDir safeDir;
    std::shared_ptr<SafeList> safeList = std::make_shared<SafeList>(safeDir.path());
    std::unique_ptr<SecurityTabView> tab;

    explicit SecurityTab(int fillers) {
        // The paths are labels only: unlike the Cleanup fixture, this one creates no files. The
        // name is the last part of the path, so "/fixture/second" is listed as "second".
        auto finding = [](const QString& path, ThreatLevel threat) {
            return SecurityFinding{.name = QFileInfo(path).fileName(),
                                   .path = path,
                                   .category = QStringLiteral("Fixture"),
                                   .detail = QStringLiteral("detail of ") + path,
                                   .threat = threat};
        };
        QList<SecurityFinding> findings{finding(QStringLiteral("/fixture/first"), ThreatLevel::warning),
                                        finding(QStringLiteral("/fixture/second"), ThreatLevel::danger)};
        // Every third filler is a warning and the others are clean: 0, 3 and 6 warn, 1, 2, 4 and 5
        // do not. The two findings above come first in the list, so the entry at index 7, given a
        // long detail below, is filler 5.
        for (int i = 0; i < fillers; ++i)
            findings.append(finding(QStringLiteral("/fixture/filler/%1").arg(i),
                                    i % 3 ? ThreatLevel::clean : ThreatLevel::warning));
        // Rows are as tall as their detail: one that wraps among the fillers.
        if (fillers > 7)
            findings[7].detail = QString(QStringLiteral("a detail long enough to wrap ")).repeated(10);
        // Holds its own copy of the findings, so changes to the local list have to be made before
        // this line to show up in a scan.
        QList<SecurityCheck> checks{{QStringLiteral("Fixture step..."), 0.5,
                                     [findings](const security::Audit&) { return findings; }}};
        tab = std::make_unique<SecurityTabView>(new SecurityScanner(Host(), safeList, checks));
        view = tab.get();
        rows = tab->rowDelegate();
        itemName = QStringLiteral("second");
        itemPath = QStringLiteral("/fixture/second");
        itemRow = [this] {
            const QAbstractItemModel* model =
                part<QAbstractItemView>(tab.get(), QStringLiteral("findings"))->model();
            for (int row = 0; row < model->rowCount(); ++row)
                if (model->index(row, 0).data(Qt::AccessibleTextRole).toString() == itemName)
                    return row;
            return -1;
        };
    }
};

// Gives all subclasses one signature so that they fit in the table. The tab is shown here, once
// its constructor has finished and view is set, and is then handed over as a base pointer that the
// test owns.
template <class Tab> std::function<std::unique_ptr<BuiltTab>(int)> factory() {
    return [](int fillers) {
        auto built = std::make_unique<Tab>(fillers);
        built->show();
        return std::unique_ptr<BuiltTab>(std::move(built));
    };
}

// Built at the first call and kept for the rest of the run, so references to its rows stay valid.
// The position of a row is the number that tabTable() passes to the tests. No tab is built here;
// that happens when a test calls build.
const QList<TabCase>& tabs() {
    static const QList<TabCase> table{
        {"orphans",
         QStringLiteral("Scan"),
         QStringLiteral("Click Scan to find orphaned files"),
         QStringLiteral("Deselect"),
         QStringLiteral("Move to Trash"),
         QStringLiteral("orphanList"),
         true,
         {QStringLiteral("Scan"), QStringLiteral("All"), QStringLiteral("Safe"),
          QStringLiteral("Probably Safe"), QStringLiteral("Review First"), QStringLiteral("Select All Safe"),
          QStringLiteral("Mark Safe"), QStringLiteral("Deselect"), QStringLiteral("Move to Trash")},
         {QStringLiteral("filterField"), QStringLiteral("selectAllSafe")},
         factory<OrphanTab>()},
        {"cleanup",
         QStringLiteral("Cleanup Scan"),
         QStringLiteral("Click Cleanup Scan to find reclaimable space"),
         QStringLiteral("Deselect"),
         QStringLiteral("Move to Trash"),
         QStringLiteral("items"),
         true,
         {QStringLiteral("Cleanup Scan"), QStringLiteral("All"), QStringLiteral("Dev Caches"),
          QStringLiteral("Large Files"), QStringLiteral("Old Downloads"), QStringLiteral("Mark Safe"),
          QStringLiteral("Deselect"), QStringLiteral("Move to Trash")},
         {},
         factory<CleanupTab>()},
        {"duplicates",
         QStringLiteral("Find Duplicates"),
         QStringLiteral("Click Find Duplicates to scan"),
         QStringLiteral("Deselect All"),
         QStringLiteral("Delete Selected"),
         QStringLiteral("duplicateList"),
         false,
         {QStringLiteral("Find Duplicates"), QStringLiteral("Mark Safe"), QStringLiteral("Deselect All"),
          QStringLiteral("Delete Selected")},
         {},
         factory<DuplicatesTab>()},
        {"security",
         QStringLiteral("Security Scan"),
         QStringLiteral("Click Security Scan to check for threats"),
         QStringLiteral("Deselect"),
         QStringLiteral("Move to Trash"),
         QStringLiteral("findings"),
         true,
         {QStringLiteral("Security Scan"), QStringLiteral("All"), QStringLiteral("Danger"),
          QStringLiteral("Warning"), QStringLiteral("Suspicious"), QStringLiteral("Clean"),
          QStringLiteral("Select Threats"), QStringLiteral("Mark Safe"), QStringLiteral("Deselect"),
          QStringLiteral("Move to Trash")},
         {QStringLiteral("categoryChooser")},
         factory<SecurityTab>()},
    };
    return table;
}

// Returns an empty string when the object has no accessible interface, so a comparison with a
// visible text fails with a message instead of crashing on a null pointer.
QString accessibleName(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// The buttons of the selection bar: the frame's three and the tab's own actions.
QList<QPushButton*> barButtons(const QWidget* view) {
    // Finds buttons at any depth and hidden ones too, so a button that is enabled while out of
    // sight is also caught.
    return part<QWidget>(view, QStringLiteral("selectionBar"))->findChildren<QPushButton*>();
}

} // namespace

class TabFrameTest : public QObject {
    Q_OBJECT

    // Every test runs over the table of tabs.
    static void tabTable() {
        // The column carries an index rather than the TabCase itself, as a plain int needs no
        // registration with Qt's type system. The row is named after the tab, so a failure says
        // which one it was.
        QTest::addColumn<int>("tab");
        for (int i = 0; i < tabs().size(); ++i)
            QTest::newRow(tabs().at(i).name) << i;
    }

private Q_SLOTS:
    void initTestCase() {
        LintbrookApp::applyLook();
        // Catches a tab dropped from the table, which would otherwise just mean fewer tests.
        // Adding a tab means raising this number.
        QCOMPARE(tabs().size(), 4);
    }
    // Qt Test calls this after every test row, failed ones included. The handlers installed by the
    // tests refer to a local list, so one left in place would point at a list that no longer
    // exists.
    void cleanup() { ui::setRevealHandlerForTesting({}); }

    // Only the invitation to scan: no filters, no list, nothing to act on.
    void beforeTheFirstScan_data() { tabTable(); }
    void beforeTheFirstScan() {
        QFETCH(int, tab);
        const TabCase& expected = tabs().at(tab);
        const auto built = expected.build(0);
        QWidget* view = built->view;
        auto* scanButton = part<QPushButton>(view, QStringLiteral("scanButton"));
        QCOMPARE(scanButton->text(), expected.scanTitle);
        QVERIFY(scanButton->isEnabled());
        QVERIFY(!part<QProgressBar>(view, QStringLiteral("scanProgress"))->isVisible());
        QCOMPARE(part<QLabel>(view, QStringLiteral("scanStatus"))->text(), QStringLiteral("Ready to scan"));
        auto* empty = part<ui::EmptyState>(view, QStringLiteral("emptyState"));
        QVERIFY(empty->isVisible());
        QCOMPARE(empty->text(), expected.emptyText);
        QVERIFY(!part<QWidget>(view, expected.listName)->isVisible());
        QVERIFY(!part<QWidget>(view, QStringLiteral("filterBar"))->isVisible());
        QVERIFY(!part<QLabel>(view, QStringLiteral("selectionText"))->isVisible());
        QCOMPARE(part<QPushButton>(view, QStringLiteral("deselect"))->text(), expected.deselect);
        QCOMPARE(part<QPushButton>(view, QStringLiteral("moveToTrash"))->text(), expected.trash);
        const QList<QPushButton*> bar = barButtons(view);
        // Makes sure that the loop below has buttons to check; over an empty bar it would pass
        // without testing anything.
        QVERIFY(bar.size() >= 3);
        for (QPushButton* button : bar)
            QVERIFY2(!button->isEnabled(), qPrintable(button->text()));
    }

    // While the scan runs: progress, no Scan button, and an empty list rather than the
    // invitation to scan; afterwards the header and bar follow the result.
    void whileAndAfterAScan_data() { tabTable(); }
    void whileAndAfterAScan() {
        QFETCH(int, tab);
        const TabCase& expected = tabs().at(tab);
        const auto built = expected.build(0);
        QWidget* view = built->view;
        auto* scanButton = part<QPushButton>(view, QStringLiteral("scanButton"));
        auto* progress = part<QProgressBar>(view, QStringLiteral("scanProgress"));
        auto* status = part<QLabel>(view, QStringLiteral("scanStatus"));
        // Pressing the button starts the scan; nothing runs the event loop until it is checked.
        scanButton->click();
        QVERIFY(built->scanner()->isScanning());
        QVERIFY(!scanButton->isEnabled());
        QVERIFY(progress->isVisible());
        QCOMPARE(status->text(), built->scanner()->statusText());
        QVERIFY(!part<QWidget>(view, QStringLiteral("emptyState"))->isVisible());
        QVERIFY(part<QWidget>(view, expected.listName)->isVisible());
        QVERIFY(!part<QWidget>(view, QStringLiteral("filterBar"))->isVisible());
        for (QPushButton* button : barButtons(view))
            QVERIFY2(!button->isEnabled(), qPrintable(button->text()));

        waitUntilIdle(*built->scanner());
        // No processEvents() follows the wait, unlike in BuiltTab::scan(), so the header and the
        // bar have to be right by the time waitUntilIdle() returns.
        QVERIFY(scanButton->isEnabled());
        QVERIFY(!progress->isVisible());
        QCOMPARE(status->text(), built->scanner()->statusText());
        // The comparison above would also pass if the scanner and the label both still held their
        // first text, so that text is ruled out here.
        QVERIFY(status->text() != QStringLiteral("Ready to scan"));
        QVERIFY(!part<QWidget>(view, QStringLiteral("emptyState"))->isVisible());
        QVERIFY(part<QWidget>(view, expected.listName)->isVisible());
        QCOMPARE(part<QWidget>(view, QStringLiteral("filterBar"))->isVisible(), expected.filters);
        // Items but no selection: only Deselect (and the tab's own actions) can act.
        QVERIFY(part<QPushButton>(view, QStringLiteral("deselect"))->isEnabled());
        QVERIFY(!part<QPushButton>(view, QStringLiteral("markSafe"))->isEnabled());
        QVERIFY(!part<QPushButton>(view, QStringLiteral("moveToTrash"))->isEnabled());
        QVERIFY(!part<QLabel>(view, QStringLiteral("selectionText"))->isVisible());
    }

    // Every control is found by assistive technology under the text it shows, and a row under
    // its item's name.
    void accessibleNamesAreTheVisibleTexts_data() { tabTable(); }
    void accessibleNamesAreTheVisibleTexts() {
        QFETCH(int, tab);
        const TabCase& expected = tabs().at(tab);
        const auto built = expected.build(0);
        built->scan();
        QStringList names;
        // Includes hidden buttons. Those without text are skipped, since they have no visible text
        // to compare the name with.
        for (QAbstractButton* button : built->view->findChildren<QAbstractButton*>()) {
            if (button->text().isEmpty())
                continue;
            QCOMPARE(accessibleName(button), button->text());
            names.append(button->text());
        }
        // Checks in one direction only: each expected text must be there, while further buttons do
        // not fail the test.
        for (const QString& text : expected.buttons)
            QVERIFY2(names.contains(text), qPrintable(text));
        auto* list = part<QAbstractItemView>(built->view, expected.listName);
        // If the item is not listed, itemRow() gives -1 and this index is invalid; its text is
        // then empty and the comparison fails.
        const QModelIndex row = list->model()->index(built->itemRow(), 0);
        QCOMPARE(row.data(Qt::AccessibleTextRole).toString(), built->itemName);
        QVERIFY(row.flags() & Qt::ItemIsUserCheckable);
    }

    // The folder button reveals the item and leaves its tick alone; the rest of the row ticks.
    void revealDoesNotTick_data() { tabTable(); }
    void revealDoesNotTick() {
        QFETCH(int, tab);
        const TabCase& expected = tabs().at(tab);
        const auto built = expected.build(0);
        built->scan();
        QStringList revealed;
        ui::setRevealHandlerForTesting([&](const QString& path) { revealed.append(path); });
        auto* list = part<QAbstractItemView>(built->view, expected.listName);
        const QModelIndex index = list->model()->index(built->itemRow(), 0);
        // Scrolling comes first because visualRect() answers in viewport coordinates, which shift
        // when the list scrolls, and a click outside the viewport would miss the row.
        list->scrollTo(index);
        const QRect row = list->visualRect(index);
        QVERIFY(row.isValid());

        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, built->rows->revealRect(row).center());
        QCOMPARE(revealed, QStringList{built->itemPath});
        QCOMPARE(built->scanner()->selectedCount(), 0);

        // The three clicks take the selected count from 0 to 1 and back to 0: the folder button
        // leaves it alone, the row's content ticks, and the checkbox unticks. The reveal count
        // stays at 1, which shows that neither of the last two clicks also opened the folder.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, built->rows->contentRect(row).center());
        QCOMPARE(built->scanner()->selectedCount(), 1);
        QCOMPARE(index.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, built->rows->checkboxRect(row).center());
        QCOMPARE(built->scanner()->selectedCount(), 0);
        QCOMPARE(revealed.size(), 1);
    }

    // The keyboard does what the mouse does: Space ticks the current row, Enter reveals it.
    void keyboardTicksAndReveals_data() { tabTable(); }
    void keyboardTicksAndReveals() {
        QFETCH(int, tab);
        const TabCase& expected = tabs().at(tab);
        const auto built = expected.build(0);
        built->scan();
        QStringList revealed;
        ui::setRevealHandlerForTesting([&](const QString& path) { revealed.append(path); });
        auto* list = part<QAbstractItemView>(built->view, expected.listName);
        const QModelIndex index = list->model()->index(built->itemRow(), 0);
        list->setFocus();
        // Both keys act on the current row, so it is set explicitly. Doing so must not tick the
        // row, or the first Space would untick it and the count would be 0 instead of 1.
        list->setCurrentIndex(index);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(built->scanner()->selectedCount(), 1);
        QCOMPARE(index.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QTest::keyClick(list, Qt::Key_Return);
        QCOMPARE(revealed, QStringList{built->itemPath});
        QCOMPARE(built->scanner()->selectedCount(), 1);
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(built->scanner()->selectedCount(), 0);
    }

    // A tick announces one changed row and must not lay the whole list out again: with 50,000
    // rows that would cost as much as a new scan result on every click. Only the rows on screen
    // are measured (to paint them).
    void aTickRepaintsOneRow_data() { tabTable(); }
    void aTickRepaintsOneRow() {
        QFETCH(int, tab);
        const TabCase& expected = tabs().at(tab);
        // Far more rows than fit in a view 700 pixels high, so that measuring the visible rows and
        // measuring all of them give clearly different counts.
        constexpr int kFillers = 400;
        const auto built = expected.build(kFillers);
        built->scan();
        auto* list = part<QAbstractItemView>(built->view, expected.listName);
        const int rows = list->model()->rowCount();
        QVERIFY2(rows >= kFillers, qPrintable(QString::number(rows)));
        QAbstractItemDelegate* own = list->itemDelegate();
        // Stands in for the tab's delegate and counts the calls for size hints and painting. The
        // full layout and repaint that follow get the expensive first measuring done before
        // counting starts, and the paint check proves that the list really uses the wrapper.
        CountingDelegate counting(own);
        list->setItemDelegate(&counting);
        list->doItemsLayout();
        list->viewport()->repaint();
        QCoreApplication::processEvents();
        QVERIFY(counting.paints > 0);

        const QModelIndex index = list->model()->index(built->itemRow(), 0);
        list->scrollTo(index);
        QCoreApplication::processEvents();
        // Created, and the counters zeroed, only after the scrolling has been dealt with, so that
        // what is counted belongs to the click.
        QSignalSpy changed(list->model(), &QAbstractItemModel::dataChanged);
        counting.sizeHints = 0;
        counting.paints = 0;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          built->rows->contentRect(list->visualRect(index)).center());
        list->viewport()->repaint();
        QCoreApplication::processEvents();
        QCOMPARE(built->scanner()->selectedCount(), 1);
        QCOMPARE(changed.count(), 1);
        // Both ends of the announced range must be the clicked row. A single signal covering the
        // whole list would pass the count above but fail here.
        QCOMPARE(changed.first().at(0).value<QModelIndex>().row(), index.row());
        QCOMPARE(changed.first().at(1).value<QModelIndex>().row(), index.row());
        QVERIFY(counting.paints > 0);
        // A quarter of the rows is a generous limit for the visible ones: with 402 rows it is 402
        // / 4 = 100, so 99 measurements pass, while a full layout would need at least 402.
        QVERIFY2(counting.sizeHints < rows / 4, qPrintable(QString::number(counting.sizeHints)));
        // The list does not own its delegate and outlives this one, which is destroyed at the end
        // of the function before `built` is. The tab's own delegate therefore has to go back
        // first.
        list->setItemDelegate(own);
    }

    // Tab walks the screen: the header, the filters (the tab's own among them), the list, then
    // the selection bar, left to right within each.
    void tabOrderFollowsTheScreen_data() { tabTable(); }
    void tabOrderFollowsTheScreen() {
        QFETCH(int, tab);
        const TabCase& expected = tabs().at(tab);
        const auto built = expected.build(0);
        built->scan();
        auto* list = part<QAbstractItemView>(built->view, expected.listName);
        const QModelIndex index = list->model()->index(built->itemRow(), 0);
        // One row is ticked because a disabled button cannot take the focus: with nothing
        // selected, Move to Trash is disabled and the walk would pass it by.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          built->rows->contentRect(list->visualRect(index)).center());
        QCOMPARE(built->scanner()->selectedCount(), 1);
        const QList<QWidget*> walked =
            tabWalk(built->view, part<QWidget>(built->view, QStringLiteral("scanButton")));
        QVERIFY(walked.contains(list));
        QVERIFY(walked.contains(part<QWidget>(built->view, QStringLiteral("moveToTrash"))));
        for (const QString& name : expected.ownTabStops)
            QVERIFY2(walked.contains(part<QWidget>(built->view, name)), qPrintable(name));
        // Filled in by followsTheScreen() so that a failure can say what was out of order. The
        // same four areas are passed for every tab, in the order in which they must be reached.
        QString why;
        QVERIFY2(followsTheScreen(walked, built->view,
                                  {QStringLiteral("scanHeader"), QStringLiteral("filterBar"),
                                   expected.listName, QStringLiteral("selectionBar")},
                                  expected.listName, &why),
                 qPrintable(why));
    }
};

int main(int argc, char** argv) {
    // Nothing here moves to the Trash; should a fault make it, a throw-away home's Trash.
    const ThrowAwayHome home;
    // Created after the home and so destroyed before it. The home must be in place before any tab
    // is built, since CleanupTab writes its files below QDir::homePath().
    QApplication app(argc, argv);
    TabFrameTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tabframe.moc"
