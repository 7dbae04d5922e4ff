#include "app/LintbrookApp.h"
#include "core/ByteCount.h"
#include "core/Host.h"
#include "core/SafeList.h"
#include "duplicates/DuplicateScanner.h"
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
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <cstdlib>

using namespace lintbrook;
using namespace lintbrook::testing;

namespace {

// Three groups: a 200 KB disk image twice, a photo three times, a 12-byte note twice.
struct Home {
    FakeSystem system;
    SafeList safeList{SafeList::directoryFor(system.home())};

    Home() {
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

// The scanner with its list writable, for a list in an order no scan makes.
class TestScanner : public DuplicateScanner {
public:
    using DuplicateScanner::DuplicateScanner;
    using ListScanner<CleanupItem>::replaceItems;
};

struct Tab {
    DuplicatesTabView view;

    explicit Tab(Home& home)
        : view(new TestScanner(home.system.host(), &home.safeList)) {
        view.resize(1000, 700);
        view.show();
    }

    [[nodiscard]] DuplicateScanner* scanner() const { return view.duplicateScanner(); }
    [[nodiscard]] ui::GroupedListModel* model() const { return view.model(); }
    [[nodiscard]] ui::GroupedListView* list() const {
        return part<ui::GroupedListView>(&view, QStringLiteral("duplicateList"));
    }

    void scan() {
        view.startScan();
        QVERIFY(scanner()->isScanning());
        QTRY_VERIFY_WITH_TIMEOUT(!scanner()->isScanning(), 60000);
        QCoreApplication::processEvents();
    }

    // The list row showing the copy whose path ends with `suffix`.
    [[nodiscard]] int rowOf(const QString& suffix) const {
        for (int row = 0; row < model()->rowCount(); ++row) {
            const int source = model()->sourceRow(row);
            if (source >= 0 && scanner()->items().at(source).path.endsWith(suffix))
                return row;
        }
        return -1;
    }
    [[nodiscard]] QRect rectOf(const QString& suffix) const {
        const QModelIndex index = model()->index(rowOf(suffix));
        list()->scrollTo(index);
        return list()->visualRect(index);
    }
    void clickRow(const QString& suffix) const {
        const QRect rect = rectOf(suffix);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {},
                          QPoint(rect.center().x(), rect.center().y()));
    }
    [[nodiscard]] DuplicateGroupHeader* headerOf(const QString& suffix) const {
        const int group = model()->groupIndexOfRow(rowOf(suffix));
        return view.groupHeader(model()->groups().at(group).key);
    }
    // The header names of the groups, top to bottom.
    [[nodiscard]] QStringList headerNames() const {
        QStringList names;
        for (const ui::GroupedListModel::Group& group : model()->groups())
            names.append(view.groupHeader(group.key)->nameLabel()->text());
        return names;
    }

    // How many pixels of the row are clearly red and clearly green (the verdict's colour).
    [[nodiscard]] QPair<int, int> verdictPixels(const QString& suffix) const {
        const QRect rect = rectOf(suffix);
        const QImage image = list()->viewport()->grab(rect).toImage();
        int red = 0;
        int green = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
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
        return image.pixelColor(view.rowDelegate()->checkboxRect(QRect(QPoint(), rect.size())).right() + 2,
                                2);
    }

    void confirm(const QString& button) const {
        QPointer<QMessageBox> alert = view.confirmation();
        QVERIFY(alert);
        for (QAbstractButton* candidate : alert->buttons())
            if (candidate->text() == button)
                candidate->click();
        QTRY_VERIFY(!alert);
    }
};

} // namespace

class DuplicatesViewTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { LintbrookApp::applyLook(); }
    void cleanup() { ui::setRevealHandlerForTesting({}); }

