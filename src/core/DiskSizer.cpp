#include "core/DiskSizer.h"

#include "core/PathReach.h"
#include "core/ToolRun.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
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
    std::unordered_set<FileIdentity, FileIdentityHash> seen;

    bool firstVisit(const struct stat& st) {
        const std::lock_guard lock(mutex);
        return seen.insert(identityFromStat(st)).second;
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

std::chrono::steady_clock::time_point deadlineAfter(std::chrono::milliseconds bound) {
    const Clock::time_point now = Clock::now();
    if (bound.count() < 0)
        return now;
    if (bound >= std::chrono::duration_cast<std::chrono::milliseconds>(Clock::time_point::max() - now))
        return Clock::time_point::max();
    return now + bound;
}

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

qint64 parseDiskUsageOutput(const QString& output) {
    const QStringList pieces = output.trimmed().split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    if (pieces.isEmpty())
        return 0;
    bool ok = false;
    const qint64 kibibytes = pieces.first().toLongLong(&ok);
    // A figure that does not fit in bytes is no more a size than text is.
    if (!ok || kibibytes < 0 || kibibytes > std::numeric_limits<qint64>::max() / 1024)
        return 0;
    return kibibytes * 1024;
}

namespace {

// The size of `path` when no tool is needed: 0 when nothing is there, a file's own size (a link
// to a file is the link itself — trashing it frees only the link). nullopt for a directory, a
// link to one included, which du measures.
std::optional<qint64> sizeWithoutTool(const QString& path) {
    const QFileInfo info(path); // follows a link at `path` itself
    if (!info.exists())
        return 0;
    if (info.isDir())
        return std::nullopt;
    struct stat own {};
    if (::lstat(QFile::encodeName(path).constData(), &own) != 0)
        return 0;
    return std::max<qint64>(own.st_size, 0);
}

// Starts `du -sk path`; its messages (unreadable subfolders) are discarded.
void startDiskUsage(ToolRun& run, const QString& path, const Host& host, const ToolLimits& limits) {
    run.process.setProcessChannelMode(QProcess::SeparateChannels);
    run.process.setStandardErrorFile(QProcess::nullDevice());
    startTool(run, host.system(QStringLiteral("/usr/bin/du")), {QStringLiteral("-sk"), path}, limits);
}

qint64 finishDiskUsage(ToolRun& run, const ToolLimits& limits) {
    return parseDiskUsageOutput(QString::fromUtf8(collectOutput(run, limits).value_or(QByteArray())));
}

} // namespace

namespace {

// Whether the host's du is the platform's own (the same file, or a copy of it), which the
// in-process measure stands in for. A stand-in tool (a test's fake system) is run as it is.
bool measuredInProcess(const Host& host) {
    if (host.root().isEmpty())
        return true;
    const QString tool = QFileInfo(host.system(QStringLiteral("/usr/bin/du"))).canonicalFilePath();
    static std::mutex mutex;
    static QHash<QString, bool> known;
    const std::lock_guard lock(mutex);
    if (const auto found = known.constFind(tool); found != known.constEnd())
        return *found;
    const QString own = QFileInfo(QStringLiteral("/usr/bin/du")).canonicalFilePath();
    bool same = !own.isEmpty() && !tool.isEmpty();
    if (same && tool != own) {
        QFile a(tool);
        QFile b(own);
        same = a.size() == b.size() && a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly) &&
               a.readAll() == b.readAll();
    }
    known.insert(tool, same);
    return same;
}

} // namespace

qint64 calcDirSize(const QString& path, const Host& host, const ToolLimits& limits) {
    return calcDirSizes({path}, host, limits).value(0);
}

QList<qint64> calcDirSizes(const QStringList& paths, const Host& host, const ToolLimits& limits) {
    QList<qint64> sizes(paths.size(), 0);
    QList<qsizetype> folders;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (const std::optional<qint64> size = sizeWithoutTool(paths[i]))
            sizes[i] = *size;
        else
            folders.append(i);
    }
    if (measuredInProcess(host)) {
        QStringList folderPaths;
        for (qsizetype i : folders)
            folderPaths.append(paths[i]);
        const QList<std::optional<qint64>> measured = measureDiskUsage(folderPaths, limits);
        QList<qsizetype> unmeasured;
        for (qsizetype k = 0; k < folders.size(); ++k) {
            if (measured[k])
                sizes[folders[k]] = *measured[k];
            else
                unmeasured.append(folders[k]); // du can go where the walk ran short
        }
        folders = unmeasured;
    }

    // du spends most of its time starting up and waiting on the disk, so a few run side by
    // side; each one's output is a single short line, far below what a pipe holds.
    const int parallel = std::clamp(QThread::idealThreadCount(), 1, 8);
    std::deque<std::pair<qsizetype, std::unique_ptr<ToolRun>>> running;
    const auto finishOldest = [&] {
        sizes[running.front().first] = finishDiskUsage(*running.front().second, limits);
        running.pop_front();
    };
    for (qsizetype i : folders) {
        if (limits.stop.stop_requested())
            break;
        if (static_cast<int>(running.size()) >= parallel)
            finishOldest();
        auto run = std::make_unique<ToolRun>();
        startDiskUsage(*run, paths[i], host, limits);
        running.emplace_back(i, std::move(run));
    }
    // After a stop, the first wait kills its run and every later one is killed without waiting.
    while (!running.empty())
        finishOldest();
    return sizes;
}

} // namespace lintbrook
