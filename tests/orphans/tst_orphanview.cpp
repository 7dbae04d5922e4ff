/*
 * Drives the orphan tab against a made-up home folder and checks what the user would meet: rows,
 * group headers, filter, pills, bottom bar, alert, keyboard and accessibility. Most slots build a
 * Home, wrap it in a Tab and call scan(), then act through clicks, keys or accessibility actions.
 * The results are compared in three places that must agree: the scanner's items, the list model's
 * rows and the text of the widgets. Home is declared before Tab so that the fake home outlives the
 * view. Two things are shared by the whole process: the reveal handler, reset after each slot, and
 * HOME, which main() points at a temporary folder before Qt starts.
 */
#include "OrphanFixture.h"
#include "app/LintbrookApp.h"
#include "core/ByteCount.h"
#include "core/SafeList.h"
#include "orphans/OrphanScanner.h"
#include "orphans/views/CategoryHeader.h"
#include "orphans/views/OrphanListModel.h"
#include "orphans/views/OrphanRow.h"
#include "orphans/views/OrphanTabView.h"
#include "support/ViewTesting.h"
#include "ui/GroupedListView.h"
#include "ui/PillGroup.h"
#include "ui/Reveal.h"
#include "ui/ScanHeader.h"
#include "ui/Style.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QFileInfo>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QToolTip>
#include <cstdlib>

using namespace lintbrook;
using namespace lintbrook::testing;

namespace {

// Some expectations are computed from this number, but others spell it out: "Found 39 orphans" is
// 30 + 9, "30 items" is the Caches count and "Stale Cache 29" the last and largest entry. Changing
// it means changing those texts too.
constexpr int kCacheEntries = 30;

// A fake home with orphans in all eight locations; Caches holds enough rows to scroll.
struct Home {
    FakeSystem system;
    // Initialised from system.home(), so it must stay declared after `system`. The scanner gets
    // this same object, which lets a test ask it directly what was marked safe.
    std::shared_ptr<SafeList> safeList = std::make_shared<SafeList>(SafeList::directoryFor(system.home()));

    // Writes the caches plus nine other orphans, so a default Home yields 39 items. Pass a smaller
    // count when neither scrolling nor the totals matter.
    explicit Home(int cacheEntries = kCacheEntries) {
        fakeDiskUsage(system);
        // Sizes grow with the number, from 1000 bytes for "Stale Cache 00" to 1000 + 29 * 10 =
        // 1290 for "Stale Cache 29", so no two are equal and largest-first order is the reverse of
        // the numbering. The two-digit padding keeps the names the same length.
        for (int i = 0; i < cacheEntries; ++i)
            system.homeFile(QStringLiteral("Library/Caches/Stale Cache %1").arg(i, 2, 10, QLatin1Char('0')),
                            QByteArray(1000 + i * 10, 'c'));
        sizedFolder(system, QStringLiteral("Library/HTTPStorages/com.gone.web"), 2);
        sizedFolder(system, QStringLiteral("Library/Saved Application State/com.gone.editor.savedState"), 1);
        // The two plists add up to 700 + 300 = 1000 bytes, the "1 KB" several tests expect for
        // Preferences. Their different sizes also fix alpha above beta in the list.
        system.homeFile(QStringLiteral("Library/Preferences/com.gone.alpha.plist"), QByteArray(700, 'p'));
        system.homeFile(QStringLiteral("Library/Preferences/com.gone.beta.plist"), QByteArray(300, 'p'));
        system.homeFile(QStringLiteral("Library/LaunchAgents/com.gone.agent.plist"), QByteArray(200, 'a'));
        // The last argument counts units of 1024 bytes: the size tests reckon "Old Notes" as 30 *
        // 1024 and "com.gone.sandbox" as 20 * 1024.
        sizedFolder(system, QStringLiteral("Library/Application Support/Gone Editor"), 40);
        sizedFolder(system, QStringLiteral("Library/Application Support/Old Notes"), 30);
        sizedFolder(system, QStringLiteral("Library/Containers/com.gone.sandbox"), 20);
        sizedFolder(system, QStringLiteral("Library/Group Containers/group.gone.shared"), 10);
    }
};

// The home's Library is scanned with the macOS profile only, and the view groups by the folders
// its scanner's profile scans; the Library's eight are its fullest case, so these scans run the
// macOS profile on every platform.
Host macHost(const FakeSystem& system) {
    Host host = system.host();
    host.setProfile(Profile::macOS);
    return host;
}

// The view over a scan of `home`, shown at the window's size.
struct Tab {
    OrphanTabView view;

