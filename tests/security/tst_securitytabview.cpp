#include "app/ContentView.h"
#include "app/LintbrookApp.h"
#include "core/SafeList.h"
#include "security/SecurityScanner.h"
#include "security/views/SecurityRowDelegate.h"
#include "security/views/SecurityTabView.h"
#include "support/Fixture.h"
#include "support/ViewTesting.h"
#include "ui/CategoryFilterModel.h"
#include "ui/PillGroup.h"
#include "ui/ResultListView.h"
#include "ui/Reveal.h"
#include "ui/ScanHeader.h"
#include "ui/Style.h"

#include <QApplication>
#include <QComboBox>
#include <QEventLoop>
#include <QFile>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace lintbrook;
using namespace lintbrook::testing;

namespace {

SecurityFinding finding(const QString& path, ThreatLevel threat,
                        const QString& category = QStringLiteral("Fixture")) {
    return SecurityFinding{.name = QFileInfo(path).fileName(),
                           .path = path,
                           .category = category,
                           .detail = QStringLiteral("detail of ") + path,
                           .threat = threat};
}

QList<bool> ticks(const SecurityScanner& scanner) {
    QList<bool> list;
    for (const SecurityFinding& finding : scanner.findings())
        list.append(finding.selected);
    return list;
}

// The summary as shown: "<level>=<count>" for each visible count, in bar order.
QStringList shownCounts(const SecurityTabView& view) {
    QStringList shown;
    for (ThreatLevel level :
         {ThreatLevel::danger, ThreatLevel::warning, ThreatLevel::suspicious, ThreatLevel::clean}) {
        const QLabel* count = view.summaryCount(level);
        if (count->isVisibleTo(&view))
            shown.append(rawValue(level) + QLatin1Char('=') + count->text());
    }
    return shown;
}

} // namespace

class SecurityTabViewTest : public QObject {
    Q_OBJECT

public:
    explicit SecurityTabViewTest(const QString& home)
        : m_home(home) {}

private:
    QString m_home;
    QTemporaryDir m_safeDir;
    std::shared_ptr<SafeList> m_safeList;

    // A shown view whose scanner yields `findings` in one step; scanned once when `scan` is set.
    std::unique_ptr<SecurityTabView> viewWith(const QList<SecurityFinding>& findings, bool scan = true) {
        QList<SecurityCheck> checks{{QStringLiteral("Fixture step..."), 0.5,
                                     [findings](const security::Audit&) { return findings; }}};
        auto view = std::make_unique<SecurityTabView>(new SecurityScanner(Host(), m_safeList, checks));
        view->resize(1000, 650);
        view->show();
        if (scan) {
            view->startScan();
            waitUntilIdle(*view->scanner());
        }
        return view;
    }

    QString homeFile(const QString& name) {
        const QString path = m_home + QLatin1Char('/') + name;
        testing::writeFile(path, "x");
        return path;
    }

private Q_SLOTS:
    void initTestCase() {
        LintbrookApp::applyLook();
        m_safeList = std::make_shared<SafeList>(m_safeDir.path());
    }

    void noSummaryBeforeTheFirstScan() {
        auto view = viewWith({}, false);
        QVERIFY(!view->summaryCount(ThreatLevel::clean)->isVisible());
    }

    // The chooser has no text of its own to be found by.
    void categoryChooserIsNamed() {
        auto view = viewWith({finding(QStringLiteral("/a"), ThreatLevel::danger)});
        QCOMPARE(part<QComboBox>(view.get(), QStringLiteral("categoryChooser"))->accessibleName(),
                 QStringLiteral("Category"));
    }

