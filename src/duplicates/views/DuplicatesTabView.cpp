#include "duplicates/views/DuplicatesTabView.h"

#include "core/ByteCount.h"
#include "duplicates/DuplicateScanner.h"
#include "duplicates/views/DuplicateFoldersDialog.h"
#include "duplicates/views/DuplicateGroupHeader.h"
#include "duplicates/views/DuplicateRow.h"
#include "ui/Colors.h"
#include "ui/ConfirmTrash.h"
#include "ui/GroupedListModel.h"
#include "ui/GroupedListView.h"
#include "ui/RecordListModel.h"
#include "ui/ScanHeader.h"
#include "ui/Style.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QUuid>
#include <QVBoxLayout>

namespace lintbrook {

namespace {

const ui::ResultTabFrame::Setup kSetup{
    .scanTitle = QStringLiteral("Find Duplicates"),
    .scanSymbol = QStringLiteral("doc.on.doc"),
    .emptySymbol = QStringLiteral("doc.on.doc"),
    .emptyText = QStringLiteral("Click Find Duplicates to scan"),
    .deselect = QStringLiteral("Deselect All"),
    .trash = QStringLiteral("Delete Selected"),
    .filterBar = false, // nothing to filter: the groups are the whole view
};

// A caption in the secondary colour at 0.6 opacity (the faint notes of this tab).
QLabel* faintCaption(const QString& text, const QFont& font) {
    auto* label = new QLabel(text);
    label->setFont(font);
    ui::setTextColor(label, [] { return ui::withOpacity(ui::secondaryText(), 0.6); });
    return label;
}

// The scanner's groups as rows of its list. It reads nothing but `items`, so that a long list is
// grouped away from the main thread.
QList<ui::GroupedListModel::Group> groupRows(const QList<CleanupItem>& items) {
    QList<ui::GroupedListModel::Group> rows;
    for (DuplicateScanner::GroupRows& group : DuplicateScanner::groupRowsOf(items))
        rows.append({std::move(group.key), std::move(group.rows)});
    return rows;
}

} // namespace

DuplicatesTabView::DuplicatesTabView(QWidget* parent)
    : DuplicatesTabView(new DuplicateScanner, parent) {}

DuplicatesTabView::DuplicatesTabView(DuplicateScanner* scanner, QWidget* parent)
    : ui::ResultTabFrame(scanner, kSetup, parent)
    , m_scanner(scanner) {
    setObjectName(QStringLiteral("duplicatesTabView"));

    // What keeping one copy of each group would free, beside the status once there are groups.
    m_freeable = ui::secondaryCaption(QString());
    m_freeable->setObjectName(QStringLiteral("freeableSize"));
    m_freeable->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred); // never cut short
    scanHeader()->addAfterStatus(m_freeable);
    connect(m_scanner, &Scanner::itemsChanged, this, &DuplicatesTabView::refreshFreeable);
    connect(m_scanner, &Scanner::stateChanged, this, &DuplicatesTabView::refreshFreeable);
    refreshFreeable();

    // The folders the user chose, as saved last; the profile's Downloads and Documents until then.
    m_scanner->setFolders(
        DuplicateFolders::load(DuplicateFolders::fileFor(m_scanner->host()), m_scanner->host()));
    QPushButton* choose =
        scanHeader()->addButton(QStringLiteral("Choose Folders\u2026"), QStringLiteral("folder"));
    choose->setObjectName(QStringLiteral("chooseFolders"));
    choose->setAccessibleName(choose->text());
    connect(choose, &QPushButton::clicked, this, &DuplicatesTabView::chooseFolders);

    m_scope = faintCaption(m_scanner->scopeText(), ui::smallCaptionFont());
    m_scope->setObjectName(QStringLiteral("scopeNote"));
    // Many chosen folders make a long note: in a narrow window it gives way first (the figure
    // beside the status does not), and says all of it on hover.
    m_scope->setMinimumWidth(80);
    m_scope->setToolTip(m_scope->text());
    scanHeader()->addTrailing(m_scope);

