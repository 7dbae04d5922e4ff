#pragma once

// The freedesktop.org Trash written directly, in plain C++ and POSIX (Linux): the program moves
// the items it offered with it, and so does its Trash helper, which runs as root and links
// nothing it does not need. Each item is renamed from a descriptor of its parent folder, so that
// the entry that moves is the one that was checked, never whatever a path names by then.

#include <memory>
#include <string>
#include <sys/types.h>

namespace lintbrook::fdtrash {

// Whose Trash the items go into.
struct User {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string home;     // absolute
    std::string dataHome; // absolute; the home Trash is its "Trash" folder
};

// Moves items into `user`'s Trash: the home Trash ($dataHome/Trash: files/ and info/, made when
// missing) for an item on the same mount, else the Trash at the top of the item's own mount (the
// shared .Trash/<uid> when an administrator made .Trash a sticky folder, else .Trash-<uid>). The
// .trashinfo record (percent-encoded Path=, DeletionDate=) is claimed first with O_EXCL and goes
// again when the rename fails. An item is renamed, never copied: one on another file system than
// its Trash stays where it is. A Trash folder that is a link or belongs to someone else is refused.
class Mover {
public:
    explicit Mover(User user);
    ~Mover();
    Mover(const Mover&) = delete;
    Mover& operator=(const Mover&) = delete;

    // Moves the entry `name` of the folder open as `parent` into the Trash it belongs in. Returns
    // "" when it moved, otherwise why not (the item is then where it was).
    [[nodiscard]] std::string move(int parent, const std::string& name);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace lintbrook::fdtrash
