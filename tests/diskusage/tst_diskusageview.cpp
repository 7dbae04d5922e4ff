/*
 * Drives the disk usage tab as a user would, through its buttons, chart, rows and accessibility
 * interface, and compares what it shows with trees of known content written to temporary folders.
 * Tests on the shared tree get a view from `scannedView`, which starts a scan through the folder
 * button with a chooser that answers without a dialog. The scan is still running when the view
 * comes back, so each test waits for `isScanning` to turn false before it relies on the finished
 * tree. `DiskParts` supplies the widgets to click and read. The one test that changes files on
 * disk builds its own tree.
 */
#include "core/PlatformWords.h"
#include "diskusage/DiskUsageScanner.h"
#include "diskusage/views/DiskUsageTabView.h"
#include "diskusage/views/SunburstChart.h"
#include "support/Fixture.h"
#include "support/ViewTesting.h"
#include "ui/Reveal.h"
#include "ui/ScanHeader.h"
#include "ui/Style.h"

#include <QAccessible>
#include <QApplication>
#include <QLabel>
#include <QLayout>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <numbers>

using namespace lintbrook;
using namespace lintbrook::testing;

namespace {

// 25 entries of distinct sizes: every third a folder of one file.
QString makeTree(const QTemporaryDir& dir) {
    const QString top = dir.path() + QStringLiteral("/top");
    // Sizes run from 1,000 to 25,000 bytes in steps of 1,000, so the order by size is the reverse
    // of the number: file25, then folder24, then file23. The multiples of 3 give 8 folders and
    // leave 17 plain files. The expected rows, indexes and counts below all depend on this.
    for (int i = 1; i <= 25; ++i) {
        const QByteArray bytes(i * 1000, 'x');
        if (i % 3 == 0)
            writeFile(top + QStringLiteral("/folder%1/inner").arg(i), bytes);
        else
            writeFile(top + QStringLiteral("/file%1").arg(i), bytes);
    }
    return top;
}

// The rules of the macOS profile, on any platform.
Host macHost() {
    Host host;
    // The scanned tree is labelled by these rules, so expected texts such as "24 KB" for 24,000
    // bytes do not change with the platform that runs the test.
    host.setProfile(Profile::macOS);
    return host;
}

// The middle of segment `index` on screen.
QPoint middleOf(const SunburstChart* chart, int index) {
    // The geometry is read at each call, so the point fits the chart's present size.
    const RingGeometry g = chart->geometryNow();
    const ArcSegment& s = chart->segments()[index];
    // Segment angles start at 12 o'clock, while cos and sin start at 3 o'clock; both run clockwise
    // because y grows downwards on screen. Hence the quarter turn: a middle angle of 0 becomes
    // -pi/2 and gives (0, -r), straight up, and pi/2 becomes 0 and gives (r, 0), to the right.
    const double t = (s.startAngle + s.endAngle) / 2 - std::numbers::pi / 2;
    // Halfway between the ring's two edges, so rounding to a whole pixel does not push the point
    // out of the ring.
    const double r = (g.innerRadius(s.depth) + g.outerRadius(s.depth)) / 2;
    return (g.centre() + QPointF(r * std::cos(t), r * std::sin(t))).toPoint();
}

// Returns the first match in segment order, or -1 if there is none. The 8 files called "inner"
// share a name, so this can only find the first of them; the names in the top ring are unique.
int indexOf(const SunburstChart* chart, const QString& name) {
    for (int i = 0; i < chart->segments().size(); ++i)
        if (chart->segments()[i].node.name == name)
            return i;
    return -1;
}

// The tab's parts, found by their names as a screen reader or a script finds them.
struct DiskParts {
    // Looks the widgets up once and keeps plain pointers that it does not own, so an instance must
    // not be used after its view is gone. The chart and the stack are found by type alone, which
    // takes the first one in the view.
    explicit DiskParts(const QWidget* view)
        : scanHome(part<QPushButton>(view, QStringLiteral("scanHome")))
        , chooseFolder(part<QPushButton>(view, QStringLiteral("chooseFolder")))
        , breadcrumbs(part<QWidget>(view, QStringLiteral("breadcrumbBar")))
        , back(part<QPushButton>(view, QStringLiteral("back")))
        , homeCrumb(part<ui::TintedButton>(view, QStringLiteral("homeCrumb")))
        , revealHovered(part<QPushButton>(view, QStringLiteral("revealHovered")))
        , emptyState(part<QWidget>(view, QStringLiteral("emptyState")))
        , details(part<QWidget>(view, QStringLiteral("details")))
        , detailsOpen(part<QPushButton>(view, QStringLiteral("detailsOpen")))
        , chart(view->findChild<SunburstChart*>())
        , content(view->findChild<QStackedWidget*>())
        , m_rows(part<QWidget>(view, QStringLiteral("rows"))) {}