    void hiddenSelectedFindingsAreCountedAndMoved() {
        const QString danger = homeFile(QStringLiteral("danger"));
        const QString warningA = homeFile(QStringLiteral("warning-a"));
        const QString warningB = homeFile(QStringLiteral("warning-b"));
        auto view = viewWith({finding(warningA, ThreatLevel::warning), finding(danger, ThreatLevel::danger),
                              finding(warningB, ThreatLevel::warning)});
        QTest::mouseClick(view->threatPill(ThreatLevel::danger), Qt::LeftButton);
        QCOMPARE(view->threatFilter(), std::optional(ThreatLevel::danger));
        QVERIFY(view->threatPill(ThreatLevel::danger)->isActive());
        QVERIFY(!view->threatPill(std::nullopt)->isActive());
        QCOMPARE(part<ui::ResultListView>(view.get(), QStringLiteral("findings"))->model()->rowCount(), 1);

        auto* scanner = view->securityScanner();
        scanner->setSelected(0, true);
        scanner->setSelected(2, true);
        QVERIFY(frame(view.get()).selection->isVisible());
        QCOMPARE(frame(view.get()).selection->text(), QStringLiteral("  2 selected"));
        QVERIFY(frame(view.get()).trash->isEnabled());
        QVERIFY(frame(view.get()).markSafe->isEnabled());

        // Cancel first: nothing happens.
        frame(view.get()).trash->click();
        QPointer<QMessageBox> box = view->confirmation();
        QVERIFY(box);
        QVERIFY(boxButton(box, QStringLiteral("Cancel")));
        boxButton(box, QStringLiteral("Cancel"))->click();
        QTRY_VERIFY(!view->confirmation());
        QVERIFY(QFile::exists(warningA));

        frame(view.get()).trash->click();
        box = view->confirmation();
        QVERIFY(box);
        QCOMPARE(box->text(), QStringLiteral("Move 2 items to Trash?"));
        QCOMPARE(
            box->informativeText(),
            QStringLiteral(
                "Selected items will be moved to Trash.\n\nSome system items may need admin privileges."));
        QAbstractButton* move = boxButton(box, QStringLiteral("Move to Trash"));
        QVERIFY(move);
        move->click();
        QTRY_VERIFY(!scanner->isScanning());
        QVERIFY(!QFile::exists(warningA));
        QVERIFY(!QFile::exists(warningB));
        QVERIFY(QFile::exists(danger));
        QCOMPARE(scanner->statusText(), QStringLiteral("Moved 2 items to Trash"));
        QCOMPARE(scanner->findings().size(), 1);
        QVERIFY(!frame(view.get()).selection->isVisible());
        QVERIFY(!frame(view.get()).trash->isEnabled());
    }

    void barButtonsDriveTheScanner() {
        auto view = viewWith({finding(QStringLiteral("/c1"), ThreatLevel::clean),
                              finding(QStringLiteral("/w"), ThreatLevel::warning),
                              finding(QStringLiteral("/c2"), ThreatLevel::clean),
                              finding(QStringLiteral("/s"), ThreatLevel::suspicious)});
        auto* scanner = view->securityScanner();
        scanner->setSelected(0, true);
        part<QPushButton>(view.get(), QStringLiteral("selectThreats"))
            ->click(); // ticks threats, leaves the ticked clean one ticked
        QCOMPARE(ticks(*scanner), (QList<bool>{true, true, false, true}));
        QCOMPARE(frame(view.get()).selection->text(), QStringLiteral("  3 selected"));
        frame(view.get()).deselect->click();
        QCOMPARE(ticks(*scanner), (QList<bool>{false, false, false, false}));
        QVERIFY(!frame(view.get()).markSafe->isEnabled());
        scanner->setSelected(1, true);
        frame(view.get()).markSafe->click();
        QCOMPARE(scanner->statusText(), QStringLiteral("Marked 1 items as safe"));
        QVERIFY(m_safeList->isSafe(QStringLiteral("/w")));
        QCOMPARE(part<ui::ResultListView>(view.get(), QStringLiteral("findings"))->model()->rowCount(), 3);
    }

