#include "diskusage/DiskUsageScanner.h"

#include "core/ByteCount.h"
#include "core/Command.h"
#include "core/DiskSizer.h"
#include "core/FileAccess.h"
#include "core/HomeBoundary.h"
#include "core/TrashJob.h"

#include <QFile>
#include <QLocale>
#include <QStringDecoder>
#include <algorithm>
#include <sys/stat.h>

namespace lintbrook {

QString DiskNode::formattedSize() const {
    return formatByteCount(size);
}

namespace {

QString lastComponent(const QString& path) {
    qsizetype end = path.size();
    while (end > 1 && path[end - 1] == QLatin1Char('/'))
        --end;
    if (end == 1 && path.startsWith(QLatin1Char('/')))
        return QStringLiteral("/");
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'), end - 1);
    return path.mid(slash + 1, end - slash - 1);
}

// A node while the tree is built. Entries whose names are not valid UTF-8 cannot be listed
// faithfully (their text would name another file, or a look-alike named with U+FFFD), so they
// are never entries of their own; what they hold still counts in their folder's size, as du
// counts it.
struct Building {
    DiskNode node;                  // its children are filled in when the tree is finished
    QList<Building> children;       // the listed entries
    qsizetype folded = -1;          // for a folded folder: its index among the folded measures
    QList<qint64> hiddenFiles;      // the sizes of the entries with such names that are not folders
    QList<qsizetype> hiddenFolders; // the folders with such names: indices among their measures
};

// What the measures of one tree collect, in the order listTree meets them.
struct Measures {
    QStringList folded;       // folders at maxDepth, and links to folders, as calcDirSize measures them
    QList<QByteArray> hidden; // folders whose names are not valid UTF-8, by their exact paths
};

// The tree with its listed levels in place and every folder at maxDepth left to be measured.
// Only the folder asked for may be reached through a link: below it a link to a folder is
// never followed, it counts as the link itself (as du counts it).
Building listTree(const QString& path, int depth, int maxDepth, bool isRoot, Measures& measures,
                  const std::stop_token& stop) {
    Building building;
    DiskNode& node = building.node;
    node.name = lastComponent(path);
    node.path = path;
    const QByteArray encoded = QFile::encodeName(path);
    struct stat own {};
    struct stat st {};
    if (encoded.isEmpty() || ::lstat(encoded.constData(), &own) != 0 || ::stat(encoded.constData(), &st) != 0)
        return building; // nothing there (a dangling link included)
    if (!S_ISDIR(st.st_mode)) {
        // The entry's own size: a link to a file is the link, as calcDirSize has it.
        node.size = std::max<qint64>(own.st_size, 0);
        return building;
    }
    node.isDirectory = true;
    if (depth >= maxDepth || (!isRoot && S_ISLNK(own.st_mode))) {
        building.folded = measures.folded.size();
        measures.folded.append(path);
        return building;
    }
    const FolderListing listing = listFolderEntries(path);
    for (const QString& name : listing.names) {
        if (stop.stop_requested())
            return building;
        if (!name.startsWith(QLatin1Char('.')))
            building.children.append(
                listTree(path + QLatin1Char('/') + name, depth + 1, maxDepth, false, measures, stop));
    }
    for (const QByteArray& name : listing.undecodableBytes) {
        if (stop.stop_requested())
            return building;
        const QByteArray exact = encoded + '/' + name;
        struct stat hidden {};
        if (name.startsWith('.') || ::lstat(exact.constData(), &hidden) != 0)
            continue;
        if (S_ISDIR(hidden.st_mode)) {
            building.hiddenFolders.append(measures.hidden.size());
            measures.hidden.append(exact);
        } else {
            building.hiddenFiles.append(std::max<qint64>(hidden.st_size, 0));
        }
    }
    return building;
}

// The finished node: folded sizes filled in, empty entries dropped, the rest sorted largest
// first and added up with what the entries that are not listed hold.
DiskNode finishTree(Building& building, const QList<qint64>& folded,
                    const QList<std::optional<qint64>>& hidden) {
    DiskNode node = std::move(building.node);
    if (building.folded >= 0) {
        node.size = std::max<qint64>(folded.value(building.folded), 0);
        return node;
    }
    if (!node.isDirectory)
        return node;
    qint64 notListed = 0;
    const auto countHidden = [&](qint64 size) {
        // An empty entry would not be shown whatever its name.
        if (size > 0) {
            notListed += size;
            ++node.unlisted;
        }
    };
    for (qint64 size : building.hiddenFiles)
        countHidden(size);
    for (qsizetype index : building.hiddenFolders)
        countHidden(hidden.value(index).value_or(0));
    for (Building& child : building.children) {
        DiskNode finished = finishTree(child, folded, hidden);
        if (finished.size > 0) {
            node.unlisted += finished.unlisted;
            node.children.append(std::move(finished));
        }
    }
    std::stable_sort(node.children.begin(), node.children.end(),
                     [](const DiskNode& a, const DiskNode& b) { return a.size > b.size; });
    node.size = notListed;
    for (const DiskNode& child : node.children)
        node.size += child.size;
    return node;
}

} // namespace

DiskNode DiskUsageScanner::buildTree(const QString& path, int depth, int maxDepth, const Host& host,
                                     const ToolLimits& limits) {
    const std::stop_token& stop = limits.stop;
    // All folded folders are measured in one batch, so they share the cores.
    Measures measures;
    Building building = listTree(path, depth, maxDepth, true, measures, stop);
    QList<qint64> folded;
    QList<std::optional<qint64>> hidden;
    if (!stop.stop_requested()) {
        folded = calcDirSizes(measures.folded, host, limits);
        // No tool can be handed a path that is not text: these are measured in process.
        hidden = measureDiskUsage(measures.hidden, limits);
    }
    return finishTree(building, folded, hidden);
}

DiskUsageScanner::DiskUsageScanner(QObject* parent, Host host)
    : Scanner(std::move(host), nullptr, parent) {
    setStatusText(QStringLiteral("Select a folder to scan"));
}

const DiskNode* DiskUsageScanner::currentNode() const {
    if (!m_navigationStack.isEmpty())
        return &m_navigationStack.last();
    return m_rootNode ? &*m_rootNode : nullptr;
}

QString DiskUsageScanner::statusOf(const DiskNode* node) {
    QString text = (node ? node->name : QString()) + QStringLiteral(" \u2014 ") +
                   (node ? node->formattedSize() : QString());
    // Said rather than left out without a word: the figure holds more than the entries shown.
    if (node && node->unlisted > 0)
        text += QStringLiteral(" \u2014 ") + QString::number(node->unlisted) +
                QStringLiteral(" items with names that are not valid UTF-8 are counted but not shown");
    return text;
}

void DiskUsageScanner::showStatusOf(const DiskNode* node) {
    setStatusText(statusOf(node));
}

void DiskUsageScanner::scanPath(const QString& path) {
    if (!beginScan(QStringLiteral("Scanning...")))
        return;
    m_navigationStack.clear();
    Q_EMIT itemsChanged();
    if (walksWholeTree())
        walkTree(path);
    else
        measure(path, true);
}

void DiskUsageScanner::drillInto(DiskNode node) {
    if (!node.isDirectory)
        return;
    if (m_tree && node.treeIndex < m_tree->size()) {
        // Read from the tree: nothing is measured again.
        m_navigationStack.append(nodeFromTree(node.treeIndex, node.path, 2));
        Q_EMIT itemsChanged();
        showStatusOf(&m_navigationStack.last());
        return;
    }
    if (!node.children.isEmpty()) {
        m_navigationStack.append(node);
        Q_EMIT itemsChanged();
        showStatusOf(&node);
        return;
    }
    if (!beginScan(QStringLiteral("Scanning ") + node.name + QStringLiteral("...")))
        return;
    measure(node.path, false);
}

void DiskUsageScanner::measure(const QString& path, bool asRoot) {
    startJob(this, [path, asRoot, host = host()](const ScanLink<DiskUsageScanner>& link) {
        // A folded folder may be huge: du (where it is still needed) gets a long while.
        DiskNode node = buildTree(path, 0, 2, host, link.limits().forRun(std::chrono::minutes(30)));
        if (link.abandoned())
            return;
        link.post([node = std::move(node), asRoot](DiskUsageScanner& self) {
            if (asRoot) {
                self.m_rootNode = node;
                // Folders drilled into during the scan belong to the old tree.
                self.m_navigationStack.clear();
            } else {
                self.m_navigationStack.append(node);
            }
            Q_EMIT self.itemsChanged();
            // The measure shows no fraction done: the bar keeps the value it had.
            self.finishScan(statusOf(&node), self.progress());
        });
    });
}

bool DiskUsageScanner::walksWholeTree() const {
    return host().isLinux();
}

void DiskUsageScanner::setShowHidden(bool shown) {
    if (m_showHidden == shown)
        return;
    m_showHidden = shown;
    if (m_tree) {
        rereadTree();
        showStatusOf(currentNode());
    }
}

void DiskUsageScanner::stopWalk() {
    if (m_walkStop)
        m_walkStop->request_stop();
}

namespace {

bool isValidUtf8(std::string_view bytes) {
    for (const char c : bytes)
        if (static_cast<unsigned char>(c) >= 0x80) {
            QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            (void)decoder.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
            return !decoder.hasError();
        }
    return true;
}

QString joined(const QString& folder, std::string_view name) {
    QString path = folder;
    if (!path.endsWith(QLatin1Char('/')))
        path += QLatin1Char('/');
    return path + QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// The stop of one walk: the scanner's (gone, or the tab left) or the Stop button's.
struct WalkStop {
    std::stop_source source;
    std::stop_callback<std::function<void()>> scanner;
    std::stop_callback<std::function<void()>> button;
    WalkStop(const std::stop_token& scannerStop, const std::stop_token& buttonStop)
        : scanner(scannerStop, std::function<void()>([this] { source.request_stop(); }))
        , button(buttonStop, std::function<void()>([this] { source.request_stop(); })) {}
};

QString walkingText(qint64 entries, const QByteArray& folder) {
    return QStringLiteral("Scanning... ") + QLocale::system().toString(entries) +
           QStringLiteral(" items \u2014 ") + QFile::decodeName(folder);
}

// Walks `path` in the job of `link`, stopped by the scanner or by the Stop button, with the
// entries counted and the folder reached in the header as it goes.
template <class Link>
std::shared_ptr<DiskTree> walkFor(const Link& link, const QString& path, const DiskWalkOptions& options,
                                  const std::stop_token& buttonStop) {
    const ScanLimits limits = link.limits();
    WalkStop stop(limits.stop, buttonStop);
    return DiskTree::walk(
        QFile::encodeName(path), options,
        ToolLimits{stop.source.get_token(),
                   std::min<std::chrono::milliseconds>(std::chrono::hours(6), limits.cap)},
        [&link](qint64 entries, const QByteArray& folder) { link.status(walkingText(entries, folder), 0); });
}

} // namespace

DiskNode DiskUsageScanner::nodeFromTree(DiskTree::Index index, const QString& path, int levels) const {
    const DiskTree& tree = *m_tree;
    DiskNode node;
    node.treeIndex = index;
    node.path = path;
    const std::string_view name = tree.name(index);
    node.name = index == 0 ? lastComponent(path)
                           : QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
    node.size = tree.figure(index);
    node.isDirectory = tree.has(index, DiskTree::directory);
    node.mountPoint = tree.has(index, DiskTree::mountPoint);
    if (!node.isDirectory || levels <= 0)
        return node;
    // The chart draws no slice narrower than a two-thousandth of its circle, and the list shows
    // the largest few: the largest entries are all a level needs, whatever a folder holds.
    const qsizetype keep = levels >= 2 ? 2000 : 200;
    QList<DiskTree::Index> kept;
    const DiskTree::Index first = tree.firstChild(index);
    for (DiskTree::Index c = first; c < first + tree.childCount(index); ++c) {
        const quint16 flags = tree.flags(c);
        if ((flags & DiskTree::removed) || (!m_showHidden && (flags & DiskTree::hidden)))
            continue;
        if (tree.figure(c) <= 0 && !(flags & DiskTree::mountPoint))
            continue;
        if (!isValidUtf8(tree.name(c))) {
            ++node.unlisted; // its text would name another file
            continue;
        }
        kept.append(c);
    }
    const auto larger = [&tree](DiskTree::Index a, DiskTree::Index b) {
        return tree.figure(a) > tree.figure(b);
    };
    if (kept.size() > keep) {
        std::partial_sort(kept.begin(), kept.begin() + keep, kept.end(), larger);
        kept.resize(keep);
    } else {
        std::stable_sort(kept.begin(), kept.end(), larger);
    }
    node.children.reserve(kept.size());
    for (const DiskTree::Index c : kept) {
        DiskNode child = nodeFromTree(c, joined(path, tree.name(c)), levels - 1);
        node.unlisted += child.unlisted;
        node.children.append(std::move(child));
    }
    return node;
}

void DiskUsageScanner::rereadTree() {
    if (!m_tree)
        return;
    m_rootNode = nodeFromTree(0, m_rootNode ? m_rootNode->path : QFile::decodeName(m_tree->rootPath()), 2);
    QList<DiskNode> stack;
    for (const DiskNode& node : std::as_const(m_navigationStack)) {
        bool gone = false;
        for (DiskTree::Index at = node.treeIndex; at != DiskTree::kNone && at < m_tree->size();
             at = m_tree->parent(at))
            gone = gone || m_tree->has(at, DiskTree::removed);
        if (gone || node.treeIndex >= m_tree->size())
            break; // it left the disk, and so did everything drilled into below it
        stack.append(nodeFromTree(node.treeIndex, node.path, 2));
    }
    m_navigationStack = std::move(stack);
    Q_EMIT itemsChanged();
}

void DiskUsageScanner::walkTree(const QString& path) {
    m_walkStop = std::make_shared<std::stop_source>();
    startJob(this, [path, options = m_walkOptions,
                    buttonStop = m_walkStop->get_token()](const ScanLink<DiskUsageScanner>& link) {
        std::shared_ptr<DiskTree> tree = walkFor(link, path, options, buttonStop);
        if (link.abandoned())
            return;
        link.post([tree = std::move(tree), path](DiskUsageScanner& self) {
            self.m_tree = tree;
            self.m_navigationStack.clear();
            self.m_rootNode.reset();
            self.m_rootNode = self.nodeFromTree(0, path, 2);
            Q_EMIT self.itemsChanged();
            QString summary = statusOf(&*self.m_rootNode);
            if (!tree->complete())
                summary += QStringLiteral(" \u2014 stopped: the figures hold only what was walked");
            self.finishScan(summary, 0);
        });
    });
}

bool DiskUsageScanner::trashNode(const DiskNode& node) {
    if (isScanning() || !m_tree || node.treeIndex == 0 || node.treeIndex >= m_tree->size())
        return false;
    const QString home = host().home();
    const FileIdentity identity = identityBelow(home, node.path);
    if (!identity.isKnown()) {
        setStatusText(QStringLiteral("Only items inside your home folder can be moved to the Trash"));
        return false;
    }
    (void)beginScan(detail::movingText(1));
    const QList<trash::Item> items{trash::Item{node.path, identity}};
    startJobToTheEnd(this, [items, home, index = node.treeIndex, tree = m_tree,
                            name = node.name](const ScanLink<DiskUsageScanner>& link) {
        const detail::TrashMoves moves =
            detail::moveToTrash(items, home, {}, TrashedRows::gone, [](const QString&, double) {});
        if (link.abandoned())
            return;
        const bool gone = moves.moved > 0 || moves.gone.value(0);
        link.post([gone, index, tree, name](DiskUsageScanner& self) {
            if (gone && self.m_tree == tree) {
                self.m_tree->remove(index);
                self.rereadTree();
            }
            self.finishScan(gone ? statusOf(self.currentNode())
                                 : QStringLiteral("Could not move ") + name + QStringLiteral(" to the Trash"),
                            0);
        });
    });
    return true;
}

bool DiskUsageScanner::refreshNode(const DiskNode& node) {
    if (!m_tree || !node.isDirectory || node.treeIndex >= m_tree->size() ||
        !beginScan(QStringLiteral("Scanning ") + node.name + QStringLiteral("...")))
        return false;
    m_walkStop = std::make_shared<std::stop_source>();
    startJob(this, [path = node.path, index = node.treeIndex, tree = m_tree, options = m_tree->options(),
                    buttonStop = m_walkStop->get_token()](const ScanLink<DiskUsageScanner>& link) {
        std::shared_ptr<DiskTree> fresh = walkFor(link, path, options, buttonStop);
        if (link.abandoned())
            return;
        link.post([fresh = std::move(fresh), index, tree](DiskUsageScanner& self) {
            // A stopped walk would put less in the tree than is there: the old figures stay.
            if (fresh->complete() && self.m_tree == tree) {
                self.m_tree->graft(index, *fresh);
                self.rereadTree();
            }
            self.finishScan(statusOf(self.currentNode()), 0);
        });
    });
    return true;
}

QList<DiskNode> DiskUsageScanner::largestFiles(const DiskNode& node, int count) const {
    QList<DiskNode> files;
    if (!m_tree || node.treeIndex >= m_tree->size())
        return files;
    for (const DiskTree::Index index : m_tree->largestFiles(node.treeIndex, count, m_showHidden)) {
        const QByteArray path = m_tree->path(index);
        if (!isValidUtf8(std::string_view(path.constData(), static_cast<size_t>(path.size()))))
            continue;
        files.append(nodeFromTree(index, QFile::decodeName(path), 0));
    }
    return files;
}

void DiskUsageScanner::goBack() {
    if (m_navigationStack.isEmpty())
        return;
    m_navigationStack.removeLast();
    Q_EMIT itemsChanged();
    showStatusOf(currentNode());
}

void DiskUsageScanner::goToRoot() {
    m_navigationStack.clear();
    Q_EMIT itemsChanged();
    if (m_rootNode)
        showStatusOf(&*m_rootNode);
}

} // namespace lintbrook
