#pragma once

#include "core/Command.h"
#include "core/Host.h"
#include "core/Scanner.h"
#include "diskusage/DiskNode.h"

#include <QList>
#include <optional>
#include <stop_token>

namespace lintbrook {

// Measures a folder two levels deep (deeper folders folded into one size each) and lets the user
// walk down into its folders and back. rootNode and navigationStack changes are announced by
// itemsChanged, isScanning and statusText by stateChanged.
//
// One measurement runs at a time: a scan or a drill-in that needs measuring is ignored while
// another runs (the view disables its scan buttons meanwhile).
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
    // "<name> — <size>", and what the figure holds beyond the entries shown.
    [[nodiscard]] static QString statusOf(const DiskNode* node);
    void showStatusOf(const DiskNode* node);

    std::optional<DiskNode> m_rootNode;
    QList<DiskNode> m_navigationStack;
};

} // namespace lintbrook