    void categoryChooser() {
        auto view = viewWith(
            {finding(QStringLiteral("/1"), ThreatLevel::clean, QStringLiteral("Shell Profiles")),
             finding(QStringLiteral("/2"), ThreatLevel::warning, QStringLiteral("LaunchAgents")),
             finding(QStringLiteral("/3"), ThreatLevel::suspicious, QStringLiteral("Cron Jobs")),
             finding(QStringLiteral("/4"), ThreatLevel::clean, QStringLiteral("LaunchAgents")),
             finding(QStringLiteral("/5"), ThreatLevel::clean, QStringLiteral("Browser Extensions"))});
        QComboBox* chooser = part<QComboBox>(view.get(), QStringLiteral("categoryChooser"));
        QStringList entries;
        for (int i = 0; i < chooser->count(); ++i)
            entries.append(chooser->itemText(i));
        QCOMPARE(entries, (QStringList{QStringLiteral("All Categories"), QStringLiteral("Browser Extensions"),
                                       QStringLiteral("Cron Jobs"), QStringLiteral("LaunchAgents"),
                                       QStringLiteral("Shell Profiles")}));
        QCOMPARE(chooser->currentIndex(), 0);

        chooser->setCurrentIndex(3);
        Q_EMIT chooser->activated(3); // as a user's choice is announced
        QCOMPARE(view->categoryFilter(), std::optional(QStringLiteral("LaunchAgents")));
        QCOMPARE(part<ui::ResultListView>(view.get(), QStringLiteral("findings"))->model()->rowCount(), 2);

        // Both filters apply together, and survive a new scan.
        view->setThreatFilter(ThreatLevel::clean);
        QCOMPARE(part<ui::ResultListView>(view.get(), QStringLiteral("findings"))->model()->rowCount(), 1);
        view->startScan();
        waitUntilIdle(*view->scanner());
        QCOMPARE(chooser->currentText(), QStringLiteral("LaunchAgents"));
        QCOMPARE(part<ui::ResultListView>(view.get(), QStringLiteral("findings"))->model()->rowCount(), 1);

        chooser->setCurrentIndex(0);
        Q_EMIT chooser->activated(0);
        QCOMPARE(view->categoryFilter(), std::nullopt);
        QCOMPARE(part<ui::ResultListView>(view.get(), QStringLiteral("findings"))->model()->rowCount(), 3);
    }

    void summaryCounts_data() {
        QTest::addColumn<QList<int>>("threats"); // ThreatLevel values, one per finding
        QTest::addColumn<QStringList>("shown");
        const auto l = [](ThreatLevel level) { return static_cast<int>(level); };
        QTest::newRow("only clean: just the clean count")
            << QList<int>{l(ThreatLevel::clean), l(ThreatLevel::clean)}
            << QStringList{QStringLiteral("Clean=2")};
        QTest::newRow("no clean: clean shown as 0")
            << QList<int>{l(ThreatLevel::suspicious), l(ThreatLevel::danger), l(ThreatLevel::warning),
                          l(ThreatLevel::danger)}
            << QStringList{QStringLiteral("Danger=2"), QStringLiteral("Warning=1"),
                           QStringLiteral("Suspicious=1"), QStringLiteral("Clean=0")};
        QTest::newRow("zero counts other than clean are hidden")
            << QList<int>{l(ThreatLevel::suspicious), l(ThreatLevel::clean)}
            << QStringList{QStringLiteral("Suspicious=1"), QStringLiteral("Clean=1")};
    }
    void summaryCounts() {
        QFETCH(QList<int>, threats);
        QFETCH(QStringList, shown);
        QList<SecurityFinding> findings;
        for (int i = 0; i < threats.size(); ++i)
            findings.append(finding(QStringLiteral("/f%1").arg(i), static_cast<ThreatLevel>(threats[i])));
        auto view = viewWith(findings);
        QCOMPARE(shownCounts(*view), shown);
        // Counted over all findings, not over what the filter shows.
        view->setThreatFilter(ThreatLevel::clean);
        QCOMPARE(shownCounts(*view), shown);
    }

