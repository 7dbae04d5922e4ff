#pragma once

#include "diskusage/Sunburst.h"

#include <QHash>
#include <QList>
#include <QUuid>
#include <QWidget>
#include <optional>

class QAccessibleInterface;

namespace lintbrook {

// The dark background of the chart area; the Disk Usage tab fills its empty states with it too.
inline constexpr RgbColor kDarkBg{0.08, 0.08, 0.10};

// Draws the segments buildArcs gives for the displayed node, with the ring geometry of the
// chart's size, and reports what the pointer or the keyboard does with them. The segment list
// is kept while the displayed node stays the same, so segment identities (and the hover) hold
// across redraws.
//
// Keyboard: the arrow keys move between segments (the current one is hovered), Enter or Return
// opens a folder, Backspace goes back. For assistive technology the chart is one object whose
// children are the segments, named by their name and size, each with a press action that opens it.
class SunburstChart : public QWidget {
    Q_OBJECT

public:
    explicit SunburstChart(QWidget* parent = nullptr);
    ~SunburstChart() override;

    // Shows `node` (nullptr: nothing); `canGoBack` shows the back hint under the size.
    void setNode(const DiskNode* node, bool canGoBack);
    // What the rings beyond the first are measured against (the sum of the children's figures
    // unless told).
    void setRingScale(RingScale scale);

    [[nodiscard]] const QList<ArcSegment>& segments() const { return m_segments; }
    [[nodiscard]] const QUuid& hoveredArc() const { return m_hoveredArc; }
    [[nodiscard]] RingGeometry geometryNow() const;
    // The index of the keyboard's current segment; -1 for none.
    [[nodiscard]] int currentIndex() const { return m_current; }
    // Makes segment `index` the current and hovered one (keyboard, assistive technology).
    void setCurrentIndex(int index);
    // Opens segment `index` when it is a folder.
    void activate(int index);
    // Where segment `index` lies, in widget coordinates.
    [[nodiscard]] QRect segmentRect(int index) const;
    // The accessible child of segment `index` (made on first use).
    [[nodiscard]] QAccessibleInterface* segmentInterface(int index);

Q_SIGNALS:
    void segmentHovered(const DiskNode& node);
    void hoverLeft();
    void segmentClicked(const DiskNode& node);
    void openRequested(const DiskNode& node);
    void backRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void setHovered(int index);
    void dropSegmentInterfaces();

    std::optional<DiskNode> m_node;
    bool m_canGoBack = false;
    RingScale m_ringScale = RingScale::childrenSum;
    QList<ArcSegment> m_segments;
    QUuid m_hoveredArc;
    int m_current = -1;
    QHash<int, unsigned> m_interfaceIds;
};

} // namespace lintbrook
