#include "app/ContentView.h"
#include "app/LintbrookApp.h"
#include "core/PlatformWords.h"
#include "core/SafeList.h"
#include "orphans/OrphanScanner.h"
#include "support/Fixture.h"
#include "support/ScanToEnd.h"
#include "support/ViewTesting.h"
#include "ui/ResultListView.h"
#include "ui/SafeListDialog.h"
#include "ui/ScannableView.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <optional>
#include <unistd.h>

using namespace lintbrook;
using namespace lintbrook::testing;

namespace {

QStringList fileList(const QString& file) {
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    QStringList paths;
    for (const QJsonValue& value : QJsonDocument::fromJson(in.readAll()).array())
        paths.append(value.toString());
    paths.sort();
    return paths;
}

// Ticks the shown row of `path` as a click, Space or the bus would.
void tick(ui::SafeListDialog& dialog, const QString& path) {
    const int row = static_cast<int>(dialog.shownPaths().indexOf(path));
    QVERIFY2(row >= 0, qPrintable(path + QStringLiteral(" is not shown")));
    dialog.listView()->toggleRow(row);
}

bool isTicked(const ui::SafeListDialog& dialog, const QString& path) {
    const int row = static_cast<int>(dialog.shownPaths().indexOf(path));
    return row >= 0 &&
           dialog.listView()->model()->index(row, 0).data(Qt::CheckStateRole).toInt() == Qt::Checked;
}

const QString kDownloads = QStringLiteral("/home/a/Downloads/setup.iso");
const QString kCache = QStringLiteral("/home/a/.cache/thumbnails");
const QString kCrontab = QStringLiteral("crontab");
const QString kVideo = QStringLiteral("/home/a/Videos/Big Download.mkv");

} // namespace

class SafeListDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { LintbrookApp::applyLook(); }

    // Every mark is listed (sorted, the tab unknown for a list that does not keep it), the
    // filter matches anywhere and ignores case, and only the ticked rows the filter shows go.
    void filterAndRemove() {
        QTemporaryDir dir;
        const auto list = std::make_shared<SafeList>(dir.path());
        QVERIFY(list->markSafe(kCache)); // as an earlier version marked it: no tab
        QVERIFY(list->markSafe(QStringList{kDownloads, kVideo}, QStringLiteral("Cleanup")));
        QVERIFY(list->markSafe(QStringList{kCrontab}, QStringLiteral("Security")));
        ui::SafeListDialog dialog(list);
        dialog.show();
        QCOMPARE(dialog.shownPaths(), (QStringList{kCache, kDownloads, kVideo, kCrontab}));
        QStringList tabs;
        for (int row = 0; row < 4; ++row)
            tabs.append(
                dialog.listView()->model()->index(row, 0).data(Qt::AccessibleDescriptionRole).toString());
        QCOMPARE(tabs, (QStringList{QStringLiteral("\u2014"), QStringLiteral("Cleanup"),
                                    QStringLiteral("Cleanup"), QStringLiteral("Security")}));
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("4 paths marked safe"));
        QTest::keyClicks(dialog.filterField(), QStringLiteral("secur")); // the tab matches too
        QCOMPARE(dialog.shownPaths(), QStringList{kCrontab});
        dialog.filterField()->clear();
        QVERIFY(!dialog.removeButton()->isEnabled());

        tick(dialog, kCache); // ticked, then hidden by the filter: must stay on the list
        QTest::keyClicks(dialog.filterField(), QStringLiteral("big DOWN"));
        QCOMPARE(dialog.shownPaths(), QStringList{kVideo});
        dialog.filterField()->clear();
        QTest::keyClicks(dialog.filterField(), QStringLiteral("DOWNLOAD"));
        QCOMPARE(dialog.shownPaths(), (QStringList{kDownloads, kVideo}));
        QVERIFY(!dialog.removeButton()->isEnabled()); // the one tick is not shown
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("2 of 4 paths shown"));
        tick(dialog, kVideo);
        QVERIFY(dialog.removeButton()->isEnabled());
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("1 selected"));

        dialog.removeButton()->click();
        QCOMPARE(dialog.shownPaths(), QStringList{kDownloads});
        QVERIFY(!list->isSafe(kVideo));
        QVERIFY(list->isSafe(kCache));
        QCOMPARE(fileList(list->fileURL()), (QStringList{kCache, kDownloads, kCrontab}));
        QVERIFY(dialog.statusLabel()->text().startsWith(QStringLiteral("Removed 1 path from the safe list")));

        dialog.filterField()->clear();
        QCOMPARE(dialog.shownPaths(), (QStringList{kCache, kDownloads, kCrontab}));
        QVERIFY(isTicked(dialog, kCache)); // the hidden tick is still there, now shown
        QVERIFY(dialog.removeButton()->isEnabled());
    }

    // A removal that cannot be saved says so in the dialog; the marks stay listed, ticked, and in
    // force (the file still holds them), and a later try succeeds.
    void failedSaveKeepsTheMarks_data() {
        QTest::addColumn<QString>("failure");
        QTest::newRow("full disk") << QStringLiteral("full");
        QTest::newRow("read-only folder") << QStringLiteral("readonly");
        QTest::newRow("folder gone, a file in its place") << QStringLiteral("replaced");
    }
    void failedSaveKeepsTheMarks() {
        QFETCH(QString, failure);
        if (failure == QLatin1String("readonly") && ::geteuid() == 0)
            QSKIP("running as root: a read-only folder is still writable");
        QTemporaryDir parent;
        const QString folder = parent.path() + QStringLiteral("/Lintbrook");
        const auto list = std::make_shared<SafeList>(folder);
        QVERIFY(list->markSafe(QStringList{kDownloads, kVideo}));
        ui::SafeListDialog dialog(list);
        dialog.show();
        tick(dialog, kVideo);

        std::optional<FullDisk> full;
        if (failure == QLatin1String("full")) {
            full.emplace();
        } else if (failure == QLatin1String("readonly")) {
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        } else {
            QVERIFY(QDir(parent.path()).rename(QStringLiteral("Lintbrook"), QStringLiteral("moved")));
            QVERIFY(writeFile(folder, "not a folder"));
        }
        QVERIFY(!dialog.removeTicked());
        full.reset();
        QVERIFY2(dialog.statusLabel()->text().startsWith(QStringLiteral("Could not save the safe list: ")),
                 qPrintable(dialog.statusLabel()->text()));
        QCOMPARE(dialog.shownPaths(), (QStringList{kDownloads, kVideo}));
        QVERIFY(isTicked(dialog, kVideo));
        QVERIFY(list->isSafe(kVideo));

        // Mended: the same press now saves.
        if (failure == QLatin1String("readonly")) {
            QVERIFY(QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                      QFileDevice::ExeOwner));
        } else if (failure == QLatin1String("replaced")) {
            QVERIFY(QFile::remove(folder));
            QVERIFY(QDir(parent.path()).rename(QStringLiteral("moved"), QStringLiteral("Lintbrook")));
        }
        dialog.removeButton()->click();
        QCOMPARE(dialog.shownPaths(), QStringList{kDownloads});
        QCOMPARE(fileList(list->fileURL()), QStringList{kDownloads});
    }

    // Marks made while the dialog is open show up; an empty list shows its empty state.
    void followsTheList() {
        QTemporaryDir dir;
        const auto list = std::make_shared<SafeList>(dir.path());
        ui::SafeListDialog dialog(list);
        dialog.show();
        QVERIFY(dialog.listView()->isHidden());
        QCOMPARE(dialog.statusLabel()->text(), QStringLiteral("0 paths marked safe"));
        QVERIFY(list->markSafe(kCache));
        QVERIFY(dialog.listView()->isVisible());
        QCOMPARE(dialog.shownPaths(), QStringList{kCache});
    }

    // What the dialog takes off is offered again by the next scan of the tab that hid it.
    void nextScanOffersWhatWasRemoved() {
        FakeSystem system;
        system.rootDir(QStringLiteral("/Applications"));
        const QString gone = system.homeDir(QStringLiteral(".cache/com.gone.app"));
        QVERIFY(writeFile(gone + QStringLiteral("/blob"), QByteArray(2048, 'x')));
        const auto list = std::make_shared<SafeList>(SafeList::directoryFor(system.home()), system.home());
        OrphanScanner scanner(system.host(), list);
        scanner.setSafeListTab(QStringLiteral("Orphans"));
        const auto rowOf = [&] {
            for (int row = 0; row < scanner.items().size(); ++row)
                if (scanner.items()[row].path == gone)
                    return row;
            return -1;
        };
        const auto offered = [&] { return rowOf() >= 0; };
        scanToEnd(scanner);
        QVERIFY(offered());
        scanner.setSelected(rowOf(), true);
        scanner.markSelectedSafe();
        QVERIFY(list->isSafe(gone));
        scanToEnd(scanner);
        QVERIFY(!offered());

        ui::SafeListDialog dialog(list);
        dialog.show();
        QCOMPARE(dialog.listView()->model()->index(0, 0).data(Qt::AccessibleDescriptionRole).toString(),
                 QStringLiteral("Orphans"));
        tick(dialog, gone);
        QVERIFY(dialog.removeTicked());
        scanToEnd(scanner);
        QVERIFY(offered());
    }

    // Each tab's scanner marks under the tab's title.
    void tabsMarkUnderTheirTitle() {
        for (AppTab tab : kAllTabs) {
            std::unique_ptr<QWidget> view(createTabView(tab, nullptr));
            const auto* scannable = dynamic_cast<const ui::ScannableView*>(view.get());
            QVERIFY(scannable && scannable->scanner());
            QCOMPARE(scannable->scanner()->safeListTab(),
                     kPlatformProfile == Profile::Linux ? title(tab) : QString());
        }
    }

    // The window's "Safe List…" button: in the tab bar, reached with Tab, named on the
    // accessibility bus, and it opens the one dialog of the program's own list.
    void windowButtonOpensTheList() {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        ContentView* content = window.contentView();
        QPushButton* button = content->safeListButton();
        if (kPlatformProfile == Profile::macOS) {
            QVERIFY(!button);
            return;
        }
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("Safe List\u2026"));
        QCOMPARE(button->parentWidget(), content->tabButtons().first()->parentWidget());
        QAccessibleInterface* access = QAccessible::queryAccessibleInterface(button);
        QCOMPARE(access->role(), QAccessible::Button);
        QCOMPARE(access->text(QAccessible::Name), QStringLiteral("Safe List\u2026"));
        QPushButton* scan = nullptr; // the Orphans tab's: Tab goes from the tab's controls to the button
        for (QPushButton* candidate : content->currentTabView()->findChildren<QPushButton*>())
            if (candidate->text() == QLatin1String("Scan"))
                scan = candidate;
        QVERIFY(scan);
        QVERIFY(tabWalk(&window, scan).contains(button));

        QVERIFY(SafeList::shared()->markSafe(kVideo));
        button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(button, Qt::Key_Space);
        QTRY_VERIFY(content->safeListDialog() && content->safeListDialog()->isVisible());
        ui::SafeListDialog* dialog = content->safeListDialog();
        QVERIFY(dialog->shownPaths().contains(kVideo));
        QCOMPARE(content->showSafeList(), dialog); // a second press brings the same one forward
        QPointer<ui::SafeListDialog> watched(dialog);
        dialog->doneButton()->click();
        QTRY_VERIFY(watched.isNull());
    }
};

int main(int argc, char** argv) {
    const ThrowAwayHome home; // the window's list is the program's own one: keep it out of the real home
    QApplication app(argc, argv);
    SafeListDialogTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_safelistdialog.moc"
