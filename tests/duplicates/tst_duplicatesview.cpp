/*
 * Drives the duplicates tab as a user would, with clicks, keys and real scans of small made-up
 * home folders, then checks the widgets, the painted rows and the files on disk. Home writes the
 * files and Tab shows a view whose scanner reads them. Rows are looked up by path through the
 * model and the scanner's items, so a test first runs scan() or puts in a list of its own.
 * Deleting goes from ticked rows through a confirmation box that does not block, after which the
 * test waits for the scanner to be idle again before it looks at the result.
 */
#include "app/LintbrookApp.h"
#include "core/ByteCount.h"
#include "core/Host.h"
#include "core/SafeList.h"
#include "duplicates/DuplicateFolders.h"
#include "duplicates/DuplicateScanner.h"
#include "duplicates/views/DuplicateFoldersDialog.h"
#include "duplicates/views/DuplicateGroupHeader.h"
#include "duplicates/views/DuplicateRow.h"
#include "duplicates/views/DuplicatesTabView.h"
#include "support/Fixture.h"
#include "support/ViewTesting.h"
#include "ui/GroupedListView.h"
#include "ui/Reveal.h"
#include "ui/ScanHeader.h"
#include "ui/Style.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>

using namespace lintbrook;
using namespace lintbrook::testing;

namespace {

// Three groups: a 200 KB disk image twice, a photo three times, a 12-byte note twice.
struct Home {
    // Declared before safeList, whose initialiser asks it for the home folder.
    FakeSystem system;
    std::shared_ptr<SafeList> safeList = std::make_shared<SafeList>(SafeList::directoryFor(system.home()));

