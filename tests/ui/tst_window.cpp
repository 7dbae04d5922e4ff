#include "app/AppTab.h"
#include "app/ContentView.h"
#include "app/LintbrookApp.h"
#include "support/Fixture.h"
#include "ui/Symbols.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTest>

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
};

int main(int argc, char** argv) {
    const lintbrook::testing::ThrowAwayHome home; // HOME points here before anything reads it
    QApplication app(argc, argv);
    WindowTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_window.moc"
