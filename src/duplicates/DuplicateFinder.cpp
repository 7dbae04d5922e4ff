#include "duplicates/DuplicateFinder.h"

#include "core/FileAccess.h"
#include "duplicates/Sha256.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <mutex>
#include <numeric>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace lintbrook {

namespace {

// What every candidate has read and compared first.
constexpr qint64 kPrefixBytes = 16384;
// Above this size, files whose starts agree compare a sample from their end before anything
// reads them whole: files that share a header but not a tail are then told apart cheaply.
constexpr qint64 kTailCheckAbove = 4 * kPrefixBytes;
constexpr std::size_t kChunkBytes = 256 * 1024;
// What opening a file costs, in bytes read, for the progress bar: for many small files the opens
// are most of the work.
constexpr qint64 kCostPerFile = 16384;
// How often the progress callback may run.
constexpr qint64 kProgressIntervalMs = 200;

// What one look at a file saw: enough to tell that it was written to, replaced or resized
// between two looks.
struct FileState {
    FileIdentity id{};
    qint64 size = 0;
    timespec modified{};
    timespec changed{};
};

FileState stateOf(const struct stat& st) {
    return FileState{identityFromStat(st), static_cast<qint64>(st.st_size), st.st_mtim, st.st_ctim};
}

bool sameTime(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool sameState(const FileState& a, const FileState& b) {
    return a.id == b.id && a.size == b.size && sameTime(a.modified, b.modified) &&
           sameTime(a.changed, b.changed);
}

// One file of the size index. Its path is its folder's path, "/", its name.
struct IndexedFile {
    qint64 size;           // as the walk saw it
    FileIdentity id;       // as the walk saw it
    std::size_t nameStart; // in State::names
    std::uint32_t nameLength;
    std::uint32_t folder; // in State::folders
};

// An entry of a folder listing, examined without following a link: a folder, or a regular file
// that is not empty.
struct Listed {
    std::string name;
    FileIdentity id;
    qint64 size;
    bool isFolder;
};

// Whether `name` is plain ASCII, and so the same name in UTF-8 (most names are: no need to decode
// them to find out).
bool isAscii(const char* name) {
    for (; *name; ++name)
        if (static_cast<unsigned char>(*name) >= 0x80)
            return false;
    return true;
}

// Lists the folder `path`, which must be the folder `expected` (a link or another folder put in
// its place since it was seen is not entered); `mayBeLink` allows a link at the path's last
// component, for the walked folder itself. Hidden entries, links and what cannot take part are
// left out; names that are not valid UTF-8 are left out and counted in `undecodable`. False
// when it cannot be listed.
// `markers` are names of entries that make the folder one not to walk (a Python virtual
// environment holds "pyvenv.cfg"): when one is met, false, as for a folder that cannot be listed.
bool listFolder(const std::string& path, const FileIdentity& expected, bool mayBeLink,
                std::vector<Listed>& out, qsizetype& undecodable, const std::vector<std::string>& markers,
                const std::stop_token& stop) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (mayBeLink ? 0 : O_NOFOLLOW));
    if (fd < 0)
        return false;
    struct stat self {};
    if (::fstat(fd, &self) != 0 || !(identityFromStat(self) == expected)) {
        ::close(fd);
        return false;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return false;
    }
    qsizetype unnamed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (stop.stop_requested())
            break;
        const char* name = entry->d_name;
        if (std::find(markers.begin(), markers.end(), name) != markers.end()) {
            ::closedir(dir);
            out.clear();
            return false; // and what it holds is not counted either
        }
        if (name[0] == '.') // hidden, and the "." and ".." entries
            continue;
        struct stat own {};
        if (::fstatat(fd, name, &own, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        // A link is never followed: to a folder it could lead the walk anywhere (a system folder,
        // another process's files), and a link to a file is no copy to offer. Empty files,
        // FIFOs, devices and sockets take no part either.
        const bool isFolder = S_ISDIR(own.st_mode);
        if (!isFolder && !(S_ISREG(own.st_mode) && own.st_size > 0))
            continue;
        if (!isAscii(name) && !decodedFileName(QByteArrayView(name))) {
            ++unnamed;
            continue;
        }
        out.push_back(Listed{name, identityFromStat(own), static_cast<qint64>(own.st_size), isFolder});
    }
    ::closedir(dir);
    undecodable += unnamed;
    return true;
}

using Digest = Sha256::Digest;

// A group of indexed files that still agree on everything compared so far (all of one size).
struct Candidates {
    std::vector<std::uint32_t> files; // in walk order
    Digest key{};                     // what they agreed on last
    qint64 size = 0;                  // as their first read found it
};

// One thread's tools for reading: a digest, a buffer, the folder it reads in and its share of the
// figures.
struct Reader {
    Sha256 sha;
    std::unique_ptr<char[]> buffer = std::make_unique<char[]>(kChunkBytes);
    // Files are opened relative to their open folder: the kernel then looks up one name, not
    // every folder of a long path, for each of a hundred thousand files.
    int folderFd = -1;
    std::uint32_t folder = std::numeric_limits<std::uint32_t>::max();
    qint64 opened = 0;
    qint64 bytes = 0;
    qint64 fileStart = 0;       // `bytes` when the current file was opened
    std::function<void()> tick; // runs between chunks (the calling thread's reader only)

