#include "core/DiskSizer.h"

#include <QDebug>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>
#include <vector>

namespace lintbrook {

namespace {

// A folder is entered through its parent's descriptor up to this depth on one thread; deeper
// folders are queued by path, so a thread never holds more than this many descriptors.
constexpr int kInlineDepth = 32;

struct FileKey {
    dev_t device;
    ino_t inode;
    bool operator==(const FileKey&) const = default;
};

struct FileKeyHash {
    size_t operator()(const FileKey& key) const noexcept {
        return std::hash<ino_t>()(key.inode) ^ (std::hash<dev_t>()(key.device) << 1);
    }
};

// One measured path: its running total and what it has already counted.
struct Root {
    std::string path;
    std::atomic<quint64> blocks{0}; // 512-byte units, as st_blocks counts them
    std::atomic<bool> incomplete{false};
    std::atomic<bool> cutShort{false}; // part of it was left unmeasured when time ran out
    int pending = 0;                   // its folders queued or being measured; guarded by the walk's mutex
    std::mutex mutex;
    // Hard-linked files and folders counted so far: a file reached under several names counts
    // once, and a folder mounted inside itself is not walked forever.
    std::unordered_set<FileKey, FileKeyHash> seen;

    bool firstVisit(const struct stat& st) {
        const std::lock_guard lock(mutex);
        return seen.insert(FileKey{st.st_dev, st.st_ino}).second;
    }
};

// errno values that mean the walk itself ran short, not that the entry is unreadable (which du
// would find as well and leave out).
bool ranShort(int error) {
    return error == EMFILE || error == ENFILE || error == ENOMEM || error == ENAMETOOLONG ||
           error == EOVERFLOW;
}

struct Task {
    Root* root;
    std::string path;
    bool top = false; // the measured path itself, not yet examined
};

using Clock = std::chrono::steady_clock;

// `bound` from now, or the end of time when it is too long to add.
Clock::time_point deadlineAfter(std::chrono::milliseconds bound) {
    const Clock::time_point now = Clock::now();
    if (bound.count() < 0)
        return now;
    if (bound >= std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now))
        return Clock::time_point::max();
    return now + bound;
}

// The walk runs on threads of its own while the calling thread only waits for it, its stop signal
// or its deadline. A thread caught in a call that never returns (a stat on a dead network mount)
// cannot be interrupted, so the caller leaves without it; the state is shared, and a thread that
// returns later finds the walk given up and ends.
class Walk : public std::enable_shared_from_this<Walk> {
public:
    Walk(std::vector<std::unique_ptr<Root>> roots, std::stop_token stop, Clock::time_point deadline,
         int maxThreads)
        : m_roots(std::move(roots))
        , m_stop(std::move(stop))
        , m_deadline(deadline)
        , m_maxThreads(maxThreads) {}

    ~Walk() {
        for (std::thread& thread : m_threads) {
            if (thread.joinable())
                thread.detach();
        }
    }

    // Measures every root. Returns when all are measured, or once the walk was stopped or ran out
    // of time; then true when it ran out of time.
    bool run() {
        std::unique_lock lock(m_mutex);
        for (const std::unique_ptr<Root>& root : m_roots) {
            m_queue.push_back(Task{root.get(), root->path, true});
            root->pending = 1;
        }
        m_pending = static_cast<int>(m_queue.size());
        m_queued.store(static_cast<int>(m_queue.size()), std::memory_order_relaxed);
        const int helpers = std::min<int>(m_maxThreads, static_cast<int>(m_queue.size()));
        for (int i = 0; i < helpers; ++i)
            startHelper();
        const bool done = m_done.wait_until(lock, m_stop, m_deadline,
                                            [this] { return m_pending == 0 || m_outOfTime.load(); });
        if (done && m_pending == 0) {
            // Every folder was taken; some may have been cut short by a thread that saw the time run out.
            m_finished = true;
            m_wake.notify_all();
            lock.unlock();
            for (std::thread& thread : m_threads)
                thread.join();
            return m_outOfTime.load();
        }
        // Given up: the threads end as soon as they see it, or whenever their call returns.
        if (!m_stop.stop_requested())
            m_outOfTime.store(true);
        m_wake.notify_all();
        return m_outOfTime.load();
    }