    QPushButton* scanHome;
    QPushButton* chooseFolder;
    QWidget* breadcrumbs;
    QPushButton* back;
    ui::TintedButton* homeCrumb;
    QPushButton* revealHovered;
    QWidget* emptyState;
    QWidget* details;
    QPushButton* detailsOpen;
    SunburstChart* chart;
    QStackedWidget* content;

    // The list's rows, top to bottom.
    [[nodiscard]] QList<QWidget*> rows() const {
        // The layout is walked anew at each call, so the result follows the list as it changes.
        // Fetch the rows again after opening a folder, going back or switching a toggle. Layout
        // items without a widget, such as stretches, are left out.
        QList<QWidget*> list;
        for (int i = 0; i < m_rows->layout()->count(); ++i)
            if (QWidget* row = m_rows->layout()->itemAt(i)->widget())
                list.append(row);
        return list;
    }
    // A fill that is not fully transparent counts as the highlight; the colour itself is not
    // checked.
    [[nodiscard]] bool homeCrumbHighlighted() const { return homeCrumb->fill().alpha() > 0; }

private:
    QWidget* m_rows;
};

} // namespace

// Qt Test runs the private slots as tests, with `initTestCase` before the others. `scannedView`
// sits in the plain private section so that it is not taken for a test.
class DiskUsageViewTest : public QObject {
    Q_OBJECT

private:
    // Removed with its contents when the test object goes. The tests share this tree and only look
    // at it, so none of them depends on what an earlier one did.
    QTemporaryDir m_dir;
    QString m_top;

    // A shown view that has scanned the tree through "Choose Folder".
    std::unique_ptr<DiskUsageTabView> scannedView() {
        // The view is shown before the click because `isVisible` is false for any widget whose
        // window is not shown. `click` runs its handlers before it returns, so the chooser has
        // already answered by then, but the scan goes on after the return.
        auto view = std::make_unique<DiskUsageTabView>(new DiskUsageScanner(nullptr, macHost()));
        const DiskParts parts(view.get());
        view->resize(1000, 700);
        view->show();
        view->setFolderChooser([this](QWidget*) { return m_top; });
        parts.chooseFolder->click();
        return view;
    }

private Q_SLOTS:
    void initTestCase() { m_top = makeTree(m_dir); }

    void emptyStateAndCancelledChooser() {
        DiskUsageTabView view;
        const DiskParts parts(&view);
        view.resize(1000, 700);
        view.show();
        QCOMPARE(parts.content->currentWidget(), static_cast<QWidget*>(parts.emptyState));
        QVERIFY(!parts.breadcrumbs->isVisible());
        // Shows that the click really reached the chooser; without it, a button that did nothing
        // would pass the checks that follow.
        bool asked = false;
        view.setFolderChooser([&](QWidget*) {
            asked = true;
            return QString();
        });
        parts.chooseFolder->click();
        QVERIFY(asked);
        QVERIFY(!view.diskScanner()->isScanning());
        QVERIFY(!view.diskScanner()->rootNode());
        QCOMPARE(frame(&view).status->text(), QStringLiteral("Select a folder to scan"));
    }

