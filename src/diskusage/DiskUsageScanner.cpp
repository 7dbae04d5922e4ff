#include "diskusage/DiskUsageScanner.h"

#include "core/ByteCount.h"
#include "core/Command.h"
#include "core/DiskSizer.h"
#include "core/FileAccess.h"

#include <QFile>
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
    measure(path, true);
}

void DiskUsageScanner::drillInto(DiskNode node) {
    if (!node.isDirectory)
        return;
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
