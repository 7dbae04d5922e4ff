#pragma once

#include "core/Scanner.h"

#include <QAbstractButton>
#include <QEventLoop>
#include <QMessageBox>
#include <QStyledItemDelegate>

// Small pieces the tab-view tests share.
namespace lintbrook::testing {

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

} // namespace lintbrook::testing
