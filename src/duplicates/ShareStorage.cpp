/*
 * Replaces a duplicate by a copy-on-write clone of another file with the same bytes, through
 * Linux's FICLONE, and probes whether a folder's file system can do so. A replacement opens both
 * files as the scan recorded them, clones the kept one into a hidden temporary beside the copy,
 * compares all three, gives the clone the copy's metadata, then renames it over the copy. Until
 * that rename the copy's path still holds the old file, and failures after the temporary exists go
 * through giveUp, which unlinks it. Where FICLONE is not defined, both functions refuse.
 */
#include "duplicates/ShareStorage.h"

#include <QRandomGenerator>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#ifdef __linux__
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#endif

namespace lintbrook::share {

namespace {

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Whether `info` still describes the file the scan saw.
bool asScanned(const struct stat& info, const File& file) {
    // A negative size or time means unknown and is not compared: DuplicateScanner passes -1 for a
    // copy without a valid date. Times match on whole seconds here; replaceWithClone compares the
    // nanoseconds itself.
    return S_ISREG(info.st_mode) && identityFromStat(info) == file.identity &&
           (file.size < 0 || info.st_size == file.size) &&
           (file.modifiedSeconds < 0 ||
            static_cast<std::int64_t>(info.st_mtim.tv_sec) == file.modifiedSeconds);
}

// The file `file` names, opened for reading without following a link, when it is still the one
// the scan saw.
Outcome openAsScanned(const std::string& home, const File& file, reach::Entry& entry, UniqueFd& fd,
                      struct stat& info) {
    if (reach::recorded(home, file.path.toStdString(), file.identity, entry) != reach::Outcome::reached)
        return Outcome::changed;
    fd = UniqueFd(
        ::openat(entry.parent.get(), entry.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY));
    // The descriptor is examined, not the path, so the file checked is the very one later cloned
    // or compared.
    if (!fd.isValid() || ::fstat(fd.get(), &info) != 0 || !asScanned(info, file))
        return Outcome::changed;
    // Here this value only says that the file was opened and matches; nothing has been cloned yet.
    return Outcome::shared;
}

// Reads up to `size` bytes at `offset`, retrying short reads; the count read, -1 on an error.
ssize_t readAt(int fd, char* buffer, size_t size, off_t offset) {
    size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, buffer + done, size - done, offset + static_cast<off_t>(done));
        if (got < 0) {
            // A signal interrupted the read before it delivered anything, so the same range is
            // asked for again.
            if (errno == EINTR)
                continue;
            return -1;
        }
        // End of file: the count stays below `size`, which is how sameBytes recognises the last
        // chunk.
        if (got == 0)
            break;
        done += static_cast<size_t>(got);
    }
    return static_cast<ssize_t>(done);
}

// Whether the files behind `fds` hold the same bytes to their ends.
bool sameBytes(const std::array<int, 3>& fds) {
    constexpr size_t kChunk = 1 << 20;
    std::vector<std::unique_ptr<char[]>> buffers;
    for (size_t i = 0; i < fds.size(); ++i)
        buffers.push_back(std::make_unique<char[]>(kChunk));
    // A 2.5 MiB file takes three rounds, the last one short at 0.5 MiB. A file of exactly 1 MiB
    // takes two: the second reads 0 bytes, compares nothing and ends the loop.
    for (off_t offset = 0;; offset += static_cast<off_t>(kChunk)) {
        std::array<ssize_t, 3> got{};
        for (size_t i = 0; i < fds.size(); ++i) {
            got[i] = readAt(fds[i], buffers[i].get(), kChunk, offset);
            // Unequal counts mean unequal lengths. An error on the first file is caught at i = 0,
            // so the count is not negative when memcmp uses it.
            if (got[i] < 0 || got[i] != got[0])
                return false;
        }
        for (size_t i = 1; i < fds.size(); ++i)
            if (std::memcmp(buffers[0].get(), buffers[i].get(), static_cast<size_t>(got[0])) != 0)
                return false;
        if (static_cast<size_t>(got[0]) < kChunk)
            return true;
    }
}

#ifdef __linux__
// Gives `to` every extended attribute of `from`; false with errno set when one cannot be read or
// written.
bool copyAttributes(int from, int to) {
    ssize_t length = ::flistxattr(from, nullptr, 0);
    // A file system without extended attributes has nothing to copy, which counts as success.
    if (length < 0)
        return errno == ENOTSUP;
    std::vector<char> names(static_cast<size_t>(length));
    length = ::flistxattr(from, names.data(), names.size());
    if (length < 0)
        return false;
    // The list is names laid end to end, each closed by a NUL: "user.a" and "user.b" fill 14
    // bytes, and each step moves on by 7.
    for (const char* name = names.data(); name < names.data() + length; name += std::strlen(name) + 1) {
        const ssize_t size = ::fgetxattr(from, name, nullptr, 0);
        if (size < 0)
            return false;
        std::vector<char> value(static_cast<size_t>(size));
        // A value whose size changed between the two calls counts as a failure, so no partial
        // value is written.
        if (::fgetxattr(from, name, value.data(), value.size()) != size ||
            ::fsetxattr(to, name, value.data(), value.size(), 0) != 0)
            return false;
    }
    return true;
}
#endif

} // namespace

