// lintbrook-trash-helper: moves items into one user's Trash, in the freedesktop.org Trash layout,
// with the rights it was started with. The app runs it through pkexec for the items the user could
// not move alone, so that they land in the user's own Trash, where the user sees and can restore
// them, and not in root's.
//
//   lintbrook-trash-helper [--uid UID] [--home DIR] -- PATH...
//
// Under pkexec the asking user is PKEXEC_UID, which pkexec itself sets: a different --uid is
// refused, so a caller cannot fill another user's Trash, and so is --home, which only lets tests
// run without pkexec point the helper at a throw-away home. Without PKEXEC_UID only root may name
// a user other than itself.
//
// Each item is renamed into the Trash, never copied: its owner, mode and content stay as they are,
// and an item on another file system than its Trash stays where it is. Nothing is followed through
// a link: a link item is moved as a link, and a Trash folder that is a link or belongs to someone
// else is refused.
//
// Exit status: 0 when every item was moved, 1 when some were not (one line each on stderr), 2 when
// the command line or the user was refused (nothing moved).
//
// Plain C++ and POSIX only: the less a program run as root links, the less there is to trust.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr const char* kName = "lintbrook-trash-helper";

// An item that cannot be moved; the text says why.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string errnoText(int error) {
    return std::strerror(error);
}

// An open file descriptor, closed when it goes.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd)
        : m_fd(fd) {}
    Fd(Fd&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1)) {}
    Fd& operator=(Fd&& other) noexcept {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    [[nodiscard]] int get() const { return m_fd; }
    [[nodiscard]] bool valid() const { return m_fd >= 0; }

private:
    int m_fd = -1;
};

