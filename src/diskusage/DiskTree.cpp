/*
 * Measures everything below a folder with several threads and keeps the result as flat arrays of
 * records and names. walk() records the folder at index 0 and runs a DiskTreeWalk, whose threads
 * take folders from one shared stack, append each folder's entries under a mutex and push the
 * subfolders found. Once the threads have joined, a backward pass adds sizes into parents and a
 * second pass adds files with several hard links. Reading, remove() and graft() take no lock, so
 * they must wait until walk() has returned; both changes carry their size difference up the parent
 * chain to the root.
 */
#include "diskusage/DiskTree.h"

#include "core/DiskSizer.h"

#include <QThread>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <queue>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>

namespace lintbrook {

namespace {

using Clock = std::chrono::steady_clock;

quint64 ownSize(const struct stat& st, bool apparent) {
    if (apparent)
        return st.st_size > 0 ? static_cast<quint64>(st.st_size) : 0;
    // On Linux st_blocks counts units of 512 bytes whatever the file system's block size is. A
    // sparse file 1 MiB long with 8 blocks gives 4096 here, but 1048576 when apparent sizes are
    // asked for.
    return static_cast<quint64>(st.st_blocks) * 512;
}

// The folders a folder lies in, by identity: a folder met again among its own ancestors (a bind
// mount of a folder inside itself) is a cycle and is not entered, as du does not enter it.
struct Ancestry {
    dev_t device;
    ino_t inode;
    // Shared by the tasks of all subfolders, so a chain lives as long as some task below it needs
    // it; null at the walked folder.
    std::shared_ptr<const Ancestry> up;

    // Checks this folder too, not just those above it. The cost grows with the depth and is paid
    // once per subfolder met.
    [[nodiscard]] bool contains(dev_t d, ino_t i) const {
        for (const Ancestry* a = this; a; a = a->up.get())
            if (a->device == d && a->inode == i)
                return true;
        return false;
    }
};

// One name of a file that has several. Names with equal device and inode are the same file, and
// sorting the list brings them together.
struct HardLink {
    dev_t device;
    ino_t inode;
    DiskTree::Index node;
};

} // namespace

// One walk: a stack of folders still to read, shared by the threads that read them. Each thread
// reads a whole folder into its own scratch list, then appends the folder's entries as one
// contiguous range under the lock, so a folder's children are always stored together.
class DiskTreeWalk {
public:
    // The time limit becomes a fixed deadline here, so it runs from construction, not from the
    // call to run().
    DiskTreeWalk(DiskTree& tree, const ToolLimits& limits)
        : m_tree(tree)
        , m_stop(limits.stop)
        , m_deadline(deadlineAfter(limits.bound)) {}

    // A folder waiting to be read. Its record already exists in the tree at `node`; reading it
    // fills in that record's range of children.
    struct Task {
        DiskTree::Index node;
        std::string path;
        std::shared_ptr<const Ancestry> ancestry;
        bool followed = false; // the walked folder itself, which may be reached through a link
    };

    // Returns only after every helper has joined, which is what lets walk() use the tree and the
    // hard link list without the lock. The calling thread does its share of the work: with 4
    // cores, 3 helpers are started.
    void run(Task first, const std::function<void(qint64, const QByteArray&)>& progress) {
        m_tasks.push_back(std::move(first));
        // Counts folders queued or being read, and the first one is already queued. At 0 the
        // threads would take the walk for finished whenever the stack is empty.
        m_pending = 1;
        const int threads = std::clamp(QThread::idealThreadCount(), 1, 8);
        std::vector<std::thread> helpers;
        helpers.reserve(threads - 1);
        for (int i = 1; i < threads; ++i)
            helpers.emplace_back([this] { work(nullptr); });
        work(&progress);
        for (std::thread& helper : helpers)
            helper.join();
    }

    [[nodiscard]] bool cutShort() const { return m_cutShort.load(); }
    std::vector<HardLink>& hardLinks() { return m_hardLinks; }

private:
    // What is kept of an entry between examining it without the lock and storing it under the
    // lock. The identity serves the ancestry of subfolders and the grouping of hard links.
    struct Scratch {
        std::string name;
        quint64 size;
        quint16 flags;
        dev_t device;
        ino_t inode;
        bool descend;
    };