    void scanShowsChartAndTwentyRows() {
        auto view = scannedView();
        const DiskParts parts(view.get());
        // The busy state has to be checked here, before `QTRY_VERIFY` runs the event loop and lets
        // the scan come to its end.
        QVERIFY(view->diskScanner()->isScanning());
        QVERIFY(!parts.scanHome->isEnabled());
        QVERIFY(!parts.chooseFolder->isEnabled());
        QVERIFY(frame(view.get()).progress->isVisible());
        QCOMPARE(frame(view.get()).status->text(), QStringLiteral("Scanning..."));
        QTRY_VERIFY(!view->diskScanner()->isScanning());
        QVERIFY(parts.scanHome->isEnabled() && parts.chooseFolder->isEnabled());
        QVERIFY(!frame(view.get()).progress->isVisible());
        QCOMPARE(frame(view.get()).status->text(), view->diskScanner()->statusText());
        QVERIFY(frame(view.get()).status->text().startsWith(QStringLiteral("top \u2014 ")));
        // The list stops at 20 of the 25 entries: numbers 25 down to 6, since 25 - 19 = 6. The
        // five smallest are missing from the rows but not from the chart.
        QCOMPARE(parts.rows().size(), 20);
        QCOMPARE(parts.rows().first()->objectName(), QStringLiteral("row.file25"));
        QCOMPARE(parts.rows().last()->objectName(), QStringLiteral("row.folder6")); // the 20th largest
        // the chart shows all 25 (and the files inside the 8 folders)
        QCOMPARE(parts.chart->segments().size(), 25 + 8);
        // Open only for folders, in the rows and in the details box
        QVERIFY(parts.rows()[0]->findChild<QToolButton*>(QStringLiteral("open")) == nullptr);
        QVERIFY(parts.rows()[1]->findChild<QToolButton*>(QStringLiteral("open")) != nullptr); // folder24
        QVERIFY(parts.rows()[1]->findChild<QToolButton*>(QStringLiteral("reveal")) != nullptr);
        QVERIFY(!parts.details->isVisible());
        // Children are ordered largest first, so index 0 is file25 and index 1 is folder24.
        // Setting the hovered node directly tests the details box without depending on pointer
        // events.
        view->setHoveredNode(view->diskScanner()->rootNode()->children[0]);
        QVERIFY(parts.details->isVisible());
        QVERIFY(!parts.detailsOpen->isVisible());
        QVERIFY(parts.revealHovered->isVisible());
        view->setHoveredNode(view->diskScanner()->rootNode()->children[1]);
        QVERIFY(parts.detailsOpen->isVisible());
    }

    void crumbsAndBack() {
        auto view = scannedView();
        const DiskParts parts(view.get());
        QTRY_VERIFY(!view->diskScanner()->isScanning());
        QVERIFY(parts.breadcrumbs->isVisible());
        // At the scanned folder itself the first crumb is the highlighted one and there is nowhere
        // to go back to.
        QVERIFY(parts.homeCrumbHighlighted());
        QVERIFY(!parts.back->isVisible());
        QCOMPARE(parts.homeCrumb->text(), QStringLiteral("top"));
        parts.rows()[1]->findChild<QToolButton*>(QStringLiteral("open"))->click(); // folder24
        // The stack holds the folders opened below the scanned one, not the scanned one itself:
        // empty at the top, 1 inside folder24.
        QCOMPARE(view->diskScanner()->navigationStack().size(), 1);
        QVERIFY(parts.back->isVisible());
        QVERIFY(!parts.homeCrumbHighlighted());
        // folder24 holds a single file, so one row shows that the list now describes the opened
        // folder.
        QCOMPARE(parts.rows().size(), 1);
        parts.back->click();
        QVERIFY(view->diskScanner()->navigationStack().isEmpty());
        QVERIFY(!parts.back->isVisible());
    }