    // On a French Linux account the hint names the folders the scan really reads.
    void scopeNoteNamesTheUserFolders() {
        FakeSystem system;
        SafeList safeList(SafeList::directoryFor(system.home()));
        system.homeFile(QStringLiteral(".config/user-dirs.dirs"),
                        "XDG_DOWNLOAD_DIR=\"$HOME/T\xC3\xA9l\xC3\xA9"
                        "chargements\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n");
        Host host = system.host();
        host.setProfile(Host::Profile::Linux);
        DuplicatesTabView view(new DuplicateScanner(host, &safeList));
        QCOMPARE(part<QLabel>(&view, QStringLiteral("scopeNote"))->text(),
                 QString::fromUtf8("Scans: ~/Téléchargements & ~/Documents"));
    }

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
        QVERIFY(!list->groupActions(headerRow).contains(QStringLiteral("Collapse")));
        const int rows = tab.model()->rowCount();
        list->setCurrentIndex(tab.model()->index(headerRow));
        QTest::keyClick(list, Qt::Key_Space);
        QTest::keyClick(list, Qt::Key_Return);
        QVERIFY(!list->triggerGroupAction(headerRow, QStringLiteral("Collapse")));
        QCOMPARE(tab.model()->rowCount(), rows);
        DuplicateGroupHeader* photos = tab.headerOf(QStringLiteral("/Downloads/photo.jpg"));
        QCOMPARE(photos->countBadge()->text(), QStringLiteral("3 copies"));
        QCOMPARE(photos->sizeLabel()->text(), formatByteCount(5000));
        // "Deselect All" is there to use as soon as there is a list, ticked or not.
        QVERIFY(frame(&tab.view).deselect->isEnabled());
        QVERIFY(!frame(&tab.view).markSafe->isEnabled());
        QVERIFY(!frame(&tab.view).trash->isEnabled());

        // Whatever the order of the list, the largest files come first.
        auto* scanner = static_cast<TestScanner*>(tab.scanner());
        QList<CleanupItem> reversed = scanner->items();
        std::reverse(reversed.begin(), reversed.end());
        scanner->replaceItems(reversed);
        QCoreApplication::processEvents();
        QCOMPARE(tab.headerNames(), QStringList({"disk.iso", "photo.jpg", "note.txt"}));
    }

    void tickedCopyReadsDelete() {
        Home home;
        Tab tab(home);
        tab.scan();
        const QString ticked = QStringLiteral("/Documents/photo.jpg");
        const QString kept = QStringLiteral("/Downloads/photo.jpg");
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
        QVERIFY(tinted.red() >= tinted.green() && tinted.red() >= tinted.blue());
        // The other copies keep their green "Keep".
        QVERIFY(tab.verdictPixels(kept).second > 10);
        QCOMPARE(tab.verdictPixels(kept).first, 0);

        QCOMPARE(frame(&tab.view).selection->text(),
                 QStringLiteral("1 marked for deletion (") + formatByteCount(5000) + QLatin1Char(')'));
        QVERIFY(frame(&tab.view).markSafe->isEnabled());
        QVERIFY(frame(&tab.view).trash->isEnabled());
    }

    void trashOneOfTwo() {
        Home home;
        Tab tab(home);
        tab.scan();
        tab.clickRow(QStringLiteral("/Documents/Archive/note.txt"));
        frame(&tab.view).trash->click();
        QCOMPARE(tab.view.confirmation()->text(), QStringLiteral("Delete 1 duplicate files?"));
        QCOMPARE(tab.view.confirmation()->informativeText(),
                 formatByteCount(12) + QStringLiteral(" will be moved to Trash."));
        tab.confirm(QStringLiteral("Cancel"));
        QCOMPARE(tab.scanner()->selectedCount(), 1);

        frame(&tab.view).trash->click();
        tab.confirm(QStringLiteral("Move to Trash"));
        QTRY_VERIFY(!tab.view.scanner()->isScanning());
        QCOMPARE(tab.rowOf(QStringLiteral("/Documents/Archive/note.txt")), -1);
        QVERIFY(!QFile::exists(home.system.home() + QStringLiteral("/Documents/Archive/note.txt")));
        QCOMPARE(tab.headerOf(QStringLiteral("/Downloads/note.txt"))->countBadge()->text(),
                 QStringLiteral("1 copies"));
        QCOMPARE(tab.verdictPixels(QStringLiteral("/Downloads/note.txt")).first, 0);
        QCOMPARE(frame(&tab.view).status->text(),
                 QString::fromUtf8("Trashed 1 files \xE2\x80\x94 3 groups remaining"));
    }

    void markSafeKeepsTheGroup() {
        Home home;
        Tab tab(home);
        tab.scan();
        tab.clickRow(QStringLiteral("/Documents/Images/disk.iso"));
        frame(&tab.view).markSafe->click();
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
    return QTest::qExec(&test, argc, argv);
}

#include "tst_duplicatesview.moc"