    // Must be called without m_mutex held, since it takes that lock itself. Once one thread has
    // seen the stop request or the deadline, the flag makes the others give up as well.
    bool givenUp() {
        if (m_cutShort.load(std::memory_order_relaxed))
            return true;
        if (m_stop.stop_requested() || Clock::now() >= m_deadline) {
            m_cutShort.store(true);
            // Taking the lock after setting the flag closes a gap: a thread that has just found
            // nothing to do, but is not yet asleep, would otherwise miss the wake-up.
            const std::lock_guard lock(m_mutex);
            m_wake.notify_all();
            return true;
        }
        return false;
    }

    // The loop of each thread. An empty stack alone is no reason to leave, because a folder still
    // being read by another thread may add more; only an empty stack with nothing pending, or a
    // walk cut short, ends it.
    void work(const std::function<void(qint64, const QByteArray&)>* progress) {
        std::vector<Scratch> scratch;
        Clock::time_point nextReport = Clock::now();
        for (;;) {
            Task task;
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] {
                    return !m_tasks.empty() || m_pending == 0 || m_cutShort.load(std::memory_order_relaxed);
                });
                if (m_tasks.empty() || m_cutShort.load(std::memory_order_relaxed))
                    return;
                // Last in, first out: the walk goes deep before wide, so few folders wait at once.
                task = std::move(m_tasks.back());
                m_tasks.pop_back();
            }
            // Only the calling thread is given a callback. Its first folder is reported at once,
            // later ones at least 100 ms apart, and nothing is reported while it waits or reads a
            // large folder.
            if (progress && *progress && Clock::now() >= nextReport) {
                nextReport = Clock::now() + std::chrono::milliseconds(100);
                (*progress)(m_entries.load(std::memory_order_relaxed), QByteArray::fromStdString(task.path));
            }
            if (!givenUp())
                readFolder(task, scratch);
            const std::lock_guard lock(m_mutex);
            // The folder is taken off the count only after readFolder() has added its subfolders.
            // With one folder pending that holds three, the count goes 1, 4, 3; the other order
            // would touch 0 and send waiting threads home early.
            if (--m_pending == 0 || !m_tasks.empty())
                m_wake.notify_all();
        }
    }

    // Reads and examines the entries without the lock, stores them in one locked step, builds the
    // subfolder paths unlocked again, and queues them in a second locked step. The slow system
    // calls therefore do not hold up other threads.
    void readFolder(Task& task, std::vector<Scratch>& scratch) {
        // Below the walked folder O_NOFOLLOW refuses a folder that was replaced by a link after it
        // was examined. The open then fails and the folder is marked unreadable instead of leading
        // the walk elsewhere.
        const int fd =
            ::open(task.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (task.followed ? 0 : O_NOFOLLOW));
        if (fd < 0) {
            markUnreadable(task.node);
            return;
        }
        scratch.clear();
        // The entries are read straight from the kernel into this thread's own buffer: a
        // directory stream would cost two more system calls per folder (a stat and a flag query)
        // for nothing the walk needs.
        bool readable = true;
        for (bool more = true; more;) {
            const long got = ::syscall(SYS_getdents64, fd, buffer(), kBufferSize);
            if (got <= 0) {
                // Zero is the normal end of the folder. An error after some entries were kept
                // leaves the folder unmarked with those entries; an error with none kept marks it
                // unreadable.
                readable = got == 0 || !scratch.empty();
                break;
            }
            for (long at = 0; at < got;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer() + at);
                // Records vary in length, so the step comes from the record itself. It is taken
                // before the `continue` below, which would otherwise loop on the same record.
                at += entry->d_reclen;
                const char* name = entry->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                    continue;
                // Looks at the clock and the stop request about once per 256 kept entries, so a
                // huge folder can be left midway. What was read up to then is still stored.
                if ((scratch.size() & 255) == 255 && givenUp()) {
                    more = false;
                    break;
                }
                addEntry(fd, name, *task.ancestry, scratch);
            }
        }
        ::close(fd);
        if (!readable)
            markUnreadable(task.node);

        std::vector<Task> subfolders;
        DiskTree::Index first = 0;
        {
            // The lock covers reading nodes as well as appending: the nodes themselves stay put,
            // but growth may move the table that points to their chunks.
            const std::lock_guard lock(m_mutex);
            first = m_tree.appendNodes(static_cast<DiskTree::Index>(scratch.size()));
            if (first == DiskTree::kNone ||
                static_cast<qint64>(m_tree.m_count) > m_tree.m_options.maxEntries) {
                m_cutShort.store(true);
                m_wake.notify_all();
                return;
            }
            DiskTree::Node& folder = m_tree.m_nodes[task.node];
            folder.firstChild = first;
            folder.childCount = static_cast<DiskTree::Index>(scratch.size());
            for (size_t k = 0; k < scratch.size(); ++k) {
                const Scratch& item = scratch[k];
                DiskTree::Node& node = m_tree.m_nodes[first + k];
                node.total = item.size;
                node.parent = task.node;
                node.flags = item.flags;
                node.name = m_tree.appendName(item.name);
                node.nameLength = static_cast<quint16>(item.name.size());
                // Remembered by index, because the final size pass must reach every folder above
                // each of the file's names.
                if (item.flags & DiskTree::multiLinked)
                    m_hardLinks.push_back(
                        HardLink{item.device, item.inode, first + static_cast<DiskTree::Index>(k)});
            }
            m_entries.fetch_add(static_cast<qint64>(scratch.size()), std::memory_order_relaxed);
        }
        for (size_t k = 0; k < scratch.size(); ++k) {
            const Scratch& item = scratch[k];
            if (!item.descend)
                continue;
            std::string path = task.path;
            // Avoids a doubled slash when the walk starts at "/" or at a path given with a
            // trailing one.
            if (path.empty() || path.back() != '/')
                path += '/';
            path += item.name;
            subfolders.push_back(Task{
                first + static_cast<DiskTree::Index>(k), std::move(path),
                std::make_shared<const Ancestry>(Ancestry{item.device, item.inode, task.ancestry}), false});
        }
        if (subfolders.empty())
            return;
        const std::lock_guard lock(m_mutex);
        // Raised in the same locked step that queues the tasks, and while this folder itself still
        // counts as pending.
        m_pending += static_cast<int>(subfolders.size());
        // Reversed, so the first subfolder is read first.
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it)
            m_tasks.push_back(std::move(*it));
        m_wake.notify_all();
    }

    // Examines the entry `name` of the open folder `fd` and adds what the walk keeps of it.
    void addEntry(int fd, const char* name, const Ancestry& folder, std::vector<Scratch>& scratch) {
        struct stat st {};
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
            return; // vanished, or in a folder we may list but not search: du leaves it out too
        // Starts with size 0 and no descent, which is how an entry on another file system stays
        // when the walk must not leave the first one.
        Scratch item{name, 0, 0, st.st_dev, st.st_ino, false};
        if (name[0] == '.')
            item.flags |= DiskTree::hidden;
        const bool isFolder = S_ISDIR(st.st_mode);
        if (st.st_dev != m_rootDevice && m_tree.m_options.oneFileSystem) {
            // du -x leaves what lies on another file system out entirely; a folder stays
            // listed, marked, so the user sees where the walk stopped.
            if (!isFolder)
                return;
            item.flags |= DiskTree::directory | DiskTree::mountPoint;
            scratch.push_back(std::move(item));
            return;
        }
        item.size = ownSize(st, m_tree.m_options.apparentSizes);
        if (isFolder) {
            item.flags |= DiskTree::directory;
            // Reached for a different device only when crossing file systems is allowed. The
            // comparison is with the containing folder, so only the folder where the crossing
            // happens is marked, not those below it.
            if (st.st_dev != folder.device)
                item.flags |= DiskTree::mountPoint;
            // A folder that is its own ancestor is still listed with its own size, but is not
            // queued; the walk would otherwise go round without end.
            item.descend = !folder.contains(st.st_dev, st.st_ino);
        } else {
            if (S_ISLNK(st.st_mode))
                item.flags |= DiskTree::link;
            // Tested for non-folders only, since on many file systems a folder's link count also
            // includes its subfolders' ".." entries.
            if (st.st_nlink > 1)
                item.flags |= DiskTree::multiLinked;
        }
        scratch.push_back(std::move(item));
    }

    static constexpr int kBufferSize = 64 * 1024;
    // One buffer per thread, allocated at first use and reused for each folder, so repeated calls
    // on a thread give the same address.
    char* buffer() {
        thread_local std::unique_ptr<char[]> own(new char[kBufferSize]);
        return own.get();
    }

    void markUnreadable(DiskTree::Index node) {
        const std::lock_guard lock(m_mutex);
        m_tree.m_nodes[node].flags |= DiskTree::unreadable;
    }