    // Whether `root` was measured to the end. Call after run().
    bool finished(const Root& root) {
        const std::lock_guard lock(m_mutex);
        return root.pending == 0 && !root.cutShort.load(std::memory_order_relaxed);
    }

    const std::vector<std::unique_ptr<Root>>& roots() const { return m_roots; }

private:
    // Call with m_mutex held.
    void startHelper() {
        m_threads.emplace_back([self = shared_from_this()] { self->work(); });
        m_helpersStarted.store(static_cast<int>(m_threads.size()), std::memory_order_relaxed);
    }

    bool givenUp() const { return m_outOfTime.load(std::memory_order_relaxed) || m_stop.stop_requested(); }

    // Whether the walk has run out of time; the first to see it tells everyone.
    bool outOfTime() {
        if (m_outOfTime.load(std::memory_order_relaxed))
            return true;
        if (Clock::now() < m_deadline)
            return false;
        m_outOfTime.store(true);
        const std::lock_guard lock(m_mutex);
        m_wake.notify_all();
        m_done.notify_all();
        return true;
    }

    void work() {
        std::string path;
        for (;;) {
            Task task;
            {
                std::unique_lock lock(m_mutex);
                ++m_idle;
                m_idleCount.store(m_idle, std::memory_order_relaxed);
                m_wake.wait(lock, m_stop, [this] {
                    return !m_queue.empty() || m_finished || m_outOfTime.load(std::memory_order_relaxed);
                });
                --m_idle;
                m_idleCount.store(m_idle, std::memory_order_relaxed);
                if (m_queue.empty() || m_finished || givenUp())
                    return;
                task = std::move(m_queue.front());
                m_queue.pop_front();
                m_queued.store(static_cast<int>(m_queue.size()), std::memory_order_relaxed);
            }
            if (outOfTime())
                task.root->cutShort.store(true, std::memory_order_relaxed);
            else
                measureTask(task, path);
            const std::lock_guard lock(m_mutex);
            --task.root->pending;
            if (--m_pending == 0)
                m_done.notify_all();
        }
    }

    void measureTask(Task& task, std::string& path) {
        Root& root = *task.root;
        if (task.top) {
            struct stat st {};
            // A link given as the path is measured as the link itself (du does not follow links).
            if (::lstat(task.path.c_str(), &st) != 0) {
                if (ranShort(errno))
                    root.incomplete.store(true, std::memory_order_relaxed);
                return;
            }
            root.blocks.fetch_add(static_cast<quint64>(st.st_blocks), std::memory_order_relaxed);
            if (!S_ISDIR(st.st_mode))
                return;
            root.firstVisit(st);
        }
        const int fd = ::open(task.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            path = std::move(task.path);
            measureFolder(root, fd, path, 0);
        } else if (ranShort(errno)) {
            root.incomplete.store(true, std::memory_order_relaxed);
        }
    }

    // True when another thread could take a folder now (one is idle, or one more may start).
    bool someoneCouldHelp() const {
        return m_queued.load(std::memory_order_relaxed) < m_idleCount.load(std::memory_order_relaxed) ||
               m_helpersStarted.load(std::memory_order_relaxed) < m_maxThreads;
    }

    void handOff(Root& root, const std::string& path) {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(Task{&root, path});
        m_queued.store(static_cast<int>(m_queue.size()), std::memory_order_relaxed);
        ++m_pending;
        ++root.pending;
        if (m_idle == 0 && static_cast<int>(m_threads.size()) < m_maxThreads)
            startHelper();
        m_wake.notify_one();
    }