    // A pseudo-path names no file: its folder button shows nothing, and ticks nothing.
    void pseudoPathRevealsNothing() {
        QStringList revealed;
        ui::setRevealHandlerForTesting([&](const QString& path) { revealed.append(path); });
        auto view = viewWith({finding(QStringLiteral("/first"), ThreatLevel::warning),
                              finding(QStringLiteral("/second"), ThreatLevel::danger),
                              finding(QStringLiteral("crontab"), ThreatLevel::suspicious)});
        QListView* list = part<ui::ResultListView>(view.get(), QStringLiteral("findings"));
        const QRect pseudo = list->visualRect(list->model()->index(2, 0));
        QVERIFY(pseudo.isValid());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          view->rowDelegate()->revealRect(pseudo).center());
        QVERIFY(revealed.isEmpty());
        QCOMPARE(ticks(*view->securityScanner()), (QList<bool>{false, false, false}));
        ui::setRevealHandlerForTesting({});
    }

    void rowsAreTallEnoughForTheirText() {
        const QString longDetail = QString(QStringLiteral("word ")).repeated(200);
        QList<SecurityFinding> findings{finding(QStringLiteral("/short"), ThreatLevel::clean),
                                        SecurityFinding{.name = QStringLiteral("long"),
                                                        .path = QStringLiteral("/long"),
                                                        .category = QStringLiteral("Fixture"),
                                                        .detail = longDetail,
                                                        .threat = ThreatLevel::clean}};
        auto view = viewWith(findings);
        QListView* list = part<ui::ResultListView>(view.get(), QStringLiteral("findings"));
        const int shortRow = list->visualRect(list->model()->index(0, 0)).height();
        const int longRow = list->visualRect(list->model()->index(1, 0)).height();
        const int line = QFontMetrics(ui::captionFont()).height();
        QCOMPARE(longRow - shortRow, line); // the detail wraps to two lines, never more
        QVERIFY(list->visualRect(list->model()->index(0, 0)).width() >= list->viewport()->width() - 1);
    }

    // The bar's fix button follows the current row: hidden for a row without a fix, named by the
    // fix for one with it, in the Tab order; pressed, it fixes that row, whose rescanned state
    // takes its place while it stays the current row.
    void remedyButtonActsOnTheCurrentRow() {
        const QString key = m_home + QStringLiteral("/.ssh/id_view");
        QVERIFY(testing::writeFile(key, "-----BEGIN OPENSSH PRIVATE KEY-----\n"));
        QVERIFY(QFile::setPermissions(key, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        SecurityFinding open = finding(key, ThreatLevel::warning, QStringLiteral("SSH Keys"));
        open.remedy = Remedy::fixPermissions;
        auto view = viewWith({finding(QStringLiteral("/c1"), ThreatLevel::clean), open});
        auto* list = part<ui::ResultListView>(view.get(), QStringLiteral("findings"));
        auto* remedy = part<QPushButton>(view.get(), QStringLiteral("remedy"));
        QVERIFY(remedy->isHidden());

        list->setCurrentIndex(list->model()->index(0, 0));
        QVERIFY(remedy->isHidden());
        list->setCurrentIndex(list->model()->index(1, 0));
        QVERIFY(remedy->isVisible());
        QCOMPARE(remedy->text(), QStringLiteral("Fix Permissions"));
        QCOMPARE(remedy->accessibleName(), QStringLiteral("Fix Permissions"));
        QVERIFY(view->tabChain().contains(remedy));

        remedy->click();
        waitUntilIdle(*view->scanner());
        QCOMPARE(view->scanner()->statusText(), QStringLiteral("Set the permissions of id_view to 600"));
        QCOMPARE(QFile::permissions(key),
                 QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        QCOMPARE(view->securityScanner()->findings().at(1).threat, ThreatLevel::clean);
        QCOMPARE(list->currentIndex().row(), 1);
        QVERIFY(remedy->isHidden()); // a clean key has nothing left to fix
        QVERIFY(QFile::remove(key));
    }

    void theSecurityTabShowsThisView() {
        ContentView content;
        content.setSelectedTab(AppTab::security);
        QVERIFY(qobject_cast<SecurityTabView*>(content.currentTabView()));
        QVERIFY(dynamic_cast<ui::ScannableView*>(content.currentTabView()));
    }
};

int main(int argc, char** argv) {
    // Trashing in these tests goes to a throw-away home, never the user's own Trash.
    const testing::ThrowAwayHome home;
    QApplication app(argc, argv);
    SecurityTabViewTest test(home.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_securitytabview.moc"
