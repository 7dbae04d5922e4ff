/*
 * Paints the ring segments of one disk node around a centre disc and turns pointer, keyboard and
 * assistive-technology input into signals. setNode copies the node and builds m_segments from it;
 * painting, hit testing and the accessible children then read that one list. The hover is stored
 * as a segment id, while the keyboard position and the cached accessible children are list
 * indexes, so those children must be dropped and the index reset whenever the list is rebuilt.
 * Navigation is only requested: opening a folder or going back emits a signal, and the display
 * changes when setNode is called with another node.
 */
#include "diskusage/views/SunburstChart.h"

#include "ui/Colors.h"
#include "ui/Symbols.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygonF>
#include <utility>

namespace lintbrook {

namespace {

// The centre disc, a shade lighter than the background.
constexpr RgbColor kDisc{0.12, 0.12, 0.14};

QString segmentText(const DiskNode& node) {
    return node.name + QStringLiteral(", ") + node.formattedSize();
}

// A segment as assistive technology sees it: a list item named by its name and size, whose
// press action opens it (a folder).
class SegmentAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    SegmentAccessible(SunburstChart* chart, int index)
        : m_chart(chart)
        , m_index(index) {}

    // m_chart is a QPointer and turns null when the chart is destroyed. Only the upper bound of
    // the index is tested here, so negative indexes have to be stopped before a segment object is
    // made.
    bool isValid() const override { return m_chart && m_index < m_chart->segments().size(); }
    // There is no QObject behind a segment, so Qt cannot find or free this interface through one;
    // the chart registers it and deletes it by id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_chart ? m_chart->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_chart); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return {};
        const DiskNode& node = m_chart->segments()[m_index].node;
        if (t == QAccessible::Name)
            return segmentText(node);
        if (t == QAccessible::Description)
            return node.isDirectory ? QStringLiteral("Folder") : QStringLiteral("File");
        return {};
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return {};
        const QRect local = m_chart->segmentRect(m_index);
        return QRect(m_chart->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.focusable = true;
        s.selectable = true;
        // Focus needs both the chart's keyboard focus and the current index; selection, below,
        // stays on the current segment when focus moves elsewhere.
        s.focused = isValid() && m_chart->hasFocus() && m_chart->currentIndex() == m_index;
        s.selected = isValid() && m_chart->currentIndex() == m_index;
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this)
                                                    : nullptr;
    }

    // A folder offers press ahead of set-focus, while a file offers set-focus alone, in line with
    // activate(), which ignores files.
    QStringList actionNames() const override {
        QStringList names{setFocusAction()};
        if (isValid() && m_chart->segments()[m_index].node.isDirectory)
            names.prepend(pressAction());
        return names;
    }
    QString localizedActionDescription(const QString& name) const override {
        return name == pressAction() ? QStringLiteral("Open")
                                     : QAccessibleActionInterface::localizedActionDescription(name);
    }
    void doAction(const QString& name) override {
        if (!isValid())
            return;
        if (name == pressAction())
            m_chart->activate(m_index);
        else if (name == setFocusAction())
            m_chart->setCurrentIndex(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<SunburstChart> m_chart;
    int m_index;
};

class ChartAccessible : public QAccessibleWidget {
public:
    explicit ChartAccessible(SunburstChart* chart)
        : QAccessibleWidget(chart, QAccessible::Chart, QStringLiteral("Disk usage chart")) {}

    SunburstChart* chart() const { return static_cast<SunburstChart*>(widget()); }
    int childCount() const override { return static_cast<int>(chart()->segments().size()); }
    // The range check has to come first: segmentInterface() does none and would register an object
    // for whatever index it is given.
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        return chart()->segmentInterface(index);
    }
    // Comparing pointers works because segmentInterface() returns the cached object for an index.
    // Searching creates the interfaces of the segments it passes that have none yet.
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (int i = 0; i < childCount(); ++i)
            if (chart()->segmentInterface(i) == child)
                return i;
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        const int index =
            chart()->geometryNow().segmentAt(chart()->segments(), chart()->mapFromGlobal(QPoint(x, y)));
        return index >= 0 ? child(index) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const int index = chart()->currentIndex();
        return index >= 0 ? child(index) : nullptr;
    }
};

// A null result leaves the object to other factories. The class name must match the
// namespace-qualified name of the chart, and the check comes before the static_cast that relies on
// it.
QAccessibleInterface* chartFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("lintbrook::SunburstChart") && object && object->isWidgetType())
        return new ChartAccessible(static_cast<SunburstChart*>(object));
    return nullptr;
}

} // namespace

