#pragma once

#include "core/Scanner.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTest>

// Small pieces the tab-view tests share.
namespace lintbrook::testing {

// The child of `parent` named `name` (at any depth); stops the test run when there is none, so a
// renamed part fails loudly instead of crashing on a null pointer.
template <class T> T* part(const QObject* parent, const QString& name) {
    T* found = parent->findChild<T*>(name);
    if (!found)
        qFatal("no %s named \"%s\" in %s", T::staticMetaObject.className(), qPrintable(name),
               qPrintable(parent->objectName()));
    return found;
}

// The parts of a result tab's frame (or of a tab with a scan header), found by their names.
struct FrameParts {
    explicit FrameParts(const QWidget* tab)
        : scanButton(tab->findChild<QPushButton*>(QStringLiteral("scanButton")))
        , progress(part<QProgressBar>(tab, QStringLiteral("scanProgress")))
        , status(part<QLabel>(tab, QStringLiteral("scanStatus"))) {
        if (tab->findChild<QWidget*>(QStringLiteral("selectionBar"))) {
            filterBar = part<QWidget>(tab, QStringLiteral("filterBar"));
            selection = part<QLabel>(tab, QStringLiteral("selectionText"));
            markSafe = part<QPushButton>(tab, QStringLiteral("markSafe"));
            deselect = part<QPushButton>(tab, QStringLiteral("deselect"));
            trash = part<QPushButton>(tab, QStringLiteral("moveToTrash"));
        }
    }
    QPushButton* scanButton; // nullptr where the header names its button otherwise
    QProgressBar* progress;
    QLabel* status;
    QWidget* filterBar = nullptr;
    QLabel* selection = nullptr;
    QPushButton* markSafe = nullptr;
    QPushButton* deselect = nullptr;
    QPushButton* trash = nullptr;
};
inline FrameParts frame(const QWidget* tab) {
    return FrameParts(tab);
}

// Returns once `scanner` is idle (at once when it already is).
inline void waitUntilIdle(const Scanner& scanner) {
    QEventLoop loop;
    QObject::connect(&scanner, &Scanner::stateChanged, &loop, [&] {
        if (!scanner.isScanning())
            loop.quit();
    });
    if (scanner.isScanning())
        loop.exec();
}

// The button of `box` labelled `text`; nullptr when it has none.
inline QAbstractButton* boxButton(const QMessageBox* box, const QString& text) {
    for (QAbstractButton* button : box->buttons())
        if (button->text() == text)
            return button;
    return nullptr;
}

// Passes everything to a list's own delegate and counts how often the list paints and measures
// rows, to show that one tick repaints one row instead of laying out the whole list.
struct CountingDelegate : QStyledItemDelegate {
    explicit CountingDelegate(QAbstractItemDelegate* real)
        : m_real(real) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        ++paints;
        m_real->paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        ++sizeHints;
        return m_real->sizeHint(option, index);
    }
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override {
        return m_real->editorEvent(event, model, option, index);
    }
    mutable int paints = 0;
    mutable int sizeHints = 0;

private:
    QAbstractItemDelegate* m_real;
};

// The widgets the Tab key visits in `frame`, from `first` on, as a keyboard user meets them: Tab
// pressed until the focus comes back to `first` (or leaves the frame).
inline QList<QWidget*> tabWalk(QWidget* frame, QWidget* first) {
    QApplication::setActiveWindow(frame->window());
    first->setFocus(Qt::TabFocusReason);
    QList<QWidget*> walked{first};
    for (int i = 0; i < 100; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (!now || now == first || !frame->isAncestorOf(now))
            break;
        walked.append(now);
    }
    return walked;
}

// Whether `walked` follows the screen: band after band from the top (each band a child of
// `frame` named in `bands`, top to bottom), and left to right within a band, except in the band
// named `list`, whose own parts (a pinned group header's buttons) follow the list's order.
inline bool followsTheScreen(const QList<QWidget*>& walked, QWidget* frame, const QStringList& bands,
                             const QString& list, QString* why) {
    int lastBand = -1;
    int lastX = -1;
    for (QWidget* widget : walked) {
        int band = -1;
        for (int i = 0; i < bands.size() && band < 0; ++i)
            if (const auto* part = frame->findChild<QWidget*>(bands[i]);
                part && (part == widget || part->isAncestorOf(widget)))
                band = i;
        const int x = widget->mapTo(frame, QPoint(0, 0)).x();
        const QString name = widget->objectName().isEmpty() ? widget->accessibleName() : widget->objectName();
        const bool leftToRight = band < 0 || bands[band] != list;
        if (band < lastBand || (band == lastBand && leftToRight && x < lastX)) {
            *why = name + QStringLiteral(" (band ") + QString::number(band) +
                   QStringLiteral(") comes after a widget below or to its right");
            return false;
        }
        lastBand = band;
        lastX = x;
    }
    return true;
}

} // namespace lintbrook::testing