    Reader() = default;
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    ~Reader() {
        if (folderFd >= 0)
            ::close(folderFd);
    }
};

// Adds the `length` bytes at `offset` to reader.sha. False when they cannot all be read.
bool hashRange(int fd, qint64 offset, qint64 length, Reader& reader, const std::stop_token& stop) {
    while (length > 0) {
        if (stop.stop_requested())
            return false;
        const std::size_t want = static_cast<std::size_t>(std::min<qint64>(length, kChunkBytes));
        const ssize_t got = ::pread(fd, reader.buffer.get(), want, offset);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false; // an error, or the file shrank
        reader.sha.add(reader.buffer.get(), static_cast<std::size_t>(got));
        reader.bytes += got;
        offset += got;
        length -= got;
        if (reader.tick)
            reader.tick();
    }
    return true;
}

enum class Stage { prefix, tail, whole };

// Starts read while the walk goes on: as soon as a second file of a size is found, both are due
// for their first read, and the walk hands them to reading threads in batches. A batch carries
// copies of what the reading needs, since the walk keeps growing its own lists meanwhile.
constexpr std::size_t kBatchFiles = 256;

struct StartRead {
    std::uint32_t index = 0; // the file's, in the index
    Sha256::Digest digest{};
    FileState state{};
    bool ok = false;
    bool changed = false; // not the file the walk found
};

struct Batch {
    struct File {
        std::uint32_t index;      // in the index
        std::uint32_t folder;     // in the index
        std::uint32_t folderPath; // in `folderPaths`
        std::uint32_t name;       // in `names`
        FileIdentity id;
    };
    std::vector<File> files;
    std::vector<std::string> folderPaths;
    std::string names;
    std::vector<StartRead> read; // per file, once read
};

} // namespace

struct DuplicateFinder::State {
    std::vector<std::string> skippedNames;
    std::vector<std::string> skippedMarkers; // names of entries that make a folder skipped
    std::stop_token stop;
    int threads = 0;

    std::vector<QString> roots; // the walked folders, as index() was given them, cleaned
    std::vector<std::string> folders;
    std::vector<std::uint32_t> folderRoots; // per folder, in `roots`
    std::string names;
    std::vector<IndexedFile> files;
    std::unordered_set<FileIdentity, FileIdentityHash> enteredFolders;
    qsizetype undecodable = 0;

    // Per file, filled while reading: each file is read by one thread per stage, and the stages
    // follow one another.
    std::vector<FileState> firstRead;
    std::vector<char> changed;
    // Once findDuplicates() is done and has let the index go: what stats() and skipped() tell.
    bool done = false;
    qint64 indexed = 0;
    qsizetype changedCount = 0;

    std::atomic<qint64> opened{0};
    std::atomic<qint64> bytesRead{0};

