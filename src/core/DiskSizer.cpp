#include "core/DiskSizer.h"

#include <QFile>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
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
    std::atomic<quint64> blocks{0}; // 512-byte units, as st_blocks counts them
    std::atomic<bool> incomplete{false};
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
};

class Walk {
public:
    Walk(std::stop_token stop, int maxThreads)
        : m_stop(std::move(stop))
        , m_maxThreads(maxThreads) {}

    // Measures every queued folder; the calling thread works too. Returns when all are done or
    // the walk was stopped.
    void run(std::deque<Task> tasks) {
        {
            const std::lock_guard lock(m_mutex);
            m_pending = static_cast<int>(tasks.size());
            m_queue = std::move(tasks);
            m_queued.store(static_cast<int>(m_queue.size()), std::memory_order_relaxed);
            const int helpers = std::min<int>(m_maxThreads - 1, static_cast<int>(m_queue.size()) - 1);
            for (int i = 0; i < helpers; ++i)
                startHelper();
        }
        work();
        for (std::thread& thread : m_threads)
            thread.join();
    }

private:
    // Call with m_mutex held.
    void startHelper() {
        m_threads.emplace_back([this] { work(); });
        m_helpersStarted.store(static_cast<int>(m_threads.size()), std::memory_order_relaxed);
    }

    void work() {
        std::string path;
        for (;;) {
            Task task;
            {
                std::unique_lock lock(m_mutex);
                ++m_idle;
                m_idleCount.store(m_idle, std::memory_order_relaxed);
                m_wake.wait(lock, m_stop, [this] { return !m_queue.empty() || m_pending == 0; });
                --m_idle;
                m_idleCount.store(m_idle, std::memory_order_relaxed);
                if (m_queue.empty() || m_stop.stop_requested())
                    return;
                task = std::move(m_queue.front());
                m_queue.pop_front();
                m_queued.store(static_cast<int>(m_queue.size()), std::memory_order_relaxed);
            }
            const int fd = ::open(task.path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd >= 0) {
                path = std::move(task.path);
                measureFolder(*task.root, fd, path, 0);
            } else if (ranShort(errno)) {
                task.root->incomplete.store(true, std::memory_order_relaxed);
            }
            const std::lock_guard lock(m_mutex);
            if (--m_pending == 0)
                m_wake.notify_all();
        }
    }

    // True when another thread could take a folder now (one is idle, or one more may start).
    bool someoneCouldHelp() const {
        return m_queued.load(std::memory_order_relaxed) < m_idleCount.load(std::memory_order_relaxed) ||
               m_helpersStarted.load(std::memory_order_relaxed) < m_maxThreads - 1;
    }

    void handOff(Root& root, const std::string& path) {
        const std::lock_guard lock(m_mutex);
        m_queue.push_back(Task{&root, path});
        m_queued.store(static_cast<int>(m_queue.size()), std::memory_order_relaxed);
        ++m_pending;
        if (m_idle == 0 && static_cast<int>(m_threads.size()) < m_maxThreads - 1)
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

    std::stop_token m_stop;
    const int m_maxThreads;
    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::deque<Task> m_queue;
    int m_pending = 0; // folders queued or being measured
    int m_idle = 0;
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

QList<std::optional<qint64>> measureDiskUsage(const QStringList& paths, std::stop_token stop) {
    const qsizetype count = paths.size();
    const std::unique_ptr<Root[]> roots(new Root[static_cast<size_t>(count)]);
    std::deque<Task> folders;
    for (qsizetype i = 0; i < count; ++i) {
        Root& root = roots[static_cast<size_t>(i)];
        const QByteArray path = QFile::encodeName(paths[i]);
        struct stat st {};
        // A link given as the path is measured as the link itself (du does not follow links).
        if (path.isEmpty() || ::lstat(path.constData(), &st) != 0) {
            if (!path.isEmpty() && ranShort(errno))
                root.incomplete.store(true, std::memory_order_relaxed);
            continue;
        }
        root.blocks.store(static_cast<quint64>(st.st_blocks), std::memory_order_relaxed);
        if (S_ISDIR(st.st_mode)) {
            root.seen.insert(FileKey{st.st_dev, st.st_ino});
            folders.push_back(Task{&root, path.toStdString()});
        }
    }
    if (!folders.empty())
        Walk(stop, threadCount()).run(std::move(folders));

    QList<std::optional<qint64>> sizes;
    sizes.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const Root& root = roots[static_cast<size_t>(i)];
        if (stop.stop_requested()) {
            sizes.append(qint64(0));
        } else if (root.incomplete.load(std::memory_order_relaxed)) {
            sizes.append(std::nullopt);
        } else {
            // du adds up 512-byte blocks and rounds the total up to whole kibibytes.
            const quint64 kibibytes = (root.blocks.load(std::memory_order_relaxed) + 1) / 2;
            sizes.append(static_cast<qint64>(kibibytes) * 1024);
        }
    }
    return sizes;
}

} // namespace lintbrook
