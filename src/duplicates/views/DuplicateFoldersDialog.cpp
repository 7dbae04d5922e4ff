/*
 * Edits a private list of folders to scan and hands it back only through the caller. The typed
 * path and the folder picker both end in addFolder, which checks a path before it joins m_folders,
 * and rebuildRows then draws the rows anew from that list. A Keep tick writes straight into
 * m_folders, while Remove changes the list first and has the rows redrawn later. Nothing here
 * writes to disk: Save and Cancel merely accept or reject the dialog, and the caller reads
 * folders() on acceptance.
 */
#include "duplicates/views/DuplicateFoldersDialog.h"

#include "core/FileAccess.h"
#include "duplicates/DuplicateScanner.h"
#include "ui/Style.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace lintbrook {

DuplicateFoldersDialog::DuplicateFoldersDialog(QList<ChosenFolder> folders, Host host, QWidget* parent)
    : QDialog(parent)
    , m_folders(std::move(folders))
    , m_host(std::move(host)) {
    setObjectName(QStringLiteral("duplicateFoldersDialog"));
    setWindowTitle(QStringLiteral("Choose Folders"));
    setAccessibleName(QStringLiteral("Choose Folders"));
    resize(560, 380);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(10);

    auto* title = new QLabel(QStringLiteral("Folders to scan for duplicates"), this);
    title->setFont(ui::headlineFont());
    layout->addWidget(title);
    layout->addWidget(ui::secondaryCaption(
        QStringLiteral("Copies inside a folder marked Keep are never ticked by Select Copies."), this));

    auto* scroll = new QScrollArea(this);
    // The inner widget has to follow the size of the view and of its own layout, because rows come
    // and go long after it is put in the scroll area.
    scroll->setWidgetResizable(true);
    m_rows = new QWidget(scroll);
    m_rowLayout = new QVBoxLayout(m_rows);
    m_rowLayout->setContentsMargins(8, 8, 8, 8);
    m_rowLayout->setSpacing(6);
    scroll->setWidget(m_rows);
    layout->addWidget(scroll, 1);

    auto* adding = new QHBoxLayout;
    m_path = new QLineEdit(this);
    m_path->setObjectName(QStringLiteral("folderPath"));
    m_path->setAccessibleName(QStringLiteral("Folder to add"));
    m_path->setPlaceholderText(QStringLiteral("Folder to add, such as ~/Pictures"));
    adding->addWidget(m_path, 1);
    auto* browse = new QPushButton(QStringLiteral("Browse\u2026"), this);
    browse->setObjectName(QStringLiteral("browseFolder"));
    browse->setAccessibleName(browse->text());
    adding->addWidget(browse);
    auto* add = new QPushButton(QStringLiteral("Add"), this);
    add->setObjectName(QStringLiteral("addFolder"));
    add->setAccessibleName(add->text());
    adding->addWidget(add);
    layout->addLayout(adding);

    m_status = ui::secondaryCaption(QString(), this);
    m_status->setObjectName(QStringLiteral("folderStatus"));
    layout->addWidget(m_status);

    auto* buttons = new QHBoxLayout;
    auto* defaults = new QPushButton(QStringLiteral("Restore Defaults"), this);
    defaults->setObjectName(QStringLiteral("restoreDefaults"));
    defaults->setAccessibleName(defaults->text());
    buttons->addWidget(defaults);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setAccessibleName(cancel->text());
    buttons->addWidget(cancel);
    auto* save = new QPushButton(QStringLiteral("Save"), this);
    save->setObjectName(QStringLiteral("saveFolders"));
    save->setAccessibleName(save->text());
    save->setDefault(true);
    buttons->addWidget(save);
    layout->addLayout(buttons);

    // The field is cleared only on success, so a refused path stays there to be corrected. Spaces
    // around typed text are dropped here; a path from the picker is passed on as it is.
    connect(add, &QPushButton::clicked, this, [this] {
        if (addFolder(m_path->text().trimmed()))
            m_path->clear();
    });
    connect(m_path, &QLineEdit::returnPressed, add, &QPushButton::click);
    connect(browse, &QPushButton::clicked, this, [this] {
        auto* picker = new QFileDialog(this, QStringLiteral("Add Folder"), m_host.home());
        picker->setAttribute(Qt::WA_DeleteOnClose);
        picker->setFileMode(QFileDialog::Directory);
        picker->setOption(QFileDialog::ShowDirsOnly);
        // A picked folder goes through the same checks as a typed one, so choosing one outside the
        // home is refused too.
        connect(picker, &QFileDialog::fileSelected, this, [this](const QString& path) { addFolder(path); });
        picker->open();
    });
    connect(defaults, &QPushButton::clicked, this, [this] {
        // Replaces the whole list, Keep ticks included, but only the dialog's copy: Cancel still
        // leaves the caller's list as it was.
        m_folders = DuplicateFolders::defaults(m_host);
        m_status->setText(QStringLiteral("Downloads and Documents restored"));
        rebuildRows();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, &QDialog::accept);
    // Has to come after the row layout is made, since the rows are put into it.
    rebuildRows();
}

bool DuplicateFoldersDialog::addFolder(const QString& typed) {
    QString path = typed;
    // Only the user's own home is expanded: with the home /home/ana, "~/Music" becomes "/home/ana"
    // + "/Music" and "~" alone becomes the home itself. "~bob/Music" is left as typed and then
    // refused as not absolute.
    if (path == QStringLiteral("~") || path.startsWith(QStringLiteral("~/")))
        path = m_host.home() + path.mid(1);
    // Returns false so that each check below can report its reason and leave in one statement,
    // before the list is touched.
    const auto refuse = [this](const QString& why) {
        m_status->setText(why);
        m_status->setAccessibleName(why);
        return false;
    };
    // Comes before the folder test, because QFileInfo would look for a relative path in the
    // program's working directory.
    if (path.isEmpty() || !QDir::isAbsolutePath(path))
        return refuse(QStringLiteral("Type a folder's full path, or choose one with Browse\u2026"));
    // Gives one spelling per path, so that the text comparison below finds repeats:
    // "/home/ana/a/../Music/" becomes "/home/ana/Music". Links are not resolved by this.
    path = QDir::cleanPath(path);
    const QString shown = DuplicateScanner::displayFolder(path, m_host.home());
    // A link to a folder passes this test as well, so the checks on the home are still needed
    // after it.
    if (!QFileInfo(path).isDir())
        return refuse(shown + QStringLiteral(" is not a folder"));
    // Copies are only ever offered inside the home: a folder elsewhere would scan to nothing.
    if (!isInside(path, m_host.home()) || !staysInside(path, m_host.home()))
        return refuse(shown + QStringLiteral(" is outside your home folder"));
    if (std::any_of(m_folders.cbegin(), m_folders.cend(),
                    [&](const ChosenFolder& folder) { return folder.path == path; }))
        return refuse(shown + QStringLiteral(" is scanned already"));
    m_folders.append(ChosenFolder{path, false});
    m_status->setText(QStringLiteral("Added ") + shown);
    m_status->setAccessibleName(m_status->text());
    rebuildRows();
    return true;
}

// Discards every row and builds the list again, which keeps the rows in the order of m_folders.
// Since it deletes widgets at once, it must not run inside a signal sent by one of them.
void DuplicateFoldersDialog::rebuildRows() {
    while (QLayoutItem* item = m_rowLayout->takeAt(0)) {
        // Taking an item out of the layout does not delete its widget, which would stay visible as
        // a child of m_rows. For the stretch at the end widget() is null, and deleting null does
        // nothing.
        delete item->widget();
        delete item;
    }
    if (m_folders.isEmpty()) {
        m_rowLayout->addWidget(ui::secondaryCaption(QStringLiteral("No folders: add one to scan"), m_rows));
    }
    for (const ChosenFolder& folder : std::as_const(m_folders)) {
        const QString shown = DuplicateScanner::displayFolder(folder.path, m_host.home());
        auto* row = new QWidget(m_rows);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 0, 0, 0);
        auto* name = new QLabel(shown, row);
        // A folder name may hold markup such as "<b>", which has to appear as typed.
        name->setTextFormat(Qt::PlainText);
        name->setToolTip(folder.path);
        line->addWidget(name, 1);
        auto* keep = new QCheckBox(QStringLiteral("Keep"), row);
        keep->setObjectName(QStringLiteral("keep:") + folder.path);
        keep->setAccessibleName(QStringLiteral("Keep ") + shown);
        keep->setToolTip(QStringLiteral("Never tick copies inside this folder"));
        // Set before the signal is connected, so filling in the row does not write back to the
        // list.
        keep->setChecked(folder.reference);
        line->addWidget(keep);
        auto* remove = ui::borderedButton(QStringLiteral("Remove"), ui::captionFont(), row);
        remove->setObjectName(QStringLiteral("remove:") + folder.path);
        remove->setAccessibleName(QStringLiteral("Remove ") + shown);
        line->addWidget(remove);
        // The handlers keep their own copy: `folder` refers into m_folders, whose entries may move
        // or go before a click. They look the entry up by path, since a position would shift after
        // a removal.
        const QString path = folder.path;
        connect(keep, &QCheckBox::toggled, this, [this, path](bool checked) {
            for (ChosenFolder& chosen : m_folders)
                if (chosen.path == path)
                    chosen.reference = checked;
        });
        connect(remove, &QPushButton::clicked, this, [this, path, shown] {
            // The list is right as soon as this returns, even though the row itself is still on
            // screen until the queued rebuild.
            m_folders.removeIf([&](const ChosenFolder& chosen) { return chosen.path == path; });
            m_status->setText(QStringLiteral("Removed ") + shown);
            m_status->setAccessibleName(m_status->text());
            // Not from inside the button's own signal: the row goes once it has returned.
            QMetaObject::invokeMethod(this, &DuplicateFoldersDialog::rebuildRows, Qt::QueuedConnection);
        });
        m_rowLayout->addWidget(row);
    }
    // Takes up the spare height so that a few rows stay together at the top.
    m_rowLayout->addStretch(1);
}

} // namespace lintbrook
