// lintbrook-trash-helper: moves items into one user's Trash, in the freedesktop.org Trash layout,
// with the rights it was started with. The app runs it through pkexec for the items the user could
// not move alone, so that they land in the user's own Trash, where the user sees and can restore
// them, and not in root's.
//
//   lintbrook-trash-helper [--uid UID] [--home DIR] -- DEVICE:INODE PATH [DEVICE:INODE PATH]...
//
// Each item comes with the device and inode the program recorded when it offered it. The item is
// reached from the user's home one component at a time without following a link (one outside the
// home through its parent folder's own path) and moved only when it is still that file: a path
// swapped between the program's look and this move moves nothing.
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
#include "core/FreedesktopTrash.h"
#include "core/PathReach.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <pwd.h>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace lintbrook;

namespace {

constexpr const char* kName = "lintbrook-trash-helper";

// An item that cannot be moved; the text says why.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Trasher {
public:
    explicit Trasher(fdtrash::User user)
        : m_home(user.home)
        , m_mover(std::move(user)) {}

    // Moves the item at `path` when it is still the file `identity` names: reached from the home
    // without following a link below it (through its parent's own path when it lies outside the
    // home), so a folder on its way swapped for a link, or the item swapped for another file,
    // since the program looked at it moves nothing.
    void trash(const std::string& path, const FileIdentity& identity) {
        if (path.empty() || path.front() != '/')
            throw Refusal("not an absolute path");
        if (path == "/")
            throw Refusal("the root folder cannot go to the Trash");
        reach::Entry entry;
        switch (reach::recorded(m_home, path, identity, entry)) {
        case reach::Outcome::reached:
            break;
        case reach::Outcome::missing:
            throw Refusal(std::strerror(ENOENT));
        case reach::Outcome::refused:
            throw Refusal("not the item that was offered (a link on its way, or another file now)");
        }
        const std::string refusal = m_mover.move(entry.parent.get(), entry.name);
        if (!refusal.empty())
            throw Refusal(refusal);
    }

private:
    std::string m_home;
    fdtrash::Mover m_mover;
};

// A user id as given on the command line or in PKEXEC_UID. The largest value, (uid_t)-1, is no
// user: chown() takes it as "leave the owner as it is", so a Trash made for it would be root's.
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
    return refuse("usage: lintbrook-trash-helper [--uid UID] [--home DIR] -- DEVICE:INODE PATH...");
}

} // namespace

int main(int argc, char** argv) {
    // What is created is the user's alone: folders 0700, records 0600.
    ::umask(077);

    std::optional<uid_t> uidOption;
    const char* homeOption = nullptr;
    std::vector<std::pair<FileIdentity, std::string>> items;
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
    if ((argc - i) % 2 != 0)
        return usage();
    for (; i < argc; i += 2) {
        const std::optional<FileIdentity> identity = parseIdentity(argv[i]);
        if (!identity)
            return refuse(std::string("not a device and inode: ") + argv[i]);
        items.emplace_back(*identity, argv[i + 1]);
    }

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

    fdtrash::User user;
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
    // $XDG_DATA_HOME is not the user's here (under pkexec the environment is root's), so the home
    // Trash is in the default place, with the home from the user database.
    user.dataHome = (user.home == "/" ? std::string() : user.home) + "/.local/share";

    Trasher trasher(user);
    int status = 0;
    for (const auto& [identity, path] : items) {
        try {
            trasher.trash(path, identity);
        } catch (const Refusal& refusal) {
            std::fprintf(stderr, "%s: %s: %s\n", kName, path.c_str(), refusal.what());
            status = 1;
        }
    }
    return status;
}
