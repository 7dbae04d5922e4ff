#include "ui/ConfirmTrash.h"

#include <QMessageBox>
#include <QPushButton>

namespace lintbrook::ui {

QMessageBox* confirmTrash(QWidget* parent, const QString& title, const QString& message,
                          std::function<void()> onConfirm, const QString& confirm) {
    auto* box = new QMessageBox(parent);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setObjectName(QStringLiteral("confirmTrash"));
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(title);
    box->setText(title);
    box->setInformativeText(message);
    QPushButton* cancel = box->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    QPushButton* move = box->addButton(confirm, QMessageBox::DestructiveRole);
    box->setDefaultButton(cancel);
    box->setEscapeButton(cancel);
    QObject::connect(box, &QMessageBox::buttonClicked, box,
                     [move, onConfirm = std::move(onConfirm)](auto* clicked) {
                         if (clicked == move)
                             onConfirm();
                     });
    box->open();
    return box;
}

} // namespace lintbrook::ui
