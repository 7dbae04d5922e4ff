#pragma once

#include "diskusage/DiskNode.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QUuid>
#include <array>

namespace lintbrook {

// Angles are radians, 0 at 12 o'clock, growing clockwise as seen on screen.

// One ring segment of the sunburst: a node of the displayed tree and the angles it spans.
struct ArcSegment {
    QUuid id = QUuid::createUuid();
    DiskNode node;
    int depth = 0; // 0 for the displayed node's children, 1 for theirs...
    double startAngle = 0;
    double endAngle = 0;
    int colorIndex = 0; // index of the ring-0 ancestor among the displayed node's children
};

// What a ring beyond the first is measured against. The first ring always spans the displayed
// node's figure.
enum class RingScale {
    // The sum of the siblings' figures: the children fill their parent's whole arc.
    childrenSum,
    // The parent's own figure (or the children's sum where that is larger): what the parent
    // holds beyond the children shown (its own blocks, entries not listed) stays an empty gap,
    // so every slice's angle is its true share.
    parentFigure,
};

// The segments of `node`'s descendants down to ring `maxDepth`, in pre-order (a segment before
// its descendants, siblings largest first), so later ones are drawn on top. Slices narrower
// than 0.003 rad are skipped but keep their angle; slices up to 0.005 rad are dropped with
// their whole subtree. Empty for a node of size 0.
[[nodiscard]] QList<ArcSegment> buildArcs(const DiskNode& node, int maxDepth,
                                          RingScale scale = RingScale::childrenSum);

// One annular sector.
struct ArcShape {
    double startAngle = 0;
    double endAngle = 0;
    double innerRadius = 0;
    double outerRadius = 0;

    // The sector's outline centred on the middle of `rect` (y down): the outer arc from
    // startAngle to endAngle, then the inner arc back, closed. Arcs are flattened finely
    // enough that no point strays a quarter point from the true circle.
    [[nodiscard]] QList<QPointF> path(const QRectF& rect) const;
    // Whether `point` (in the same coordinates as `rect`) lies inside the sector.
    [[nodiscard]] bool contains(const QRectF& rect, const QPointF& point) const;
};

struct RgbColor {
    double red;
    double green;
    double blue;
};

// The fixed palette of the rings; segment colours are sunColors[colorIndex % 10].
inline constexpr std::array<RgbColor, 10> sunColors{{
    {0.30, 0.85, 0.55},
    {0.40, 0.90, 0.80},
    {0.95, 0.75, 0.30},
    {0.95, 0.55, 0.30},
    {0.90, 0.40, 0.40},
    {0.60, 0.45, 0.85},
    {0.45, 0.65, 0.95},
    {0.85, 0.45, 0.65},
    {0.55, 0.80, 0.35},
    {0.35, 0.75, 0.95},
}};

[[nodiscard]] constexpr const RgbColor& sunColor(int colorIndex) {
    return sunColors[static_cast<size_t>(((colorIndex % 10) + 10) % 10)];
}

// Where the rings of a chart area of a given size lie.
struct RingGeometry {
    QRectF area;
    double side = 0;       // min(width, height)
    double holeRadius = 0; // 0.12 × side
    double ringWidth = 0;  // 0.14 × side

    [[nodiscard]] static RingGeometry forArea(const QRectF& area);

    [[nodiscard]] QPointF centre() const { return area.center(); }
    // Rings are 3 points apart; a hovered segment reaches 4 points further out.
    [[nodiscard]] double innerRadius(int depth) const { return holeRadius + depth * ringWidth + 1.5; }
    [[nodiscard]] double outerRadius(int depth, bool hovered = false) const {
        return holeRadius + (depth + 1) * ringWidth - 1.5 + (hovered ? 4 : 0);
    }
    [[nodiscard]] ArcShape shape(const ArcSegment& segment, bool hovered = false) const {
        return {segment.startAngle, segment.endAngle, innerRadius(segment.depth),
                outerRadius(segment.depth, hovered)};
    }
    // The fill's own opacity by ring: 1.0 − 0.15 × depth.
    [[nodiscard]] static double fillOpacity(int depth) { return 1.0 - 0.15 * depth; }
    // The centre disc: diameter 2 × hole − 4.
    [[nodiscard]] double discRadius() const { return holeRadius - 2; }
    [[nodiscard]] bool inDisc(const QPointF& point) const;

    // Index of the segment under `point`, the one drawn last winning; -1 for none. The segment
    // `hovered` is tested with its enlarged radius.
    [[nodiscard]] int segmentAt(const QList<ArcSegment>& segments, const QPointF& point,
                                const QUuid& hovered = {}) const;
};

} // namespace lintbrook
