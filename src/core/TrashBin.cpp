/*
 * Finds the Trash folders a user has in the home and on mounted file systems, measures what they
 * hold and empties them. trashFolders yields the list that survey and empty take as input; survey
 * only reads, while empty deletes the items, their .trashinfo records and their directorysizes
 * lines. Deletion works relative to open folder descriptors and does not follow links, so it stays
 * inside the folders that were opened. An item that cannot be removed is reported and the rest
 * still go.
 */
#include "core/TrashBin.h"

#include "core/AtomicFile.h"
#include "core/DiskSizer.h"
#include "core/FileAccess.h"
#include "core/HomeBoundary.h"
#include "core/Host.h"

#include <QFile>
#include <QSet>
#include <QUrl>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace lintbrook::trashbin {

namespace {

constexpr qint64 kMountsLimit = 4 * 1024 * 1024;
constexpr qint64 kRecordLimit = 64 * 1024;
constexpr qint64 kDirectorySizesLimit = 16 * 1024 * 1024;
constexpr int kDeepest = 2048; // folders nested deeper than this are not walked
constexpr std::chrono::milliseconds kSizeBound = std::chrono::minutes(10);

// File systems that hold no user's Trash (kernel interfaces), and network file systems, where
// merely looking at the top of a dead mount can hold the scan for good.
const QSet<QByteArray>& skippedFileSystems() {
    static const QSet<QByteArray> types{
        "proc",       "sysfs",     "cgroup",      "cgroup2", "devpts",     "securityfs",
        "debugfs",    "tracefs",   "pstore",      "bpf",     "mqueue",     "hugetlbfs",
        "configfs",   "fusectl",   "binfmt_misc", "autofs",  "efivarfs",   "nfs",
        "nfs4",       "cifs",      "smb3",        "smbfs",   "9p",         "ceph",
        "fuse.sshfs", "glusterfs", "afs",         "nsfs",    "rpc_pipefs", "devtmpfs",
    };
    return types;
}

// A mount point as /proc/self/mounts writes it: space, tab, line break and backslash as octal.
QByteArray unescapedMountPoint(const QByteArray& field) {
    QByteArray out;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // An escape needs three characters after the backslash. In "/media/My\040Disk", 040 is
        // octal for 32, a space; i then skips the three digits and the loop steps past the
        // backslash. Anything that is not an octal number below 256 is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int value = field.mid(i + 1, 3).toInt(&ok, 8);
            if (ok && value < 256) {
                out.append(static_cast<char>(value));
                i += 3;
                continue;
            }
        }
        out.append(field[i]);
    }
    return out;
}

// Whether `path` is a real folder (not a link) owned by `uid`, with the sticky bit when asked.
bool ownFolder(const QString& path, uid_t uid, bool sticky = false, bool anyOwner = false) {
    struct stat info {};
    // lstat describes a link itself, so a link that leads to a folder fails the S_ISDIR test.
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    if (sticky && !(info.st_mode & S_ISVTX))
        return false;
    // With anyOwner set, `uid` plays no part, which is why some callers pass a placeholder for it.
    return anyOwner || info.st_uid == uid;
}

std::string errorText(int error) {
    return std::strerror(error);
}