public:
    // Must be set before run(): addEntry() compares each entry's device with it to tell what lies
    // on another file system.
    dev_t m_rootDevice = 0;

private:
    DiskTree& m_tree;
    std::stop_token m_stop;
    Clock::time_point m_deadline;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::vector<Task> m_tasks;
    int m_pending = 0;
    std::vector<HardLink> m_hardLinks;
    std::atomic<bool> m_cutShort{false};
    std::atomic<qint64> m_entries{0};
};

DiskTree::DiskTree() = default;
DiskTree::~DiskTree() = default;

// Adds in 64 bits because the sum could wrap in 32, and refuses any growth that would make kNone a
// real index. During a walk the caller must hold the walk's mutex.
DiskTree::Index DiskTree::appendNodes(Index count) {
    if (static_cast<quint64>(m_count) + count >= kNone)
        return kNone;
    m_nodes.reserveFor(m_count, count);
    const Index first = m_count;
    for (Index i = 0; i < count; ++i)
        m_nodes[first + i] = Node{};
    m_count += count;
    return first;
}

// Stores no terminator, so the caller must keep the length beside the returned offset.
quint32 DiskTree::appendName(std::string_view name) {
    constexpr quint64 chunk = quint64(1) << 20;
    // name() hands out a plain pointer and length, so a name has to lie within one chunk. With
    // 1048570 bytes used, a 10-byte name would cross 1048576; it is placed at 1048576 and the 6
    // bytes before it stay unused.
    if ((m_namesUsed & (chunk - 1)) + name.size() > chunk)
        m_namesUsed = (m_namesUsed | (chunk - 1)) + 1; // start the next chunk
    m_names.reserveFor(m_namesUsed, name.size() + 1);
    const quint64 at = m_namesUsed;
    if (!name.empty())
        std::memcpy(&m_names[at], name.data(), name.size());
    m_namesUsed += name.size();
    return static_cast<quint32>(at);
}