bool clonesSupported(const QString& folder) {
#if defined(__linux__) && defined(FICLONE) && defined(O_TMPFILE)
    // Unnamed files: nothing appears in the user's folder, nothing is left if we are stopped.
    const UniqueFd dir(::open(folder.toLocal8Bit().constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.isValid())
        return false;
    const UniqueFd source(::openat(dir.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    const UniqueFd target(::openat(dir.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
    if (!source.isValid() || !target.isValid())
        return false;
    // Two empty files are enough to try the real operation, so the answer does not depend on a
    // list of file system types.
    return ::ioctl(target.get(), FICLONE, source.get()) == 0;
#else
    Q_UNUSED(folder);
    return false;
#endif
}

Result replaceWithClone(const std::string& home, const File& kept, const File& copy) {
#if defined(__linux__) && defined(FICLONE)
    if (home.empty() || !reach::isInside(copy.path.toStdString(), home) || copy.path.toStdString() == home)
        return {Outcome::failed, QStringLiteral("it is outside the home folder")};
    // Both paths lead to one file, so a clone would free nothing.
    if (kept.identity == copy.identity)
        return {Outcome::failed, QStringLiteral("it is the kept file itself")};

    reach::Entry keptEntry;
    UniqueFd keptFd;
    struct stat keptInfo {};
    if (openAsScanned(home, kept, keptEntry, keptFd, keptInfo) != Outcome::shared)
        return {Outcome::changed, QStringLiteral("the copy kept changed since the scan")};
    reach::Entry copyEntry;
    UniqueFd copyFd;
    struct stat copyInfo {};
    if (openAsScanned(home, copy, copyEntry, copyFd, copyInfo) != Outcome::shared)
        return {Outcome::changed, QStringLiteral("it changed since the scan")};
    // The rename replaces one name only: the other links would keep the old data, so no space
    // would be freed and the names would no longer be one file.
    if (copyInfo.st_nlink > 1)
        return {Outcome::failed, QStringLiteral("it has other hard links")};

    // Hidden, and unlikely to meet anything of the user's; O_EXCL refuses one that exists.
    const std::string temporary = '.' + copyEntry.name.substr(0, 160) + ".share-" +
                                  QString::number(QRandomGenerator::global()->generate64(), 16).toStdString();
    // Creating, renaming and unlinking all go through this directory descriptor, so they act in
    // the same directory even if its path changes meanwhile.
    const int parent = copyEntry.parent.get();
    const UniqueFd clone(
        ::openat(parent, temporary.c_str(), O_CREAT | O_EXCL | O_RDWR | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!clone.isValid())
        return {Outcome::failed, QStringLiteral("could not write beside it: ") + systemError(errno)};
    // The callers build `reason` before the call, so its errno text is that of the failed step and
    // not of this unlink.
    const auto giveUp = [&](Outcome outcome, const QString& reason) {
        ::unlinkat(parent, temporary.c_str(), 0);
        return Result{outcome, reason};
    };

    if (::ioctl(clone.get(), FICLONE, keptFd.get()) != 0)
        return giveUp(Outcome::failed,
                      QStringLiteral("the file system could not clone it: ") + systemError(errno));
    // The clone is compared as well as the kept file, because its bytes are the ones that will
    // stand at the copy's path.
    if (!sameBytes({clone.get(), keptFd.get(), copyFd.get()}))
        return giveUp(Outcome::changed, QStringLiteral("its content differs from the copy kept"));
    if (::fchown(clone.get(), copyInfo.st_uid, copyInfo.st_gid) != 0)
        return giveUp(Outcome::failed,
                      QStringLiteral("could not give the clone its owner: ") + systemError(errno));
    // Attributes follow the owner because Linux drops a file's capabilities, stored as an
    // attribute, when its owner changes.
    if (!copyAttributes(copyFd.get(), clone.get()))
        return giveUp(Outcome::failed, QStringLiteral("could not give the clone its extended attributes: ") +
                                           systemError(errno));
    // The mode after the owner: changing the owner clears set-id bits.
    if (::fchmod(clone.get(), copyInfo.st_mode & 07777) != 0)
        return giveUp(Outcome::failed,
                      QStringLiteral("could not give the clone its mode: ") + systemError(errno));
    const struct timespec times[2] = {copyInfo.st_atim, copyInfo.st_mtim};
    // The data is flushed before the rename, so that a crash soon after does not leave the path
    // naming a file whose contents never reached the disk.
    if (::futimens(clone.get(), times) != 0 || ::fsync(clone.get()) != 0)
        return giveUp(Outcome::failed,
                      QStringLiteral("could not give the clone its times: ") + systemError(errno));

    // The copy may have been written to or replaced while it was compared.
    struct stat now {};
    // The change time is compared too: it moves on any write or metadata change and cannot be set
    // back through futimens, so it reveals an edit whose modification time was restored.
    if (::fstatat(parent, copyEntry.name.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0 || !asScanned(now, copy) ||
        now.st_mtim.tv_sec != copyInfo.st_mtim.tv_sec || now.st_mtim.tv_nsec != copyInfo.st_mtim.tv_nsec ||
        now.st_ctim.tv_sec != copyInfo.st_ctim.tv_sec || now.st_ctim.tv_nsec != copyInfo.st_ctim.tv_nsec)
        return giveUp(Outcome::changed, QStringLiteral("it changed while it was compared"));
    // Renaming within one directory swaps the file atomically: the path leads to the old copy or
    // to the finished clone, with no moment when it is absent.
    if (::renameat(parent, temporary.c_str(), parent, copyEntry.name.c_str()) != 0)
        return giveUp(Outcome::failed,
                      QStringLiteral("could not put the clone in its place: ") + systemError(errno));
    return {Outcome::shared, {}};
#else
    Q_UNUSED(home);
    Q_UNUSED(kept);
    Q_UNUSED(copy);
    return {Outcome::failed, QStringLiteral("this system cannot clone files")};
#endif
}

} // namespace lintbrook::share
