#pragma once

// Reaching an entry one path component at a time without following links, in plain C++ and
// POSIX: the program (through HomeBoundary) and its Trash helper, which runs as root and links
// nothing it does not need, share this one version of the rule.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace lintbrook {

// An open file descriptor, closed when it goes.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd)
        : m_fd(fd) {}
    UniqueFd(UniqueFd&& other) noexcept
        : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd() { reset(); }

    [[nodiscard]] int get() const { return m_fd; }
    [[nodiscard]] bool isValid() const { return m_fd >= 0; }
    void reset();

private:
    int m_fd = -1;
};

// Which file a path named when it was looked at: a path can be swapped for a link or for another
// file between a scan and a move; the device and inode recorded at the scan tell them apart.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    [[nodiscard]] bool isKnown() const { return inode != 0; }
    friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

// For sets of identities: a file reached under several names, a folder met twice.
struct FileIdentityHash {
    std::size_t operator()(const FileIdentity& id) const noexcept {
        return std::hash<std::uint64_t>()(id.inode * 0x9E3779B97F4A7C15ULL ^ id.device);
    }
};

[[nodiscard]] FileIdentity identityFromStat(const struct stat& info);

// "device:inode", as the Trash helper takes it on its command line; nullopt when `text` is not
// two decimal numbers so joined or names no file (inode 0).
[[nodiscard]] std::string identityText(const FileIdentity& identity);
[[nodiscard]] std::optional<FileIdentity> parseIdentity(const std::string& text);

namespace reach {

// How a walk ended.
enum class Outcome {
    reached, // the entry exists; `Entry` holds its parent, its name and its identity
    missing, // a component (or the entry) does not exist, or one on the way is not a folder
    refused, // not a clean path below the root, or a link on the way
};

struct Entry {
    UniqueFd parent;
    std::string name;
    FileIdentity identity;
};

// The components of `path` below `root` (both absolute byte strings), or nullopt when `path` is
// not `root` followed by clean components ("." and ".." would let a text walk out again). Empty
// when `path` is `root`.
[[nodiscard]] std::optional<std::vector<std::string>> componentsBelow(const std::string& root,
                                                                      const std::string& path);

// Whether `path` is `folder` or lies below it, as text.
[[nodiscard]] bool isInside(const std::string& path, const std::string& folder);

// A folder opened for walking (only looked up in, never read), following links to it: the start
// of a walk is trusted. Invalid when it cannot be opened.
[[nodiscard]] UniqueFd openFolder(const std::string& path);

// Walks `parts` from the folder `start`, never following a link: every component but the last
// must be a real folder; the last is the entry itself (a link there is the entry).
[[nodiscard]] Outcome walk(UniqueFd start, const std::vector<std::string>& parts, Entry& entry);

// `path` below `root`, reached as walk() reaches it; the root itself is reached as its parent's
// entry, through whatever links lead to it.
[[nodiscard]] Outcome below(const std::string& root, const std::string& path, Entry& entry);

// Looks at many entries below one root as below() looks at each, keeping the folders on the way
// to the last one open: entries of one folder, or of folders near each other, then cost one look
// each instead of a walk from the root each. Paths given in sorted order share the most. Holds at
// most one descriptor per level of the deepest path looked at.
class Walker {
public:
    explicit Walker(std::string root);

    // As below(root, path, …): reached when `path` is the root or an entry below it without a
    // link on the way; `info` is then what the entry itself is (a link there is not followed).
    [[nodiscard]] Outcome look(const std::string& path, struct stat& info);

private:
    std::string m_root;
    bool m_rootTried = false;
    std::vector<std::string> m_names; // the folders open below the root, outermost first
    std::vector<UniqueFd> m_folders;  // the root, then one per name
};

// `path` reached through its parent folder's own path (links on the parent's way followed, as
// system paths legitimately contain them: /lib -> usr/lib), the entry itself not followed.
[[nodiscard]] Outcome throughParent(const std::string& path, Entry& entry);

// The entry a scan offered at `path` with `recorded` as its identity, reached as the scan reached
// it: below `home` without following a link when it lies inside the home, through its parent's
// own path otherwise. `refused` as well when its identity is unknown or no longer the recorded one
// (the path was swapped meanwhile): then it must be left where it is.
[[nodiscard]] Outcome recorded(const std::string& home, const std::string& path, const FileIdentity& recorded,
                               Entry& entry);

} // namespace reach
} // namespace lintbrook
