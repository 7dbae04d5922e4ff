#pragma once

#include "core/Command.h"
#include "core/Host.h"
#include "core/Scanner.h"
#include "diskusage/DiskNode.h"
#include "diskusage/DiskTree.h"

#include <QList>
#include <memory>
#include <optional>
#include <stop_token>

namespace lintbrook {

// Measures a folder and lets the user walk down into its folders and back. rootNode and
// navigationStack changes are announced by itemsChanged, isScanning and statusText by
// stateChanged.
//
// The macOS profile measures two levels deep (deeper folders folded into one size each, hidden
// entries left out of the listed levels) and measures a folded folder afresh when it is opened.
// The Linux profile walks the whole folder once into a DiskTree and reads every level from it:
// every figure is du's for that path, hidden entries are listed (unless hidden by the user),
// opening, going back and the largest files need no new walk, and an entry moved to the Trash or
// a folder walked again changes the figures above it at once.
//
// One measurement runs at a time: a scan, a drill-in that needs measuring, a refresh or a move
// is ignored while another runs (the view disables its buttons meanwhile).
class DiskUsageScanner : public Scanner {
    Q_OBJECT

public:
    explicit DiskUsageScanner(QObject* parent = nullptr, Host host = Host());

    [[nodiscard]] const std::optional<DiskNode>& rootNode() const { return m_rootNode; }
    // The folders drilled into, outermost first.
    [[nodiscard]] const QList<DiskNode>& navigationStack() const { return m_navigationStack; }
    // What the tab shows: the top of the stack, else the root; nullptr when there is neither.
    [[nodiscard]] const DiskNode* currentNode() const;

    // Measures `path` and makes it the new root. The previous tree stays until the new one is ready.
    void scanPath(const QString& path);
    // Shows the folder `node`: pushed as it is when it has children, measured afresh (two levels
    // deep) when it was folded. A file does nothing.
    void drillInto(DiskNode node); // a copy: `node` may live in what this call replaces
    // Returns to the previous node; nothing at all when the stack is empty.
    void goBack();
    // Returns to the root.
    void goToRoot();

    // Whether scans walk the whole tree (the Linux profile).
    [[nodiscard]] bool walksWholeTree() const;
    // The whole-tree options. Hidden entries are listed or not without a new walk; the sizes
    // and the file-system rule apply from the next scan (the view rescans).
    [[nodiscard]] bool showsHidden() const { return m_showHidden; }
    void setShowHidden(bool shown);
    [[nodiscard]] const DiskWalkOptions& walkOptions() const { return m_walkOptions; }
    void setWalkOptions(const DiskWalkOptions& options) { m_walkOptions = options; }
    // Ends the running walk; what was walked so far is shown, marked as partial.
    void stopWalk();
    // The tree of the last whole-tree scan (nullptr before one, and for the macOS profile).
    [[nodiscard]] const DiskTree* tree() const { return m_tree.get(); }

    // Moves the entry `node` of the tree to the Trash in the background. On success it leaves
    // the tree and every figure above it drops by its size, without a new walk. Only entries
    // inside the home (reached without a link below it) are moved; false, with the reason in
    // the status, when `node` is not one, and while something runs.
    bool trashNode(const DiskNode& node);
    // Walks the folder `node` again and puts the result in its place in the tree; the figures
    // above it change by the difference. False while something runs.
    bool refreshNode(const DiskNode& node);
    // The `count` largest files anywhere below `node`, largest first, from the tree.
    [[nodiscard]] QList<DiskNode> largestFiles(const DiskNode& node, int count = 50) const;

    // The size tree of `path`: folders above `maxDepth` listed (hidden entries, empty files and
    // empty or unreadable folders left out, children largest first), folders at `maxDepth`
    // measured whole, as `du -sk` measures them. Only `path` itself may be reached through a
    // link: below it a link to a folder is measured as the link, never followed. An entry whose
    // name is not valid UTF-8 is not listed but counts in its folder's size (a folder measured
    // whole) and in `unlisted`, so a folder may be larger than the sum of its children. A
    // missing path gives a node of size 0. Blocks: call from a background thread. Once
    // `limits.stop` is requested the sizes are meaningless.
    [[nodiscard]] static DiskNode buildTree(const QString& path, int depth, int maxDepth,
                                            const Host& host = Host(), const ToolLimits& limits = {});

private:
    void measure(const QString& path, bool asRoot);
    void walkTree(const QString& path);
    // The node `index` of the tree with two levels below it, as the chart and the list read it.
    [[nodiscard]] DiskNode nodeFromTree(DiskTree::Index index, const QString& path, int levels) const;
    // The root and every node on the stack read again from the tree after it changed.
    void rereadTree();
    // "<name> — <size>", and what the figure holds beyond the entries shown.
    [[nodiscard]] static QString statusOf(const DiskNode* node);
    void showStatusOf(const DiskNode* node);

    std::optional<DiskNode> m_rootNode;
    QList<DiskNode> m_navigationStack;
    std::shared_ptr<DiskTree> m_tree;
    DiskWalkOptions m_walkOptions;
    bool m_showHidden = true;
    std::shared_ptr<std::stop_source> m_walkStop;
};

} // namespace lintbrook
