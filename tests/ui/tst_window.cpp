#include "app/AppTab.h"
#include "app/ContentView.h"
#include "app/LintbrookApp.h"
#include "core/Host.h"
#include "core/Scanner.h"
#include "orphans/OrphanItem.h"
#include "security/ThreatLevel.h"
#include "support/Fixture.h"
#include "ui/ScannableView.h"
#include "ui/Style.h"
#include "ui/Symbols.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>
#include <algorithm>

using namespace lintbrook;

namespace {

// Whether the image has any pixel that is not fully transparent.
bool hasInk(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qAlpha(image.pixel(x, y)) > 0)
                return true;
    return false;
}

} // namespace

class WindowTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { LintbrookApp::applyLook(); }

    void tabsInOrderOrphansSelected() {
        MainWindow window;
        window.show();
        QCOMPARE(window.size(), QSize(1000, 750));
        QStringList titles;
        for (TabButton* button : window.contentView()->tabButtons()) {
            titles.append(button->text());
            QCOMPARE(button->isSelected(), button->tab() == AppTab::orphans);
        }
        QCOMPARE(titles, (QStringList{QStringLiteral("Orphans"), QStringLiteral("Cleanup"),
                                      QStringLiteral("Duplicates"), QStringLiteral("Disk Usage"),
                                      QStringLiteral("Security")}));
        QCOMPARE(window.contentView()->selectedTab(), AppTab::orphans);
    }

    // A row shows a name on one line: control characters are escaped, anything else is left as
    // it is (a unit's own escapes included).
    void rowTextOnOneLine_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "report.pdf"
                               << "report.pdf";
        QTest::newRow("newline") << "big\nname.iso"
                                 << "big\\x0aname.iso";
        QTest::newRow("tab and a backslash") << "a\tb\\c"
                                             << "a\\x09b\\\\c";
        QTest::newRow("a unit's escape, no control") << "dev-disk-by\\x2duuid"
                                                     << "dev-disk-by\\x2duuid";
        QTest::newRow("accented") << QStringLiteral("Téléchargements") << QStringLiteral("Téléchargements");
    }
    void rowTextOnOneLine() {
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QCOMPARE(ui::oneLine(text), shown);
    }

    void cannotShrinkBelowMinimum() {
        MainWindow window;
        window.show();
        window.resize(400, 300);
        QVERIFY(window.width() >= 950);
        QVERIFY(window.height() >= 700);
    }

    void switchingTabsReplacesTheView() {
        ContentView view;
        QPointer<QWidget> first = view.currentTabView();
        QVERIFY(first);
        view.tabButtons()[1]->click();
        QCOMPARE(view.selectedTab(), AppTab::cleanup);
        QVERIFY(first.isNull()); // destroyed with its scanner
        QPointer<QWidget> second = view.currentTabView();
        view.tabButtons()[1]->click(); // the selected tab again: nothing changes
        QCOMPARE(view.currentTabView(), second.data());
        view.tabButtons()[0]->click();
        QVERIFY(second.isNull());
        QVERIFY(view.tabButtons()[0]->isSelected());
        QVERIFY(!view.tabButtons()[1]->isSelected());

        // A screen reader hears which tab is the current one, and the filter pill in use: both are
        // push buttons named by their labels, the chosen one in the selected state.
        const auto chosen = [](QWidget* button) {
            QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(button);
            return a11y && a11y->role() == QAccessible::PushButton &&
                   a11y->text(QAccessible::Name) == button->accessibleName() && a11y->state().selectable &&
                   a11y->state().selected;
        };
        QVERIFY(chosen(view.tabButtons()[0]));
        QVERIFY(!chosen(view.tabButtons()[1]));
        const QList<ui::FilterPill*> pills = view.currentTabView()->findChildren<ui::FilterPill*>();
        QVERIFY(pills.size() >= 2);
        QVERIFY(chosen(pills[0])); // "All"
        QVERIFY(!chosen(pills[1]));
        QAccessible::queryAccessibleInterface(pills[1])->actionInterface()->doAction(
            QAccessibleActionInterface::pressAction());
        QVERIFY(chosen(pills[1]));
        QVERIFY(!chosen(pills[0]));
    }

    // Opening tabs only shows them: nothing is written to the home folder until the user acts.
    void openingEveryTabWritesNothing() {
        const QString home = QDir::homePath();
        QVERIFY(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
        ContentView view;
        for (TabButton* button : view.tabButtons())
            button->click();
        QCoreApplication::processEvents();
        QCOMPARE(QDir(home).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
    }

    // Ctrl+1 … Ctrl+5 pick the tabs in tab-bar order.
    void shortcutsSwitchTabs() {
        MainWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowActive(&window));
        const Qt::Key digits[] = {Qt::Key_5, Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_1};
        const AppTab expected[] = {AppTab::security, AppTab::cleanup, AppTab::duplicates, AppTab::diskUsage,
                                   AppTab::orphans};
        for (int i = 0; i < 5; ++i) {
            QTest::keySequence(&window, QKeySequence(Qt::CTRL | digits[i]));
            QTRY_COMPARE(window.contentView()->selectedTab(), expected[i]); // a shortcut clicks after a flash
        }
    }

    // One picture per meaning: every symbol the program names exists, and two names draw the
    // same picture only where symbols.txt says so.
    void oneSymbolPerMeaning() {
        QStringList used{QStringLiteral("magnifyingglass"),
                         QStringLiteral("trash"),
                         QStringLiteral("trash.fill"),
                         QStringLiteral("folder"),
                         QStringLiteral("chevron.down"),
                         QStringLiteral("chevron.right"),
                         QStringLiteral("folder.badge.questionmark"),
                         QStringLiteral("shield.lefthalf.filled"),
                         QStringLiteral("paintbrush"),
                         QStringLiteral("doc.on.doc"),
                         QStringLiteral("doc.on.doc.fill"),
                         QStringLiteral("checkmark.circle.fill")};
        for (AppTab tab : kAllTabs)
            used.append(icon(tab));
        for (SafetyRating rating : kAllSafetyRatings)
            used.append(icon(rating));
        for (ThreatLevel level : kAllThreatLevels)
            used.append(icon(level));
        for (const Category& category : Category::all())
            used.append(category.icon);
        for (const QString& name : used)
            QVERIFY2(ui::hasSymbol(name), qPrintable(name));

        // "name  picture  = other" marks a name drawn like `other` on purpose.
        QFile table(QStringLiteral(LINTBROOK_SYMBOLS_TABLE));
        QVERIFY(table.open(QIODevice::ReadOnly | QIODevice::Text));
        QHash<QString, QString> sameAs;
        while (!table.atEnd()) {
            const QStringList fields =
                QString::fromUtf8(table.readLine()).simplified().split(QLatin1Char(' '));
            if (fields.size() == 4 && fields[2] == QLatin1String("="))
                sameAs.insert(fields[0], fields[3]);
        }
        const auto meaning = [&](const QString& name) { return sameAs.value(name, name); };

        const QStringList names = ui::knownSymbols();
        QHash<QString, QString> drawnBy; // the picture's pixels → the first name drawing it
        for (const QString& name : names) {
            const QImage image = ui::symbolPixmap(name, 22).toImage();
            const QByteArray pixels(reinterpret_cast<const char*>(image.constBits()), image.sizeInBytes());
            const QString key = QString::fromLatin1(pixels.toBase64());
            if (const auto other = drawnBy.constFind(key); other != drawnBy.cend())
                QVERIFY2(meaning(*other) == meaning(name),
                         qPrintable(name + QStringLiteral(" draws the same picture as ") + *other));
            else
                drawnBy.insert(key, name);
        }
        // The marks name real symbols.
        for (auto it = sameAs.cbegin(); it != sameAs.cend(); ++it)
            QVERIFY2(names.contains(it.value()), qPrintable(it.value()));
    }

    void rawValues_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("valid");
        QTest::newRow("Disk Usage") << QStringLiteral("Disk Usage") << true;
        QTest::newRow("lower case") << QStringLiteral("orphans") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void rawValues() {
        QFETCH(QString, raw);
        QFETCH(bool, valid);
        const std::optional<AppTab> tab = appTabFromRawValue(raw);
        QCOMPARE(tab.has_value(), valid);
        if (tab)
            QCOMPARE(title(*tab), raw);
    }

    // Quitting while a tool hangs (du on a dead network mount) ends the program at once: the
    // window's end stops the scan and kills the tool, so nothing waits for the tool's own bound of
    // ten minutes. The real start (LintbrookApp::run) runs in a process of its own, so that
    // everything a quitting program does after its window closes is part of the test.
    void quitMidScanEndsAtOnce() {
        testing::FakeSystem system;
        system.homeFile(QStringLiteral(".cache/com.gone.app/blob"), "x"); // sized by du
        const QString du = system.hangingTool(QStringLiteral("/usr/bin/du"));
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // No session bus: the start cannot hand over to a Lintbrook already running.
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                           QStringLiteral("unix:path=") + system.home() + QStringLiteral("/no-bus"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::ForwardedChannels);
        app.start(QStringLiteral(QUIT_MID_SCAN_HELPER), {system.home(), system.root(), du});
        QVERIFY(app.waitForFinished(120000)); // far below the tool's bound, far above a quit
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
        const QList<qint64> pids = testing::toolProcessIds(du);
        QVERIFY(!pids.isEmpty());
        QTRY_VERIFY(std::all_of(pids.cbegin(), pids.cend(), testing::processHasEnded));
    }

    void everySymbolDraws() {
        const QStringList names = ui::knownSymbols();
        QVERIFY(names.size() >= 30);
        for (AppTab tab : kAllTabs)
            QVERIFY2(names.contains(icon(tab)), qPrintable(icon(tab)));
        for (const QString& name : names)
            QVERIFY2(hasInk(ui::symbolPixmap(name, 16).toImage()), qPrintable(name));
        // An unknown name still draws something visible.
        QVERIFY(!ui::hasSymbol(QStringLiteral("no.such.symbol")));
        QVERIFY(hasInk(ui::symbolPixmap(QStringLiteral("no.such.symbol"), 16).toImage()));
    }

    // Scanning every tab in the window, then closing it, marks nothing and so writes nothing to
    // the home: on Linux no ~/Library and no ~/.config/lintbrook. The system side is an empty
    // fake root, so no real tool of this machine runs. Last: it makes that root the default.
    void scanningEveryTabWritesNothing() {
#ifndef Q_OS_LINUX
        QSKIP("the macOS profile keeps its list in ~/Library, made at start");
#endif
        const QString home = QDir::homePath();
        testing::FakeSystem system;
        Host(home, system.root()).useAsDefault();
        const QStringList before = testing::treeOf(home);
        {
            ContentView view;
            for (TabButton* button : view.tabButtons()) {
                button->click();
                auto* tab = dynamic_cast<ui::ScannableView*>(view.currentTabView());
                QVERIFY(tab);
                tab->startScan();
                QTRY_VERIFY_WITH_TIMEOUT(!tab->scanner()->isScanning(), 120000);
            }
        }
        QCoreApplication::processEvents();
        QCOMPARE(testing::treeOf(home), before);
    }
};

int main(int argc, char** argv) {
    const lintbrook::testing::ThrowAwayHome home; // HOME points here before anything reads it
    QApplication app(argc, argv);
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_window.moc"
