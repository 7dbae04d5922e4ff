#pragma once

#include "duplicates/DuplicateFolders.h"

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace lintbrook {

// "Choose Folders…": the folders the Duplicates tab scans, one row each — the folder as the
// user knows it ("~/Documents"), a "Keep" tick that makes it a reference folder (its copies are
// never ticked by a selection rule) and "Remove". A folder is added by typing its path, or by
// "Browse…", then "Add"; "Restore Defaults" brings back the profile's Downloads and Documents.
// "Save" accepts the dialog; the caller keeps the list. Only existing folders inside the home
// are taken: anything else is refused with a reason on the status line.
class DuplicateFoldersDialog : public QDialog {
    Q_OBJECT

public:
    DuplicateFoldersDialog(QList<ChosenFolder> folders, Host host, QWidget* parent = nullptr);

    // The list as the dialog shows it now.
    [[nodiscard]] const QList<ChosenFolder>& folders() const { return m_folders; }

    // Adds `path` (absolute, or "~/..."), unless refused; true when it was added. What happened
    // goes to the status line.
    bool addFolder(const QString& path);

    // The parts, for tests: the path field "folderPath", "addFolder", "browseFolder",
    // "restoreDefaults", "saveFolders", the status line "folderStatus", and per row the tick
    // "keep:<path>" and the button "remove:<path>".
    [[nodiscard]] QLabel* statusLabel() const { return m_status; }

private:
    void rebuildRows();

    QList<ChosenFolder> m_folders;
    Host m_host;
    QWidget* m_rows;
    QVBoxLayout* m_rowLayout;
    QLineEdit* m_path;
    QLabel* m_status;
};

} // namespace lintbrook
