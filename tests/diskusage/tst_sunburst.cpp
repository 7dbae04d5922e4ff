#include "diskusage/Sunburst.h"

#include <QTest>
#include <cmath>
#include <numbers>

using namespace lintbrook;

namespace {

constexpr double kTau = 2 * std::numbers::pi;

DiskNode node(const QString& name, qint64 size, QList<DiskNode> children = {}) {
    DiskNode n;
    n.name = name;
    n.path = QStringLiteral("/t/") + name;
    n.size = size;
    n.isDirectory = !children.isEmpty();
    n.children = std::move(children);
    return n;
}

// A folder of `children` whose size is their sum.
DiskNode folder(const QString& name, QList<DiskNode> children) {
    qint64 total = 0;
    for (const DiskNode& c : children)
        total += c.size;
    return node(name, total, std::move(children));
}

} // namespace

class SunburstTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyNodeHasNoSegments() {
        QVERIFY(buildArcs(node(QStringLiteral("zero"), 0, {node(QStringLiteral("a"), 0)}), 3).isEmpty());
        QVERIFY(buildArcs(node(QStringLiteral("file"), 10), 3).isEmpty());
    }

    void singleChildIsAFullCircleWithItsChildrenBelow() {
        const DiskNode only = folder(QStringLiteral("only"),
                                     {node(QStringLiteral("big"), 3), node(QStringLiteral("small"), 1)});
        const QList<ArcSegment> arcs = buildArcs(folder(QStringLiteral("root"), {only}), 3);
        QCOMPARE(arcs.size(), 3);
        QCOMPARE(arcs[0].node.name, QStringLiteral("only"));
        QCOMPARE(arcs[0].depth, 0);
        QCOMPARE(arcs[0].startAngle, 0.0);
        QCOMPARE(arcs[0].endAngle, kTau);
        // pre-order, largest first, proportional to the parent's span
        QCOMPARE(arcs[1].node.name, QStringLiteral("big"));
        QCOMPARE(arcs[1].depth, 1);
        QCOMPARE(arcs[1].endAngle, 0.75 * kTau);
        QCOMPARE(arcs[2].startAngle, 0.75 * kTau);
        QCOMPARE(arcs[2].endAngle, kTau);
    }

    // A folder holds 40 beyond its two children (its own blocks, entries not listed): measured
    // against its figure the children keep their true share of its arc and the rest stays empty;
    // measured against their sum they fill it. Children that add up to more than the folder
    // (figures rounded up per entry, a hard link listed twice) never leave its arc.
    void ringScale_data() {
        QTest::addColumn<RingScale>("scale");
        QTest::addColumn<qint64>("folderSize");
        QTest::addColumn<double>("bigEnd");   // as a fraction of the folder's arc
        QTest::addColumn<double>("smallEnd"); // likewise
        QTest::addRow("children's sum") << RingScale::childrenSum << qint64(100) << 0.75 << 1.0;
        QTest::addRow("parent's figure") << RingScale::parentFigure << qint64(100) << 0.45 << 0.6;
        QTest::addRow("parent's figure, children add up to more")
            << RingScale::parentFigure << qint64(50) << 0.75 << 1.0;
    }
    void ringScale() {
        QFETCH(RingScale, scale);
        QFETCH(qint64, folderSize);
        QFETCH(double, bigEnd);
        QFETCH(double, smallEnd);
        const DiskNode inner = node(QStringLiteral("inner"), folderSize,
                                    {node(QStringLiteral("big"), 45), node(QStringLiteral("small"), 15)});
        // The displayed node: the folder spans half the circle whatever the scale.
        const DiskNode root =
            node(QStringLiteral("root"), 2 * folderSize, {inner, node(QStringLiteral("other"), folderSize)});
        const QList<ArcSegment> arcs = buildArcs(root, 3, scale);
        QCOMPARE(arcs.size(), 4);
        QCOMPARE(arcs[0].node.name, QStringLiteral("inner"));
        const double half = kTau / 2;
        QCOMPARE(arcs[0].endAngle, half);
        QCOMPARE(arcs[1].node.name, QStringLiteral("big"));
        QVERIFY(std::abs(arcs[1].endAngle - bigEnd * half) < 1e-12);
        QCOMPARE(arcs[2].node.name, QStringLiteral("small"));
        QVERIFY(std::abs(arcs[2].startAngle - bigEnd * half) < 1e-12);
        QVERIFY(std::abs(arcs[2].endAngle - smallEnd * half) < 1e-12);
        QCOMPARE(arcs[3].node.name, QStringLiteral("other"));
        QCOMPARE(arcs[3].startAngle, half);
    }

    // The displayed node's own ring spans its figure in either scale; with the parent's figure
    // children that add up to more than it still fit in the circle.
    void firstRingFitsTheCircle() {
        const DiskNode root =
            node(QStringLiteral("root"), 30, {node(QStringLiteral("a"), 30), node(QStringLiteral("b"), 10)});
        QCOMPARE(buildArcs(root, 3, RingScale::parentFigure).last().endAngle, kTau);
        const DiskNode roomy = node(QStringLiteral("roomy"), 80, {node(QStringLiteral("a"), 20)});
        for (const RingScale scale : {RingScale::childrenSum, RingScale::parentFigure})
            QCOMPARE(buildArcs(roomy, 3, scale).first().endAngle, kTau / 4);
    }

    void tinySliceIsSkippedButKeepsItsAngle() {
        const DiskNode root = node(QStringLiteral("root"), 10000,
                                   {node(QStringLiteral("one byte"), 1), node(QStringLiteral("rest"), 9999)});
        const QList<ArcSegment> arcs = buildArcs(root, 3);
        QCOMPARE(arcs.size(), 1);
        QCOMPARE(arcs[0].node.name, QStringLiteral("rest"));
        QCOMPARE(arcs[0].startAngle, 1.0 / 10000 * kTau);
        QVERIFY(std::abs(arcs[0].startAngle - 0.00063) < 0.00001);
        QCOMPARE(arcs[0].colorIndex, 1);
    }

    // Two limits that do different things: a slice up to 0.003 rad is passed over, one up to
    // 0.005 rad is visited but gets no segment and hides its whole subtree; only a wider slice is
    // drawn. Either way the slice keeps its angle. The same limits hold one ring further out.
    void sliceWidthLimits_data() {
        QTest::addColumn<double>("sweep");
        QTest::addColumn<bool>("drawn");
        QTest::addColumn<bool>("ringOne");
        for (const bool ringOne : {false, true}) {
            const char* ring = ringOne ? "ring 1" : "ring 0";
            QTest::addRow("%s: 0.0029 passed over", ring) << 0.0029 << false << ringOne;
            QTest::addRow("%s: 0.0031 visited, not drawn", ring) << 0.0031 << false << ringOne;
            QTest::addRow("%s: 0.004 visited, not drawn", ring) << 0.004 << false << ringOne;
            QTest::addRow("%s: 0.0049 visited, not drawn", ring) << 0.0049 << false << ringOne;
            QTest::addRow("%s: 0.0051 drawn", ring) << 0.0051 << true << ringOne;
        }
    }
    void sliceWidthLimits() {
        QFETCH(double, sweep);
        QFETCH(bool, drawn);
        QFETCH(bool, ringOne);
        const qint64 total = 1'000'000'000'000;
        const qint64 narrow = std::llround(sweep / kTau * static_cast<double>(total));
        // The narrow folder comes first, so the slice after it shows whether it kept its angle.
        const QList<DiskNode> slices{
            folder(QStringLiteral("narrow"), {node(QStringLiteral("inner"), narrow)}),
            node(QStringLiteral("rest"), total - narrow)};
        const DiskNode root = ringOne
                                  ? folder(QStringLiteral("root"), {folder(QStringLiteral("top"), slices)})
                                  : folder(QStringLiteral("root"), slices);
        const QList<ArcSegment> arcs = buildArcs(root, 3);
        QStringList names;
        for (const ArcSegment& arc : arcs)
            if (arc.node.name != QStringLiteral("top"))
                names.append(arc.node.name);
        QCOMPARE(names, drawn ? (QStringList{QStringLiteral("narrow"), QStringLiteral("inner"),
                                             QStringLiteral("rest")})
                              : QStringList{QStringLiteral("rest")});
        QVERIFY(std::abs(arcs.last().startAngle - sweep) < 1e-9);
    }

    void descendantsShareTheirTopColourAndTheEleventhWraps() {
        QList<DiskNode> children;
        for (int i = 0; i < 11; ++i)
            children.append(
                folder(QStringLiteral("c%1").arg(i), {node(QStringLiteral("leaf%1").arg(i), 10)}));
        const QList<ArcSegment> arcs = buildArcs(folder(QStringLiteral("root"), children), 3);
        QCOMPARE(arcs.size(), 22);
        for (const ArcSegment& arc : arcs) {
            const int index = arc.node.name.mid(arc.depth == 0 ? 1 : 4).toInt();
            QCOMPARE(arc.colorIndex, index);
        }
        QCOMPARE(arcs[20].colorIndex, 10);
        QCOMPARE(&sunColor(arcs[20].colorIndex), &sunColors[0]);
        QCOMPARE(sunColors[0].green, 0.85);
    }

    void nothingDeeperThanMaxDepth() {
        DiskNode chain = node(QStringLiteral("d5"), 7);
        for (int level = 4; level >= 0; --level)
            chain = folder(QStringLiteral("d%1").arg(level), {chain});
        const DiskNode root = folder(QStringLiteral("root"), {chain});
        for (int maxDepth : {0, 1, 3}) {
            const QList<ArcSegment> arcs = buildArcs(root, maxDepth);
            QCOMPARE(arcs.size(), maxDepth + 1);
            QCOMPARE(arcs.last().depth, maxDepth);
        }
    }

    void segmentsGetFreshIdentities() {
        const DiskNode root = folder(QStringLiteral("root"), {node(QStringLiteral("a"), 1)});
        QVERIFY(buildArcs(root, 3).first().id != buildArcs(root, 3).first().id);
    }

    void ringGeometry() {
        const RingGeometry g = RingGeometry::forArea(QRectF(0, 0, 800, 600));
        QCOMPARE(g.side, 600.0);
        QCOMPARE(g.centre(), QPointF(400, 300));
        QCOMPARE(g.holeRadius, 72.0);
        QCOMPARE(g.innerRadius(0), 73.5);
        QCOMPARE(g.outerRadius(0), 154.5);
        QCOMPARE(g.outerRadius(0, true), 158.5);
        QCOMPARE(g.innerRadius(1), 157.5);
        QCOMPARE(g.outerRadius(1), 0.40 * 600 - 1.5);
        QCOMPARE(g.discRadius(), 70.0);
        QCOMPARE(RingGeometry::fillOpacity(1), 0.85);
    }

    // Angle 0 is 12 o'clock and angles run clockwise; the outline is the outer arc forward, the
    // inner arc back, closed.
    void shapeOutline() {
        const QRectF rect(0, 0, 200, 200);
        const ArcShape quarter{0, std::numbers::pi / 2, 50, 100};
        const QList<QPointF> points = quarter.path(rect);
        const auto near = [](QPointF a, QPointF b) {
            return std::hypot(a.x() - b.x(), a.y() - b.y()) < 1e-9;
        };
        QVERIFY(near(points.first(), QPointF(100, 0))); // outer, 12 o'clock
        QVERIFY(
            std::any_of(points.begin(), points.end(), [&](QPointF p) { return near(p, QPointF(200, 100)); }));
        QVERIFY(near(points.last(), points.first()));
        for (const QPointF& p : points) {
            const double r = std::hypot(p.x() - 100, p.y() - 100);
            QVERIFY(std::abs(r - 100) < 1e-9 || std::abs(r - 50) < 1e-9);
            QVERIFY(p.x() >= 100 - 1e-9 && p.y() <= 100 + 1e-9); // upper right quarter only
        }
        QVERIFY(quarter.contains(rect, QPointF(160, 40)));
        QVERIFY(!quarter.contains(rect, QPointF(40, 40)));   // upper left: other side of 12 o'clock
        QVERIFY(!quarter.contains(rect, QPointF(110, 110))); // lower right: past 3 o'clock
        QVERIFY(!quarter.contains(rect, QPointF(110, 80)));  // inside the hole
    }

    // The hovered segment reaches 4 points further out, and later segments win where they overlap.
    void hitTesting() {
        const DiskNode root =
            folder(QStringLiteral("root"), {folder(QStringLiteral("a"), {node(QStringLiteral("b"), 1)})});
        const QList<ArcSegment> arcs = buildArcs(root, 3);
        const RingGeometry g = RingGeometry::forArea(QRectF(0, 0, 600, 600));
        const QPointF centre = g.centre();
        QCOMPARE(g.segmentAt(arcs, centre + QPointF(0, -100)), 0);
        QCOMPARE(g.segmentAt(arcs, centre + QPointF(0, 200)), 1);
        QCOMPARE(g.segmentAt(arcs, centre + QPointF(0, -g.outerRadius(1) - 2)), -1);
        QCOMPARE(g.segmentAt(arcs, centre + QPointF(0, -g.outerRadius(1) - 2), arcs[1].id), 1);
        QCOMPARE(g.segmentAt(arcs, centre), -1);
        QVERIFY(g.inDisc(centre + QPointF(60, 0)));
        QVERIFY(!g.inDisc(centre + QPointF(71, 0)));
    }
};

QTEST_GUILESS_MAIN(SunburstTest)
#include "tst_sunburst.moc"