SunburstChart::SunburstChart(QWidget* parent)
    : QWidget(parent) {
    // The comma expression gives the static a value to initialise, so the factory is installed
    // once, with the first chart, however many are made.
    static const bool factoryInstalled = (QAccessible::installFactory(chartFactory), true);
    (void)factoryInstalled;
    setObjectName(QStringLiteral("sunburstChart"));
    // Without tracking, move events would arrive only while a button is held, and plain hovering
    // would go unnoticed.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumWidth(400);
    setAccessibleName(QStringLiteral("Disk usage chart"));
}

SunburstChart::~SunburstChart() {
    dropSegmentInterfaces();
}

// A node with the id already shown keeps the stored copy, segments and current index; only the
// back hint is updated. A null node never counts as the same, so it clears the chart.
void SunburstChart::setNode(const DiskNode* node, bool canGoBack) {
    m_canGoBack = canGoBack;
    const bool same = node && m_node && node->id == m_node->id;
    if (!same) {
        dropSegmentInterfaces();
        // Copied before m_segments is replaced below, because the signals hand out references to
        // nodes inside that list and `node` could be one of them.
        m_node = node ? std::optional<DiskNode>(*node) : std::nullopt;
        m_segments = m_node ? buildArcs(*m_node, 3, m_ringScale) : QList<ArcSegment>();
        m_current = -1;
        if (QAccessible::isActive()) {
            QAccessibleEvent event(this, QAccessible::ObjectReorder);
            QAccessible::updateAccessibility(&event);
        }
    }
    update();
}

// The new scale is stored first because setNode passes it to buildArcs. m_node is then emptied,
// since setNode would otherwise see the same id and keep the old segments.
void SunburstChart::setRingScale(RingScale scale) {
    if (m_ringScale == scale)
        return;
    m_ringScale = scale;
    // Drawn again from the start: the segments (and their identities) change.
    const std::optional<DiskNode> node = std::exchange(m_node, std::nullopt);
    setNode(node ? &*node : nullptr, m_canGoBack);
}

RingGeometry SunburstChart::geometryNow() const {
    return RingGeometry::forArea(QRectF(rect()));
}

QRect SunburstChart::segmentRect(int index) const {
    if (index < 0 || index >= m_segments.size())
        return {};
    const RingGeometry g = geometryNow();
    // The bounding box is rounded outwards to whole pixels: a shape from x 10.3 to 20.6 gives a
    // rectangle covering 10 to 21.
    return QPolygonF(g.shape(m_segments[index]).path(g.area)).boundingRect().toAlignedRect();
}

QAccessibleInterface* SunburstChart::segmentInterface(int index) {
    if (const auto found = m_interfaceIds.constFind(index); found != m_interfaceIds.constEnd())
        return QAccessible::accessibleInterface(*found);
    auto* segment = new SegmentAccessible(this, index);
    // Registering hands ownership to Qt's accessibility cache, and the id kept here is what
    // dropSegmentInterfaces() later deletes it by.
    m_interfaceIds.insert(index, QAccessible::registerAccessibleInterface(segment));
    return segment;
}

void SunburstChart::dropSegmentInterfaces() {
    for (const unsigned id : std::as_const(m_interfaceIds))
        QAccessible::deleteAccessibleInterface(id);
    m_interfaceIds.clear();
}

void SunburstChart::setHovered(int index) {
    const QUuid id = index >= 0 ? m_segments[index].id : QUuid();
    // Comparing ids limits repaints and signals to real changes: moving within one segment reports
    // nothing more, and since a null id means no hover, hoverLeft is not repeated.
    if (id == m_hoveredArc)
        return;
    m_hoveredArc = id;
    update();
    if (index >= 0)
        Q_EMIT segmentHovered(m_segments[index].node);
    else
        Q_EMIT hoverLeft();
}

void SunburstChart::setCurrentIndex(int index) {
    if (index < 0 || index >= m_segments.size())
        return;
    m_current = index;
    setHovered(index);
    if (QAccessible::isActive() && hasFocus()) {
        QAccessibleEvent event(this, QAccessible::Focus);
        // The event names the chart plus a child index, which assistive technology resolves
        // through ChartAccessible::child().
        event.setChild(index);
        QAccessible::updateAccessibility(&event);
    }
}

void SunburstChart::activate(int index) {
    if (index >= 0 && index < m_segments.size() && m_segments[index].node.isDirectory)
        Q_EMIT openRequested(m_segments[index].node);
}