    // The hint under the empty state's line.
    m_hint =
        faintCaption(QStringLiteral("Check the copies you want to delete, leave the one to keep unchecked"),
                     ui::captionFont());
    m_hint->setObjectName(QStringLiteral("emptyHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    if (auto* layout = qobject_cast<QVBoxLayout*>(emptyState()->layout())) {
        m_hint->setParent(emptyState());
        layout->insertSpacing(layout->count() - 1, 4);
        layout->insertWidget(layout->count() - 1, m_hint);
    }

    auto* source = new ui::RecordListModel<CleanupItem>(m_scanner);
    m_model = new ui::GroupedListModel(
        source, [this] { return groupRows(m_scanner->items()); }, this);
    source->setParent(m_model);
    m_model->setBackgroundGrouping(
        [this] { return [items = m_scanner->items()] { return groupRows(items); }; });
    m_model->setGroupTitle([this](const QString& key) {
        const ui::GroupedListModel::Group* group = m_model->groupFor(key);
        if (!group || group->sourceRows.isEmpty())
            return QStringLiteral("?");
        return m_scanner->items().at(group->sourceRows.constFirst()).name + QStringLiteral(", ") +
               QString::number(group->sourceRows.size()) + QStringLiteral(" copies");
    });
    m_rows = new DuplicateRow(m_scanner);
    m_list = new ui::GroupedListView(m_model, m_rows, [this](const QString&, QWidget* parent) {
        return new DuplicateGroupHeader(m_scanner, parent);
    });
    m_rows->setParent(m_list);
    // A group of copies has no way to reopen it once closed: its header shows no disclosure.
    m_list->setCollapsible(false);
    m_list->setObjectName(QStringLiteral("duplicateList"));
    m_list->setAccessibleName(QStringLiteral("Duplicates"));
    setList(m_list);

    setSelectionText([this](int count) {
        return QString::number(count) + QStringLiteral(" marked for deletion (") +
               formatByteCount(m_scanner->selectedSize()) + QLatin1Char(')');
    });
    // One click ticks every copy but one in each group, by the rule the user picks.
    m_selectCopies = addSelectionAction(QStringLiteral("Select Copies"));
    m_selectCopies->setObjectName(QStringLiteral("selectCopies"));
    auto* rules = new QMenu(m_selectCopies);
    rules->setObjectName(QStringLiteral("selectCopiesMenu"));
    rules->setAccessibleName(QStringLiteral("Select Copies"));
    for (const DuplicateScanner::KeepRule rule : DuplicateScanner::keepRules()) {
        QAction* action = rules->addAction(DuplicateScanner::keepRuleText(rule));
        connect(action, &QAction::triggered, this, [this, rule] { m_scanner->selectCopies(rule); });
    }
    // Opened without a nested event loop (QPushButton::setMenu runs one): a screen reader's
    // "Press" returns at once and can then choose among the menu's items.
    connect(m_selectCopies, &QPushButton::clicked, rules, [this, rules] {
        rules->popup(m_selectCopies->mapToGlobal(QPoint(0, m_selectCopies->height())));
    });

    // Ticking every copy of a group stays allowed, but the confirmation says so first and its
    // button says what it does.
    setConfirmationTexts(
        [this] {
            return QStringLiteral("Delete ") + QString::number(m_scanner->selectedCount()) +
                   QStringLiteral(" duplicate files?");
        },
        [this] {
            QString message =
                formatByteCount(m_scanner->selectedSize()) + QStringLiteral(" will be moved to Trash.");
            if (const qsizetype lost = m_scanner->groupsLosingEveryCopy(); lost > 0)
                message.prepend(QString::number(lost) + QStringLiteral(" groups would lose every copy\n"));
            return message;
        });
    setConfirmButtonText([this] {
        return m_scanner->groupsLosingEveryCopy() > 0 ? QStringLiteral("Move All Copies to Trash")
                                                      : QString();
    });

    // Where the folders' file system clones files, a ticked copy can give up its space and keep
    // its path.
    m_share = addSelectionAction(
        QStringLiteral("Share Storage"), [this] { return m_scanner->selectedCount() > 0; },
        [this] { return m_scanner->canShareStorage(); });
    m_share->setObjectName(QStringLiteral("shareStorage"));
    m_share->setToolTip(QStringLiteral("Replace the ticked copies with clones of the copy kept"));
    connect(m_share, &QPushButton::clicked, this, &DuplicatesTabView::confirmShareStorage);
    m_model->regroup();
}

DuplicateFoldersDialog* DuplicatesTabView::chooseFolders() {
    auto* dialog = new DuplicateFoldersDialog(m_scanner->folders(), m_scanner->host(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] {
        const QList<ChosenFolder> folders = dialog->folders();
        QString error;
        if (!DuplicateFolders::save(DuplicateFolders::fileFor(m_scanner->host()), m_scanner->host(), folders,
                                    &error)) {
            // The choice still holds until the program ends; the user hears it was not kept.
            auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Folders not saved"),
                                        QStringLiteral("The folders could not be saved: ") + error,
                                        QMessageBox::Ok, this);
            box->setAttribute(Qt::WA_DeleteOnClose);
            box->open();
        }
        m_scanner->setFolders(folders);
        m_scope->setText(m_scanner->scopeText());
        m_scope->setToolTip(m_scope->text());
        m_list->viewport()->update(); // the locks follow the reference folders
    });
    dialog->open();
    return dialog;
}

void DuplicatesTabView::refreshFreeable() {
    const qint64 bytes = m_scanner->isScanning() ? 0 : m_scanner->freeableSize();
    m_freeable->setText(bytes > 0 ? formatByteCount(bytes) +
                                        QStringLiteral(" can be freed by keeping one copy of each")
                                  : QString());
    m_freeable->setAccessibleName(m_freeable->text());
    m_freeable->setVisible(bytes > 0);
}

QMessageBox* DuplicatesTabView::confirmShareStorage() {
    const qsizetype count = m_scanner->shareableCount();
    if (count == 0) {
        auto* box = new QMessageBox(QMessageBox::Information, QStringLiteral("Nothing to share"),
                                    QStringLiteral("Tick the copies to replace. Each group keeps one copy "
                                                   "that is not ticked, and the others share its storage."),
                                    QMessageBox::Ok, this);
        box->setObjectName(QStringLiteral("shareStorageNothing"));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::WindowModal);
        box->open();
        return box;
    }
    return ui::confirmDestructive(
        this, QStringLiteral("Share storage of ") + QString::number(count) + QStringLiteral(" copies?"),
        QStringLiteral("Each copy is replaced by a clone of the copy kept in its group: every path stays, "
                       "each file stays editable on its own, and the space the copies take is freed."),
        QStringLiteral("Share Storage"), QStringLiteral("shareStorageConfirmation"),
        [scanner = QPointer<DuplicateScanner>(m_scanner)] {
            if (scanner)
                scanner->shareSelected();
        });
}

DuplicateGroupHeader* DuplicatesTabView::groupHeader(const QString& key) const {
    return static_cast<DuplicateGroupHeader*>(m_list->header(key));
}

} // namespace lintbrook