std::shared_ptr<DiskTree> DiskTree::walk(const QByteArray& path, const DiskWalkOptions& options,
                                         const ToolLimits& limits,
                                         const std::function<void(qint64, const QByteArray&)>& progress) {
    auto tree = std::make_shared<DiskTree>();
    tree->m_options = options;
    tree->m_rootPath = path;
    const Index root = tree->appendNodes(1);
    Node& top = tree->m_nodes[root];
    // The walked folder's own name: its last component, or the path itself for "/".
    std::string_view whole(path.constData(), static_cast<size_t>(path.size()));
    // "/srv/data/" is reduced to "/srv/data" and named "data"; the size test keeps "/" from
    // becoming empty.
    while (whole.size() > 1 && whole.back() == '/')
        whole.remove_suffix(1);
    const size_t slash = whole.rfind('/');
    const std::string_view last =
        (slash == std::string_view::npos || whole.size() == 1) ? whole : whole.substr(slash + 1);
    top.name = tree->appendName(last);
    top.nameLength = static_cast<quint16>(last.size());

    // stat() follows links, unlike the check made on entries below, so a link given as the path is
    // measured as its target.
    struct stat st {};
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0)
        return tree;
    if (!S_ISDIR(st.st_mode)) {
        // A file: what du prints for it (a link given as the path is the file it leads to here,
        // as the walked folder is).
        top.total = ownSize(st, options.apparentSizes);
        return tree;
    }
    // The root starts with its own size only; what lies below is added after the threads are done.
    top.flags = directory;
    top.total = ownSize(st, options.apparentSizes);

    DiskTreeWalk walker(*tree, limits);
    walker.m_rootDevice = st.st_dev;
    walker.run(DiskTreeWalk::Task{root, path.toStdString(),
                                  std::make_shared<const Ancestry>(Ancestry{st.st_dev, st.st_ino, nullptr}),
                                  true},
               progress);
    tree->m_complete = !walker.cutShort();

    // Totals, deepest first: a folder's entries always come after it. A file with several hard
    // links is left to the next step, which counts it once in every folder that holds it.
    for (Index i = tree->m_count; i-- > 1;) {
        const Node& node = tree->m_nodes[i];
        if (!(node.flags & multiLinked))
            tree->m_nodes[node.parent].total += node.total;
    }
    std::vector<HardLink>& links = walker.hardLinks();
    std::sort(links.begin(), links.end(), [](const HardLink& a, const HardLink& b) {
        return a.device != b.device ? a.device < b.device
               : a.inode != b.inode ? a.inode < b.inode
                                    : a.node < b.node;
    });
    // The folders that already include the file at hand. It is emptied for each new file, as
    // different files may share folders.
    std::unordered_set<Index> counted;
    for (size_t k = 0; k < links.size();) {
        size_t end = k;
        while (end < links.size() && links[end].device == links[k].device &&
               links[end].inode == links[k].inode)
            ++end;
        counted.clear();
        const quint64 size = tree->m_nodes[links[k].node].total;
        for (size_t m = k; m < end; ++m) {
            // Up from this name to the first folder that has the file already: every folder
            // above that one has it too.
            for (Index at = tree->m_nodes[links[m].node].parent; at != kNone; at = tree->m_nodes[at].parent) {
                // For an 8192-byte file named a/x and b/x, the first name adds 8192 to a and to
                // the root. The second adds it to b, finds the root already counted and stops.
                if (!counted.insert(at).second)
                    break;
                tree->m_nodes[at].total += size;
            }
        }
        k = end;
    }
    return tree;
}