    // Pointer: hover highlights and holds across redraws, a file ignores double clicks, a
    // folder opens, the centre disc goes back.
    void pointerOnTheChart() {
        auto view = scannedView();
        const DiskParts parts(view.get());
        QTRY_VERIFY(!view->diskScanner()->isScanning());
        SunburstChart* chart = parts.chart;
        const int file = indexOf(chart, QStringLiteral("file25"));
        const int folder = indexOf(chart, QStringLiteral("folder24"));
        QTest::mouseMove(chart, middleOf(chart, file));
        // Retried while the event loop runs, so the pointer move has time to arrive.
        QTRY_COMPARE(chart->hoveredArc(), chart->segments()[file].id);
        QCOMPARE(view->hoveredNode()->name, QStringLiteral("file25"));
        const QUuid hovered = chart->hoveredArc();
        // `buildArcs` gives its segments new ids at each call, so rebuilding them for an unchanged
        // node would leave the hovered id matching nothing and the highlight would drop. The two
        // comparisons below require both the segment and the hover to keep the old id.
        Q_EMIT view->diskScanner()->stateChanged(); // a redraw of the same node
        chart->repaint();
        QCOMPARE(chart->segments()[file].id, hovered);
        QCOMPARE(chart->hoveredArc(), hovered);

        QTest::mouseDClick(chart, Qt::LeftButton, {}, middleOf(chart, file));
        QVERIFY(view->diskScanner()->navigationStack().isEmpty());
        // The index found at the start still holds, since neither the redraw nor the double click
        // on the file changed the shown node.
        QTest::mouseDClick(chart, Qt::LeftButton, {}, middleOf(chart, folder));
        QCOMPARE(view->diskScanner()->navigationStack().size(), 1);
        QTest::mouseClick(chart, Qt::LeftButton, {}, chart->geometryNow().centre().toPoint());
        QVERIFY(view->diskScanner()->navigationStack().isEmpty());
    }

    void keyboardAndAccessibility() {
        auto view = scannedView();
        const DiskParts parts(view.get());
        QTRY_VERIFY(!view->diskScanner()->isScanning());
        SunburstChart* chart = parts.chart;
        chart->setFocus();
        // With no segment current yet, the first Right lands on index 0. Moving by key also sets
        // the view's hovered node, just as the pointer does.
        QTest::keyClick(chart, Qt::Key_Right);
        QCOMPARE(chart->currentIndex(), 0);
        QCOMPARE(view->hoveredNode()->name, QStringLiteral("file25"));
        QTest::keyClick(chart, Qt::Key_Return); // a file: nothing
        QVERIFY(view->diskScanner()->navigationStack().isEmpty());
        QTest::keyClick(chart, Qt::Key_Right);
        QCOMPARE(view->hoveredNode()->name, QStringLiteral("folder24"));
        QTest::keyClick(chart, Qt::Key_Return);
        QCOMPARE(view->diskScanner()->navigationStack().size(), 1);
        QTest::keyClick(chart, Qt::Key_Backspace);
        QVERIFY(view->diskScanner()->navigationStack().isEmpty());

        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(chart);
        QVERIFY(a11y);
        QCOMPARE(a11y->role(), QAccessible::Chart);
        // Accessible children match the segments one to one and in the same order, so child 1 is
        // folder24. Back at the top folder that means 33 children, the files inside folders
        // included.
        QCOMPARE(a11y->childCount(), chart->segments().size());
        QAccessibleInterface* second = a11y->child(1);
        QCOMPARE(second->text(QAccessible::Name), QStringLiteral("folder24, 24 KB"));
        QCOMPARE(a11y->indexOfChild(second), 1);
        // Press stands for opening, so it is offered on the folder and not on the file; performing
        // it adds to the navigation stack like Return does.
        QVERIFY(second->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        QVERIFY(!a11y->child(0)->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::pressAction()));
        second->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QCOMPARE(view->diskScanner()->navigationStack().size(), 1);

        // The rows are reached with Tab and open with Enter.
        parts.back->click();
        // Fetched after going back, so this is the top folder's second row and not one from the
        // opened folder.
        QWidget* row = parts.rows()[1];
        // A widget gets the keyboard focus only while its window is active, which the windowing
        // system does not promise for a window opened by a test.
        QApplication::setActiveWindow(view->window());
        row->setFocus();
        // Focusing a row sets the hovered node, so keyboard users get the same details as pointer
        // users.
        QCOMPARE(view->hoveredNode()->name, QStringLiteral("folder24"));
        QCOMPARE(row->accessibleName(), QStringLiteral("folder24, 24 KB"));
        QTest::keyClick(row, Qt::Key_Return);
        QCOMPARE(view->diskScanner()->navigationStack().size(), 1);
        // The focus stays in the view, on the opened folder's first row, for the next key.
        QVERIFY(view->isAncestorOf(QApplication::focusWidget()));
        // `value(0)` gives a null pointer for an empty list, where an index would assert.
        QCOMPARE(QApplication::focusWidget(), parts.rows().value(0));
    }