struct User {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string home;
};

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
Fd openFolder(int parent, const std::string& name, const User& user, Owner owner, const std::string& shown) {
    bool created = ::mkdirat(parent, name.c_str(), 0700) == 0;
    if (!created && errno != EEXIST)
        throw Refusal(shown + ": cannot create it: " + errnoText(errno));
    Fd fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    bool throughLink = false;
    if (!fd.valid() && (errno == ELOOP || errno == ENOTDIR)) {
        struct stat entry {};
        if (::fstatat(parent, name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
            throw Refusal(shown + ": " + errnoText(errno));
        if (!S_ISLNK(entry.st_mode))
            throw Refusal(shown + " is not a folder");
        if (owner != Owner::userOrRoot)
            throw Refusal(shown + " is a link; refusing to follow it");
        fd = Fd(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        throughLink = true;
    }
    if (!fd.valid())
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
    Fd files;
    Fd info;
    Mount mount;
};

Trash openTrash(int container, const std::string& name, const User& user, const std::string& shown) {
    Fd trash = openFolder(container, name, user, Owner::user, shown);
    Trash result;
    result.files = openFolder(trash.get(), "files", user, Owner::user, shown + "/files");
    result.info = openFolder(trash.get(), "info", user, Owner::user, shown + "/info");
    const std::optional<Mount> mount = mountOf(result.files.get());
    if (!mount)
        throw Refusal(shown + "/files: " + errnoText(errno));
    result.mount = *mount;
    return result;
}

// The user's home Trash. $XDG_DATA_HOME is not the user's here (under pkexec the environment is
// root's), so it is the default place, ~/.local/share/Trash, with the home from the user database.
Trash openHomeTrash(const User& user) {
    Fd home(::open(user.home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!home.valid())
        throw Refusal("the home folder " + user.home + ": " + errnoText(errno));
    const Fd local = openFolder(home.get(), ".local", user, Owner::userOrRoot, user.home + "/.local");
    const Fd share = openFolder(local.get(), "share", user, Owner::userOrRoot, user.home + "/.local/share");
    return openTrash(share.get(), "Trash", user, user.home + "/.local/share/Trash");
}

// The Trash at the top of the mount `topdir`: the shared $topdir/.Trash/$uid when an administrator
// made $topdir/.Trash a real folder with the sticky bit, else $topdir/.Trash-$uid.
Trash openTopdirTrash(const std::string& topdir, const Mount& expected, const User& user) {
    Fd top(::open(topdir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!top.valid())
        throw Refusal(topdir + ": " + errnoText(errno));
    // The walk that found the top of the mount went by path names; make sure they still lead there.
    const std::optional<Mount> mount = mountOf(top.get());
    if (!mount || !(*mount == expected))
        throw Refusal(topdir + " is no longer the top of the item's mount");
    const std::string slash = topdir == "/" ? "" : topdir;
    const std::string uid = std::to_string(user.uid);

    Fd shared(::openat(top.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (shared.valid() && ::fstat(shared.get(), &info) == 0 && (info.st_mode & S_ISVTX)) {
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
        Fd info(::openat(trash.info.get(), infoName.c_str(),
                         O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!info.valid()) {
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
        info = Fd();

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

class Trasher {
public:
    explicit Trasher(User user)
        : m_user(std::move(user)) {}

    void trash(const std::string& given) {
        if (given.empty() || given.front() != '/')
            throw Refusal("not an absolute path");
        std::string path = given;
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        if (path == "/")
            throw Refusal("the root folder cannot go to the Trash");
        const std::size_t slash = path.rfind('/');
        const std::string base = path.substr(slash + 1);
        if (base == "." || base == "..")
            throw Refusal("not a name of an item");

        // The folder holding the item, with links resolved: a Trash at the top of a mount records
        // the item's place relative to that top, which only a resolved path tells.
        const std::string parentGiven = slash == 0 ? std::string("/") : path.substr(0, slash);
        char* resolved = ::realpath(parentGiven.c_str(), nullptr);
        if (!resolved)
            throw Refusal(errnoText(errno));
        const std::string parentPath = resolved;
        std::free(resolved);
        const Fd parent(::open(parentPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!parent.valid())
            throw Refusal(errnoText(errno));
        struct stat item {};
        if (::fstatat(parent.get(), base.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0)
            throw Refusal(errnoText(errno));
        const std::optional<Mount> mount = mountOf(parent.get());
        if (!mount)
            throw Refusal(errnoText(errno));
        const std::string original = (parentPath == "/" ? std::string() : parentPath) + "/" + base;

        if (const Trash* home = homeTrash(*mount)) {
            moveInto(parent.get(), base, original, *home, m_user);
            return;
        }
        const std::string topdir = topOfMount(parentPath, *mount);
        const Trash trash = openTopdirTrash(topdir, *mount, m_user);
        const std::string relative = original.substr(topdir == "/" ? 1 : topdir.size() + 1);
        moveInto(parent.get(), base, relative, trash, m_user);
    }

private:
    User m_user;
    std::optional<Mount> m_homeMount;
    std::optional<Trash> m_home;
    std::optional<std::string> m_homeRefusal;

    // The home Trash when it is on `mount`; null when the item belongs in its mount's own Trash.
    // Throws when the item belongs in the home Trash but that cannot be used.
    const Trash* homeTrash(const Mount& mount) {
        if (!m_homeMount) {
            // Where the home Trash is or would be made, judged by its deepest folder that exists:
            // this only chooses the Trash; opening it checks every folder on the way. A planted
            // link in place of Trash itself counts where it lies, so that the item is refused
            // rather than sent to another Trash.
            m_homeMount =
                mountOf(AT_FDCWD, (m_user.home + "/.local/share/Trash").c_str(), AT_SYMLINK_NOFOLLOW);
            for (const char* sub : {"/.local/share", "/.local", ""}) {
                if (m_homeMount)
                    break;
                m_homeMount = mountOf(m_user.home + sub);
            }
        }
        // Without a home there is no telling which Trash the user would look in: move nothing.
        if (!m_homeMount)
            throw Refusal("the home folder " + m_user.home + " is missing");
        if (!(*m_homeMount == mount))
            return nullptr;
        if (!m_home && !m_homeRefusal) {
            try {
                m_home = openHomeTrash(m_user);
            } catch (const Refusal& refusal) {
                m_homeRefusal = refusal.what();
            }
        }
        if (!m_home)
            throw Refusal(*m_homeRefusal);
        if (!(m_home->mount == mount))
            throw Refusal(m_user.home + "/.local/share/Trash moved to another file system");
        return &*m_home;
    }
};

std::optional<uid_t> parseUid(const char* text) {
    if (!text || !*text)
        return std::nullopt;
    unsigned long long value = 0;
    for (const char* c = text; *c; ++c) {
        if (*c < '0' || *c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(*c - '0');
        if (value >= static_cast<uid_t>(-1))
            return std::nullopt;
    }
    return static_cast<uid_t>(value);
}

int refuse(const std::string& why) {
    std::fprintf(stderr, "%s: %s\n", kName, why.c_str());
    return 2;
}

int usage() {
    return refuse("usage: lintbrook-trash-helper [--uid UID] [--home DIR] -- PATH...");
}

} // namespace

int main(int argc, char** argv) {
    // What is created is the user's alone: folders 0700, records 0600.
    ::umask(077);

    std::optional<uid_t> uidOption;
    const char* homeOption = nullptr;
    std::vector<std::string> paths;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (arg == "--uid" && i + 1 < argc) {
            uidOption = parseUid(argv[++i]);
            if (!uidOption)
                return refuse(std::string("not a user id: ") + argv[i]);
        } else if (arg == "--home" && i + 1 < argc) {
            homeOption = argv[++i];
        } else {
            return usage();
        }
    }
    for (; i < argc; ++i)
        paths.emplace_back(argv[i]);

    uid_t uid = ::getuid();
    if (const char* asking = std::getenv("PKEXEC_UID")) {
        const std::optional<uid_t> pkexecUid = parseUid(asking);
        if (!pkexecUid)
            return refuse("PKEXEC_UID is not a user id");
        if (uidOption && *uidOption != *pkexecUid)
            return refuse("--uid " + std::to_string(*uidOption) + " is not the asking user " +
                          std::to_string(*pkexecUid));
        if (homeOption)
            return refuse("--home is not accepted under pkexec");
        uid = *pkexecUid;
    } else if (uidOption) {
        if (::getuid() != 0 && *uidOption != ::getuid())
            return refuse("only root may move items into another user's Trash");
        uid = *uidOption;
    }

    User user;
    user.uid = uid;
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
    if (found) {
        user.gid = found->pw_gid;
        user.home = found->pw_dir;
    } else if (homeOption) {
        user.gid = uid; // a test's made-up user
    } else {
        return refuse("no user with id " + std::to_string(uid));
    }
    if (homeOption)
        user.home = homeOption;
    if (user.home.empty() || user.home.front() != '/')
        return refuse("the home folder is not an absolute path: " + user.home);

    Trasher trasher(user);
    int status = 0;
    for (const std::string& path : paths) {
        try {
            trasher.trash(path);
        } catch (const Refusal& refusal) {
            std::fprintf(stderr, "%s: %s: %s\n", kName, path.c_str(), refusal.what());
            status = 1;
        }
    }
    return status;
}