// The names of the folder open as `fd`, "." and ".." left out; the descriptor stays open.
std::optional<std::vector<std::string>> namesIn(int fd) {
    // closedir closes the descriptor it was given, so the listing runs on a duplicate. The
    // duplicate shares its read position with `fd`: a second listing through the same descriptor
    // would start where the first ended, so each descriptor is listed only once here.
    const int copy = ::dup(fd);
    if (copy < 0)
        return std::nullopt;
    DIR* dir = ::fdopendir(copy);
    if (!dir) {
        ::close(copy);
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const struct dirent* entry = ::readdir(dir)) {
        // The name is copied because a later readdir may overwrite the entry.
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

// Gives the owner full access to the folder `name` of `parent` (described by `info`), so that
// its entries can be listed and removed. A link is never followed: the change applies to the
// entry itself, inside the folder being emptied.
void letOwnerEmpty(int parent, const std::string& name, const struct stat& info) {
    // Only the owner's own folders that lack a permission are changed: mode 0555 becomes 0755.
    // Without read permission the folder could not be opened for listing, and without write and
    // search permission its entries could not be removed. A failed change is ignored here, since
    // the steps that follow report their own errors.
    if (info.st_uid != ::geteuid() || (info.st_mode & S_IRWXU) == S_IRWXU)
        return;
    (void)::fchmodat(parent, name.c_str(), (info.st_mode & 07777) | S_IRWXU, AT_SYMLINK_NOFOLLOW);
}

// Removes the entry `name` of the folder open as `parent`, and, when it is a folder, everything
// in it first. Never follows a link. Returns "" when it is gone, else why not.
std::string removeEntry(int parent, const std::string& name, int depth) {
    struct stat info {};
    // An entry that has vanished meanwhile counts as removed, here and at both unlinkat calls
    // below, because the wanted state is reached.
    if (::fstatat(parent, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? std::string() : errorText(errno);
    if (!S_ISDIR(info.st_mode)) {
        if (::unlinkat(parent, name.c_str(), 0) != 0 && errno != ENOENT)
            return errorText(errno);
        return {};
    }
    // Items directly in the Trash have depth 0, so a folder at depth 2048 is still emptied and one
    // at 2049 is refused. This bounds the recursion, which also keeps one descriptor open per
    // level.
    if (depth > kDeepest)
        return "folders nested too deeply";
    // Has to come before openat, which needs read permission on the folder.
    letOwnerEmpty(parent, name, info);
    const UniqueFd folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    if (!folder.isValid() || ::fstat(folder.get(), &opened) != 0)
        return errorText(errno);
    // O_NOFOLLOW rules out a link but not another folder put under the same name after fstatat;
    // comparing device and inode catches that before anything inside is touched.
    if (opened.st_dev != info.st_dev || opened.st_ino != info.st_ino)
        return "it changed while being deleted";
    // All names are collected before the first removal, so deleting entries cannot disturb the
    // listing.
    const std::optional<std::vector<std::string>> names = namesIn(folder.get());
    if (!names)
        return errorText(errno);
    std::string firstError;
    // A failure does not stop the loop: the siblings are still removed, and only the first error
    // is kept. Each level puts its entry name in front, giving for example "sub: file: Permission
    // denied".
    for (const std::string& inner : *names) {
        const std::string error = removeEntry(folder.get(), inner, depth + 1);
        if (!error.empty() && firstError.empty())
            firstError = inner + ": " + error;
    }
    // With something left inside, removing the folder would fail as not empty and hide the real
    // reason.
    if (!firstError.empty())
        return firstError;
    if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        return errorText(errno);
    return {};
}

// The trashed name a directorysizes line is about: its last field, percent-encoded.
QByteArray directorySizesName(const QByteArray& line) {
    const QList<QByteArray> fields = line.split(' ');
    // A line such as "4096 17 my%20folder" yields "my folder". Fewer than three fields give an
    // empty name.
    return fields.size() >= 3 ? QByteArray::fromPercentEncoding(fields.last()) : QByteArray();
}

// Drops the lines of `trash`/directorysizes about `deleted`; a missing file is left missing.
void forgetDirectorySizes(const QString& trash, const QSet<QByteArray>& deleted) {
    const QString path = trash + QStringLiteral("/directorysizes");
    struct stat info {};
    // Only a regular file is rewritten; a link under this name is left alone.
    if (deleted.isEmpty() || ::lstat(QFile::encodeName(path).constData(), &info) != 0 ||
        !S_ISREG(info.st_mode))
        return;
    const std::optional<QByteArray> text = readWholeRegularFile(path, kDirectorySizesLimit);
    if (!text)
        return;
    QByteArray kept;
    for (const QByteArray& line : text->split('\n'))
        if (!line.isEmpty() && !deleted.contains(directorySizesName(line)))
            kept.append(line + '\n');
    // The file is written only when its text would change. A failed write is ignored, as the items
    // themselves are already deleted.
    if (kept != *text)
        (void)writeFileAtomically(path, kept);
}

// When the record of the trashed `name` says it was deleted; nullopt without a readable date.
std::optional<QDateTime> deletionDate(const QString& trash, const QString& name) {
    const std::optional<QByteArray> record = readWholeRegularFile(
        trash + QStringLiteral("/info/") + name + QStringLiteral(".trashinfo"), kRecordLimit);
    if (!record)
        return std::nullopt;
    for (const QByteArray& line : record->split('\n')) {
        if (!line.startsWith("DeletionDate="))
            continue;
        // 13 is the length of "DeletionDate=". A line whose date does not parse is passed over,
        // and a later one may still supply it.
        const QDateTime when = QDateTime::fromString(QString::fromUtf8(line.mid(13).trimmed()), Qt::ISODate);
        if (when.isValid())
            return when;
    }
    return std::nullopt;
}

} // namespace

QStringList trashFolders(const Host& host, uid_t uid) {
    QStringList trashes;
    const QString home =
        host.xdgFolderInHome(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("/.local/share")) +
        QStringLiteral("/Trash");
    // The home Trash must be reachable below the home but may have any owner, unlike the per-mount
    // folders further down, which must belong to `uid`.
    if (identityBelow(host.home(), home).isKnown() && ownFolder(home, uid, false, true))
        trashes.append(home);

    const std::optional<QByteArray> mounts =
        readWholeRegularFile(host.system(QStringLiteral("/proc/self/mounts")), kMountsLimit);
    if (!mounts)
        return trashes;
    const QString id = QString::number(uid);
    for (const QByteArray& line : mounts->split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        // The second field is the mount point and the third the file system type. The empty piece
        // after the last line break is dropped by the size check.
        if (fields.size() < 3 || skippedFileSystems().contains(fields[2]))
            continue;
        const std::optional<QString> point = decodedFileName(unescapedMountPoint(fields[1]));
        if (!point || !point->startsWith(QLatin1Char('/')))
            continue;
        // The mount point is mapped through the host, then trailing slashes go. The root itself
        // becomes an empty prefix, so that its candidates start with "/.Trash" and not "//.Trash".
        QString top = host.system(*point);
        while (top.size() > 1 && top.endsWith(QLatin1Char('/')))
            top.chop(1);
        const QString prefix = top == QLatin1String("/") ? QString() : top;
        const QString shared = prefix + QStringLiteral("/.Trash");
        // For user 1000 and a mount at /mnt/usb these are /mnt/usb/.Trash/1000 and
        // /mnt/usb/.Trash-1000.
        const QString candidates[] = {shared + QLatin1Char('/') + id,
                                      prefix + QStringLiteral("/.Trash-") + id};
        for (const QString& trash : candidates) {
            // A mount point can be listed more than once; its Trash is added a single time, so its
            // contents are not counted twice.
            if (trashes.contains(trash) || !ownFolder(trash, uid))
                continue;
            if (trash.startsWith(shared + QLatin1Char('/')) && !ownFolder(shared, uid, true, true))
                continue; // .Trash is shared only when an administrator made it sticky
            trashes.append(trash);
        }
    }
    return trashes;
}

Contents survey(const QStringList& trashes, const Host& host, const ScanLimits& limits) {
    Contents contents;
    QStringList paths;
    for (const QString& trash : trashes) {
        // A stopped survey returns empty Contents, not totals covering only some of the folders.
        if (limits.stopped())
            return {};
        const QString files = trash + QStringLiteral("/files");
        if (!ownFolder(files, 0, false, true))
            continue;
        const FolderListing listing = listFolderEntries(files);
        // Names that cannot be decoded count as items, but only the decodable ones get a path and
        // so enter the size and the oldest date.
        contents.items += listing.names.size() + listing.undecodable();
        for (const QString& name : listing.names) {
            paths.append(files + QLatin1Char('/') + name);
            const std::optional<QDateTime> when = deletionDate(trash, name);
            if (when && (!contents.oldestDeletion || *when < *contents.oldestDeletion))
                contents.oldestDeletion = when;
        }
    }
    // The paths of all the Trash folders are measured in one call, under a bound of ten minutes.
    for (const qint64 size : calcDirSizes(paths, host, limits.forRun(kSizeBound)))
        contents.size += size;
    if (limits.stopped())
        return {};
    return contents;
}

Emptied empty(const QStringList& trashes, const std::function<void(qsizetype, qsizetype)>& progress,
              const std::optional<QDateTime>& trashedBy) {
    struct Opened {
        QString path;
        UniqueFd files;
        UniqueFd info;
        std::vector<std::string> names;
    };
    // The first pass opens and lists every Trash before anything is deleted, so `total` is final
    // at the first progress call. The `files` and `info` descriptors stay open for the second
    // pass.
    std::vector<Opened> opened;
    qsizetype total = 0;
    for (const QString& trash : trashes) {
        const UniqueFd folder(
            ::open(QFile::encodeName(trash).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.isValid())
            continue;
        Opened one{trash,
                   UniqueFd(::openat(folder.get(), "files", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)),
                   UniqueFd(::openat(folder.get(), "info", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)),
                   {}};
        // Without a `files` folder there is nothing to empty; a missing `info` folder only means
        // that no records are removed.
        if (!one.files.isValid())
            continue;
        one.names = namesIn(one.files.get()).value_or(std::vector<std::string>{});
        // Items deleted after `trashedBy` are kept. One deleted at exactly that moment goes, and
        // so does one without a readable date or with an undecodable name.
        if (trashedBy)
            std::erase_if(one.names, [&](const std::string& name) {
                const std::optional<QString> text = decodedFileName(QByteArray::fromStdString(name));
                const std::optional<QDateTime> when = text ? deletionDate(trash, *text) : std::nullopt;
                return when && *when > *trashedBy;
            });
        total += static_cast<qsizetype>(one.names.size());
        opened.push_back(std::move(one));
    }

    Emptied result;
    qsizetype done = 0;
    for (Opened& trash : opened) {
        QSet<QByteArray> deleted;
        for (const std::string& name : trash.names) {
            const std::string error = removeEntry(trash.files.get(), name, 0);
            if (error.empty()) {
                ++result.deleted;
                deleted.insert(QByteArray::fromStdString(name));
                // The record goes only after its item: if the run breaks off in between, what
                // remains is a record without an item, which the sweep below removes on a later
                // run.
                if (trash.info.isValid())
                    (void)::unlinkat(trash.info.get(), (name + ".trashinfo").c_str(), 0);
            } else {
                result.failures.append(escapedFileName(QByteArray::fromStdString(name)) +
                                       QStringLiteral(": ") + QString::fromStdString(error));
            }
            // Failures advance the count too, so `done` reaches `total` at the end.
            if (progress)
                progress(++done, total);
        }
        // Records whose item is already gone describe nothing; the Trash's own tools would still
        // list them.
        if (trash.info.isValid()) {
            for (const std::string& record : namesIn(trash.info.get()).value_or(std::vector<std::string>{})) {
                constexpr std::string_view suffix = ".trashinfo";
                // A file called just ".trashinfo" names no item and is left alone.
                if (record.size() <= suffix.size() || !record.ends_with(suffix))
                    continue;
                const std::string item = record.substr(0, record.size() - suffix.size());
                struct stat info {};
                // Only a definite "no such entry" removes the record; after any other error the
                // item may still exist. Items kept because of `trashedBy` are found here and keep
                // their records.
                if (::fstatat(trash.files.get(), item.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 &&
                    errno == ENOENT)
                    (void)::unlinkat(trash.info.get(), record.c_str(), 0);
            }
        }
        forgetDirectorySizes(trash.path, deleted);
    }
    return result;
}

} // namespace lintbrook::trashbin