    void revealButtons() {
        QStringList revealed;
        // Collects the paths that the buttons ask to reveal. The row's button must pass on its own
        // entry and the details button the hovered node, in the order of the clicks.
        ui::setRevealHandlerForTesting([&](const QString& path) { revealed.append(path); });
        auto view = scannedView();
        const DiskParts parts(view.get());
        QTRY_VERIFY(!view->diskScanner()->isScanning());
        parts.rows()[0]->findChild<QToolButton*>(QStringLiteral("reveal"))->click();
        view->setHoveredNode(view->diskScanner()->rootNode()->children[1]);
        parts.revealHovered->click();
        ui::setRevealHandlerForTesting({});
        QCOMPARE(revealed,
                 (QStringList{m_top + QStringLiteral("/file25"), m_top + QStringLiteral("/folder24")}));
    }

    // The Linux profile: the toggles, hidden entries listed and hidden without a walk, a folder
    // moved to the Trash from its row (confirmed first) leaves the list and its size leaves the
    // shown folder's at once, the largest files below the shown folder, Stop while walking.
    void wholeTreeView() {
        // A separate tree, because this test moves a folder to the Trash and adds a file. The
        // sizes are far enough apart that .cache, stuff and note keep this order by space on disk
        // too.
        QTemporaryDir dir;
        const QString home = dir.path() + QStringLiteral("/home");
        writeFile(home + QStringLiteral("/.cache/big"), QByteArray(900'000, 'c'));
        writeFile(home + QStringLiteral("/stuff/old/a"), QByteArray(400'000, 'a'));
        writeFile(home + QStringLiteral("/stuff/b"), QByteArray(100'000, 'b'));
        writeFile(home + QStringLiteral("/note"), QByteArray(10, 'n'));
        const QByteArray oldHome = qgetenv("HOME");
        const QByteArray oldData = qgetenv("XDG_DATA_HOME");
        qputenv("HOME", QFile::encodeName(home));
        // By the XDG standard the data directory falls back to .local/share below HOME when this
        // variable is unset, so with HOME changed as well it lies inside the temporary folder.
        qunsetenv("XDG_DATA_HOME");
        // A failed `QVERIFY` or `QCOMPARE` returns from the function at once; the guard puts the
        // environment back on that way out as well.
        const auto restore = qScopeGuard([&] {
            qputenv("HOME", oldHome);
            // `qgetenv` gives a null array for a variable that was not set. In that case it is
            // left unset, which is not the same as set to nothing.
            if (!oldData.isNull())
                qputenv("XDG_DATA_HOME", oldData);
        });
        Host host(home, QString());
        host.setProfile(Profile::Linux);
        DiskUsageTabView view(new DiskUsageScanner(nullptr, host));
        const DiskParts parts(&view);
        view.resize(1100, 700);
        view.show();
        auto* hidden = part<QPushButton>(&view, QStringLiteral("hiddenItems"));
        auto* apparent = part<QPushButton>(&view, QStringLiteral("apparentSizes"));
        auto* oneFs = part<QPushButton>(&view, QStringLiteral("oneFileSystem"));
        // Checked means that hidden entries are listed, so the first list includes .cache. Sizes
        // start as space on disk, not as apparent sizes.
        QVERIFY(hidden->isChecked() && !apparent->isChecked() && oneFs->isChecked());
        view.setFolderChooser([&](QWidget*) { return home; });
        parts.chooseFolder->click();
        QVERIFY(!hidden->isEnabled()); // no change of rules mid-walk
        QTRY_VERIFY(!view.diskScanner()->isScanning());
        QVERIFY(!part<QPushButton>(&view, QStringLiteral("stopWalk"))->isVisible());
        const auto rowNames = [&] {
            QStringList names;
            for (QWidget* row : parts.rows())
                names.append(row->objectName());
            return names;
        };
        // The object name is "row." followed by the entry's name, hence the two dots for ".cache".
        QCOMPARE(rowNames(), (QStringList{QStringLiteral("row..cache"), QStringLiteral("row.stuff"),
                                          QStringLiteral("row.note")}));
        // The chart measures a ring against its folder's figure: what "stuff" holds beyond its
        // entries (its own blocks) stays a gap after them.
        const int stuffArc = indexOf(parts.chart, QStringLiteral("stuff"));
        QVERIFY(stuffArc >= 0);
        const ArcSegment stuffSegment = parts.chart->segments()[stuffArc];
        qint64 inside = 0;
        double childrenEnd = stuffSegment.startAngle;
        // Segments inherit the colour index of their ancestor in the first ring, and that index is
        // not wrapped, so depth 1 with the same index picks out exactly the direct children of
        // "stuff".
        for (const ArcSegment& s : parts.chart->segments())
            if (s.depth == 1 && s.colorIndex == stuffSegment.colorIndex) {
                inside += s.node.size;
                childrenEnd = std::max(childrenEnd, s.endAngle);
            }
        const qint64 own = stuffSegment.node.size - inside;
        QVERIFY(own > 0);
        // The gap must take the same share of the arc as `own` takes of the folder's size. If the
        // folder counted 500 units and its children 496, the 4 left over would ask for 4 / 500 =
        // 0.008 of its arc.
        QVERIFY(std::abs((stuffSegment.endAngle - childrenEnd) -
                         (stuffSegment.endAngle - stuffSegment.startAngle) * static_cast<double>(own) /
                             static_cast<double>(stuffSegment.node.size)) < 1e-9);
        hidden->click();
        // Checked straight after the click: the shorter list has to come from the tree already in
        // memory.
        QVERIFY(!view.diskScanner()->isScanning());
        QCOMPARE(rowNames(), (QStringList{QStringLiteral("row.stuff"), QStringLiteral("row.note")}));

        // Trash a folder from its row: asked first, then gone, the root's figure lower at once.
        const DiskNode root = *view.diskScanner()->rootNode();
        const DiskNode stuff = root.children.first();
        parts.rows().first()->findChild<QToolButton*>(QStringLiteral("trash"))->click();
        // The click returns with the question still open, so the box can be found and answered
        // from here. The `QPointer` turns null when the box is destroyed, which is what the wait
        // below looks for.
        QPointer<QMessageBox> alert = view.findChild<QMessageBox*>(QStringLiteral("confirmTrash"));
        QVERIFY(alert);
        QCOMPARE(alert->text(), QStringLiteral("Move \u201Cstuff\u201D to Trash?"));
        for (QAbstractButton* button : alert->buttons())
            if (button->text() == QLatin1String("Move to Trash"))
                button->click();
        QTRY_VERIFY(!alert);
        QTRY_VERIFY(!view.diskScanner()->isScanning());
        QVERIFY(!QFileInfo::exists(home + QStringLiteral("/stuff")));
        QCOMPARE(rowNames(), QStringList{QStringLiteral("row.note")});
        QCOMPARE(view.diskScanner()->rootNode()->size, root.size - stuff.size);

        // Lists hidden entries again; otherwise "big", which lies in .cache, would be missing from
        // the largest files.
        hidden->click();
        auto* largest = part<QPushButton>(&view, QStringLiteral("largestFiles"));
        largest->click();
        QVERIFY(view.showsLargestFiles());
        // Files from any depth are listed and folders are not. Those of "stuff" are gone along
        // with it.
        QCOMPARE(rowNames(), (QStringList{QStringLiteral("row.big"), QStringLiteral("row.note")}));
        QVERIFY(parts.rows().first()->findChild<QToolButton*>(QStringLiteral("trash")));
        view.setHoveredNode(view.diskScanner()->rootNode()->children.first());
        QVERIFY(part<QPushButton>(&view, QStringLiteral("detailsTrash"))->isVisible());
        QVERIFY(part<QPushButton>(&view, QStringLiteral("detailsRefresh"))->isVisible());
        // Refresh from the details box: the folder is walked again and its figure takes in a
        // file added meanwhile.
        const qint64 cacheBefore = view.diskScanner()->rootNode()->children.first().size;
        writeFile(home + QStringLiteral("/.cache/more"), QByteArray(300'000, 'm'));
        part<QPushButton>(&view, QStringLiteral("detailsRefresh"))->click();
        QTRY_VERIFY(!view.diskScanner()->isScanning());
        // The root is asked for again after the walk. Checking the name first makes sure that the
        // two size checks below are about .cache.
        QCOMPARE(view.diskScanner()->rootNode()->children.first().name, QStringLiteral(".cache"));
        QCOMPARE(view.diskScanner()->rootNode()->children.first().size,
                 realDiskUsage(home + QStringLiteral("/.cache")));
        QVERIFY(view.diskScanner()->rootNode()->children.first().size > cacheBefore);

        // A change of sizes walks again; Stop shows while it runs.
        apparent->click();
        // Must come before the event loop runs again, while the walk started by the click is still
        // in progress.
        QVERIFY(view.diskScanner()->isScanning());
        QVERIFY(part<QPushButton>(&view, QStringLiteral("stopWalk"))->isVisible());
        QTRY_VERIFY(!view.diskScanner()->isScanning());
        QVERIFY(view.diskScanner()->tree()->options().apparentSizes);
        QProcess du;
        // An independent count of the same folder: -s prints only the total, and -k prints it in
        // units of 1024 bytes.
        du.start(QStringLiteral("/usr/bin/du"),
                 {QStringLiteral("-sk"), QStringLiteral("--apparent-size"), home});
        // Also false if the program could not be started, so the test stops here and not at a
        // puzzling comparison with 0.
        QVERIFY(du.waitForFinished(60000));
        // The output is the number, a tab and the path. A first field of 1500 would mean 1500 *
        // 1024 = 1,536,000 bytes, so the root's figure has to be a whole multiple of 1024.
        QCOMPARE(view.diskScanner()->rootNode()->size,
                 du.readAllStandardOutput().split('\t').first().toLongLong() * 1024);
    }

    // The reveal buttons name the platform's file manager: exactly the macOS words there, the
    // desktop's own here, and no word of the other platform anywhere in the view.
    void revealWordsAreThePlatformsOwn() {
        auto view = scannedView();
        const DiskParts parts(view.get());
        QTRY_VERIFY(!view->diskScanner()->isScanning());
        view->setHoveredNode(view->diskScanner()->rootNode()->children[1]);
        // The words follow the platform the program runs on, not the scanner's rules:
        // `scannedView` uses the macOS profile everywhere, yet on Linux the Linux words are
        // expected.
        const QString expected = kPlatformProfile == Profile::macOS ? QStringLiteral("Reveal in Finder")
                                                                    : QStringLiteral("Show in File Manager");
        const QToolButton* rowReveal = parts.rows()[0]->findChild<QToolButton*>(QStringLiteral("reveal"));
        QCOMPARE(rowReveal->accessibleName(), expected);
        QCOMPARE(rowReveal->toolTip(), expected);
        QCOMPARE(parts.revealHovered->text(), expected);
        // On macOS these words belong in the view, so the search below applies only elsewhere.
        if (kPlatformProfile == Profile::macOS)
            return;
        // `findChildren` goes through all levels and includes widgets that are hidden at the
        // moment, so texts not on screen are searched too.
        for (const QWidget* widget : view->findChildren<QWidget*>()) {
            QStringList texts{widget->toolTip(), widget->accessibleName()};
            if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
                texts.append(button->text());
            if (const auto* label = qobject_cast<const QLabel*>(widget))
                texts.append(label->text());
            // The message names the widget and its text, since a bare failure inside this loop
            // would not tell which one it was.
            for (const QString& text : texts)
                QVERIFY2(!text.contains(QLatin1String("Finder")) &&
                             !text.contains(QLatin1String("System Settings")),
                         qPrintable(widget->objectName() + QStringLiteral(": ") + text));
        }
    }
};

// Creates the `QApplication` that widgets need before the first test runs. The moc output is
// included below because the `Q_OBJECT` class is defined in a source file, not in a header.
QTEST_MAIN(DiskUsageViewTest)
#include "tst_diskusageview.moc"