    // The view is shown because the tests click at real positions and ask isVisible(), which is
    // false for any child of a hidden window. The fixed height also matters: the 30 caches have to
    // overflow it for the scrolling test.
    explicit Tab(Home& home)
        : view(new OrphanScanner(macHost(home.system), home.safeList)) {
        view.resize(1000, 700);
        view.show();
    }

    // Runs one scan to its end while the event loop turns. The first check makes sure that the
    // scan has begun by the time startScan() returns; otherwise the wait below could pass at once
    // on a scanner that was still idle. The last line delivers events still queued, so that
    // callers read a view that has caught up.
    void scan() {
        view.startScan();
        QVERIFY(view.orphanScanner()->isScanning());
        QTRY_VERIFY_WITH_TIMEOUT(!view.orphanScanner()->isScanning(), 60000);
        QCoreApplication::processEvents();
    }

    OrphanListModel* model() const { return view.model(); }
    QLineEdit* filterField() const { return part<QLineEdit>(&view, QStringLiteral("filterField")); }
    QPushButton* selectAllSafe() const { return part<QPushButton>(&view, QStringLiteral("selectAllSafe")); }
    ui::GroupedListView* list() const {
        return part<ui::GroupedListView>(&view, QStringLiteral("orphanList"));
    }

    // Names of the item rows shown, in order.
    QStringList shownNames() const {
        QStringList names;
        // Header rows share the model with the item rows, and item() gives null for them, so they
        // are skipped here. Rows of collapsed groups and filtered-out rows are not in the model
        // and do not appear either.
        for (int row = 0; row < model()->rowCount(); ++row)
            if (const OrphanItem* item = model()->item(row))
                names.append(item->name);
        return names;
    }
    // Keys of the model's current groups in display order. A group whose items are all filtered
    // out or moved away is missing from it.
    QStringList shownGroups() const {
        QStringList ids;
        for (const ui::GroupedListModel::Group& group : model()->groups())
            ids.append(group.key);
        return ids;
    }
    // Gives the model row, counting headers, or -1 when the name is not shown because of a filter,
    // a collapsed group or removal. Tests use the -1 to prove that a row is gone.
    int rowOf(const QString& name) const {
        for (int row = 0; row < model()->rowCount(); ++row)
            if (const OrphanItem* item = model()->item(row); item && item->name == name)
                return row;
        return -1;
    }
    QRect rectOf(const QString& name) const {
        // Scrolling comes first: visualRect() is relative to the viewport, so a row further down
        // would give a place outside it and a click there would miss. This moves the list as a
        // side effect.
        list()->scrollTo(model()->index(rowOf(name)));
        return list()->visualRect(model()->index(rowOf(name)));
    }
    // A click on the row's name, away from its tick box and folder button.
    void clickRow(const QString& name) const {
        const QRect rect = rectOf(name);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          QPoint(rect.center().x() - 100, rect.center().y()));
    }
    // Finds a pill by its visible title. An unknown title gives null, which the callers do not
    // test for, so pass only titles that exist.
    ui::FilterPill* pill(const QString& title) const {
        for (ui::FilterPill* pill : view.pills())
            if (pill->text() == title)
                return pill;
        return nullptr;
    }
};

// Asks the accessibility layer rather than the widget, so it returns the name a screen reader
// would get. An object without an interface gives an empty string, which fails a comparison
// instead of crashing.
QString accessibleName(QObject* object) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(object);
    return iface ? iface->text(QAccessible::Name) : QString();
}

} // namespace

