/*
 * Asks before a destructive action and runs the caller's callback only when the destructive button
 * is clicked. Both functions return while the box is still open, so whatever depends on the answer
 * belongs in the callback.
 */
#include "ui/ConfirmTrash.h"

#include <QMessageBox>
#include <QPushButton>

namespace lintbrook::ui {

QMessageBox* confirmTrash(QWidget* parent, const QString& title, const QString& message,
                          std::function<void()> onConfirm, const QString& confirm) {
    return confirmDestructive(parent, title, message, confirm, QStringLiteral("confirmTrash"),
                              std::move(onConfirm));
}

QMessageBox* confirmDestructive(QWidget* parent, const QString& title, const QString& message,
                                const QString& action, const QString& objectName,
                                std::function<void()> onConfirm) {
    auto* box = new QMessageBox(parent);
    // The returned pointer dangles once the box has closed; a caller that keeps it needs a
    // QPointer.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(objectName);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title);
    box->setText(title);
    if (!message.isEmpty())
        box->setInformativeText(message);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* move = box->addButton(action, QMessageBox::DestructiveRole);
    // Enter and Escape both lead to Cancel, so a stray key press destroys nothing.
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    // Buttons are compared by pointer, so the wording of `action` does not matter. The callback is
    // owned by the connection and goes away with the box.
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [move, onConfirm = std::move(onConfirm)](auto* clicked) {
                         if (clicked == move)
                             onConfirm();
                     });
    box->open();
    return box;
}

} // namespace lintbrook::ui
