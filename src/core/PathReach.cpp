/*
 * Checks a path as text first, then opens its folders one by one, each relative to the descriptor
 * of the one before, so that a later change to the path's text meaning cannot redirect the walk.
 * The result is the parent's descriptor plus the entry's name, which lets a caller act on the
 * entry without resolving the path again. below and throughParent differ in how the parent is
 * reached, and recorded picks between them and then compares identities. Walker applies the same
 * step but keeps its folders open between calls.
 */
#include "core/PathReach.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace lintbrook {

namespace {

// Opened only to be looked up in: O_PATH needs no read permission on the folder. Where the
// platform has no O_PATH a plain read-only open does the same job.
#ifdef O_PATH
constexpr int kLookupOnly = O_PATH;
#else
constexpr int kLookupOnly = O_RDONLY;
#endif

// Accepts decimal digits alone, with no sign or spaces. The largest 64-bit value has 20 digits,
// hence the length limit.
bool parseNumber(const std::string& text, std::uint64_t& value) {
    if (text.empty() || text.size() > 20)
        return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so the value cannot wrap. At 1844674407370955161 a next digit
        // of 5 still fits and gives the maximum, while 6 lowers the limit to 1844674407370955160
        // and is rejected.
        if (value > (UINT64_MAX - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    return true;
}

} // namespace

void UniqueFd::reset() {
    if (m_fd >= 0)
        ::close(m_fd);
    // Marking it empty makes a second reset, or the destructor after a reset, do nothing.
    m_fd = -1;
}

FileIdentity identityFromStat(const struct stat& info) {
    return {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

std::string identityText(const FileIdentity& identity) {
    return std::to_string(identity.device) + ':' + std::to_string(identity.inode);
}

std::optional<FileIdentity> parseIdentity(const std::string& text) {
    const std::size_t colon = text.find(':');
    FileIdentity identity;
    // Text such as "1:2:3" fails too, because the part after the first colon still contains a
    // non-digit.
    if (colon == std::string::npos || !parseNumber(text.substr(0, colon), identity.device) ||
        !parseNumber(text.substr(colon + 1), identity.inode) || !identity.isKnown())
        return std::nullopt;
    return identity;
}

namespace reach {

bool isInside(const std::string& path, const std::string& folder) {
    // The general test below expects a slash right after the folder's text, which "/" already ends
    // with, so it needs its own case.
    if (folder == "/")
        return !path.empty() && path.front() == '/';
    // Requiring the slash keeps /home/anna/x from counting as inside /home/ann.
    return path == folder || (path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
                              path[folder.size()] == '/');
}

std::optional<std::vector<std::string>> componentsBelow(const std::string& root, const std::string& path) {
    if (root.empty() || root.front() != '/' || !isInside(path, root))
        return std::nullopt;
    // When path equals root, size plus one would lie past the end and substr would throw; the
    // minimum gives an empty rest instead.
    const std::string rest =
        root == "/" ? path.substr(1) : path.substr(std::min(path.size(), root.size() + 1));
    std::vector<std::string> parts;
    if (rest.empty())
        return parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = rest.find('/', start);
        std::string part = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // An empty part comes from a doubled or trailing slash, so "a//b" and "a/" are refused
        // rather than normalised.
        if (part.empty() || part == "." || part == "..")
            return std::nullopt;
        parts.push_back(std::move(part));
        if (slash == std::string::npos)
            return parts;
        start = slash + 1;
    }
}

UniqueFd openFolder(const std::string& path) {
    return UniqueFd(::open(path.c_str(), kLookupOnly | O_DIRECTORY | O_CLOEXEC));
}

namespace {

// One step of a walk: the folder `part` in `folder`, opened only if it is a real folder (not a link).
Outcome stepInto(int folder, const std::string& part, UniqueFd& next) {
    // Looked at before it is opened: a link on the way is refused, whatever it leads to.
    struct stat info {};
    // Any failure of the lookup counts as missing, including one caused by permissions.
    if (::fstatat(folder, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return Outcome::missing;
    if (S_ISLNK(info.st_mode))
        return Outcome::refused;
    if (!S_ISDIR(info.st_mode))
        return Outcome::missing;
    // O_NOFOLLOW: a component swapped for a link since the look fails to open here.
    next = UniqueFd(::openat(folder, part.c_str(), kLookupOnly | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat opened {};
    // These two error codes mean the component stopped being a real folder after the look above,
    // so the walk is refused instead of reported as missing.
    if (!next.isValid() || ::fstat(next.get(), &opened) != 0)
        return errno == ELOOP || errno == ENOTDIR ? Outcome::refused : Outcome::missing;
    if (!S_ISDIR(opened.st_mode))
        return Outcome::refused;
    return Outcome::reached;
}

} // namespace

Outcome walk(UniqueFd start, const std::vector<std::string>& parts, Entry& entry) {
    if (!start.isValid())
        return Outcome::missing;
    // The code below takes parts.back(), which needs at least one component.
    if (parts.empty())
        return Outcome::refused;
    UniqueFd folder = std::move(start);
    // The last component is left unopened, as it may be a file or a link. Writing i + 1 avoids
    // subtracting from an unsigned size.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        UniqueFd next;
        if (const Outcome outcome = stepInto(folder.get(), parts[i], next); outcome != Outcome::reached)
            return outcome;
        folder = std::move(next);
    }
    struct stat info {};
    if (::fstatat(folder.get(), parts.back().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return Outcome::missing;
    // The entry is filled in only on success, and from here it owns the parent descriptor.
    entry = Entry{std::move(folder), parts.back(), identityFromStat(info)};
    return Outcome::reached;
}

Walker::Walker(std::string root)
    : m_root(std::move(root)) {}

Outcome Walker::look(const std::string& path, struct stat& info) {
    const std::optional<std::vector<std::string>> parts = componentsBelow(m_root, path);
    if (!parts)
        return Outcome::refused;
    if (parts->empty()) {
        // The root itself, as below() reaches it.
        Entry entry;
        const Outcome outcome = below(m_root, path, entry);
        if (outcome == Outcome::reached &&
            ::fstatat(entry.parent.get(), entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            return Outcome::missing;
        return outcome;
    }
    // The root is opened at the first look and not retried: if that fails, later looks below it
    // report missing as well.
    if (!m_rootTried) {
        m_rootTried = true;
        m_folders.push_back(openFolder(m_root));
    }
    if (m_folders.empty() || !m_folders.front().isValid())
        return Outcome::missing;
    // Keep the folders this path shares with the last one; open the rest one step at a time.
    const std::size_t folders = parts->size() - 1;
    // After a look at a/b/x, a look at a/c/y keeps one name: b is closed, the root and a stay
    // open, and only c is opened.
    std::size_t kept = 0;
    while (kept < m_names.size() && kept < folders && m_names[kept] == (*parts)[kept])
        ++kept;
    m_names.resize(kept);
    // Keeps m_folders exactly one longer than m_names, as its first element is the root.
    m_folders.resize(kept + 1);
    for (std::size_t i = kept; i < folders; ++i) {
        UniqueFd next;
        // An early return leaves the folders opened so far with their matching names, so the next
        // look can still build on them.
        if (const Outcome outcome = stepInto(m_folders.back().get(), (*parts)[i], next);
            outcome != Outcome::reached)
            return outcome;
        m_names.push_back((*parts)[i]);
        m_folders.push_back(std::move(next));
    }
    if (::fstatat(m_folders.back().get(), parts->back().c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return Outcome::missing;
    return Outcome::reached;
}

Outcome below(const std::string& root, const std::string& path, Entry& entry) {
    const std::optional<std::vector<std::string>> parts = componentsBelow(root, path);
    if (!parts)
        return Outcome::refused;
    if (parts->empty()) {
        // The root itself: reached as its parent folder and its own name, through whatever links
        // lead to it (it is trusted).
        char* resolved = ::realpath(root.c_str(), nullptr);
        // realpath fails when the root does not exist. On success it allocates the string, which
        // is freed once copied.
        if (!resolved)
            return Outcome::missing;
        const std::string canonical = resolved;
        std::free(resolved);
        // The top folder has no parent in which it would be an entry.
        if (canonical == "/")
            return Outcome::refused;
        const std::size_t slash = canonical.rfind('/');
        // The call recurses just once: for /data/ann it looks below /data, which leaves the single
        // component "ann".
        return below(slash == 0 ? std::string("/") : canonical.substr(0, slash), canonical, entry);
    }
    return walk(openFolder(root), *parts, entry);
}

Outcome throughParent(const std::string& path, Entry& entry) {
    if (path.empty() || path.front() != '/')
        return Outcome::refused;
    const std::size_t slash = path.rfind('/');
    const std::string parent = slash == 0 ? std::string("/") : path.substr(0, slash);
    const std::string name = path.substr(slash + 1);
    // Checks the whole text from "/", so a ".." in the parent's part is refused even though links
    // there are followed.
    if (name.empty() || !componentsBelow("/", path))
        return Outcome::refused;
    return walk(openFolder(parent), {name}, entry);
}

Outcome recorded(const std::string& home, const std::string& path, const FileIdentity& recorded,
                 Entry& entry) {
    if (!recorded.isKnown())
        return Outcome::refused;
    // A home that is empty or relative cannot be a walk's root, so the path is then reached
    // through its parent.
    const bool inHome = !home.empty() && home.front() == '/' && isInside(path, home);
    const Outcome outcome = inHome ? below(home, path, entry) : throughParent(path, entry);
    if (outcome == Outcome::reached && !(entry.identity == recorded)) {
        // Clearing the entry closes the parent descriptor, so the caller is left with nothing to
        // act on.
        entry = Entry{};
        return Outcome::refused;
    }
    return outcome;
}

} // namespace reach
} // namespace lintbrook
