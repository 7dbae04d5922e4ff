#pragma once

#include <QString>
#include <functional>

class QMessageBox;
class QWidget;

namespace lintbrook::ui {

// The "Move to Trash" confirmation every tab shows: `title`, `message`, a "Cancel" button and a
// destructive button, `confirm` ("Move to Trash" unless a graver move is asked for), that runs
// `onConfirm`. Window-modal and non-blocking; the box deletes itself when dismissed. Returned so
// tests can read and press it.
QMessageBox* confirmTrash(QWidget* parent, const QString& title, const QString& message,
                          std::function<void()> onConfirm,
                          const QString& confirm = QStringLiteral("Move to Trash"));

// The same for another destructive action: its button says `action` ("Empty Trash"), the box is
// named `objectName` for tests; an empty `message` shows the title alone.
QMessageBox* confirmDestructive(QWidget* parent, const QString& title, const QString& message,
                                const QString& action, const QString& objectName,
                                std::function<void()> onConfirm);

} // namespace lintbrook::ui
