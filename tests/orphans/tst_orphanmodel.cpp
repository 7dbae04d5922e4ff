/*
 * Checks the value types behind the orphan list: the safety ratings, the table of categories and
 * the identity of a row. The two rating lookups run from data tables, where a _data() slot fills
 * the rows and the slot of the same name fetches them one at a time. The other slots build their
 * values directly. Nothing here scans a folder, so a failure points at the types and not at the
 * scanner.
 */
#include "orphans/OrphanItem.h"

#include <QSet>
#include <QTest>
#include <algorithm>

using namespace lintbrook;

// forLocation_data() has a SafetyRating column, and QTest carries column values by their meta
// type.
Q_DECLARE_METATYPE(lintbrook::SafetyRating)

class OrphanModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void ratingRawValues_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<bool>("valid");
        QTest::newRow("safe") << QStringLiteral("Safe to Delete") << true;
        QTest::newRow("probably safe") << QStringLiteral("Probably Safe") << true;
        QTest::newRow("review first") << QStringLiteral("Review First") << true;
        // Lookup is exact: a different case, the enumerator's own name and an empty string give no
        // rating.
        QTest::newRow("case differs") << QStringLiteral("review first") << false;
        QTest::newRow("case name, not raw value") << QStringLiteral("safe") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void ratingRawValues() {
        QFETCH(QString, raw);
        QFETCH(bool, valid);
        const std::optional<SafetyRating> rating = safetyRatingFromRawValue(raw);
        QCOMPARE(rating.has_value(), valid);
        // An empty optional must not be dereferenced, so the way back to text is checked for valid
        // rows alone.
        if (rating)
            QCOMPARE(rawValue(*rating), raw);
    }

    void forLocation_data() {
        QTest::addColumn<QString>("location");
        QTest::addColumn<SafetyRating>("rating");
        QTest::newRow("Caches") << QStringLiteral("Caches") << SafetyRating::safe;
        QTest::newRow("HTTPStorages") << QStringLiteral("HTTPStorages") << SafetyRating::safe;
        QTest::newRow("Saved App State") << QStringLiteral("Saved App State") << SafetyRating::safe;
        QTest::newRow("Preferences") << QStringLiteral("Preferences") << SafetyRating::probablySafe;
        QTest::newRow("LaunchAgents") << QStringLiteral("LaunchAgents") << SafetyRating::probablySafe;
        QTest::newRow("Application Support")
            << QStringLiteral("Application Support") << SafetyRating::reviewFirst;
        QTest::newRow("Containers") << QStringLiteral("Containers") << SafetyRating::reviewFirst;
        QTest::newRow("Group Containers") << QStringLiteral("Group Containers") << SafetyRating::reviewFirst;
        // A location that matches no category id exactly gets the most cautious rating,
        // reviewFirst.
        QTest::newRow("lower-case caches") << QStringLiteral("caches") << SafetyRating::reviewFirst;
        QTest::newRow("category name, not id") << QStringLiteral("HTTP Storage") << SafetyRating::reviewFirst;
    }
    void forLocation() {
        QFETCH(QString, location);
        QFETCH(SafetyRating, rating);
        QCOMPARE(safetyRatingForLocation(location), rating);
    }

    void ratingsSortBySeverity() {
        std::array<SafetyRating, 3> ratings{SafetyRating::reviewFirst, SafetyRating::safe,
                                            SafetyRating::probablySafe};
        std::sort(ratings.begin(), ratings.end());
        QCOMPARE(ratings, kAllSafetyRatings);
        // Covers the nine pairs, equal ones included, where both sides must be false.
        for (SafetyRating a : kAllSafetyRatings)
            for (SafetyRating b : kAllSafetyRatings)
                QCOMPARE(a < b, sortOrder(a) < sortOrder(b));
        QCOMPARE(color(SafetyRating::safe), NamedColor::green);
        QCOMPARE(color(SafetyRating::probablySafe), NamedColor::orange);
        QCOMPARE(color(SafetyRating::reviewFirst), NamedColor::red);
    }

    void categoriesInDisplayOrder() {
        QStringList ids;
        for (const Category& category : Category::all())
            ids.append(category.id);
        // This comparison comes first because the checks below pick categories by index: a wrong
        // order or a short list ends the test here, before at(7).
        QCOMPARE(ids, (QStringList{QStringLiteral("Caches"), QStringLiteral("HTTPStorages"),
                                   QStringLiteral("Saved App State"), QStringLiteral("Preferences"),
                                   QStringLiteral("LaunchAgents"), QStringLiteral("Application Support"),
                                   QStringLiteral("Containers"), QStringLiteral("Group Containers")}));
        const Category& http = Category::all().at(1);
        QCOMPARE(http.name, QStringLiteral("HTTP Storage"));
        QCOMPARE(http.icon, QStringLiteral("network"));
        // The escapes are the UTF-8 bytes of a dash, so the literal has to go through fromUtf8().
        QCOMPARE(http.description, QString::fromUtf8("Web cookies and storage \xE2\x80\x94 safe to remove"));
        QCOMPARE(Category::all().at(3).description,
                 QString::fromUtf8("App settings plists \xE2\x80\x94 usually small, low risk"));
        QCOMPARE(Category::all().at(7).description, QStringLiteral("Shared sandboxed data"));
    }

    void itemIdentityIsTheIdAlone() {
        OrphanItem a;
        a.name = QStringLiteral("Foo");
        a.path = QStringLiteral("/h/Library/Caches/Foo");
        a.location = QStringLiteral("Caches");
        a.safety = SafetyRating::safe;
        // A copy keeps the id of its source, so twin differs from a only once it gets a new one.
        OrphanItem twin = a;
        twin.id = QUuid::createUuid();
        QVERIFY(a != twin); // same fields, different identity

        OrphanItem ticked = a;
        ticked.selected = true;
        ticked.size = 99;
        QVERIFY(a == ticked);
        QCOMPARE(qHash(a), qHash(ticked));
        // a and ticked share an id and collapse into one entry; twin adds the second.
        const QSet<OrphanItem> set{a, ticked, twin};
        QCOMPARE(set.size(), 2);
        QVERIFY(!a.selected);
    }

    void zeroSizeHasText() {
        OrphanItem item;
        QCOMPARE(item.formattedSize(), QStringLiteral("Zero KB"));
        // Units are decimal: 1,500,000 bytes read as 1.5 MB, with 1 MB being 1000 * 1000.
        item.size = 1'500'000;
        QCOMPARE(item.formattedSize(), QStringLiteral("1.5 MB"));
    }
};

QTEST_GUILESS_MAIN(OrphanModelTest)
#include "tst_orphanmodel.moc"
