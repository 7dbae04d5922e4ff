#include "diskusage/Sunburst.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lintbrook {

namespace {

// A slice this narrow or narrower (about 0.17°) is passed over: not visited, though its angle
// still counts, so its neighbours keep their places.
constexpr double kMaxPassedOverSweep = 0.003;
// A visited slice this narrow or narrower gets no segment, and nothing below it is visited:
// the narrowest slice that is drawn is wider than this.
constexpr double kMaxUndrawnSpan = 0.005;

// What the children's arcs of `n` are shares of. The displayed node's ring always spans its
// figure; deeper rings span their parent's figure or the sum of the children's.
double wholeOf(const DiskNode& n, RingScale scale, bool displayed) {
    double children = 0;
    for (const DiskNode& c : n.children)
        children += static_cast<double>(c.size);
    const auto figure = static_cast<double>(n.size);
    // Figures rounded up per entry, or a hard-linked file listed under two names, can make the
    // children's sum pass the parent's figure: the children never leave the parent's arc.
    if (scale == RingScale::parentFigure)
        return std::max(figure, children);
    return displayed ? figure : children;
}

void recurse(QList<ArcSegment>& out, const DiskNode& n, int depth, double start, double end, int ci,
             int maxDepth, RingScale scale) {
    const double span = end - start;
    if (span <= kMaxUndrawnSpan || depth > maxDepth)
        return;
    out.append(ArcSegment{QUuid::createUuid(), n, depth, start, end, ci});
    if (n.children.isEmpty())
        return;
    const double whole = wholeOf(n, scale, false);
    if (whole <= 0)
        return;
    double b = start;
    for (const DiskNode& c : n.children) {
        const double cs = (static_cast<double>(c.size) / whole) * span;
        if (cs > kMaxPassedOverSweep)
            recurse(out, c, depth + 1, b, b + cs, ci, maxDepth, scale);
        b += cs;
    }
}

// Screen point at angle `t` (0 at 12 o'clock, clockwise) and radius `r` around `c`.
QPointF pointAt(const QPointF& c, double r, double t) {
    const double drawing = t - std::numbers::pi / 2;
    return {c.x() + r * std::cos(drawing), c.y() + r * std::sin(drawing)};
}

// Appends the arc of radius `r` from `from` to `to` (either direction), both ends included.
void appendArc(QList<QPointF>& points, const QPointF& c, double r, double from, double to) {
    // Chords whose sagitta stays under a quarter point.
    const double maxStep = r > 0.25 ? std::min(0.1, 2 * std::acos(1 - 0.25 / r)) : 0.1;
    const int steps = std::max(1, static_cast<int>(std::ceil(std::abs(to - from) / maxStep)));
    for (int i = 0; i <= steps; ++i)
        points.append(pointAt(c, r, from + (to - from) * i / steps));
}

} // namespace

QList<ArcSegment> buildArcs(const DiskNode& node, int maxDepth, RingScale scale) {
    QList<ArcSegment> out;
    if (node.size <= 0)
        return out;
    const double total = wholeOf(node, scale, true);
    double a = 0;
    for (qsizetype i = 0; i < node.children.size(); ++i) {
        const DiskNode& c = node.children[i];
        const double sweep = (static_cast<double>(c.size) / total) * 2.0 * std::numbers::pi;
        if (sweep > kMaxPassedOverSweep)
            recurse(out, c, 0, a, a + sweep, static_cast<int>(i), maxDepth, scale);
        a += sweep;
    }
    return out;
}

QList<QPointF> ArcShape::path(const QRectF& rect) const {
    QList<QPointF> points;
    const QPointF c = rect.center();
    appendArc(points, c, outerRadius, startAngle, endAngle);
    appendArc(points, c, innerRadius, endAngle, startAngle);
    points.append(points.first()); // closed
    return points;
}

bool ArcShape::contains(const QRectF& rect, const QPointF& point) const {
    const QPointF d = point - rect.center();
    const double r = std::hypot(d.x(), d.y());
    if (r < innerRadius || r > outerRadius)
        return false;
    double t = std::atan2(d.y(), d.x()) + std::numbers::pi / 2;
    if (t < 0)
        t += 2 * std::numbers::pi;
    return t >= startAngle && t < endAngle;
}

RingGeometry RingGeometry::forArea(const QRectF& area) {
    RingGeometry g;
    g.area = area;
    g.side = std::min(area.width(), area.height());
    g.holeRadius = 0.12 * g.side;
    g.ringWidth = 0.14 * g.side;
    return g;
}

bool RingGeometry::inDisc(const QPointF& point) const {
    const QPointF d = point - centre();
    return std::hypot(d.x(), d.y()) <= discRadius();
}

int RingGeometry::segmentAt(const QList<ArcSegment>& segments, const QPointF& point,
                            const QUuid& hovered) const {
    for (qsizetype i = segments.size() - 1; i >= 0; --i) {
        const ArcSegment& segment = segments[i];
        if (shape(segment, !hovered.isNull() && segment.id == hovered).contains(area, point))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace lintbrook
