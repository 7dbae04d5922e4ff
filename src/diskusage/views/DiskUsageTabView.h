#pragma once

#include "diskusage/DiskNode.h"
#include "ui/ScannableView.h"

#include <QList>
#include <QUuid>
#include <QWidget>
#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;
class QMessageBox;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace lintbrook {

class DiskUsageScanner;
class SunburstChart;

namespace ui {
class EmptyState;
class ScanHeader;
class TintedButton;
} // namespace ui

// The Disk Usage tab: the scan header with "Scan Home" and "Choose Folder" and the scanner's
// status; the breadcrumb bar (Back, the root crumb,
// the folders drilled into, "Reveal in Finder" for the hovered entry); the sunburst of the shown
// folder beside a 380-point panel with its name and size, the details of the hovered entry and
// its 20 largest entries. Owns its scanner and changes it only through scanPath, drillInto,
// goBack and goToRoot.
//
// With a whole-tree scan (the Linux profile) the header also has the toggles "Hidden Items",
// "Apparent Sizes" and "This File System Only" and a "Stop" button while a walk runs; rows and
// the details box offer "Move to Trash", the details box "Refresh" for a folder, and the crumb
// bar "Largest Files", which lists the 50 largest files below the shown folder instead of its
// entries.
class DiskUsageTabView : public QWidget, public ui::ScannableView {
    Q_OBJECT

public:
    explicit DiskUsageTabView(QWidget* parent = nullptr);
    // With `scanner` (a test's); the view takes ownership.
    explicit DiskUsageTabView(DiskUsageScanner* scanner, QWidget* parent = nullptr);

    [[nodiscard]] Scanner* scanner() const override;
    // What "Scan Home" does.
    void startScan() override;
    // What "Choose Folder" does: asks for a folder, scans it when one is chosen.
    void pickFolder();
    // Tests replace the folder chooser; it returns the chosen folder or "" when cancelled.
    void setFolderChooser(std::function<QString(QWidget*)> chooser) { m_chooser = std::move(chooser); }

    [[nodiscard]] DiskUsageScanner* diskScanner() const { return m_scanner; }
    [[nodiscard]] const std::optional<DiskNode>& hoveredNode() const { return m_hoveredNode; }
    void setHoveredNode(const DiskNode& node);
    // Asks whether to move `node` to the Trash; the move runs when confirmed. Returned for tests.
    QMessageBox* confirmTrash(const DiskNode& node);
    // Whether the list shows the largest files below the shown folder instead of its entries.
    [[nodiscard]] bool showsLargestFiles() const { return m_largestFiles; }

private:
    void build();
    void buildToggles();
    void refreshToggles();
    QWidget* buildCrumbBar();
    QWidget* buildPanel();
    void refreshTree();
    void refreshDetails();
    void rebuildRows();
    // The list's rows, top to bottom.
    [[nodiscard]] QList<QWidget*> rows() const;

    DiskUsageScanner* m_scanner;
    std::function<QString(QWidget*)> m_chooser;
    std::optional<DiskNode> m_hoveredNode;
    QUuid m_shownNode; // the node the panel and rows were built for

    ui::ScanHeader* m_header = nullptr;
    QPushButton* m_chooseFolder = nullptr;
    QWidget* m_crumbBar = nullptr;
    QWidget* m_crumbDivider = nullptr;
    ui::TintedButton* m_back = nullptr;
    ui::TintedButton* m_homeCrumb = nullptr;
    QHBoxLayout* m_crumbs = nullptr;
    QPushButton* m_revealHovered = nullptr;
    QStackedWidget* m_content = nullptr;
    ui::EmptyState* m_empty = nullptr;
    QWidget* m_blank = nullptr;
    SunburstChart* m_chart = nullptr;
    QLabel* m_panelName = nullptr;
    QLabel* m_panelSize = nullptr;
    QWidget* m_details = nullptr;
    QWidget* m_detailsDivider = nullptr;
    QLabel* m_detailsIcon = nullptr;
    QLabel* m_detailsName = nullptr;
    QLabel* m_detailsSize = nullptr;
    QPushButton* m_detailsOpen = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QPushButton* m_detailsTrash = nullptr;
    QPushButton* m_detailsRefresh = nullptr;
    QPushButton* m_hidden = nullptr;
    QPushButton* m_apparent = nullptr;
    QPushButton* m_oneFileSystem = nullptr;
    QPushButton* m_stop = nullptr;
    QPushButton* m_largestToggle = nullptr;
    bool m_largestFiles = false;
};

} // namespace lintbrook