    Home() {
        // The three sizes, 200000, 5000 and 12 bytes, are far apart, so the order of the groups by
        // size is never in doubt. Copies of a group share their bytes exactly; a change to one of
        // them would break up its group and upset the counts in the tests.
        const QByteArray image(200000, 'i');
        system.homeFile(QStringLiteral("Downloads/disk.iso"), image);
        system.homeFile(QStringLiteral("Documents/Images/disk.iso"), image);
        const QByteArray photo(5000, 'p');
        system.homeFile(QStringLiteral("Downloads/photo.jpg"), photo);
        system.homeFile(QStringLiteral("Documents/photo.jpg"), photo);
        system.homeFile(QStringLiteral("Documents/Archive/photo.jpg"), photo);
        system.homeFile(QStringLiteral("Downloads/note.txt"), "twelve bytes");
        system.homeFile(QStringLiteral("Documents/Archive/note.txt"), "twelve bytes");
    }
};

// Sets the modification time of the home-relative `relative` to noon UTC of `day`.
void setModified(const FakeSystem& system, const QString& relative, const QDate& day) {
    // utimensat() takes the path as bytes in the file system's encoding, not as a QString.
    const QByteArray path = QFile::encodeName(system.home() + QLatin1Char('/') + relative);
    // Noon leaves almost twelve hours either way before a local time zone would put the moment on
    // another day.
    const timespec when{
        static_cast<time_t>(QDateTime(day, QTime(12, 0), QTimeZone::utc()).toSecsSinceEpoch()), 0};
    // The first entry is the access time, the second the modification time; both get the same
    // moment.
    const timespec times[2]{when, when};
    // AT_FDCWD plays no part for an absolute path. With AT_SYMLINK_NOFOLLOW a link would be dated
    // itself, not the file it points to.
    QVERIFY(::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
}

// The scanner with its list writable, for a list in an order no scan makes.
class TestScanner : public DuplicateScanner {
public:
    using DuplicateScanner::DuplicateScanner;
    using ListScanner<CleanupItem>::replaceItems;
};

// A shown duplicates tab over the files of a Home, with lookups by the end of a path. The tests
// declare the Home first, so it is destroyed after the tab that reads from it.
struct Tab {
    DuplicatesTabView view;

    // The scanner is made as a TestScanner, and the tests that put in their own list rely on that
    // when they cast scanner() back to it.
    explicit Tab(Home& home)
        : view(new TestScanner(home.system.host(), home.safeList)) {
        // The view needs a real size and must be shown: isVisible() is false for the parts of a
        // window that is not shown, and clicks and grabs go by the laid-out rows.
        view.resize(1000, 700);
        view.show();
    }

    [[nodiscard]] DuplicateScanner* scanner() const { return view.duplicateScanner(); }
    [[nodiscard]] ui::GroupedListModel* model() const { return view.model(); }
    [[nodiscard]] ui::GroupedListView* list() const {
        return part<ui::GroupedListView>(&view, QStringLiteral("duplicateList"));
    }

    // Runs one scan to its end. The scanner has to report that it is scanning as soon as
    // startScan() returns, otherwise the wait below could pass before anything was read.
    void scan() {
        view.startScan();
        QVERIFY(scanner()->isScanning());
        QTRY_VERIFY_WITH_TIMEOUT(!scanner()->isScanning(), 60000);
        // One more turn of the event loop delivers what was queued as the scan ended, before the
        // test reads the list.
        QCoreApplication::processEvents();
    }

    // The list row showing the copy whose path ends with `suffix`.
    [[nodiscard]] int rowOf(const QString& suffix) const {
        // Start the suffix with a slash and a folder: "/Documents/photo.jpg" does not match
        // Documents/Archive/photo.jpg, while "photo.jpg" alone would match whichever of the three
        // copies comes first.
        for (int row = 0; row < model()->rowCount(); ++row) {
            // A negative source row marks a row without a file, such as a group header, and must
            // be ruled out before it is used as an index into the items.
            const int source = model()->sourceRow(row);
            if (source >= 0 && scanner()->items().at(source).path.endsWith(suffix))
                return row;
        }
        // Tests also use -1 as the proof that a copy has left the list.
        return -1;
    }
    // Where the copy's row lies, in viewport coordinates. It scrolls the list as a side effect,
    // since a row out of sight has no place in the viewport to click or grab.
    [[nodiscard]] QRect rectOf(const QString& suffix) const {
        const QModelIndex index = model()->index(rowOf(suffix));
        list()->scrollTo(index);
        return list()->visualRect(index);
    }
    void clickRow(const QString& suffix) const {
        // The click goes to the middle of the row, not to the tick box, and the tests count on it
        // to toggle the tick. It is sent to the viewport because that is the widget which receives
        // the mouse in an item view.
        const QRect rect = rectOf(suffix);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          QPoint(rect.center().x(), rect.center().y()));
    }
    // Goes from the path to its row, from the row to its group, and from the group's key to the
    // header widget. The copy has to be in the list, as there is no group to look up otherwise.
    [[nodiscard]] DuplicateGroupHeader* headerOf(const QString& suffix) const {
        const int group = model()->groupIndexOfRow(rowOf(suffix));
        return view.groupHeader(model()->groups().at(group).key);
    }
    // The header names of the groups, top to bottom.
    [[nodiscard]] QStringList headerNames() const {
        // Read from the header widgets and not from the items, so it covers the order of the
        // groups as well as what their headers say.
        QStringList names;
        for (const ui::GroupedListModel::Group& group : model()->groups())
            names.append(view.groupHeader(group.key)->nameLabel()->text());
        return names;
    }

    // How many pixels of the row are clearly red and clearly green (the verdict's colour).
    [[nodiscard]] QPair<int, int> verdictPixels(const QString& suffix) const {
        // The result is red first, green second. The rectangle is taken before the grab because
        // rectOf() may scroll the list.
        const QRect rect = rectOf(suffix);
        const QImage image = list()->viewport()->grab(rect).toImage();
        int red = 0;
        int green = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                // The limits leave out greys and pale tints: (200, 40, 40) counts as red and (40,
                // 180, 80) as green, while (200, 200, 200) counts as neither. No pixel can count
                // as both, since red needs a red part above 180 and green one below 120.
                // Anti-aliasing and screen scaling change the totals, so tests compare them with 0
                // or "more than 10".
                if (c.red() > 180 && c.green() < 120 && c.blue() < 120)
                    ++red;
                if (c.green() > 150 && c.red() < 120 && c.blue() < 140)
                    ++green;
            }
        }
        return {red, green};
    }
    // The row's background, just right of the tick box.
    [[nodiscard]] QColor background(const QString& suffix) const {
        const QRect rect = rectOf(suffix);
        const QImage image = list()->viewport()->grab(rect).toImage();
        // The grabbed image starts at the row's own top left corner, so the delegate is asked
        // about a rectangle of the same size placed at the origin. Two pixels to the right and two
        // down stay clear of the box's edge.
        return image.pixelColor(view.rowDelegate()->checkboxRect(QRect(QPoint(), rect.size())).right() + 2,
                                2);
    }

    // Answers the open confirmation by clicking the button with exactly this text, then waits for
    // the box to be gone.
    void confirm(const QString& button) const {
        // A QPointer turns null when the box is destroyed, which is what the wait at the end looks
        // for; a plain pointer would be left dangling.
        QPointer<QMessageBox> alert = view.confirmation();
        QVERIFY(alert);
        // If no button has this text nothing is clicked, the box stays, and the wait below fails
        // the test.
        for (QAbstractButton* candidate : alert->buttons())
            if (candidate->text() == button)
                candidate->click();
        QTRY_VERIFY(!alert);
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the test of the same name, which then runs once for each row.
class DuplicatesViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test, so every view is made with the application's look; the
    // colour checks depend on what is painted.
    void initTestCase() { LintbrookApp::applyLook(); }
    // Runs after each test and after each row of a table, so a handler set in one of them cannot
    // reach the next.
    void cleanup() { ui::setRevealHandlerForTesting({}); }

    // On a French Linux account the hint names the folders the scan really reads.
    void scopeNoteNamesTheUserFolders() {
        FakeSystem system;
        const auto safeList = std::make_shared<SafeList>(SafeList::directoryFor(system.home()));
        // The literal is broken after \xA9 on purpose: a hex escape takes in all hex digits that
        // follow, so the "c" of "chargements" would become part of it.
        system.homeFile(QStringLiteral(".config/user-dirs.dirs"),
                        "XDG_DOWNLOAD_DIR=\"$HOME/T\xC3\xA9l\xC3\xA9"
                        "chargements\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
        Host host = system.host();
        // Set explicitly so that the test reads the same folders on whatever platform it runs, and
        // before the view is built, since the label is read without any scan.
        host.setProfile(Host::Profile::Linux);
        DuplicatesTabView view(new DuplicateScanner(host, safeList));
        QCOMPARE(part<QLabel>(&view, QStringLiteral("scopeNote"))->text(),
                 QString::fromUtf8("Scans: ~/Téléchargements & ~/Documents"));
    }

    // Without a scan the default folders are already named, Downloads before Documents, and the
    // hint stands in place of a list.
    void beforeAnyScan() {
        Home home;
        Tab tab(home);
        QCOMPARE(part<QLabel>(&tab.view, QStringLiteral("scopeNote"))->text(),
                 QStringLiteral("Scans: ~/Downloads & ~/Documents"));
        QVERIFY(part<QLabel>(&tab.view, QStringLiteral("emptyHint"))->isVisible());
        QCOMPARE(part<QLabel>(&tab.view, QStringLiteral("emptyHint"))->text(),
                 QStringLiteral("Check the copies you want to delete, leave the one to keep unchecked"));
    }

    void groupsLargestFirstWithTheirHeaders() {
        Home home;
        Tab tab(home);
        tab.scan();
        QVERIFY(!tab.view.emptyState()->isVisible());
        QCOMPARE(tab.headerNames(), QStringList({"disk.iso", "photo.jpg", "note.txt"}));
        // The groups never close: no key or action folds one away, as nothing would reopen it.
        auto* list = tab.view.findChild<ui::GroupedListView*>(QStringLiteral("duplicateList"));
        const int headerRow = tab.model()->groups().first().headerRow;
        // Closing is tried in three ways: the action must not be offered, keys on the header must
        // do nothing, and triggering the action by name must be refused. The unchanged row count
        // then shows that no rows were hidden.
        QVERIFY(!list->groupActions(headerRow).contains(QStringLiteral("Collapse")));
        const int rows = tab.model()->rowCount();
        // Keys act on the current row, so the header has to be made current before they are sent.
        list->setCurrentIndex(tab.model()->index(headerRow));
        QTest::keyClick(list, Qt::Key_Space);
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(!list->triggerGroupAction(headerRow, QStringLiteral("Collapse")));
        QCOMPARE(tab.model()->rowCount(), rows);
        DuplicateGroupHeader* photos = tab.headerOf(QStringLiteral("/Downloads/photo.jpg"));
        QCOMPARE(photos->countBadge()->text(), QStringLiteral("3 copies"));
        // The header gives the size of one copy, 5000 bytes, not the 15000 of all three together.
        QCOMPARE(photos->sizeLabel()->text(), formatByteCount(5000));
        // "Deselect All" is there to use as soon as there is a list, ticked or not.
        QVERIFY(frame(&tab.view).deselect->isEnabled());
        // These two act on ticked copies, so with nothing ticked they stay disabled.
        QVERIFY(!frame(&tab.view).markSafe->isEnabled());
        QVERIFY(!frame(&tab.view).trash->isEnabled());

        // Whatever the order of the list, the largest files come first.
        auto* scanner = static_cast<TestScanner*>(tab.scanner());
        // Reversed, the list starts with the smallest group. The names must come out as before,
        // which shows that the order is made from the sizes and not taken from the scan.
        QList<CleanupItem> reversed = scanner->items();
        std::reverse(reversed.begin(), reversed.end());
        scanner->replaceItems(reversed);
        // Lets queued updates reach the list before the names are read again.
        QCoreApplication::processEvents();
        QCOMPARE(tab.headerNames(), QStringList({"disk.iso", "photo.jpg", "note.txt"}));
    }

    // Compares the painted row before and after a click, as the verdict and the tint are drawn in
    // the row and have no widget to ask.
    void tickedCopyReadsDelete() {
        Home home;
        Tab tab(home);
        tab.scan();
        const QString ticked = QStringLiteral("/Documents/photo.jpg");
        const QString kept = QStringLiteral("/Downloads/photo.jpg");
        // Sampled before the click, since the tint can only be told by comparing with the
        // untouched row.
        const QColor plain = tab.background(ticked);
        const auto [redBefore, greenBefore] = tab.verdictPixels(ticked);
        QVERIFY(greenBefore > 10);
        QCOMPARE(redBefore, 0);

        tab.clickRow(ticked);
        QCOMPARE(tab.scanner()->selectedCount(), 1);
        const auto [red, green] = tab.verdictPixels(ticked);
        QVERIFY2(red > 10, qPrintable(QString::number(red)));
        QCOMPARE(green, 0);
        const QColor tinted = tab.background(ticked);
        QVERIFY(tinted != plain);
        // The tint may be faint, so the check asks only that red is not exceeded by another part
        // of the colour, not for an exact shade.
        QVERIFY(tinted.red() >= tinted.green() && tinted.red() >= tinted.blue());
        // The other copies keep their green "Keep".
        QVERIFY(tab.verdictPixels(kept).second > 10);
        QCOMPARE(tab.verdictPixels(kept).first, 0);

        QCOMPARE(frame(&tab.view).selection->text(),
                 QStringLiteral("1 marked for deletion (") + formatByteCount(5000) + QLatin1Char(')'));
        QVERIFY(frame(&tab.view).markSafe->isEnabled());
        QVERIFY(frame(&tab.view).trash->isEnabled());
        // Where the scanned folders cannot clone files, there is no storage to share, ticked or not.
        QVERIFY(part<QPushButton>(&tab.view, QStringLiteral("shareStorage"))->isHidden());
    }

    // Goes through the confirmation twice: cancelled, which must leave the tick in place, then
    // accepted, which must remove the file and its row.
    void trashOneOfTwo() {
        Home home;
        Tab tab(home);
        tab.scan();
        tab.clickRow(QStringLiteral("/Documents/Archive/note.txt"));
        frame(&tab.view).trash->click();
        // The click has already returned here while the box is still open, so the box must not
        // block; otherwise the test could never answer it.
        QCOMPARE(tab.view.confirmation()->text(), QStringLiteral("Delete 1 duplicate files?"));
        QCOMPARE(tab.view.confirmation()->informativeText(),
                 formatByteCount(12) + QStringLiteral(" will be moved to Trash."));
        tab.confirm(QStringLiteral("Cancel"));
        QCOMPARE(tab.scanner()->selectedCount(), 1);

        frame(&tab.view).trash->click();
        tab.confirm(QStringLiteral("Move to Trash"));
        // The move is over when the scanner is no longer busy. Looking at the row or the disk
        // sooner could find the file still there.
        QTRY_VERIFY(!tab.view.scanner()->isScanning());
        QCOMPARE(tab.rowOf(QStringLiteral("/Documents/Archive/note.txt")), -1);
        QVERIFY(!QFile::exists(home.system.home() + QStringLiteral("/Documents/Archive/note.txt")));
        // A group reduced to one copy is not dropped: its header stays and says "1 copies", and it
        // is still counted among the 3 groups in the status below.
        QCOMPARE(tab.headerOf(QStringLiteral("/Downloads/note.txt"))->countBadge()->text(),
                 QStringLiteral("1 copies"));
        QCOMPARE(tab.verdictPixels(QStringLiteral("/Downloads/note.txt")).first, 0);
        QCOMPARE(frame(&tab.view).status->text(),
                 QString::fromUtf8("Trashed 1 files \xE2\x80\x94 3 groups remaining"));
    }

    // A copy named otherwise than its group says its name before its folder; every row is dated.
    void rowsNameTheirCopy_data() {
        QTest::addColumn<QString>("copy"); // home-relative
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("date");
        // A row shows only the folder when the copy's name equals the group's, "report.pdf". Names
        // are compared with case, so "Report.PDF" is spelled out like "report (1).pdf".
        QTest::newRow("the group's name") << "Downloads/report.pdf"
                                          << "~/Downloads"
                                          << "3 Mar 2021";
        QTest::newRow("a name of its own")
            << "Documents/report (1).pdf" << QString::fromUtf8("report (1).pdf \xE2\x80\x94 ~/Documents")
            << "14 Nov 2019";
        QTest::newRow("the group's name, deeper") << "Documents/Archive/report.pdf"
                                                  << "~/Documents/Archive"
                                                  << "1 Jan 2024";
        QTest::newRow("a name differing in case only")
            << "Documents/Archive/Report.PDF"
            << QString::fromUtf8("Report.PDF \xE2\x80\x94 ~/Documents/Archive") << "30 Jun 2022";
    }
    void rowsNameTheirCopy() {
        QFETCH(QString, copy);
        QFETCH(QString, text);
        QFETCH(QString, date);
        // Keeps the default locale while the test switches to the C locale. Month names such as
        // "Mar" would otherwise follow the machine's language.
        const QLocale before;
        QLocale::setDefault(QLocale::c());
        FakeSystem system;
        const auto safeList = std::make_shared<SafeList>(SafeList::directoryFor(system.home()));
        // Downloads is walked first: its copy names the group.
        const QList<std::pair<QString, QDate>> copies{
            {QStringLiteral("Downloads/report.pdf"), QDate(2021, 3, 3)},
            {QStringLiteral("Documents/report (1).pdf"), QDate(2019, 11, 14)},
            {QStringLiteral("Documents/Archive/report.pdf"), QDate(2024, 1, 1)},
            {QStringLiteral("Documents/Archive/Report.PDF"), QDate(2022, 6, 30)},
        };
        // Equal contents put all four into one group whatever their names. Two names in Archive
        // differ in case only, so the file system has to tell them apart. The date is set after
        // writing, because writing sets the modification time anew.
        for (const auto& [where, day] : copies) {
            system.homeFile(where, "the annual report");
            setModified(system, where, day);
        }
        DuplicatesTabView view(new DuplicateScanner(system.host(), safeList));
        view.startScan();
        QTRY_VERIFY_WITH_TIMEOUT(!view.duplicateScanner()->isScanning(), 60000);
        QCOMPARE(view.model()->groups().size(), 1);
        QCOMPARE(view.groupHeader(view.model()->groups().constFirst().key)->nameLabel()->text(),
                 QStringLiteral("report.pdf"));
        int row = -1;
        // Looks for the full path and not its end, so exactly the copy named by this table row is
        // found.
        for (int candidate = 0; candidate < view.model()->rowCount(); ++candidate)
            if (view.model()->sourceRow(candidate) >= 0 &&
                view.duplicateScanner()->items().at(view.model()->sourceRow(candidate)).path ==
                    system.home() + QLatin1Char('/') + copy)
                row = candidate;
        QVERIFY(row >= 0);
        const QModelIndex index = view.model()->index(row);
        // The delegate is asked for the text and date it would paint, so nothing has to be read
        // from pixels and the view need not be shown.
        QCOMPARE(view.rowDelegate()->shownText(index), text);
        QCOMPARE(view.rowDelegate()->shownDate(index), date);
        QLocale::setDefault(before);
    }

    // "Select Copies" offers its rules as a menu; a rule ticks every copy but the one it keeps.
    void selectCopiesByMenu() {
        Home home;
        Tab tab(home);
        // The button is checked before and after the scan, then the menu is worked with the
        // keyboard alone from the first entry to the chosen one.
        auto* button = part<QPushButton>(&tab.view, QStringLiteral("selectCopies"));
        QCOMPARE(button->accessibleName(), QStringLiteral("Select Copies"));
        QVERIFY(button->focusPolicy() & Qt::TabFocus);
        QVERIFY(tab.view.tabChain().contains(button));
        QVERIFY(!button->isEnabled()); // nothing to tick yet
        tab.scan();
        QVERIFY(button->isEnabled());
        auto* menu = part<QMenu>(&tab.view, QStringLiteral("selectCopiesMenu"));
        QVERIFY(!menu->isVisible());
        button->click();
        QTRY_VERIFY(menu->isVisible());
        // The menu opens below the button and does not cover it; one pixel of overlap is allowed.
        QVERIFY(menu->geometry().top() >= button->mapToGlobal(QPoint(0, button->height())).y() - 1);
        QStringList texts;
        for (const QAction* action : menu->actions())
            texts.append(action->text());
        QCOMPARE(texts, QStringList({"Keep Oldest", "Keep Newest", "Keep Shortest Path",
                                     "Keep Copy Outside Downloads"}));
        // The first press makes the first entry active, so the third reaches index 2, "Keep
        // Shortest Path".
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, Qt::Key_Down);
        QCOMPARE(menu->activeAction(), menu->actions().at(2));
        QTest::keyClick(menu, Qt::Key_Return); // the shortest path
        QTRY_VERIFY(!menu->isVisible());
        QStringList ticked;
        for (const CleanupItem& item : tab.scanner()->items())
            if (item.selected)
                ticked.append(item.path.mid(home.system.home().size() + 1));
        ticked.sort();
        // One copy per group is left unticked, here the one in Downloads. For the photo,
        // Downloads/photo.jpg and Documents/photo.jpg are both 19 characters long, and the tie
        // goes to Downloads. The four ticked files add up to 200000 + 2 * 5000 + 12 = 210012
        // bytes.
        QCOMPARE(ticked, QStringList({"Documents/Archive/note.txt", "Documents/Archive/photo.jpg",
                                      "Documents/Images/disk.iso", "Documents/photo.jpg"}));
        QCOMPARE(frame(&tab.view).selection->text(), QStringLiteral("4 marked for deletion (") +
                                                         formatByteCount(200000 + 2 * 5000 + 12) +
                                                         QLatin1Char(')'));
    }

    // Ticking every copy of a group stays possible; the confirmation then says so first, and its
    // button says what it does.
    void confirmationWarnsOfGroupsLeftWithoutACopy_data() {
        QTest::addColumn<QStringList>("ticked"); // path suffixes
        QTest::addColumn<QString>("firstLine");  // empty: the message as always
        QTest::addColumn<QString>("button");
        QTest::newRow("one copy of two")
            << QStringList{"/Documents/Archive/note.txt"} << QString() << "Move to Trash";
        QTest::newRow("two copies of three")
            << QStringList{"/Documents/Archive/photo.jpg", "/Downloads/photo.jpg"} << QString()
            << "Move to Trash";
        // One photo is ticked as well, but two others remain, so its group does not count and the
        // warning speaks of 1 group.
        QTest::newRow("both copies of one group")
            << QStringList{"/Documents/Archive/note.txt", "/Downloads/note.txt", "/Downloads/photo.jpg"}
            << "1 groups would lose every copy"
            << "Move All Copies to Trash";
        QTest::newRow("every copy of two groups")
            << QStringList{"/Documents/Archive/note.txt", "/Downloads/note.txt", "/Downloads/disk.iso",
                           "/Documents/Images/disk.iso"}
            << "2 groups would lose every copy"
            << "Move All Copies to Trash";
    }
    void confirmationWarnsOfGroupsLeftWithoutACopy() {
        QFETCH(QStringList, ticked);
        QFETCH(QString, firstLine);
        QFETCH(QString, button);
        Home home;
        Tab tab(home);
        tab.scan();
        for (const QString& suffix : ticked)
            tab.clickRow(suffix);
        // Makes sure that each click reached its row and none undid another, before the texts are
        // judged by this number.
        QCOMPARE(tab.scanner()->selectedCount(), ticked.size());
        frame(&tab.view).trash->click();
        QMessageBox* alert = tab.view.confirmation();
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("Delete ") + QString::number(ticked.size()) +
                                    QStringLiteral(" duplicate files?"));
        // The size is always the last line. The warning, when there is one, is put before it with
        // a line break, so there are two lines instead of one.
        const QStringList lines = alert->informativeText().split(QLatin1Char('\n'));
        QCOMPARE(lines.constLast(),
                 formatByteCount(tab.scanner()->selectedSize()) + QStringLiteral(" will be moved to Trash."));
        QCOMPARE(lines.size(), firstLine.isEmpty() ? 1 : 2);
        if (!firstLine.isEmpty())
            QCOMPARE(lines.constFirst(), firstLine);
        QStringList buttons;
        for (QAbstractButton* candidate : alert->buttons())
            buttons.append(candidate->text());
        // The order of the buttons in a box depends on the platform. Sorted, "Cancel" comes first
        // whichever of the two texts the other has.
        buttons.sort();
        QCOMPARE(buttons, QStringList({"Cancel", button}));
        tab.confirm(button);
        // Waits until the files are moved; the ticks and the disk are checked after that.
        QTRY_VERIFY(!tab.scanner()->isScanning());
        QCOMPARE(tab.scanner()->selectedCount(), 0);
        // Holds for whole groups too: after the warning is accepted, no copy is held back.
        for (const QString& suffix : ticked)
            QVERIFY(!QFile::exists(home.system.home() + suffix));
    }

    // Beside the status: what keeping one copy of each group would free, kept up to date.
    void freedFigureBesideTheStatus() {
        Home home;
        Tab tab(home);
        auto* freed = part<QLabel>(&tab.view, QStringLiteral("freeableSize"));
        QVERIFY(!freed->isVisible());
        tab.scan();
        QVERIFY(freed->isVisible());
        const QString status = frame(&tab.view).status->text();
        // Two images, three photos and two notes make 7 files in 3 groups. Only the start is
        // compared, so the status may go on after it.
        QVERIFY(status.startsWith(QStringLiteral("3 duplicate groups, 7 files")));
        // Every copy but one in each group: one image, two photos and one note, 210012 bytes.
        QCOMPARE(freed->text(), formatByteCount(200000 + 2 * 5000 + 12) +
                                    QStringLiteral(" can be freed by keeping one copy of each"));
        // Beside the status, not at the far end with the scope note.
        QVERIFY(freed->geometry().left() > frame(&tab.view).status->geometry().right());
        QVERIFY(freed->geometry().right() <
                part<QLabel>(&tab.view, QStringLiteral("scopeNote"))->geometry().left());

        // With one image marked safe a single one is left in the list, so that group has nothing
        // more to free and the figure falls from 210012 to 10012 bytes.
        tab.clickRow(QStringLiteral("/Documents/Images/disk.iso"));
        frame(&tab.view).markSafe->click();
        QCOMPARE(freed->text(), formatByteCount(2 * 5000 + 12) +
                                    QStringLiteral(" can be freed by keeping one copy of each"));
        // Two of the three photos and one of the two notes leave one copy in each of these groups
        // as well, which brings the figure to zero.
        tab.clickRow(QStringLiteral("/Documents/Archive/photo.jpg"));
        tab.clickRow(QStringLiteral("/Documents/photo.jpg"));
        tab.clickRow(QStringLiteral("/Documents/Archive/note.txt"));
        frame(&tab.view).markSafe->click();
        QVERIFY(!freed->isVisible()); // nothing left to free
    }

    // "Choose Folders…": a third folder added, Documents kept; saved, scanned, and "Keep Oldest"
    // then never ticks a copy in Documents. A new tab reads the saved choice back.
    void chosenFoldersWithAReferenceFolder() {
        Home home;
        // The same bytes as in Home, so the new files join the existing groups and make no groups
        // of their own.
        const QByteArray image(200000, 'i');
        home.system.homeFile(QStringLiteral("Pictures/disk.iso"), image);
        home.system.homeFile(QStringLiteral("Pictures/photo.jpg"), QByteArray(5000, 'p'));
        // The oldest copy is in Documents for the image (2019) and the note (2010), but in
        // Pictures for the photo (2017). The photo is thus the case where the oldest copy and the
        // reference folder disagree.
        const QList<std::pair<const char*, QDate>> dates{
            {"Downloads/disk.iso", QDate(2020, 1, 1)},
            {"Documents/Images/disk.iso", QDate(2019, 1, 1)},
            {"Pictures/disk.iso", QDate(2021, 1, 1)},
            {"Downloads/photo.jpg", QDate(2018, 1, 1)},
            {"Documents/photo.jpg", QDate(2022, 1, 1)},
            {"Documents/Archive/photo.jpg", QDate(2023, 1, 1)},
            {"Pictures/photo.jpg", QDate(2017, 1, 1)},
            {"Downloads/note.txt", QDate(2020, 1, 1)},
            {"Documents/Archive/note.txt", QDate(2010, 1, 1)},
        };
        for (const auto& [where, day] : dates)
            setModified(home.system, QLatin1String(where), day);
        Tab tab(home);
        auto* choose = part<QPushButton>(&tab.view, QStringLiteral("chooseFolders"));
        QCOMPARE(choose->accessibleName(), QString::fromUtf8("Choose Folders\u2026"));
        // In the tab chain the button comes directly after the scan button.
        QVERIFY(tab.view.tabChain().indexOf(choose) ==
                tab.view.tabChain().indexOf(frame(&tab.view).scanButton) + 1);
        choose->click();
        auto* dialog = tab.view.findChild<DuplicateFoldersDialog*>();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->isVisible());
        auto* path = part<QLineEdit>(dialog, QStringLiteral("folderPath"));
        path->setText(QStringLiteral("~/Pictures"));
        part<QPushButton>(dialog, QStringLiteral("addFolder"))->click();
        QCOMPARE(dialog->statusLabel()->text(), QStringLiteral("Added ~/Pictures"));
        // The field is emptied after a folder is added, ready for the next.
        QVERIFY(path->text().isEmpty());
        const QString documents = home.system.home() + QStringLiteral("/Documents");
        // Each folder's tick box is found by the name "keep:" followed by the folder's full path.
        part<QCheckBox>(dialog, QStringLiteral("keep:") + documents)->click();
        part<QPushButton>(dialog, QStringLiteral("saveFolders"))->click();
        // Saving closes the dialog, and it must be destroyed too, not just hidden: findChild()
        // would still find a hidden one.
        QTRY_VERIFY(!tab.view.findChild<DuplicateFoldersDialog*>());

        QCOMPARE(part<QLabel>(&tab.view, QStringLiteral("scopeNote"))->text(),
                 QStringLiteral("Scans: ~/Downloads & ~/Documents & ~/Pictures"));
        // Starts as false, so the check below passes only if load() has set it.
        bool usable = false;
        const QList<ChosenFolder> saved = DuplicateFolders::load(
            DuplicateFolders::fileFor(tab.scanner()->host()), tab.scanner()->host(), &usable);
        QVERIFY(usable);
        // The added folder comes after the default ones, and only Documents carries the flag. The
        // extra parentheses keep the commas inside the braces from being taken as separate macro
        // arguments.
        QCOMPARE(saved, (QList<ChosenFolder>{{home.system.home() + QStringLiteral("/Downloads"), false},
                                             {documents, true},
                                             {home.system.home() + QStringLiteral("/Pictures"), false}}));

        tab.scan();
        QVERIFY(tab.rowOf(QStringLiteral("/Pictures/photo.jpg")) >= 0);
        // A reference folder covers what lies deeper in it, here Documents/Archive.
        QVERIFY(tab.scanner()->isInReferenceFolder(documents + QStringLiteral("/Archive/photo.jpg")));
        QVERIFY(
            !tab.scanner()->isInReferenceFolder(home.system.home() + QStringLiteral("/Downloads/photo.jpg")));
        tab.scanner()->selectCopies(DuplicateScanner::KeepRule::oldest);
        QStringList ticked;
        for (const CleanupItem& item : tab.scanner()->items())
            if (item.selected)
                ticked.append(item.path.mid(home.system.home().size() + 1));
        ticked.sort();
        // Image: the 2019 copy in Documents is kept, the other two are ticked. Note: the 2010 copy
        // in Documents is kept, the one in Downloads ticked. Photo: Pictures has the oldest and
        // keeps it, the two in Documents are left alone although they are newer, and just the one
        // in Downloads is ticked.
        QCOMPARE(ticked, QStringList({"Downloads/disk.iso", "Downloads/note.txt", "Downloads/photo.jpg",
                                      "Pictures/disk.iso"}));

        // A second view on the same home, without a scan: its folders can only come from what the
        // dialog saved.
        DuplicatesTabView again(new DuplicateScanner(home.system.host(), home.safeList));
        QCOMPARE(part<QLabel>(&again, QStringLiteral("scopeNote"))->text(),
                 QStringLiteral("Scans: ~/Downloads & ~/Documents & ~/Pictures"));
        QCOMPARE(again.duplicateScanner()->referenceFolders(), QStringList{documents});
    }

    // What the dialog refuses to add, and why.
    void addingAFolder_data() {
        // "<home>" stands for the made-up home folder in the same way. Both are filled in when the
        // test runs, as the real paths are not known while the table is built.
        QTest::addColumn<QString>("typed"); // "<root>" stands for a folder outside the home
        QTest::addColumn<QString>("status");
        QTest::newRow("a folder in the home") << "~/Pictures"
                                              << "Added ~/Pictures";
        // The full path with a slash at its end and the short form give the same message, so both
        // are brought to one form before they are shown.
        QTest::newRow("its full path") << "<home>/Pictures/"
                                       << "Added ~/Pictures";
        QTest::newRow("a relative path")
            << "Pictures" << QString::fromUtf8("Type a folder's full path, or choose one with Browse\u2026");
        QTest::newRow("nothing") << ""
                                 << QString::fromUtf8(
                                        "Type a folder's full path, or choose one with Browse\u2026");
        QTest::newRow("a folder that is not there") << "~/Missing"
                                                    << "~/Missing is not a folder";
        QTest::newRow("a file") << "~/Downloads/note.txt"
                                << "~/Downloads/note.txt is not a folder";
        QTest::newRow("outside the home") << "<root>/srv"
                                          << "<root>/srv is outside your home folder";
        // The link lies in the home but leads to the folder outside it. What counts is where it
        // leads, while the message names the path as typed.
        QTest::newRow("a link out of the home") << "~/Elsewhere"
                                                << "~/Elsewhere is outside your home folder";
        // The slash at the end must not make a folder that is already in the list look like a new
        // one.
        QTest::newRow("one scanned already") << "~/Documents/"
                                             << "~/Documents is scanned already";
    }
    void addingAFolder() {
        QFETCH(QString, typed);
        QFETCH(QString, status);
        Home home;
        // Pictures is created here while Missing is not, which is what sets those two rows apart.
        home.system.homeDir(QStringLiteral("Pictures"));
        home.system.rootDir(QStringLiteral("/srv"));
        // The first argument is the target, the second the link to be made.
        QVERIFY(QFile::link(home.system.root() + QStringLiteral("/srv"),
                            home.system.home() + QStringLiteral("/Elsewhere")));
        DuplicateFoldersDialog dialog(DuplicateFolders::defaults(home.system.host()), home.system.host());
        const qsizetype before = dialog.folders().size();
        // replace() changes the string it is called on, so it works on a copy of the typed text.
        const bool added = dialog.addFolder(QString(typed)
                                                .replace(QStringLiteral("<root>"), home.system.root())
                                                .replace(QStringLiteral("<home>"), home.system.home()));
        QCOMPARE(dialog.statusLabel()->text(),
                 QString(status).replace(QStringLiteral("<root>"), home.system.root()));
        // The expected text also tells the expected result: a message that starts with "Added"
        // means success, and the list grows by one folder. After a refusal it must be as long as
        // before.
        QCOMPARE(added, status.startsWith(QStringLiteral("Added")));
        QCOMPARE(dialog.folders().size(), before + (added ? 1 : 0));
    }

    // A long list makes header widgets only for the groups in sight, also while it is still
    // being laid out: a widget for each of thousands of groups made the list take seconds to appear.
    void aLongListMakesHeadersOnlyInSight() {
        Home home;
        Tab tab(home);
        // With two copies each this makes 8000 files in the list. The items are handed to the
        // scanner directly, so the files need not exist and no scan is run.
        constexpr int kGroups = 4000;
        QList<CleanupItem> items;
        for (int group = 0; group < kGroups; ++group) {
            for (int copy = 0; copy < 2; ++copy) {
                CleanupItem item;
                item.path = home.system.homeDir(QStringLiteral("Documents")) +
                            QStringLiteral("/copy-%1/file-%2.bin").arg(copy).arg(group);
                item.name = QStringLiteral("file-%1.bin").arg(group);
                item.category = QStringLiteral("Duplicates");
                // Sizes fall by one byte per group, from 1000000 to 996001, so the groups keep the
                // order of their numbers and group 0 is at the top, in sight.
                item.size = 1000000 - group;
                item.groupID = QString::number(group);
                items.append(item);
            }
        }
        static_cast<TestScanner*>(tab.scanner())->replaceItems(items);
        QTRY_COMPARE(tab.model()->groups().size(), kGroups);
        // Twenty turns with 10 ms between them give a list that is laid out in steps the time to
        // go on, so headers made late are counted too.
        for (int turn = 0; turn < 20; ++turn) {
            QCoreApplication::processEvents();
            QTest::qWait(10);
        }
        // At least one header must exist, or the test would pass on an empty view. The limit of
        // 200 is far above what a 700 pixel high window shows and far below the 4000 groups.
        const qsizetype made = tab.list()->findChildren<DuplicateGroupHeader*>().size();
        QVERIFY2(made > 0 && made < 200, qPrintable(QString::number(made)));
        // Group 0 is in sight without scrolling, so its header must exist and carry the right
        // name.
        QCOMPARE(tab.headerOf(QStringLiteral("/copy-0/file-0.bin"))->nameLabel()->text(),
                 QStringLiteral("file-0.bin"));
    }

    void markSafeKeepsTheGroup() {
        Home home;
        Tab tab(home);
        tab.scan();
        tab.clickRow(QStringLiteral("/Documents/Images/disk.iso"));
        frame(&tab.view).markSafe->click();
        // The copy marked safe leaves the list while the other one stays, alone in its group. The
        // group also keeps its place at the top, since the order goes by the size of the file and
        // not by the number of copies.
        QCOMPARE(tab.rowOf(QStringLiteral("/Documents/Images/disk.iso")), -1);
        QVERIFY(tab.rowOf(QStringLiteral("/Downloads/disk.iso")) >= 0);
        QCOMPARE(tab.headerNames().first(), QStringLiteral("disk.iso"));
        QCOMPARE(tab.headerOf(QStringLiteral("/Downloads/disk.iso"))->countBadge()->text(),
                 QStringLiteral("1 copies"));
    }
};

int main(int argc, char** argv) {
    // "Move to Trash" really moves files: into a throw-away HOME's Trash, never the user's.
    ThrowAwayHome trashHome;
    QApplication app(argc, argv);
    DuplicatesViewTest test;
    // The arguments are passed on, so single tests can be picked on the command line. The result
    // is non-zero when a test failed, which makes it fit as the exit code.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_duplicatesview.moc"