    // Reading the starts during the walk.
    static constexpr std::uint32_t kQueued = std::numeric_limits<std::uint32_t>::max();
    static constexpr std::uint32_t kUnreadable = kQueued - 1;
    std::unordered_map<qint64, std::uint32_t> firstOfSize; // its first file, or kQueued
    std::unique_ptr<Batch> filling;
    std::mutex queueLock;
    std::condition_variable_any queueChanged;
    std::deque<std::unique_ptr<Batch>> pending;      // guarded by queueLock
    std::vector<std::unique_ptr<Batch>> batchesRead; // guarded by queueLock
    bool closed = false;                             // guarded by queueLock
    std::vector<std::jthread> startReaders;
    std::vector<std::uint32_t> startOf; // per file: its digest in `startDigests`, kUnreadable, or
                                        // kQueued (not read during the walk)
    std::vector<Sha256::Digest> startDigests;

    ~State() {
        {
            const std::lock_guard lock(queueLock);
            pending.clear(); // a finder dropped before it answers reads nothing more
        }
        stopStartReaders();
    }
    void queueStart(std::uint32_t index);
    void sendBatch();
    void readBatches(bool wait);
    void readBatch(Batch& batch, Reader& reader);
    void stopStartReaders();
    void collectStarts();
    void takeStarts();

    [[nodiscard]] std::string pathOf(const IndexedFile& file) const {
        std::string path = folders[file.folder];
        path += '/';
        path.append(names, file.nameStart, file.nameLength);
        return path;
    }

    [[nodiscard]] int openForReading(const IndexedFile& file, Reader& reader) const;
    void lookAgain(std::vector<Candidates>& groups);

    [[nodiscard]] bool isSkipped(const std::string& name) const {
        return std::find(skippedNames.begin(), skippedNames.end(), name) != skippedNames.end();
    }

    void walk(const std::string& root, std::uint32_t rootIndex);
    [[nodiscard]] bool digest(std::uint32_t index, Stage stage, Reader& reader);
    [[nodiscard]] std::vector<Candidates> refine(const std::vector<Candidates>& groups, Stage stage,
                                                 const std::function<void(double)>& progress);
};