// The view points into the arena, whose chunks do not move, so it stays valid as long as the tree
// exists.
std::string_view DiskTree::name(Index i) const {
    const Node& node = m_nodes[i];
    if (node.nameLength == 0)
        return {};
    return std::string_view(&m_names[node.name], node.nameLength);
}

// Climbs from the entry to the root, then joins the names in reverse. The root's own name is not
// added, since the stored root path already ends with it.
QByteArray DiskTree::path(Index i) const {
    std::vector<Index> chain;
    for (Index at = i; at != 0 && at != kNone; at = m_nodes[at].parent)
        chain.push_back(at);
    QByteArray result = m_rootPath;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (!result.endsWith('/'))
            result += '/';
        const std::string_view part = name(*it);
        result.append(part.data(), static_cast<qsizetype>(part.size()));
    }
    return result;
}

// Rounds up after summing: 1 gives 1024, 1024 stays, 1025 gives 2048. The figures of a folder's
// entries can therefore add up to more than the folder's own figure.
qint64 DiskTree::figure(Index i) const {
    return static_cast<qint64>((m_nodes[i].total + 1023) / 1024 * 1024);
}

// The exact byte sum before rounding; use this one for adding and comparing.
quint64 DiskTree::rawTotal(Index i) const {
    return m_nodes[i].total;
}
// kNone for the walked folder, which is what ends each climb towards the root.
DiskTree::Index DiskTree::parent(Index i) const {
    return m_nodes[i].parent;
}
// Means something only when childCount() is above 0; an empty folder may hold the index where the
// next folder's entries begin.
DiskTree::Index DiskTree::firstChild(Index i) const {
    return m_nodes[i].firstChild;
}
// Includes entries marked as removed, so whoever goes through the range must test that flag.
DiskTree::Index DiskTree::childCount(Index i) const {
    return m_nodes[i].childCount;
}
quint16 DiskTree::flags(Index i) const {
    return m_nodes[i].flags;
}

// Goes down one name at a time, comparing bytes and scanning the children in order. Empty parts
// are skipped, so "a//b/" finds the same entry as "a/b", and an empty text gives the walked
// folder.
DiskTree::Index DiskTree::find(const QByteArray& relative) const {
    Index at = 0;
    for (const QByteArray& part : relative.split('/')) {
        if (part.isEmpty())
            continue;
        const std::string_view wanted(part.constData(), static_cast<size_t>(part.size()));
        const Node& node = m_nodes[at];
        Index found = kNone;
        for (Index c = node.firstChild; c < node.firstChild + node.childCount; ++c) {
            if (!(m_nodes[c].flags & removed) && name(c) == wanted) {
                found = c;
                break;
            }
        }
        if (found == kNone)
            return kNone;
        at = found;
    }
    return at;
}