// Qt Test runs each private slot as a test of its own, apart from initTestCase(), which runs once
// before them, and cleanup(), which runs after each. The test slots build their own fixture, so
// they hold no state in members and can be run singly by name.
class OrphanViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { LintbrookApp::applyLook(); }
    // The handlers installed below capture a slot's local list by reference. Clearing them here,
    // which also happens when a check has ended the slot early, keeps a later reveal from writing
    // into a list that no longer exists.
    void cleanup() { ui::setRevealHandlerForTesting({}); }

    void beforeAnyScan() {
        Home home;
        Tab tab(home);
        QCOMPARE(tab.filterField()->placeholderText(), QStringLiteral("Filter..."));
        QCOMPARE(tab.view.expandedCategories().size(),
                 Category::shown(Profile::macOS).size()); // every group open
        // An empty filter means that every rating is shown; it is the state the "All" pill returns
        // to.
        QVERIFY(!tab.view.safetyFilter());
    }

    // With the Linux profile the groups are the seven Linux locations and the removed packages: a
    // Library in the home is neither scanned nor given a group.
    void linuxProfileGroupsByTheLinuxFolders() {
        // Home still creates its Library, here 2 + 9 = 11 entries that the macOS profile would
        // report. The single item expected at the end therefore proves that they were passed over.
        // The view is not shown, since only the model and the scanner are asked.
        Home home(2);
        sizedFolder(home.system, QStringLiteral(".cache/gone-tool"), 3);
        Host host = home.system.host();
        host.setProfile(Profile::Linux);
        OrphanTabView view(new OrphanScanner(host, home.safeList));
        view.startScan();
        QTRY_VERIFY_WITH_TIMEOUT(!view.orphanScanner()->isScanning(), 60000);
        QStringList ids;
        for (const Category& category : view.model()->categories())
            ids.append(category.id);
        QCOMPARE(ids, (QStringList{QStringLiteral("Cache"), QStringLiteral("Config"),
                                   QStringLiteral("Local State"), QStringLiteral("Local Data"),
                                   QStringLiteral("Flatpak Data"), QStringLiteral("Snap Data"),
                                   QStringLiteral("Home Folders"), QStringLiteral("Removed Packages")}));
        // categories() lists every location of the profile, while groups() holds just those with
        // something in them, so only Cache is left of the eight.
        QStringList groups;
        for (const ui::GroupedListModel::Group& group : view.model()->groups())
            groups.append(group.key);
        QCOMPARE(groups, QStringList{QStringLiteral("Cache")});
        QCOMPARE(view.orphanScanner()->items().size(), 1);
        QCOMPARE(view.orphanScanner()->items().first().name, QStringLiteral("gone-tool"));
    }

    // The program's own tab, as the window creates it: nothing is written to the home folder
    // until the user scans or marks something.
    void openingTheTabWritesNothing() {
        OrphanTabView view;
        QCOMPARE(view.orphanScanner()->statusText(), QStringLiteral("Ready to scan"));
        // This view gets no fake home, so the folder looked for is under the real homePath(). That
        // follows HOME, which main() has pointed at an empty temporary folder; the check relies on
        // no other slot creating a safe list there.
        QVERIFY(!QFileInfo::exists(SafeList::directoryFor(QDir::homePath())));
    }

    void afterAScan() {
        Home home;
        Tab tab(home);
        tab.scan();
        QCOMPARE(tab.view.orphanScanner()->items().size(), kCacheEntries + 9);
        // Only the start is compared, as the total size follows the bracket. The 39 is 30 caches
        // and the nine other entries of Home.
        QVERIFY(frame(&tab.view).status->text().startsWith(QStringLiteral("Found 39 orphans (")));
        // Groups in display order, each largest first.
        QCOMPARE(tab.shownGroups(),
                 (QStringList{QStringLiteral("Caches"), QStringLiteral("HTTPStorages"),
                              QStringLiteral("Saved App State"), QStringLiteral("Preferences"),
                              QStringLiteral("LaunchAgents"), QStringLiteral("Application Support"),
                              QStringLiteral("Containers"), QStringLiteral("Group Containers")}));
        QCOMPARE(tab.shownNames().first(), QStringLiteral("Stale Cache 29"));
        // Names come without headers, so 0 to 29 are the caches, 30 is the HTTPStorages entry and
        // 31 the saved state. The Preferences pair follows at 32 and 33, with alpha's 700 bytes
        // before beta's 300.
        QCOMPARE(
            tab.shownNames().mid(kCacheEntries + 2, 2),
            (QStringList{QStringLiteral("com.gone.alpha.plist"), QStringLiteral("com.gone.beta.plist")}));
        CategoryHeader* caches = tab.view.categoryHeader(QStringLiteral("Caches"));
        QCOMPARE(caches->countLabel()->text(), QStringLiteral("30 items"));
        QCOMPARE(caches->safety(), SafetyRating::safe);
    }

    void filterByPathText() {
        Home home;
        Tab tab(home);
        tab.scan();
        // In the path of its rows, in none of their names, and typed in another case.
        QTest::keyClicks(tab.filterField(), QStringLiteral("saved APPLICATION"));
        QCOMPARE(tab.view.searchText(), QStringLiteral("saved APPLICATION"));
        QCOMPARE(tab.shownNames(), QStringList{QStringLiteral("com.gone.editor.savedState")});
        QCOMPARE(tab.shownGroups(), QStringList{QStringLiteral("Saved App State")});

        // The dot matters: "gone." is in the web, editor state, alpha, beta, agent, sandbox and
        // group.gone.shared entries, which makes seven. "Gone Editor" has a space after the word
        // and stays out.
        tab.filterField()->setText(QStringLiteral("GONE."));
        QCOMPARE(tab.shownNames().size(), 7);
        tab.filterField()->setText(QStringLiteral("nothing like this"));
        QVERIFY(tab.shownGroups().isEmpty());
        // Zero rows means that the headers went as well, not just the items under them.
        QCOMPARE(tab.model()->rowCount(), 0);
        QVERIFY(tab.list()->isVisible()); // items exist: an empty list, not the empty state
    }

    void reviewFirstPillAndSelectAllSafe() {
        Home home;
        Tab tab(home);
        tab.scan();
        QVERIFY(tab.pill(QStringLiteral("All"))->isActive());
        QTest::mouseClick(tab.pill(QStringLiteral("Review First")), Qt::LeftButton);
        QCOMPARE(tab.view.safetyFilter(), SafetyRating::reviewFirst);
        QVERIFY(tab.pill(QStringLiteral("Review First"))->isActive());
        QVERIFY(!tab.pill(QStringLiteral("All"))->isActive());
        QCOMPARE(tab.shownGroups(),
                 (QStringList{QStringLiteral("Application Support"), QStringLiteral("Containers"),
                              QStringLiteral("Group Containers")}));

        // Selects the safe items although none of them is shown, and the bottom bar counts them.
        tab.selectAllSafe()->click();
        qint64 safeSize = 0;
        int safeCount = 0;
        // Compares both ways: each safe item must be selected and no other may be. The sum taken
        // on the way is what the bottom bar has to show.
        for (const OrphanItem& item : tab.view.orphanScanner()->items()) {
            QCOMPARE(item.selected, item.safety == SafetyRating::safe);
            if (item.selected) {
                ++safeCount;
                safeSize += item.size;
            }
        }
        // 32 of the 39 items, with the default 30 caches.
        QCOMPARE(safeCount, kCacheEntries + 2);
        QVERIFY(frame(&tab.view).selection->isVisible());
        QCOMPARE(frame(&tab.view).selection->text(), QString::number(safeCount) +
                                                         QStringLiteral(" selected (") +
                                                         formatByteCount(safeSize) + QLatin1Char(')'));
        QVERIFY(frame(&tab.view).trash->isEnabled());

        // "Deselect" clears the hidden rows too.
        frame(&tab.view).deselect->click();
        QCOMPARE(tab.view.orphanScanner()->selectedCount(), 0);
        QVERIFY(!frame(&tab.view).selection->isVisible());
        QTest::mouseClick(tab.pill(QStringLiteral("All")), Qt::LeftButton);
        QVERIFY(!tab.view.safetyFilter());
        QCOMPARE(tab.shownGroups().size(), 8);
    }

    // A long list is grouped in the background: until its groups are ready a new list shows no
    // rows and a filter change keeps the rows shown before; then the same groups, order and
    // header figures as at once.
    void aLongListIsGroupedInTheBackground() {
        Home home;
        Tab tab(home);
        // Lowers the length from which grouping goes to the background to a single item, so this
        // short list takes the path of a long one. It has to be set before the scan fills the
        // model.
        tab.model()->setBackgroundFrom(1);
        tab.scan();
        // scan() waits for the scanner only. The grouping may still be running then, so the rows
        // are not read until the model reports that it is done.
        QTRY_VERIFY(!tab.model()->isRegrouping());
        QCOMPARE(tab.shownGroups().size(), 8);
        QCOMPARE(tab.shownNames().first(), QStringLiteral("Stale Cache 29"));
        CategoryHeader* preferences = tab.view.categoryHeader(QStringLiteral("Preferences"));
        QCOMPARE(preferences->sizeLabel()->text(), QStringLiteral("1 KB"));

        const QStringList before = tab.shownNames();
        tab.filterField()->setText(QStringLiteral("ALPHA"));
        // The grouping may already have finished at this point, and then the new rows are rightly
        // in place. The old rows are therefore only demanded while it is still running.
        if (tab.model()->isRegrouping())
            QCOMPARE(tab.shownNames(), before);
        QTRY_VERIFY(!tab.model()->isRegrouping());
        QCOMPARE(tab.shownNames(), QStringList{QStringLiteral("com.gone.alpha.plist")});
        QCOMPARE(preferences->countLabel()->text(), QStringLiteral("1 items"));
        QCOMPARE(preferences->sizeLabel()->text(), QStringLiteral("700 bytes"));

        // Typed on before the first grouping is back: only the last text counts.
        tab.filterField()->setText(QStringLiteral("beta"));
        tab.filterField()->setText(QStringLiteral("gone.b"));
        QTRY_VERIFY(!tab.model()->isRegrouping());
        QCOMPARE(tab.shownNames(), QStringList{QStringLiteral("com.gone.beta.plist")});

        // A tick reaches the item shown.
        tab.clickRow(QStringLiteral("com.gone.beta.plist"));
        QCOMPARE(tab.view.orphanScanner()->selectedCount(), 1);
        QVERIFY(tab.model()->item(tab.rowOf(QStringLiteral("com.gone.beta.plist")))->selected);
    }

    // The header counts what the filter lets through; All and None act on the whole location.
    void headerCountsFollowTheFilter() {
        Home home;
        Tab tab(home);
        tab.scan();
        CategoryHeader* preferences = tab.view.categoryHeader(QStringLiteral("Preferences"));
        QCOMPARE(preferences->countLabel()->text(), QStringLiteral("2 items"));
        QCOMPARE(preferences->sizeLabel()->text(), QStringLiteral("1 KB"));

        // The filter takes effect within setText() here, so the header can be read on the next
        // line. Only alpha's path contains the text, which leaves 1 of 2 items and 700 of 1000
        // bytes.
        tab.filterField()->setText(QStringLiteral("alpha"));
        QCOMPARE(preferences->countLabel()->text(), QStringLiteral("1 items"));
        QCOMPARE(preferences->sizeLabel()->text(), QStringLiteral("700 bytes"));
        QVERIFY(preferences->isVisible());
        QVERIFY(!tab.view.categoryHeader(QStringLiteral("Caches"))->isVisible());

        QTest::mouseClick(preferences->allButton(), Qt::LeftButton);
        QCOMPARE(tab.view.orphanScanner()->selectedCount(), 2); // the hidden beta too
        QCOMPARE(frame(&tab.view).selection->text(), QStringLiteral("2 selected (1 KB)"));
        QTest::mouseClick(preferences->noneButton(), Qt::LeftButton);
        QCOMPARE(tab.view.orphanScanner()->selectedCount(), 0);
    }

    void collapseKeepsTheHeader() {
        Home home;
        Tab tab(home);
        tab.scan();
        CategoryHeader* caches = tab.view.categoryHeader(QStringLiteral("Caches"));
        // Counted before collapsing, to compare with afterwards: closing Caches must take away
        // exactly its 30 item rows and leave its header row, and opening it again must bring back
        // the same number.
        const int rows = tab.model()->rowCount();
        QCOMPARE(accessibleName(caches->toggleButton()), QStringLiteral("Collapse"));
        QTest::mouseClick(caches->toggleButton(), Qt::LeftButton);
        QVERIFY(!tab.view.expandedCategories().contains(QStringLiteral("Caches")));
        QCOMPARE(tab.model()->rowCount(), rows - kCacheEntries);
        QCOMPARE(tab.rowOf(QStringLiteral("Stale Cache 00")), -1);
        QVERIFY(caches->isVisible());
        // A collapsed header still counts its whole group: only a filter lowers the figure, not
        // hiding the rows.
        QCOMPARE(caches->countLabel()->text(), QStringLiteral("30 items"));
        QCOMPARE(accessibleName(caches->toggleButton()), QStringLiteral("Expand"));
        QCOMPARE(caches->geometry().top(), 0);
        // The next group's header follows right under the collapsed one.
        QCOMPARE(tab.view.categoryHeader(QStringLiteral("HTTPStorages"))->geometry().top(), caches->height());

        // Collapsed groups stay collapsed across a scan; the expansion is the view's, not the scan's.
        tab.scan();
        QCOMPARE(tab.rowOf(QStringLiteral("Stale Cache 00")), -1);
        QTest::mouseClick(caches->toggleButton(), Qt::LeftButton);
        QCOMPARE(tab.model()->rowCount(), rows);
    }

    void headerStaysPinnedWhileItsGroupScrolls() {
        Home home;
        Tab tab(home);
        tab.scan();
        CategoryHeader* caches = tab.view.categoryHeader(QStringLiteral("Caches"));
        CategoryHeader* http = tab.view.categoryHeader(QStringLiteral("HTTPStorages"));
        QScrollBar* bar = tab.list()->verticalScrollBar();
        // Without anything to scroll, the steps below would prove nothing.
        QVERIFY(bar->maximum() > 0);

        // visualRect() counts from the top of the viewport, so adding the current scroll value
        // gives the row's place in the whole content. Scrolling there puts row 10, well inside
        // Caches, at the top edge, and the header has to be held at 0 instead of leaving with its
        // rows.
        bar->setValue(tab.list()->visualRect(tab.model()->index(10)).top() + bar->value());
        QCOMPARE(caches->geometry().top(), 0);
        QVERIFY(caches->isVisible());
        QVERIFY(http->geometry().top() > caches->height());

        // The next header pushes the pinned one up as it arrives.
        const int httpTop = http->geometry().top();
        // Moves the next header to half a header's height below the top edge. If headers were 30
        // high and this one stood at 500, scrolling on by 500 - 15 = 485 would leave it at 15, and
        // the pinned header would be pushed up to end there.
        bar->setValue(bar->value() + httpTop - caches->height() / 2);
        QCOMPARE(http->geometry().top(), caches->height() / 2);
        // QRect::bottom() is the last row of pixels inside the rectangle, hence the + 1: the two
        // headers must touch without a gap or an overlap.
        QCOMPARE(caches->geometry().bottom() + 1, http->geometry().top());
    }

    // Three ticks enable the actions; the alert names count and size.
    void tickThreeRowsAndConfirm() {
        Home home;
        Tab tab(home);
        tab.scan();
        tab.clickRow(QStringLiteral("Old Notes"));
        tab.clickRow(QStringLiteral("com.gone.alpha.plist"));
        tab.clickRow(QStringLiteral("com.gone.agent.plist"));
        QCOMPARE(tab.view.orphanScanner()->selectedCount(), 3);
        // "Old Notes" with 30 * 1024 = 30720 bytes, alpha with 700 and the agent with 200,
        // together 31620.
        const qint64 size = 30 * 1024 + 700 + 200;
        QCOMPARE(frame(&tab.view).selection->text(),
                 QStringLiteral("3 selected (") + formatByteCount(size) + QLatin1Char(')'));
        QVERIFY(frame(&tab.view).markSafe->isEnabled());
        QVERIFY(frame(&tab.view).trash->isEnabled());

        // Cancel changes nothing.
        frame(&tab.view).trash->click();
        // The click has already returned while the alert is open, so the alert does not block the
        // test. The QPointer turns null when the alert is deleted, and the waits below use that to
        // tell that it has closed.
        QPointer<QMessageBox> alert = tab.view.confirmation();
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("Move 3 items to Trash?"));
        QCOMPARE(alert->informativeText(),
                 formatByteCount(size) + QStringLiteral(" will be moved to Trash."));
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == QLatin1String("Cancel"))
                button->click();
        QTRY_VERIFY(!alert);
        QCOMPARE(tab.view.orphanScanner()->selectedCount(), 3);
        QCOMPARE(tab.view.orphanScanner()->items().size(), kCacheEntries + 9);

        // Move to Trash removes the three rows (into the throw-away HOME's Trash, see main).
        frame(&tab.view).trash->click();
        // Asking again is necessary: the first alert has been deleted, and this click opened a new
        // one.
        alert = tab.view.confirmation();
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == QLatin1String("Move to Trash"))
                button->click();
        QTRY_VERIFY(!alert);
        // The alert closing does not say that the scanner is idle, so both are waited for before
        // the items are counted. 39 less the three moved leaves 36.
        QTRY_VERIFY(!tab.view.orphanScanner()->isScanning());
        QCOMPARE(tab.view.orphanScanner()->items().size(), kCacheEntries + 6);
        QCOMPARE(frame(&tab.view).status->text(), QStringLiteral("Moved 3 items to Trash"));
        QCOMPARE(tab.rowOf(QStringLiteral("Old Notes")), -1);
        // A group left empty goes with its header.
        QVERIFY(!tab.shownGroups().contains(QStringLiteral("LaunchAgents")));
        QVERIFY(!tab.view.categoryHeader(QStringLiteral("LaunchAgents"))->isVisible());
        QVERIFY(!frame(&tab.view).trash->isEnabled());
    }

    void markSafeRemovesTheRows() {
        Home home;
        Tab tab(home);
        tab.scan();
        tab.clickRow(QStringLiteral("Gone Editor"));
        // Unlike the trash button, this one opens no alert: the row is gone and the status is set
        // as soon as click() returns.
        frame(&tab.view).markSafe->click();
        QCOMPARE(tab.rowOf(QStringLiteral("Gone Editor")), -1);
        QCOMPARE(frame(&tab.view).status->text(),
                 QString::fromUtf8("Marked 1 items as safe \xE2\x80\x94 they won't appear again"));
        // The safe list is asked for the full path, not the name, which is how the entry is kept
        // from turning up again.
        QVERIFY(home.safeList->isSafe(home.system.home() +
                                      QStringLiteral("/Library/Application Support/Gone Editor")));
    }

    void ratingDotExplainsItself() {
        Home home;
        Tab tab(home);
        tab.scan();
        const QRect rect = tab.rectOf(QStringLiteral("com.gone.beta.plist"));
        // The row delegate works out where the dot lies within a row's rectangle, so the test need
        // not know the layout. rectOf() has already scrolled the row into view.
        const QPoint dot = tab.view.rowDelegate()->dotRect(rect).center();
        // A tool tip event carries the position twice, relative to the receiving widget and on the
        // screen. It goes to the viewport because that is the widget the rows are painted on and
        // the coordinates belong to.
        QHelpEvent help(QEvent::ToolTip, dot, tab.list()->viewport()->mapToGlobal(dot));
        QCoreApplication::sendEvent(tab.list()->viewport(), &help);
        QTRY_COMPARE(QToolTip::text(), QStringLiteral("Config from deleted app. Low risk."));
    }

    // The controls without a text of their own to be found by, and the pills in their order.
    void controlsAreNamed() {
        Home home;
        Tab tab(home);
        tab.scan();
        QCOMPARE(accessibleName(tab.filterField()), QStringLiteral("Filter..."));
        QStringList pills;
        for (ui::FilterPill* pill : tab.view.pills())
            pills.append(accessibleName(pill));
        QCOMPARE(pills, (QStringList{QStringLiteral("All"), QStringLiteral("Safe"),
                                     QStringLiteral("Probably Safe"), QStringLiteral("Review First")}));
        CategoryHeader* header = tab.view.categoryHeader(QStringLiteral("Containers"));
        QCOMPARE(accessibleName(header->allButton()), QStringLiteral("All"));
        QCOMPARE(accessibleName(header->noneButton()), QStringLiteral("None"));
    }

    // What assistive technology sees and does: rows are check boxes whose "Toggle"
    // ticks them, and a group header offers its group's "All" and "None" as actions.
    void rowsAndHeadersThroughAccessibility() {
        Home home;
        Tab tab(home);
        tab.scan();
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(tab.list());
        QVERIFY(list);
        QCOMPARE(list->role(), QAccessible::List);
        // Headers count as children too, so a child's index is its model row. That is why rowOf()
        // and headerRow can be passed straight to child().
        QCOMPARE(list->childCount(), tab.model()->rowCount());

        const int sandbox = tab.rowOf(QStringLiteral("com.gone.sandbox"));
        QAccessibleInterface* row = list->child(sandbox);
        QVERIFY(row);
        QCOMPARE(list->indexOfChild(row), sandbox);
        QCOMPARE(row->role(), QAccessible::CheckBox);
        QCOMPARE(row->text(QAccessible::Name), QStringLiteral("com.gone.sandbox"));
        QVERIFY(row->state().checkable);
        QVERIFY(!row->state().checked);
        QAccessibleActionInterface* actions = row->actionInterface();
        QVERIFY(actions);
        QCOMPARE(actions->actionNames(),
                 (QStringList{QAccessibleActionInterface::toggleAction(), QStringLiteral("Reveal"),
                              QAccessibleActionInterface::setFocusAction()}));
        // SetFocus makes the row the current one, which the selection bar's row actions act on.
        actions->doAction(QAccessibleActionInterface::setFocusAction());
        QCOMPARE(tab.list()->currentIndex().row(), sandbox);
        actions->doAction(QAccessibleActionInterface::toggleAction());
        QCOMPARE(tab.view.orphanScanner()->selectedCount(), 1);
        QVERIFY(tab.model()->item(sandbox)->selected);
        // Read through the interface fetched before the tick, so its state has to follow the model
        // instead of being fixed when it was made.
        QVERIFY(row->state().checked);

        QStringList revealed;
        // Takes the place of the real reveal, so the test records the path and opens no file
        // manager.
        ui::setRevealHandlerForTesting([&](const QString& path) { revealed.append(path); });
        actions->doAction(QStringLiteral("Reveal"));
        QCOMPARE(revealed,
                 QStringList{home.system.home() + QStringLiteral("/Library/Containers/com.gone.sandbox")});
        QCOMPARE(tab.view.orphanScanner()->selectedCount(), 1);

        // The Preferences header: its group's actions, and opening or closing it.
        const int header = tab.model()->groupFor(QStringLiteral("Preferences"))->headerRow;
        QAccessibleInterface* heading = list->child(header);
        QCOMPARE(heading->text(QAccessible::Name), QStringLiteral("Preferences"));
        QVERIFY(heading->state().expanded);
        QCOMPARE(heading->actionInterface()->actionNames(),
                 (QStringList{QStringLiteral("All"), QStringLiteral("None"), QStringLiteral("Collapse")}));
        // Adds the two Preferences items to the sandbox ticked above, which gives three items of
        // 20 * 1024 + 1000 = 21480 bytes. "None" then clears just those two, and the sandbox row
        // of the other group stays ticked.
        heading->actionInterface()->doAction(QStringLiteral("All"));
        QCOMPARE(tab.view.orphanScanner()->selectedCount(), 3);
        QCOMPARE(frame(&tab.view).selection->text(),
                 QStringLiteral("3 selected (") + formatByteCount(20 * 1024 + 1000) + QLatin1Char(')'));
        heading->actionInterface()->doAction(QStringLiteral("None"));
        QCOMPARE(tab.view.orphanScanner()->selectedCount(), 1);
        heading->actionInterface()->doAction(QStringLiteral("Collapse"));
        QVERIFY(!tab.view.expandedCategories().contains(QStringLiteral("Preferences")));
        QCOMPARE(tab.rowOf(QStringLiteral("com.gone.alpha.plist")), -1);
    }

    // On a group header Space and Enter open or close it, and reveal nothing.
    void keyboardOnAGroupHeader() {
        Home home;
        Tab tab(home);
        tab.scan();
        QStringList revealed;
        ui::setRevealHandlerForTesting([&](const QString& path) { revealed.append(path); });
        tab.list()->setFocus();
        const int alpha = tab.rowOf(QStringLiteral("com.gone.alpha.plist"));
        // Down from the last Preferences row reaches the next group's header.
        tab.list()->setCurrentIndex(tab.model()->index(alpha + 1));
        QTest::keyClick(tab.list(), Qt::Key_Down);
        const QString launchAgents = QStringLiteral("LaunchAgents");
        QCOMPARE(tab.list()->currentIndex().row(), tab.model()->groupFor(launchAgents)->headerRow);
        QTest::keyClick(tab.list(), Qt::Key_Space);
        QVERIFY(!tab.view.expandedCategories().contains(launchAgents));
        // Space on a header must not tick the items under it, and further down the empty list
        // shows that Enter revealed nothing either.
        QCOMPARE(tab.view.orphanScanner()->selectedCount(), 0);
        QTest::keyClick(tab.list(), Qt::Key_Return);
        QVERIFY(tab.view.expandedCategories().contains(launchAgents));
        QVERIFY(revealed.isEmpty());
    }
};

// The order matters: HOME is changed before QApplication exists and before anything asks for the
// home folder. XDG_DATA_HOME is cleared because on Linux it would decide where the Trash lies,
// ahead of HOME. The temporary folder is declared first, so it is removed last, after the tests
// and the application are gone.
int main(int argc, char** argv) {
    // "Move to Trash" really moves files: into a throw-away HOME's Trash, never the user's.
    QTemporaryDir home;
    ::setenv("HOME", home.path().toLocal8Bit().constData(), 1);
    ::unsetenv("XDG_DATA_HOME");
    QApplication app(argc, argv);
    OrphanViewTest test;
    // Returns the number of failed checks as the exit code, so zero means that all passed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_orphanview.moc"