void DuplicateFinder::State::walk(const std::string& root, std::uint32_t rootIndex) {
    struct stat st {};
    if (::stat(root.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return;
    const FileIdentity rootId = identityFromStat(st);
    if (!enteredFolders.insert(rootId).second)
        return; // walked already, as an earlier root or below one

    // Depth first, each folder's entries in listing order, without recursion: a deep tree
    // cannot exhaust the thread's stack.
    struct Frame {
        std::uint32_t folder;
        std::vector<Listed> entries;
        std::size_t next = 0;
    };
    std::vector<Frame> stack;
    auto enter = [&](std::string path, const FileIdentity& id, bool isRoot) {
        Frame frame{static_cast<std::uint32_t>(folders.size()), {}, 0};
        // The folder walked is the one the caller chose, whatever it holds; below it, a folder
        // holding a marker is someone's tool's (a virtual environment), not the user's files.
        static const std::vector<std::string> noMarkers;
        if (!listFolder(path, id, isRoot, frame.entries, undecodable, isRoot ? noMarkers : skippedMarkers,
                        stop))
            return;
        folders.push_back(std::move(path));
        folderRoots.push_back(rootIndex);
        stack.push_back(std::move(frame));
    };
    enter(root, rootId, true);

    while (!stack.empty()) {
        if (stop.stop_requested())
            return;
        Frame& top = stack.back();
        if (top.next == top.entries.size()) {
            stack.pop_back();
            continue;
        }
        const Listed& entry = top.entries[top.next++];
        if (entry.isFolder) {
            // A folder can still be met twice without a link: through a bind mount.
            if (isSkipped(entry.name) || !enteredFolders.insert(entry.id).second)
                continue;
            enter(folders[top.folder] + '/' + entry.name, entry.id, false); // may move `top`
        } else {
            const auto index = static_cast<std::uint32_t>(files.size());
            files.push_back(IndexedFile{entry.size, entry.id, names.size(),
                                        static_cast<std::uint32_t>(entry.name.size()), top.folder});
            names += entry.name;
            names += '\0'; // so that the name can be handed to the system as it is
            // The second file of a size makes both candidates: their starts can be read now.
            // (A second path to the first file, a hard link, makes nothing a candidate yet.)
            const auto [first, alone] = firstOfSize.try_emplace(entry.size, index);
            if (!alone && (first->second == kQueued || !(files[first->second].id == entry.id))) {
                if (first->second != kQueued)
                    queueStart(std::exchange(first->second, kQueued));
                queueStart(index);
            }
        }
    }
}

// Opens `file` for reading, a link in its place not followed; -1 when it cannot be opened. Never
// blocks on a FIFO or device that took a file's place.
int DuplicateFinder::State::openForReading(const IndexedFile& file, Reader& reader) const {
    if (reader.folder != file.folder) {
        if (reader.folderFd >= 0)
            ::close(reader.folderFd);
        reader.folder = file.folder;
        // The folder's path may pass a link by now (the walked folder itself may be one): the file
        // opened through it is checked against what the walk and the first read found.
        reader.folderFd = ::open(folders[file.folder].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }
    if (reader.folderFd < 0)
        return -1;
    const int fd = ::openat(reader.folderFd, names.data() + file.nameStart,
                            O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
    if (fd >= 0)
        ++reader.opened;
    return fd;
}

void DuplicateFinder::State::queueStart(std::uint32_t index) {
    if (!filling)
        filling = std::make_unique<Batch>();
    Batch& batch = *filling;
    const IndexedFile& file = files[index];
    if (batch.files.empty() || batch.files.back().folder != file.folder)
        batch.folderPaths.push_back(folders[file.folder]);
    batch.files.push_back(Batch::File{index, file.folder,
                                      static_cast<std::uint32_t>(batch.folderPaths.size() - 1),
                                      static_cast<std::uint32_t>(batch.names.size()), file.id});
    batch.names.append(names, file.nameStart, file.nameLength);
    batch.names += '\0';
    if (batch.files.size() >= kBatchFiles)
        sendBatch();
}

void DuplicateFinder::State::sendBatch() {
    if (!filling || filling->files.empty())
        return;
    {
        const std::lock_guard lock(queueLock);
        pending.push_back(std::move(filling));
    }
    queueChanged.notify_one();
    takeStarts();
    if (startReaders.empty()) {
        // The walk keeps this thread busy; the other cores read from the first batch on.
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t wanted = threads > 0 ? static_cast<std::size_t>(threads) : cores;
        for (std::size_t t = 1; t < wanted; ++t)
            startReaders.emplace_back([this] {
                readBatches(true);
                Sha256::releaseThreadState();
            });
    }
}

// Reads the batches sent; with `wait`, waits for more until no more will come.
void DuplicateFinder::State::readBatches(bool wait) {
    Reader reader;
    for (;;) {
        std::unique_ptr<Batch> batch;
        {
            std::unique_lock lock(queueLock);
            if (wait)
                queueChanged.wait(lock, stop, [&] { return closed || !pending.empty(); });
            if (pending.empty() || stop.stop_requested())
                break;
            batch = std::move(pending.front());
            pending.pop_front();
        }
        readBatch(*batch, reader);
        const std::lock_guard lock(queueLock);
        batchesRead.push_back(std::move(batch));
    }
    opened.fetch_add(reader.opened, std::memory_order_relaxed);
    bytesRead.fetch_add(reader.bytes, std::memory_order_relaxed);
}

// The first read of each file of `batch`, as digest() makes it in the prefix stage.
void DuplicateFinder::State::readBatch(Batch& batch, Reader& reader) {
    batch.read.resize(batch.files.size());
    for (std::size_t i = 0; i < batch.files.size(); ++i)
        batch.read[i].index = batch.files[i].index;
    for (std::size_t i = 0; i < batch.files.size(); ++i) {
        if (stop.stop_requested())
            return;
        const Batch::File& file = batch.files[i];
        if (reader.folder != file.folder) {
            if (reader.folderFd >= 0)
                ::close(reader.folderFd);
            reader.folder = file.folder;
            reader.folderFd =
                ::open(batch.folderPaths[file.folderPath].c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        }
        if (reader.folderFd < 0)
            continue;
        const int fd = ::openat(reader.folderFd, batch.names.data() + file.name,
                                O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
        if (fd < 0)
            continue;
        ++reader.opened;
        StartRead& read = batch.read[i];
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            read.state = stateOf(st);
            read.changed = !(read.state.id == file.id);
            if (!read.changed && read.state.size > 0) {
                reader.sha.reset();
                read.ok = hashRange(fd, 0, std::min(read.state.size, kPrefixBytes), reader, stop);
                if (read.ok)
                    read.digest = reader.sha.finish();
            }
        }
        ::close(fd);
    }
    // What the reading needed can go now; the reads wait for the walk's end.
    std::vector<Batch::File>().swap(batch.files);
    std::vector<std::string>().swap(batch.folderPaths);
    std::string().swap(batch.names);
}

void DuplicateFinder::State::stopStartReaders() {
    {
        const std::lock_guard lock(queueLock);
        closed = true;
    }
    queueChanged.notify_all();
    startReaders.clear(); // joins them
}

// Once the walk is over: the starts not read yet are read here and on the other threads, and
// every start read goes where the prefix stage finds it.
void DuplicateFinder::State::collectStarts() {
    sendBatch();
    {
        const std::lock_guard lock(queueLock);
        closed = true;
    }
    queueChanged.notify_all();
    readBatches(false);
    stopStartReaders();
    Sha256::releaseThreadState();
    std::unordered_map<qint64, std::uint32_t>().swap(firstOfSize);
    takeStarts();
}

// Moves what the batches read so far to where the prefix stage finds it, on the walk's thread:
// the batches go as soon as they are read, rather than all waiting for the walk's end.
void DuplicateFinder::State::takeStarts() {
    std::vector<std::unique_ptr<Batch>> taken;
    {
        const std::lock_guard lock(queueLock);
        taken.swap(batchesRead);
    }
    if (taken.empty())
        return;
    firstRead.resize(files.size());
    changed.resize(files.size(), 0);
    startOf.resize(files.size(), kQueued);
    for (auto& batch : taken) {
        for (const StartRead& read : batch->read) {
            firstRead[read.index] = read.state;
            if (read.changed)
                changed[read.index] = 1;
            startOf[read.index] = read.ok ? static_cast<std::uint32_t>(startDigests.size()) : kUnreadable;
            if (read.ok)
                startDigests.push_back(read.digest);
        }
        batch.reset();
    }
}

// Digests what `stage` compares of file `index` into reader.sha's result; false when it cannot
// be read, and when it changed (marked in `changed` then).
bool DuplicateFinder::State::digest(std::uint32_t index, Stage stage, Reader& reader) {
    const IndexedFile& file = files[index];
    const int fd = openForReading(file, reader);
    if (fd < 0)
        return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    const FileState now = stateOf(st);
    bool ok = true;
    if (stage == Stage::prefix) {
        // The walk's look may be old by now: the file is compared as this first read finds it,
        // at the size it has now, and every later look must find it the same. Another file put
        // under the name is not the file the walk found.
        firstRead[index] = now;
        if (!(now.id == file.id))
            changed[index] = 1;
        ok = now.id == file.id && now.size > 0;
    } else if (!sameState(now, firstRead[index])) {
        changed[index] = 1;
        ok = false;
    }
    if (ok) {
        reader.sha.reset();
        switch (stage) {
        case Stage::prefix:
            ok = hashRange(fd, 0, std::min(now.size, kPrefixBytes), reader, stop);
            break;
        case Stage::tail:
            ok = hashRange(fd, now.size - kPrefixBytes, kPrefixBytes, reader, stop);
            break;
        case Stage::whole:
            ok = hashRange(fd, 0, now.size, reader, stop);
            break;
        }
        // Written to while it was read, what was read is not one file's content: its times then
        // differ from this look's, and the last look, or the next stage's open, finds that.
    }
    ::close(fd);
    return ok;
}

// The last look, once everything is read: each file of `groups` through its path from its walked
// folder, no link followed, must still be the file its first read found, unchanged. One that was
// rewritten after its last read, or whose path now passes a link or names another file, leaves
// its group and is counted; groups left with one file go.
void DuplicateFinder::State::lookAgain(std::vector<Candidates>& groups) {
    std::vector<std::uint32_t> looked;
    for (const Candidates& group : groups)
        looked.insert(looked.end(), group.files.begin(), group.files.end());
    // In walk order: files of one folder together, folders near each other in the tree one after
    // the other, so that the walker reaches each folder once.
    std::sort(looked.begin(), looked.end());
    std::optional<reach::Walker> walker;
    std::uint32_t walkerRoot = std::numeric_limits<std::uint32_t>::max();
    for (std::uint32_t index : looked) {
        const IndexedFile& file = files[index];
        const std::uint32_t root = folderRoots[file.folder];
        if (root != walkerRoot) {
            walkerRoot = root;
            walker.emplace(QFile::encodeName(roots[root]).toStdString());
        }
        struct stat st {};
        if (walker->look(pathOf(file), st) != reach::Outcome::reached || !S_ISREG(st.st_mode) ||
            !sameState(stateOf(st), firstRead[index]))
            changed[index] = 1;
    }
    for (Candidates& group : groups)
        std::erase_if(group.files, [&](std::uint32_t index) { return changed[index] != 0; });
    std::erase_if(groups, [](const Candidates& group) { return group.files.size() < 2; });
}

// Splits every group by what `stage` reads of its files, keeping the parts of two or more.
std::vector<Candidates> DuplicateFinder::State::refine(const std::vector<Candidates>& groups, Stage stage,
                                                       const std::function<void(double)>& progress) {
    struct Task {
        std::uint32_t file;
        std::uint32_t group;
    };
    std::vector<Task> tasks;
    qint64 totalCost = 0;
    for (std::uint32_t g = 0; g < groups.size(); ++g) {
        for (std::uint32_t file : groups[g].files) {
            tasks.push_back(Task{file, g});
            const qint64 size = files[file].size;
            totalCost += kCostPerFile + (stage == Stage::whole ? size : std::min(size, kPrefixBytes));
        }
    }
    if (stage == Stage::whole) {
        // Largest first, so that one big file does not start last and keep one thread busy alone.
        std::stable_sort(tasks.begin(), tasks.end(), [&](const Task& a, const Task& b) {
            return files[a.file].size > files[b.file].size;
        });
    } else {
        // In walk order: the files of one folder come together, read with one open folder, and
        // near each other on the disk.
        std::sort(tasks.begin(), tasks.end(), [](const Task& a, const Task& b) { return a.file < b.file; });
    }
    // Small reads are handed out in runs, so that threads rarely meet on the counter and each
    // keeps to one folder for a while.
    const std::size_t run = stage == Stage::whole ? 1 : 32;

    struct Result {
        Digest digest{};
        bool ok = false;
    };
    std::vector<Result> results(tasks.size());
    std::atomic<std::size_t> next{0};
    std::atomic<qint64> costDone{0};

    QElapsedTimer sinceReport;
    sinceReport.start();
    auto report = [&](qint64 ownCost) {
        if (!progress || sinceReport.elapsed() < kProgressIntervalMs)
            return;
        sinceReport.restart();
        const qint64 done = costDone.load(std::memory_order_relaxed) + ownCost;
        progress(std::clamp(static_cast<double>(done) / static_cast<double>(std::max<qint64>(totalCost, 1)),
                            0.0, 1.0));
    };

    auto work = [&](Reader& reader, bool reports) {
        for (;;) {
            if (stop.stop_requested())
                break;
            const std::size_t first = next.fetch_add(run, std::memory_order_relaxed);
            if (first >= tasks.size())
                break;
            const std::size_t last = std::min(first + run, tasks.size());
            for (std::size_t i = first; i < last && !stop.stop_requested(); ++i) {
                reader.fileStart = reader.bytes;
                const std::uint32_t early =
                    stage == Stage::prefix && !startOf.empty() ? startOf[tasks[i].file] : kQueued;
                if (early == kQueued) {
                    if (digest(tasks[i].file, stage, reader))
                        results[i] = Result{reader.sha.finish(), true};
                } else if (early != kUnreadable) { // read during the walk (and readable)
                    results[i] = Result{startDigests[early], true};
                }
                costDone.fetch_add(kCostPerFile + reader.bytes - reader.fileStart, std::memory_order_relaxed);
                reader.fileStart = reader.bytes;
                if (reports)
                    report(0);
            }
        }
        opened.fetch_add(reader.opened, std::memory_order_relaxed);
        bytesRead.fetch_add(reader.bytes, std::memory_order_relaxed);
    };

    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t wanted = threads > 0 ? static_cast<std::size_t>(threads) : cores;
    const std::size_t helpers = std::min(wanted, std::max<std::size_t>(tasks.size(), 1)) - 1;
    {
        std::vector<std::jthread> pool;
        pool.reserve(helpers);
        for (std::size_t t = 0; t < helpers; ++t)
            pool.emplace_back([&] {
                Reader reader;
                work(reader, false);
            });
        // The calling thread works too, and reports: between files, and between the chunks of
        // a big file so that the bar moves while it is read.
        Reader own;
        own.tick = [&] { report(own.bytes - own.fileStart); };
        work(own, true);
    }                             // the helpers are joined here: their results are visible from now on
    Sha256::releaseThreadState(); // the helpers' went with them
    if (stop.stop_requested())
        return {};

    // Regroup: within each group, files with equal digests and sizes, in walk order. Files of one
    // size class that grew since the walk may agree on their first 16 KiB and still differ in size.
    std::vector<std::vector<std::uint32_t>> taskOfGroup(groups.size());
    for (std::uint32_t i = 0; i < tasks.size(); ++i)
        if (results[i].ok)
            taskOfGroup[tasks[i].group].push_back(i);
    const auto sizeOf = [&](std::uint32_t task) { return firstRead[tasks[task].file].size; };
    const auto agree = [&](std::uint32_t a, std::uint32_t b) {
        return results[a].digest == results[b].digest && sizeOf(a) == sizeOf(b);
    };
    std::vector<Candidates> refined;
    for (auto& members : taskOfGroup) {
        if (members.size() < 2)
            continue;
        std::stable_sort(members.begin(), members.end(), [&](std::uint32_t a, std::uint32_t b) {
            if (results[a].digest != results[b].digest)
                return results[a].digest < results[b].digest;
            return sizeOf(a) != sizeOf(b) ? sizeOf(a) < sizeOf(b) : tasks[a].file < tasks[b].file;
        });
        for (std::size_t start = 0; start < members.size();) {
            std::size_t end = start + 1;
            while (end < members.size() && agree(members[end], members[start]))
                ++end;
            if (end - start >= 2) {
                Candidates part;
                part.key = results[members[start]].digest;
                part.size = sizeOf(members[start]);
                for (std::size_t k = start; k < end; ++k)
                    part.files.push_back(tasks[members[k]].file);
                refined.push_back(std::move(part));
            }
            start = end;
        }
    }
    return refined;
}

DuplicateFinder::DuplicateFinder(QStringList skippedFolderNames, std::stop_token stop)
    : m_state(std::make_unique<State>()) {
    for (const QString& name : skippedFolderNames)
        m_state->skippedNames.push_back(QFile::encodeName(name).toStdString());
    m_state->stop = std::move(stop);
}

void DuplicateFinder::setSkippedFolderMarkers(const QStringList& names) {
    m_state->skippedMarkers.clear();
    for (const QString& name : names)
        m_state->skippedMarkers.push_back(QFile::encodeName(name).toStdString());
}

DuplicateFinder::~DuplicateFinder() = default;

void DuplicateFinder::setThreadCount(int count) {
    m_state->threads = count;
}

void DuplicateFinder::index(const QString& root) {
    // Clean, so that every path found is the root followed by plain names, as reachBelow reads it.
    const QString clean = QDir::cleanPath(QFileInfo(root).absoluteFilePath());
    m_state->roots.push_back(clean);
    m_state->walk(QFile::encodeName(clean).toStdString(),
                  static_cast<std::uint32_t>(m_state->roots.size() - 1));
}

QList<DuplicateSet> DuplicateFinder::findDuplicates(const std::function<void(double)>& progress) {
    State& s = *m_state;

    // Size classes, each in walk order, and in each only the first path to every file.
    std::vector<std::uint32_t> order(s.files.size());
    std::iota(order.begin(), order.end(), 0u);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::uint32_t a, std::uint32_t b) { return s.files[a].size > s.files[b].size; });
    std::vector<Candidates> sameSize;
    std::unordered_set<FileIdentity, FileIdentityHash> seen;
    // What was read during the walk is kept.
    s.collectStarts();
    s.firstRead.resize(s.files.size());
    s.changed.resize(s.files.size(), 0);
    if (!s.startOf.empty())
        s.startOf.resize(s.files.size(), State::kQueued);
    if (s.stop.stop_requested())
        return {};
    for (std::size_t start = 0; start < order.size();) {
        std::size_t end = start + 1;
        while (end < order.size() && s.files[order[end]].size == s.files[order[start]].size)
            ++end;
        if (end - start >= 2) {
            seen.clear();
            Candidates group;
            for (std::size_t k = start; k < end; ++k)
                if (seen.insert(s.files[order[k]].id).second)
                    group.files.push_back(order[k]);
            if (group.files.size() >= 2)
                sameSize.push_back(std::move(group));
        }
        start = end;
    }

    // Progress bands: the starts are many small reads, the whole contents the bulk.
    auto band = [&](double from, double to) {
        return [&progress, from, to](double fraction) {
            if (progress)
                progress(from + (to - from) * fraction);
        };
    };

    // The start of every candidate. For files of up to 16 KiB that is the whole content.
    std::vector<Candidates> agreeing = s.refine(sameSize, Stage::prefix, band(0.0, 0.2));
    std::vector<std::uint32_t>().swap(s.startOf);
    std::vector<Sha256::Digest>().swap(s.startDigests);
    std::vector<Candidates> confirmed;
    std::vector<Candidates> large;
    std::vector<Candidates> veryLarge;
    for (Candidates& group : agreeing) {
        (group.size <= kPrefixBytes     ? confirmed
         : group.size > kTailCheckAbove ? veryLarge
                                        : large)
            .push_back(std::move(group));
    }
    for (Candidates& group : s.refine(veryLarge, Stage::tail, band(0.2, 0.25)))
        large.push_back(std::move(group));
    for (Candidates& group : s.refine(large, Stage::whole, band(0.25, 1.0)))
        confirmed.push_back(std::move(group));
    if (s.stop.stop_requested())
        return {};
    if (progress)
        progress(1.0);

    s.lookAgain(confirmed);

    std::sort(confirmed.begin(), confirmed.end(), [](const Candidates& a, const Candidates& b) {
        return a.size != b.size ? a.size > b.size : a.files.front() < b.files.front();
    });
    QList<DuplicateSet> sets;
    sets.reserve(static_cast<qsizetype>(confirmed.size()));
    for (const Candidates& group : confirmed) {
        DuplicateSet set;
        set.digest = QString::fromLatin1(Sha256::toHex(group.key));
        set.size = group.size;
        for (std::uint32_t file : group.files) {
            set.paths.append(QFile::decodeName(QByteArray::fromStdString(s.pathOf(s.files[file]))));
            set.identities.append(s.firstRead[file].id);
            // The last look found it as the first read did.
            set.modified.append(static_cast<qint64>(s.firstRead[file].modified.tv_sec));
        }
        sets.append(std::move(set));
    }
    // The index is not needed any more: what the caller builds from the sets next can use its room.
    s.done = true;
    s.changedCount = static_cast<qsizetype>(std::count(s.changed.begin(), s.changed.end(), 1));
    s.indexed = static_cast<qint64>(s.files.size());
    std::vector<IndexedFile>().swap(s.files);
    std::vector<FileState>().swap(s.firstRead);
    std::vector<char>().swap(s.changed);
    std::vector<std::string>().swap(s.folders);
    std::vector<std::uint32_t>().swap(s.folderRoots);
    std::string().swap(s.names);
    std::unordered_set<FileIdentity, FileIdentityHash>().swap(s.enteredFolders);
    return sets;
}

DuplicateFinder::Skipped DuplicateFinder::skipped() const {
    const State& s = *m_state;
    return Skipped{s.undecodable,
                   s.done ? s.changedCount
                          : static_cast<qsizetype>(std::count(s.changed.begin(), s.changed.end(), 1))};
}

DuplicateFinder::Stats DuplicateFinder::stats() const {
    const State& s = *m_state;
    return Stats{s.done ? s.indexed : static_cast<qint64>(s.files.size()), s.opened.load(),
                 s.bytesRead.load()};
}

} // namespace lintbrook