void DiskTree::remove(Index i) {
    // The root cannot be removed, and a second call for the same entry does nothing, so the
    // folders above lose its size just once.
    if (i == 0 || i >= m_count || (m_nodes[i].flags & removed))
        return;
    const quint64 gone = m_nodes[i].total;
    // Only this entry is marked. What lies below it keeps its flags and is passed over because
    // find() and largestFiles() do not go into a removed folder.
    m_nodes[i].flags |= removed;
    // The smaller of the two values is taken off because the totals are unsigned and would wrap
    // below zero.
    for (Index at = m_nodes[i].parent; at != kNone; at = m_nodes[at].parent)
        m_nodes[at].total -= std::min(gone, m_nodes[at].total);
}

// The old entries below `at` stay in storage but no longer belong to its range, so indices taken
// below it earlier must not be used afterwards.
void DiskTree::graft(Index at, const DiskTree& fresh) {
    if (at >= m_count || fresh.m_count == 0)
        return;
    // The root of `fresh` gets no new record, as `at` stands for it and keeps its own name and
    // parent.
    const Index added = fresh.m_count - 1;
    Index base = m_count;
    if (added > 0) {
        base = appendNodes(added);
        if (base == kNone)
            return;
    }
    // Fresh index j (j >= 1) becomes base + j - 1; its root becomes `at`.
    const auto mapped = [&](Index j) { return j == 0 ? at : base + j - 1; };
    for (Index j = 1; j < fresh.m_count; ++j) {
        const Node& from = fresh.m_nodes[j];
        Node& to = m_nodes[mapped(j)];
        to = from;
        to.parent = mapped(from.parent);
        to.firstChild = from.childCount > 0 ? mapped(from.firstChild) : 0;
        // The copied offset refers to the arena of `fresh`, so the name is stored again in this
        // one.
        to.name = appendName(fresh.name(j));
    }
    const Node& root = fresh.m_nodes[0];
    Node& node = m_nodes[at];
    const quint64 before = node.total;
    node.total = root.total;
    node.firstChild = root.childCount > 0 ? mapped(root.firstChild) : 0;
    node.childCount = root.childCount;
    // Only the unreadable mark is taken from the new walk; the others, such as hidden or mount
    // point, describe where the folder lies and are kept.
    node.flags = static_cast<quint16>((node.flags & ~unreadable) | (root.flags & unreadable));
    // A folder above with 1000 bytes, where `at` went from 300 to 100, ends at 800. Subtracting
    // before adding keeps the unsigned arithmetic from wrapping when the folder has shrunk.
    for (Index up = node.parent; up != kNone; up = m_nodes[up].parent)
        m_nodes[up].total = m_nodes[up].total - std::min(before, m_nodes[up].total) + root.total;
}

// Visits the folders with an explicit stack and holds at most `count` candidates at a time.
// `under` itself is not tested for being hidden, and symbolic links count as files here.
std::vector<DiskTree::Index> DiskTree::largestFiles(Index under, int count, bool withHidden) const {
    std::vector<Index> found;
    if (under >= m_count || count <= 0)
        return found;
    // The queue puts the element that orders last on top, so comparing with "greater" brings up
    // the smallest.
    const auto larger = [this](Index a, Index b) { return m_nodes[a].total > m_nodes[b].total; };
    // A min-heap of the largest so far: its top is the smallest kept.
    std::priority_queue<Index, std::vector<Index>, decltype(larger)> kept(larger);
    std::vector<Index> folders{under};
    while (!folders.empty()) {
        const Index folder = folders.back();
        folders.pop_back();
        const Node& node = m_nodes[folder];
        for (Index c = node.firstChild; c < node.firstChild + node.childCount; ++c) {
            const Node& child = m_nodes[c];
            if ((child.flags & removed) || (!withHidden && (child.flags & hidden)))
                continue;
            if (child.flags & directory) {
                folders.push_back(c);
                continue;
            }
            if (static_cast<int>(kept.size()) < count) {
                // With `count` 2 and sizes 5, 9, 7, the first two are kept and 7 then replaces 5.
                // A file equal to the smallest kept does not replace it.
                kept.push(c);
            } else if (child.total > m_nodes[kept.top()].total) {
                kept.pop();
                kept.push(c);
            }
        }
    }
    found.reserve(kept.size());
    while (!kept.empty()) {
        found.push_back(kept.top());
        kept.pop();
    }
    // The heap gives up its smallest first, 7 then 9 in that example, so the list is turned round.
    std::reverse(found.begin(), found.end());
    return found;
}

} // namespace lintbrook