void SunburstChart::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor background = ui::toQColor(kDarkBg);
    painter.fillRect(rect(), background);
    const RingGeometry g = geometryNow();
    for (const ArcSegment& segment : std::as_const(m_segments)) {
        const bool hovered = segment.id == m_hoveredArc;
        painter.setOpacity(hovered ? 1.0 : 0.85);
        painter.setPen(Qt::NoPen);
        painter.setBrush(
            ui::toQColor(sunColor(segment.colorIndex), RingGeometry::fillOpacity(segment.depth)));
        painter.drawPolygon(QPolygonF(g.shape(segment, hovered).path(g.area)));
        painter.setOpacity(1.0);
        painter.setPen(QPen(background, 1));
        painter.setBrush(Qt::NoBrush);
        // The outline uses the shape without the hover flag, in the background colour, so it draws
        // a thin gap between neighbouring segments.
        painter.drawPolygon(QPolygonF(g.shape(segment).path(g.area)));
    }
    const QPointF c = g.centre();
    const double disc = g.discRadius();
    if (disc > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(ui::toQColor(kDisc));
        painter.drawEllipse(c, disc, disc);
    }
    if (!m_node)
        return;
    // The size in the accent green, and under it the back hint while there is somewhere to go back to.
    QFont sizeFont;
    sizeFont.setFamilies({QStringLiteral("DejaVu Sans")});
    sizeFont.setBold(true);
    // The lower bound keeps the pixel size valid in a tiny chart. With a side of 400 the text is
    // 16 pixels and the hint 10; with a side of 10, 0.4 rounds to 0 and becomes 1.
    sizeFont.setPixelSize(std::max(1, qRound(0.04 * g.side)));
    const QFontMetricsF metrics(sizeFont);
    const int hint = m_canGoBack ? std::max(1, qRound(0.025 * g.side)) : 0;
    // Text and hint are centred as one block with a gap of 2. A text height of 19 and a hint of 10
    // make 31, so the block starts 15.5 above the centre.
    const double total = metrics.height() + (hint ? 2 + hint : 0);
    const double top = c.y() - total / 2;
    painter.setFont(sizeFont);
    painter.setPen(ui::toQColor(sunColors[0]));
    painter.drawText(QRectF(0, top, width(), metrics.height()), Qt::AlignCenter, m_node->formattedSize());
    if (hint)
        painter.drawPixmap(QPointF(c.x() - hint / 2.0, top + metrics.height() + 2),
                           ui::symbolPixmap(QStringLiteral("chevron.left.circle"), hint, ui::secondaryText(),
                                            devicePixelRatioF()));
}

void SunburstChart::mouseMoveEvent(QMouseEvent* event) {
    setHovered(geometryNow().segmentAt(m_segments, event->position(), m_hoveredArc));
}

void SunburstChart::leaveEvent(QEvent*) {
    setHovered(-1);
}

void SunburstChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    const RingGeometry g = geometryNow();
    // The disc is tested before the segments, and the signal goes out whatever m_canGoBack says,
    // as that flag only controls the hint.
    if (g.inDisc(event->position())) {
        Q_EMIT backRequested();
        return;
    }
    const int index = g.segmentAt(m_segments, event->position(), m_hoveredArc);
    if (index >= 0) {
        // Arrow keys continue from the clicked segment. It is set before the signal because a
        // receiver may call setNode, which resets it.
        m_current = index;
        Q_EMIT segmentClicked(m_segments[index].node);
    }
}

// Replaces Qt's default of treating the second press as an ordinary one, so a double click emits
// segmentClicked once, from its first press. A miss gives a negative index, which activate()
// ignores.
void SunburstChart::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        activate(geometryNow().segmentAt(m_segments, event->position(), m_hoveredArc));
}

void SunburstChart::keyPressEvent(QKeyEvent* event) {
    const int count = static_cast<int>(m_segments.size());
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        if (count > 0)
            setCurrentIndex(m_current < 0 ? 0 : (m_current + 1) % count);
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        if (count > 0)
            setCurrentIndex(m_current <= 0 ? count - 1 : m_current - 1);
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        activate(m_current);
        break;
    case Qt::Key_Backspace:
        Q_EMIT backRequested();
        break;
    default:
        // Keys not handled here go to the base class, which lets them travel on to the parent
        // widget.
        QWidget::keyPressEvent(event);
    }
}

} // namespace lintbrook
