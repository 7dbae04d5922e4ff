/*
 * Builds one list row from a copied DiskNode and turns pointer, focus, key and button input into
 * signals that carry that node. The row changes nothing on disk itself: opening and trashing are
 * left to whoever connects to openRequested and trashRequested, and only the reveal button acts
 * directly. The highlight is set from outside, while the focus outline follows the widget's own
 * focus, so a row can show either, both or neither.
 */
#include "diskusage/views/DiskRow.h"

#include "core/PlatformWords.h"
#include "ui/Colors.h"
#include "ui/Reveal.h"
#include "ui/Style.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace lintbrook {

DiskRow::DiskRow(const DiskNode& node, const QColor& disc, QWidget* parent)
    : QWidget(parent)
    , m_node(node) {
    setObjectName(QStringLiteral("row.") + node.name);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(node.name + QStringLiteral(", ") + node.formattedSize());
    setAccessibleDescription(node.isDirectory ? QStringLiteral("Folder") : QStringLiteral("File"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(14, 6, 14, 6);
    layout->setSpacing(8);
    layout->addWidget(new ui::ColorDot(disc, 10, this));
    auto* name = new QLabel(this);
    name->setFont(ui::bodyFont());
    // Measured with the label's own font, so setFont has to come first. A name wider than 170
    // pixels loses its middle, which keeps the start and the file extension readable; the tooltip
    // holds the full name.
    name->setText(QFontMetrics(name->font()).elidedText(ui::oneLine(node.name), Qt::ElideMiddle, 170));
    name->setToolTip(node.name);
    layout->addWidget(name);
    if (node.mountPoint) {
        auto* mount = new QLabel(QStringLiteral("mount point"), this);
        mount->setObjectName(QStringLiteral("mountPoint"));
        mount->setFont(ui::captionFont());
        ui::setTextColor(mount, [] { return ui::secondaryText(); });
        layout->addWidget(mount);
        // Replaces the description set above, so a screen reader hears about the mount point as
        // well.
        setAccessibleDescription(QStringLiteral("Folder, mount point"));
    }
    layout->addStretch(1);
    auto* size = new QLabel(node.formattedSize(), this);
    size->setFont(ui::bodyFont());
    ui::setTextColor(size, [] { return ui::secondaryText(); });
    layout->addWidget(size);
    auto* reveal = ui::borderedIconButton(QStringLiteral("folder"),
                                          platformWord(PlatformWord::revealInFileManager), 13, this);
    reveal->setObjectName(QStringLiteral("reveal"));
    connect(reveal, &QToolButton::clicked, this, [path = node.path] { ui::revealInFileManager(path); });
    layout->addWidget(reveal);
    // An entry with this index gets no Trash button; every other index, 0 included, gets one.
    if (node.treeIndex != 0xffffffffU) {
        auto* trash =
            ui::borderedIconButton(QStringLiteral("trash"), QStringLiteral("Move to Trash"), 13, this);
        trash->setObjectName(QStringLiteral("trash"));
        connect(trash, &QToolButton::clicked, this, [this] { Q_EMIT trashRequested(m_node); });
        layout->addWidget(trash);
    }
    if (node.isDirectory) {
        auto* open = ui::borderedIconButton(QStringLiteral("arrow.right.circle.fill"),
                                            QStringLiteral("Open folder"), 13, this);
        open->setObjectName(QStringLiteral("open"));
        connect(open, &QToolButton::clicked, this, &DiskRow::openIt);
        layout->addWidget(open);
    }
}

void DiskRow::setHighlighted(bool highlighted) {
    // The tab calls this for every row whenever the details change, so rows whose state stays the
    // same skip the repaint.
    if (m_highlighted == highlighted)
        return;
    m_highlighted = highlighted;
    update();
}

void DiskRow::openIt() {
    if (m_node.isDirectory)
        Q_EMIT openRequested(m_node);
}

// There is no counterpart for leaving: the entry stays the hovered one until something else
// replaces or clears it.
void DiskRow::enterEvent(QEnterEvent*) {
    Q_EMIT hovered(m_node);
}

void DiskRow::focusInEvent(QFocusEvent*) {
    Q_EMIT hovered(m_node);
    update();
}

void DiskRow::focusOutEvent(QFocusEvent*) {
    update();
}

void DiskRow::keyPressEvent(QKeyEvent* event) {
    // Return on a file is still consumed here and does nothing; other keys go to QWidget, which
    // lets the parent handle them.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        openIt();
    else
        QWidget::keyPressEvent(event);
}

void DiskRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (m_highlighted)
        painter.fillRect(rect(), ui::withOpacity(ui::color(NamedColor::accent), 0.1));
    if (hasFocus()) {
        painter.setPen(QPen(ui::withOpacity(ui::color(NamedColor::accent), 0.6), 1));
        // A one-pixel pen draws the right and bottom edges one pixel past the rectangle. For a row
        // of 380 by 30 the rectangle becomes 379 by 29, so the outline ends on the last visible
        // pixels.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
}

} // namespace lintbrook
