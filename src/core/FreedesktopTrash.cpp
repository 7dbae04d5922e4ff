#include "core/FreedesktopTrash.h"

#include "core/PathReach.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <vector>

namespace lintbrook::fdtrash {

namespace {

// An item that cannot be moved; the text says why.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string errnoText(int error) {
    return std::strerror(error);
}

// Which mount a folder is on. The device alone cannot tell two bind mounts of one file system apart,
// and rename() fails between them, so the mount id is compared as well where the kernel gives it.
struct Mount {
    dev_t device = 0;
    std::optional<unsigned long long> id;

    [[nodiscard]] bool operator==(const Mount& other) const {
        return device == other.device && (!id || !other.id || *id == *other.id);
    }
};

std::optional<Mount> mountOf(int dirfd, const char* path, int flags) {
    struct statx info {};
    if (::statx(dirfd, path, flags, STATX_BASIC_STATS | STATX_MNT_ID, &info) != 0)
        return std::nullopt;
    Mount mount{makedev(info.stx_dev_major, info.stx_dev_minor), std::nullopt};
    if (info.stx_mask & STATX_MNT_ID)
        mount.id = info.stx_mnt_id;
    return mount;
}

std::optional<Mount> mountOf(int fd) {
    return mountOf(fd, "", AT_EMPTY_PATH);
}

std::optional<Mount> mountOf(const std::string& path) {
    return mountOf(AT_FDCWD, path.c_str(), 0);
}

// Who may own a folder on the way to a Trash.
enum class Owner {
    user,       // the Trash folders themselves: only the user
    userOrRoot, // folders above them in the home (a root-owned ~/.local is seen in the wild)
};

// Opens (creating when missing, mode 0700 and owned by the user) the folder `name` inside `parent`.
// The folder itself must not be a link; a folder above the Trash inside the home may be a link to a
// folder of the user's own (dotfiles kept on another disk), never to one of someone else.
UniqueFd openFolder(int parent, const std::string& name, const User& user, Owner owner,
                    const std::string& shown) {
    bool created = ::mkdirat(parent, name.c_str(), 0700) == 0;
    if (!created && errno != EEXIST)
        throw Refusal(shown + ": cannot create it: " + errnoText(errno));
    UniqueFd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    bool throughLink = false;
    if (!fd.isValid() && (errno == ELOOP || errno == ENOTDIR)) {
        struct stat entry {};
        if (::fstatat(parent, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
            throw Refusal(shown + ": " + errnoText(errno));
        if (!S_ISLNK(entry.st_mode))
            throw Refusal(shown + " is not a folder");
        if (owner != Owner::userOrRoot)
            throw Refusal(shown + " is a link; refusing to follow it");
        fd = UniqueFd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        throughLink = true;
    }
    if (!fd.isValid())
        throw Refusal(shown + ": " + errnoText(errno));
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0)
        throw Refusal(shown + ": " + errnoText(errno));
    if (created && info.st_uid == ::geteuid() && info.st_uid != user.uid) {
        if (::fchown(fd.get(), user.uid, user.gid) != 0)
            throw Refusal(shown + ": cannot give it to its user: " + errnoText(errno));
        info.st_uid = user.uid;
    }
    const bool ownerAllowed =
        info.st_uid == user.uid || (owner == Owner::userOrRoot && !throughLink && info.st_uid == 0);
    if (!ownerAllowed)
        throw Refusal(shown + (throughLink ? " links to a folder" : " is a folder") + " owned by uid " +
                      std::to_string(info.st_uid) + ", not by uid " + std::to_string(user.uid));
    return fd;
}

// One Trash: where the items go, where their records go, and the mount it is on.
struct Trash {
    UniqueFd files;
    UniqueFd info;
    Mount mount;
};

Trash openTrash(int container, const std::string& name, const User& user, const std::string& shown) {
    UniqueFd trash = openFolder(container, name, user, Owner::user, shown);
    Trash result;
    result.files = openFolder(trash.get(), "files", user, Owner::user, shown + "/files");
    result.info = openFolder(trash.get(), "info", user, Owner::user, shown + "/info");
    const std::optional<Mount> mount = mountOf(result.files.get());
    if (!mount)
        throw Refusal(shown + "/files: " + errnoText(errno));
    result.mount = *mount;
    return result;
}

// Opens `folder` (absolute) with every missing folder on its way made, following links: a data
// folder the user named outside the home is the user's own choice.
UniqueFd openMadeFolder(const std::string& folder) {
    for (std::size_t slash = folder.find('/', 1); slash != std::string::npos;
         slash = folder.find('/', slash + 1))
        ::mkdir(folder.substr(0, slash).c_str(), 0700);
    ::mkdir(folder.c_str(), 0700);
    UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!fd.isValid())
        throw Refusal(folder + ": " + errnoText(errno));
    return fd;
}

// The user's home Trash, $dataHome/Trash. Inside the home each folder on its way is opened as
// openFolder checks it, from the home down; a data folder elsewhere is taken as it is.
Trash openHomeTrash(const User& user) {
    UniqueFd container;
    const std::optional<std::vector<std::string>> parts = reach::componentsBelow(user.home, user.dataHome);
    if (parts && !parts->empty()) {
        container = UniqueFd(::open(user.home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!container.isValid())
            throw Refusal("the home folder " + user.home + ": " + errnoText(errno));
        std::string shown = user.home;
        for (const std::string& part : *parts) {
            shown += "/" + part;
            container = openFolder(container.get(), part, user, Owner::userOrRoot, shown);
        }
    } else {
        container = openMadeFolder(user.dataHome);
    }
    return openTrash(container.get(), "Trash", user, user.dataHome + "/Trash");
}

// The Trash at the top of the mount `topdir`: the shared $topdir/.Trash/$uid when an administrator
// made $topdir/.Trash a real folder with the sticky bit, else $topdir/.Trash-$uid.
Trash openTopdirTrash(const std::string& topdir, const Mount& expected, const User& user) {
    UniqueFd top(::open(topdir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!top.isValid())
        throw Refusal(topdir + ": " + errnoText(errno));
    // The walk that found the top of the mount went by path names; make sure they still lead there.
    const std::optional<Mount> mount = mountOf(top.get());
    if (!mount || !(*mount == expected))
        throw Refusal(topdir + " is no longer the top of the item's mount");
    const std::string slash = topdir == "/" ? "" : topdir;
    const std::string uid = std::to_string(user.uid);

    UniqueFd shared(::openat(top.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (shared.isValid() && ::fstat(shared.get(), &info) == 0 && (info.st_mode & S_ISVTX)) {
        try {
            return openTrash(shared.get(), uid, user, slash + "/.Trash/" + uid);
        } catch (const Refusal&) {
            // A shared Trash that cannot take this user's items: the user's own one below.
        }
    }
    return openTrash(top.get(), ".Trash-" + uid, user, slash + "/.Trash-" + uid);
}

// The folder of `path` that is the top of the mount `mount` is on.
std::string topOfMount(std::string path, const Mount& mount) {
    while (path != "/") {
        const std::size_t slash = path.rfind('/');
        const std::string up = slash == 0 ? std::string("/") : path.substr(0, slash);
        const std::optional<Mount> upMount = mountOf(up);
        if (!upMount || !(*upMount == mount))
            return path;
        path = up;
    }
    return path;
}

// A path as a .trashinfo stores it: every byte but unreserved characters and "/" percent-encoded.
std::string percentEncoded(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (const unsigned char c : path) {
        const bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 0xF];
        }
    }
    return out;
}

std::string deletionDate() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// The item's name in the Trash, short enough that "<name>.<n>.trashinfo" still fits in a name,
// cut where a UTF-8 character starts.
std::string trashName(const std::string& base) {
    constexpr std::size_t room = NAME_MAX - sizeof(".trashinfo") - 7;
    if (base.size() <= room)
        return base;
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
        --cut;
    return base.substr(0, cut);
}

bool writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Records the item in `trash` under a name no other item there has, then renames it into files/.
// The record is made first (O_EXCL on its name is the only atomic claim of a name in a Trash); when
// the rename fails the record goes again, so nothing points at an item that is not there.
void moveInto(int parent, const std::string& base, const std::string& recorded, const Trash& trash,
              const User& user) {
    const std::string record =
        "[Trash Info]\nPath=" + percentEncoded(recorded) + "\nDeletionDate=" + deletionDate() + "\n";
    const std::string name = trashName(base);
    for (int n = 1; n < 100000; ++n) {
        const std::string candidate = n == 1 ? name : name + "." + std::to_string(n);
        const std::string infoName = candidate + ".trashinfo";
        UniqueFd info(::openat(trash.info.get(), infoName.c_str(),
                               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!info.isValid()) {
            if (errno == EEXIST)
                continue;
            throw Refusal("cannot write its Trash record: " + errnoText(errno));
        }
        const auto dropRecord = [&] { ::unlinkat(trash.info.get(), infoName.c_str(), 0); };
        if (::fchown(info.get(), user.uid, user.gid) != 0 || !writeAll(info.get(), record) ||
            ::fsync(info.get()) != 0) {
            const int error = errno;
            dropRecord();
            throw Refusal("cannot write its Trash record: " + errnoText(error));
        }
        info = UniqueFd();

        // Never over an item already in files/ (one left there without a record, say).
        if (::renameat2(parent, base.c_str(), trash.files.get(), candidate.c_str(), RENAME_NOREPLACE) == 0)
            return;
        int error = errno;
        if (error == EINVAL) { // a file system without RENAME_NOREPLACE (or a folder into itself)
            struct stat existing {};
            if (::fstatat(trash.files.get(), candidate.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0)
                error = EEXIST;
            else if (::renameat(parent, base.c_str(), trash.files.get(), candidate.c_str()) == 0)
                return;
            else
                error = errno;
        }
        dropRecord();
        if (error == EEXIST)
            continue;
        if (error == EXDEV)
            throw Refusal("it is on another file system than its Trash (not copied)");
        throw Refusal("cannot move it into the Trash: " + errnoText(error));
    }
    throw Refusal("no free name in the Trash");
}

// Where the folder open as `fd` is now, as the kernel names it: no link in it, whatever path
// led there.
std::optional<std::string> currentPathOf(int fd) {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::vector<char> buffer(PATH_MAX + 1);
    const ssize_t length = ::readlink(link.c_str(), buffer.data(), buffer.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= buffer.size() || buffer[0] != '/')
        return std::nullopt;
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

} // namespace

struct Mover::State {
    User user;
    std::optional<Mount> homeMount;
    std::optional<Trash> home;
    std::optional<std::string> homeRefusal;

    // The home Trash when it is on `mount`; null when the item belongs in its mount's own Trash.
    // Throws when the item belongs in the home Trash but that cannot be used.
    const Trash* homeTrash(const Mount& mount) {
        if (!homeMount) {
            // Where the home Trash is or would be made, judged by its deepest folder that exists:
            // this only chooses the Trash; opening it checks every folder on the way. A planted
            // link in place of Trash itself counts where it lies, so that the item is refused
            // rather than sent to another Trash.
            homeMount = mountOf(AT_FDCWD, (user.dataHome + "/Trash").c_str(), AT_SYMLINK_NOFOLLOW);
            for (std::string folder = user.dataHome; !homeMount && !folder.empty();) {
                homeMount = mountOf(folder);
                if (folder == user.home || folder == "/")
                    break;
                const std::size_t slash = folder.rfind('/');
                folder = slash == 0 ? std::string("/") : folder.substr(0, slash);
            }
        }
        // Without a home there is no telling which Trash the user would look in: move nothing.
        if (!homeMount)
            throw Refusal("the home folder " + user.home + " is missing");
        if (!(*homeMount == mount))
            return nullptr;
        if (!home && !homeRefusal) {
            try {
                home = openHomeTrash(user);
            } catch (const Refusal& refusal) {
                homeRefusal = refusal.what();
            }
        }
        if (!home)
            throw Refusal(*homeRefusal);
        if (!(home->mount == mount))
            throw Refusal(user.dataHome + "/Trash moved to another file system");
        return &*home;
    }
};

Mover::Mover(User user)
    : m_state(std::make_unique<State>()) {
    m_state->user = std::move(user);
}

Mover::~Mover() = default;

std::string Mover::move(int parent, const std::string& name) {
    try {
        if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos)
            throw Refusal("not a name of an item");
        struct stat item {};
        if (::fstatat(parent, name.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0)
            throw Refusal(errnoText(errno));
        const std::optional<Mount> mount = mountOf(parent);
        if (!mount)
            throw Refusal(errnoText(errno));
        // A Trash at the top of a mount records the item's place relative to that top, which only
        // the folder's real place tells; the home Trash records the same real place.
        const std::optional<std::string> parentPath = currentPathOf(parent);
        if (!parentPath)
            throw Refusal("cannot tell where its folder is");
        const std::string original = (*parentPath == "/" ? std::string() : *parentPath) + "/" + name;
        if (const Trash* home = m_state->homeTrash(*mount)) {
            moveInto(parent, name, original, *home, m_state->user);
            return {};
        }
        const std::string topdir = topOfMount(*parentPath, *mount);
        const Trash trash = openTopdirTrash(topdir, *mount, m_state->user);
        moveInto(parent, name, original.substr(topdir == "/" ? 1 : topdir.size() + 1), trash, m_state->user);
        return {};
    } catch (const Refusal& refusal) {
        return refusal.what();
    }
}

} // namespace lintbrook::fdtrash
