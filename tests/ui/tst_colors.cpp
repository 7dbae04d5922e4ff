// The meaning colours (threat levels, Orphans' ratings, Duplicates' Keep and Delete, the
// sunburst's text) stay readable as text on the desktop's light and dark palettes, keep their hue,
// and follow the palette when the desktop switches between the two while the program runs.
#include "core/Host.h"
#include "diskusage/Sunburst.h"
#include "diskusage/views/SunburstChart.h"
#include "orphans/OrphanItem.h"
#include "security/ThreatLevel.h"
#include "ui/Colors.h"
#include "ui/Style.h"

#include <QApplication>
#include <QLabel>
#include <QScopeGuard>
#include <QStyle>
#include <QTest>
#include <memory>

using namespace lintbrook;

Q_DECLARE_METATYPE(lintbrook::NamedColor)

namespace {

QPalette themePalette(const QColor& window, const QColor& text, const QColor& base, const QColor& alternate) {
    QPalette palette;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, base);
    palette.setColor(QPalette::AlternateBase, alternate);
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::PlaceholderText, ui::composited(ui::withOpacity(text, 0.6), window));
    return palette;
}

// Palettes of common desktop themes, light and dark, and the two extremes.
QList<QPair<QString, QPalette>> palettes() {
    return {
        {QStringLiteral("fusion"), QApplication::style()->standardPalette()},
        {QStringLiteral("breeze"), themePalette(QColor(0xef, 0xf0, 0xf1), QColor(0x23, 0x26, 0x29), Qt::white,
                                                QColor(0xf7, 0xf7, 0xf7))},
        {QStringLiteral("adwaita"), themePalette(QColor(0xf6, 0xf5, 0xf4), QColor(0x2e, 0x34, 0x36),
                                                 Qt::white, QColor(0xf6, 0xf5, 0xf4))},
        {QStringLiteral("white"), themePalette(Qt::white, Qt::black, Qt::white, Qt::white)},
        {QStringLiteral("breeze-dark"), themePalette(QColor(0x31, 0x36, 0x3b), QColor(0xfc, 0xfc, 0xfc),
                                                     QColor(0x1b, 0x1e, 0x20), QColor(0x23, 0x26, 0x29))},
        {QStringLiteral("adwaita-dark"), themePalette(QColor(0x35, 0x35, 0x35), QColor(0xee, 0xee, 0xec),
                                                      QColor(0x2d, 0x2d, 0x2d), QColor(0x35, 0x35, 0x35))},
        {QStringLiteral("black"), themePalette(Qt::black, Qt::white, Qt::black, Qt::black)},
    };
}

// Where a meaning colour is drawn as text: on which background, under which wash of itself.
struct TextUse {
    QString name;
    NamedColor color;
    QPalette::ColorRole background;
    qreal wash;
};

QList<TextUse> textUses() {
    QList<TextUse> uses;
    for (ThreatLevel level : kAllThreatLevels) {
        // The tag in a Security row, and the count in the summary above the list.
        uses.append({rawValue(level) + QStringLiteral(" tag"), color(level), QPalette::Base, 0.15});
        uses.append({rawValue(level) + QStringLiteral(" count"), color(level), QPalette::Window, 0});
    }
    for (SafetyRating rating : kAllSafetyRatings) // the badge of an Orphans group header
        uses.append({rawValue(rating) + QStringLiteral(" badge"), color(rating), QPalette::Window, 0.12});
    // Duplicates' verdicts: Keep on a row, Delete on a ticked row's faint red wash.
    uses.append({QStringLiteral("Keep"), NamedColor::green, QPalette::Base, 0});
    uses.append({QStringLiteral("Delete"), NamedColor::red, QPalette::Base, 0.04});
    // A pill's fill is the strongest wash text may sit on.
    const QList<QPair<QString, NamedColor>> named{
        {QStringLiteral("green"), NamedColor::green},   {QStringLiteral("yellow"), NamedColor::yellow},
        {QStringLiteral("orange"), NamedColor::orange}, {QStringLiteral("red"), NamedColor::red},
        {QStringLiteral("blue"), NamedColor::blue},     {QStringLiteral("purple"), NamedColor::purple}};
    for (const auto& [label, name] : named)
        for (QPalette::ColorRole role : {QPalette::Window, QPalette::Base, QPalette::AlternateBase})
            uses.append({label + QStringLiteral(" on its strongest wash, role %1").arg(role), name, role,
                         ui::kStrongestWash});
    return uses;
}

} // namespace

class ColorsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        if (kPlatformProfile != Profile::Linux)
            QSKIP("the macOS profile shows the system's own colours");
    }

    // WCAG's own reference points.
    void contrastFormula() {
        QCOMPARE(ui::contrastRatio(Qt::black, Qt::white), 21.0);
        QCOMPARE(ui::contrastRatio(Qt::white, Qt::white), 1.0);
        QVERIFY(qAbs(ui::contrastRatio(QColor(0x76, 0x76, 0x76), Qt::white) - 4.54) < 0.01);
        QVERIFY(qAbs(ui::relativeLuminance(QColor(0x80, 0x80, 0x80)) - 0.2159) < 0.001);
    }

    void textIsReadable_data() {
        QTest::addColumn<QPalette>("palette");
        QTest::addColumn<NamedColor>("name");
        QTest::addColumn<QPalette::ColorRole>("background");
        QTest::addColumn<qreal>("wash");
        for (const auto& [theme, palette] : palettes())
            for (const TextUse& use : textUses())
                QTest::newRow(qPrintable(theme + QLatin1Char(' ') + use.name))
                    << palette << use.color << use.background << use.wash;
    }
    void textIsReadable() {
        QFETCH(QPalette, palette);
        QFETCH(NamedColor, name);
        QFETCH(QPalette::ColorRole, background);
        QFETCH(qreal, wash);
        const QColor text = ui::color(name, palette);
        const QColor under = palette.color(background);
        const QColor washed = ui::composited(ui::withOpacity(text, wash), under);
        QVERIFY2(ui::contrastRatio(text, under) >= 4.5, qPrintable(QStringLiteral("%1 on %2: %3")
                                                                       .arg(text.name(), under.name())
                                                                       .arg(ui::contrastRatio(text, under))));
        QVERIFY2(ui::contrastRatio(text, washed) >= 4.5,
                 qPrintable(QStringLiteral("%1 on %2: %3")
                                .arg(text.name(), washed.name())
                                .arg(ui::contrastRatio(text, washed))));
    }

    // The size in the middle of the sunburst is drawn in the first ring colour on the chart's own
    // dark background, whatever the desktop's palette.
    void sunburstTextIsReadable() {
        QVERIFY(ui::contrastRatio(ui::toQColor(sunColors[0]), ui::toQColor(kDarkBg)) >= 4.5);
    }

    // A colour that is readable already is left as it is; one that is not keeps its hue.
    void hueIsKept_data() {
        QTest::addColumn<QColor>("tint");
        QTest::addColumn<QColor>("background");
        QTest::newRow("yellow on white") << QColor(0xE6, 0xB8, 0x00) << QColor(Qt::white);
        QTest::newRow("red on white") << QColor(0xFF, 0x3B, 0x30) << QColor(Qt::white);
        QTest::newRow("blue on black") << QColor(0x00, 0x7A, 0xFF) << QColor(Qt::black);
        QTest::newRow("purple on dark grey") << QColor(0xAF, 0x52, 0xDE) << QColor(0x2d, 0x2d, 0x2d);
    }
    void hueIsKept() {
        QFETCH(QColor, tint);
        QFETCH(QColor, background);
        const QColor readable = ui::readableOn(tint, background);
        QVERIFY(ui::contrastRatio(readable, background) >= 4.5);
        QVERIFY2(qAbs(readable.toHsl().hslHueF() - tint.toHsl().hslHueF()) < 0.01,
                 qPrintable(readable.name()));
        QCOMPARE(ui::readableOn(readable, background), readable);
    }

    // The desktop switching to dark mode while the program runs: colours asked for at paint time
    // and colours a widget was given once both follow.
    void colorsFollowThePalette() {
        const QPalette before = QApplication::palette();
        const auto restore = qScopeGuard([&] { QApplication::setPalette(before); });
        const QPalette light = palettes().at(1).second;
        const QPalette dark = palettes().at(4).second;
        QApplication::setPalette(light);
        const QColor lightRed = ui::color(NamedColor::red);
        QCOMPARE(lightRed, ui::color(NamedColor::red, light));
        const std::unique_ptr<QLabel> caption(ui::secondaryCaption(QStringLiteral("12 items")));
        QCOMPARE(caption->palette().color(QPalette::WindowText), ui::secondaryText());

        const QColor lightSecondary = caption->palette().color(QPalette::WindowText);
        QApplication::setPalette(dark);
        QVERIFY(ui::isDark(QApplication::palette()));
        QCOMPARE(ui::color(NamedColor::red), ui::color(NamedColor::red, dark));
        QVERIFY(ui::color(NamedColor::red) != lightRed);
        QCOMPARE(caption->palette().color(QPalette::WindowText), ui::secondaryText());
        QCOMPARE(caption->palette().color(QPalette::WindowText), dark.color(QPalette::PlaceholderText));
        QVERIFY(caption->palette().color(QPalette::WindowText) != lightSecondary);
    }

    // The text styles follow the desktop's font size and keep their order.
    void fontsFollowTheDesktop_data() {
        QTest::addColumn<int>("points");
        for (int points = 9; points <= 14; ++points)
            QTest::newRow(qPrintable(QString::number(points))) << points;
    }
    void fontsFollowTheDesktop() {
        QFETCH(int, points);
        const QFont before = QApplication::font();
        const auto restore = qScopeGuard([&] { QApplication::setFont(before); });
        QFont font = before;
        font.setPointSize(points);
        QApplication::setFont(font);
        QCOMPARE(ui::bodyFont().pointSizeF(), qreal(points));
        QVERIFY(ui::title2Font().pointSizeF() > ui::title3Font().pointSizeF());
        QVERIFY(ui::title3Font().pointSizeF() > ui::bodyFont().pointSizeF());
        QVERIFY(ui::bodyFont().pointSizeF() > ui::captionFont().pointSizeF());
        QVERIFY(ui::captionFont().pointSizeF() > ui::smallCaptionFont().pointSizeF());
    }
};

QTEST_MAIN(ColorsTest)
#include "tst_colors.moc"