    // Adds what lies in the open folder `fd` (named `path`) to `root`; takes `fd` over.
    void measureFolder(Root& root, int fd, std::string& path, int depth) {
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        quint64 blocks = 0;
        const size_t pathLength = path.size();
        while (const dirent* entry = ::readdir(dir)) {
            if (m_stop.stop_requested())
                break;
            if (outOfTime()) {
                root.cutShort.store(true, std::memory_order_relaxed);
                break;
            }
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0')))
                continue;
            struct stat st {};
            if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                if (ranShort(errno))
                    root.incomplete.store(true, std::memory_order_relaxed);
                continue; // vanished, or a folder we may list but not search: du skips it too
            }
            if (!S_ISDIR(st.st_mode)) {
                if (st.st_nlink <= 1 || root.firstVisit(st))
                    blocks += static_cast<quint64>(st.st_blocks);
                continue;
            }
            if (!root.firstVisit(st))
                continue;
            blocks += static_cast<quint64>(st.st_blocks);
            path.append(1, '/').append(name);
            if (depth + 1 >= kInlineDepth || someoneCouldHelp()) {
                handOff(root, path);
            } else {
                const int sub = ::openat(::dirfd(dir), name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (sub >= 0)
                    measureFolder(root, sub, path, depth + 1);
                else if (ranShort(errno))
                    root.incomplete.store(true, std::memory_order_relaxed);
                // An unreadable folder counts as itself only, as in du.
            }
            path.resize(pathLength);
        }
        ::closedir(dir);
        root.blocks.fetch_add(blocks, std::memory_order_relaxed);
    }

    const std::vector<std::unique_ptr<Root>> m_roots;
    const std::stop_token m_stop;
    const Clock::time_point m_deadline;
    const int m_maxThreads;
    std::mutex m_mutex;
    std::condition_variable_any m_wake; // the walking threads: work queued, or the walk over
    std::condition_variable_any m_done; // the caller: every root measured, or out of time
    std::deque<Task> m_queue;
    int m_pending = 0; // folders queued or being measured
    int m_idle = 0;
    bool m_finished = false; // every root measured; the threads may end
    std::atomic<bool> m_outOfTime{false};
    std::vector<std::thread> m_threads;
    // Read without the lock to decide cheaply whether to hand a folder to another thread.
    std::atomic<int> m_queued{0};
    std::atomic<int> m_idleCount{0};
    std::atomic<int> m_helpersStarted{0};
};

int threadCount() {
    // Listing and examining entries waits on the disk when the cache is cold, so a few more
    // threads than cores keep every core busy.
    return std::clamp(QThread::idealThreadCount() * 2, 2, 16);
}

} // namespace

QList<std::optional<qint64>> measureDiskUsage(const QStringList& paths, const ToolLimits& limits) {
    QList<QByteArray> native;
    native.reserve(paths.size());
    for (const QString& path : paths)
        native.append(QFile::encodeName(path));
    return measureDiskUsage(native, limits);
}

QList<std::optional<qint64>> measureDiskUsage(const QList<QByteArray>& paths, const ToolLimits& limits) {
    const qsizetype count = paths.size();
    QList<std::optional<qint64>> sizes(count, qint64(0));
    std::vector<std::unique_ptr<Root>> roots;
    QList<qsizetype> measured; // the index in `paths` of every root
    for (qsizetype i = 0; i < count; ++i) {
        const QByteArray& path = paths[i];
        if (path.isEmpty())
            continue; // nothing is there
        roots.push_back(std::make_unique<Root>());
        roots.back()->path = path.toStdString();
        measured.append(i);
    }
    if (roots.empty() || limits.stop.stop_requested())
        return sizes;
    const auto walk =
        std::make_shared<Walk>(std::move(roots), limits.stop, deadlineAfter(limits.bound), threadCount());
    const bool outOfTime = walk->run();
    if (limits.stop.stop_requested())
        return QList<std::optional<qint64>>(count, qint64(0));
    for (qsizetype k = 0; k < measured.size(); ++k) {
        const Root& root = *walk->roots()[static_cast<size_t>(k)];
        if (outOfTime && !walk->finished(root)) {
            // A measure cut short is worth no more than a du that was stopped: 0, and a line
            // saying what took too long.
            qWarning().noquote().nospace()
                << "lintbrook: measuring " << QFile::decodeName(paths[measured[k]])
                << " did not finish within "
                << QString::number(static_cast<double>(limits.bound.count()) / 1000.0)
                << " s and was stopped";
        } else if (root.incomplete.load(std::memory_order_relaxed)) {
            sizes[measured[k]] = std::nullopt;
        } else {
            // du adds up 512-byte blocks and rounds the total up to whole kibibytes.
            const quint64 kibibytes = (root.blocks.load(std::memory_order_relaxed) + 1) / 2;
            sizes[measured[k]] = static_cast<qint64>(kibibytes) * 1024;
        }
    }
    return sizes;
}

} // namespace lintbrook
