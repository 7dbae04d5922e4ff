#include "diskusage/DiskUsageScanner.h"

#include "core/ByteCount.h"
#include "core/Command.h"

#include <QFile>
#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace lintbrook {

QString DiskNode::formattedSize() const {
    return formatByteCount(size);
}

namespace {

// Marks a folded folder until its measured size is filled in.
constexpr qint64 kUnmeasured = -1;

QString lastComponent(const QString& path) {
    qsizetype end = path.size();
    while (end > 1 && path[end - 1] == QLatin1Char('/'))
        --end;
    if (end == 1 && path.startsWith(QLatin1Char('/')))
        return QStringLiteral("/");
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'), end - 1);
    return path.mid(slash + 1, end - slash - 1);
}

// The visible entry names of a folder in the order the file system lists them; empty when it
// cannot be listed.
QStringList visibleEntries(const QString& path) {
    QStringList names;
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_name[0] != '.')
            names.append(QFile::decodeName(entry->d_name));
    }
    ::closedir(dir);
    return names;
}

// The tree with its listed levels in place and every folder at maxDepth left unmeasured; their
// paths are appended to `folded` in pre-order.
DiskNode listTree(const QString& path, int depth, int maxDepth, QStringList& folded,
                  const std::stop_token& stop) {
    DiskNode node;
    node.name = lastComponent(path);
    node.path = path;
    const QByteArray encoded = QFile::encodeName(path);
    struct stat st {};
    if (encoded.isEmpty() || ::stat(encoded.constData(), &st) != 0)
        return node; // nothing there (a dangling link included)
    if (!S_ISDIR(st.st_mode)) {
        // The entry's own size: a link to a file is the link, as calcDirSize has it.
        struct stat own {};
        node.size = ::lstat(encoded.constData(), &own) == 0 ? std::max<qint64>(own.st_size, 0) : 0;
        return node;
    }
    node.isDirectory = true;
    if (depth >= maxDepth) {
        node.size = kUnmeasured;
        folded.append(path);
        return node;
    }
    for (const QString& name : visibleEntries(path)) {
        if (stop.stop_requested())
            break;
        node.children.append(listTree(path + QLatin1Char('/') + name, depth + 1, maxDepth, folded, stop));
    }
    return node;
}

// Fills in the folded sizes (in the pre-order listTree produced them), drops the empty entries,
// sorts the rest largest first and adds them up.
void finishTree(DiskNode& node, const QList<qint64>& sizes, qsizetype& next) {
    if (node.size == kUnmeasured) {
        node.size = std::max<qint64>(sizes.value(next++), 0);
        return;
    }
    if (!node.isDirectory)
        return;
    for (DiskNode& child : node.children)
        finishTree(child, sizes, next);
    node.children.removeIf([](const DiskNode& child) { return child.size <= 0; });
    std::stable_sort(node.children.begin(), node.children.end(),
                     [](const DiskNode& a, const DiskNode& b) { return a.size > b.size; });
    node.size = 0;
    for (const DiskNode& child : node.children)
        node.size += child.size;
}

} // namespace

DiskNode DiskUsageScanner::buildTree(const QString& path, int depth, int maxDepth, const Host& host,
                                     const ToolLimits& limits) {
    const std::stop_token& stop = limits.stop;
    // All folded folders are measured in one batch, so they share the cores.
    QStringList folded;
    DiskNode node = listTree(path, depth, maxDepth, folded, stop);
    const QList<qint64> sizes = stop.stop_requested() ? QList<qint64>() : calcDirSizes(folded, host, limits);
    qsizetype next = 0;
    finishTree(node, sizes, next);
    return node;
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

void DiskUsageScanner::showStatusOf(const DiskNode* node) {
    setStatusText((node ? node->name : QString()) + QStringLiteral(" \u2014 ") +
                  (node ? node->formattedSize() : QString()));
}

void DiskUsageScanner::scanPath(const QString& path) {
    if (isScanning())
        return;
    m_navigationStack.clear();
    Q_EMIT itemsChanged();
    setScanning(true);
    setStatusText(QStringLiteral("Scanning..."));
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
    if (isScanning())
        return;
    setScanning(true);
    setStatusText(QStringLiteral("Scanning ") + node.name + QStringLiteral("..."));
    measure(node.path, false);
}

void DiskUsageScanner::measure(const QString& path, bool asRoot) {
    startJob(this, [path, asRoot, host = host()](const ScanLink<DiskUsageScanner>& link) {
        // A folded folder may be huge: du (where it is still needed) gets a long while.
        DiskNode node = buildTree(path, 0, 2, host, link.limits(std::chrono::minutes(30)));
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
            self.setScanning(false);
            self.showStatusOf(&node);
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
