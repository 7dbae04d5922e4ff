#pragma once

#include "core/Command.h"

#include <QByteArray>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace lintbrook {

// How a folder is walked for its size tree.
struct DiskWalkOptions {
    bool apparentSizes = false; // lengths (du --apparent-size) instead of allocated blocks
    bool oneFileSystem = true;  // stay on the walked folder's file system (du -x)
    // A walk stops adding entries past this many (the tree then says it is incomplete).
    qint64 maxEntries = 200'000'000;
};

// The whole tree below one folder, in memory, in a compact form: one record of fixed size per
// entry (its total, its parent, the range of its children, where its name lies, a few flags),
// names side by side in one byte arena. Both live in chunks that never move, so the tree grows
// without copying what it holds. The children of a folder are one contiguous range of indices,
// always after their folder's own index; the walked folder is index 0.
//
// Every entry's figure is what `du -sk` prints for its path, in bytes (`du -sk --apparent-size`,
// `du -skx` with the options): allocated blocks (or lengths) of the entry and everything below
// it, each hard-linked file counted once within the entry, links counted as themselves and never
// followed, the total rounded up to whole kibibytes. What du cannot examine is left out as du
// leaves it out. With `oneFileSystem` a folder on another file system is listed, marked as a
// mount point, with nothing counted in it, as du -x leaves it out of its folder's figure.
//
// Built by walk() on background threads; afterwards read and changed (remove, graft) by one
// thread at a time.
class DiskTree {
public:
    using Index = quint32;
    static constexpr Index kNone = 0xffffffffU;

    enum Flag : quint16 {
        directory = 1,
        mountPoint = 2,   // a folder on another file system than its parent
        hidden = 4,       // the name begins with "."
        link = 8,         // a symbolic link (counted as itself)
        removed = 16,     // moved away since the walk; no longer listed or counted
        unreadable = 32,  // a folder that could not be listed: only its own size counts
        multiLinked = 64, // a file with more than one hard link
    };

    // Walks `path` (the walked folder may be reached through links; nothing below it is) on the
    // machine's cores. `progress(entries, folder)` is called now and then on the calling thread
    // with the number of entries seen and the folder being read. Once `limits.stop` is requested
    // or `limits.bound` has passed the walk ends early and complete() is false. Never fails: a
    // path that names nothing gives a tree of one entry of size 0.
    [[nodiscard]] static std::shared_ptr<DiskTree>
    walk(const QByteArray& path, const DiskWalkOptions& options, const ToolLimits& limits = {},
         const std::function<void(qint64, const QByteArray&)>& progress = {});

    DiskTree();
    ~DiskTree();
    DiskTree(const DiskTree&) = delete;
    DiskTree& operator=(const DiskTree&) = delete;

    [[nodiscard]] Index size() const { return m_count; }
    [[nodiscard]] bool complete() const { return m_complete; }
    [[nodiscard]] const DiskWalkOptions& options() const { return m_options; }
    [[nodiscard]] const QByteArray& rootPath() const { return m_rootPath; }

    [[nodiscard]] std::string_view name(Index i) const;
    // The entry's full path: the walked folder's path, then each name, "/" between.
    [[nodiscard]] QByteArray path(Index i) const;
    // du's figure for the entry, in bytes (a multiple of 1024).
    [[nodiscard]] qint64 figure(Index i) const;
    [[nodiscard]] quint64 rawTotal(Index i) const;
    [[nodiscard]] Index parent(Index i) const;
    [[nodiscard]] Index firstChild(Index i) const;
    [[nodiscard]] Index childCount(Index i) const;
    [[nodiscard]] quint16 flags(Index i) const;
    [[nodiscard]] bool has(Index i, Flag flag) const { return (flags(i) & flag) != 0; }

    // The entry `relative` names below the walked folder ("a/b"), or kNone.
    [[nodiscard]] Index find(const QByteArray& relative) const;

    // The entry has left the disk: it is no longer listed, and every folder above it loses its
    // figure at once.
    void remove(Index i);
    // Replaces what lies below the folder `at` by `fresh`, a walk of that very folder made since:
    // its entries are added to this tree and every folder above `at` takes the difference.
    void graft(Index at, const DiskTree& fresh);
    // The `count` largest files (by figure) anywhere below `under`, largest first; entries
    // removed are left out, and hidden ones (and all below a hidden folder) unless `withHidden`.
    [[nodiscard]] std::vector<Index> largestFiles(Index under, int count, bool withHidden) const;

    struct Node {
        quint64 total = 0; // bytes: its own, plus everything below it for a folder
        Index parent = kNone;
        Index firstChild = 0;
        Index childCount = 0;
        quint32 name = 0; // where its name begins in the arena
        quint16 nameLength = 0;
        quint16 flags = 0;
    };

private:
    friend class DiskTreeWalk;

    // Storage that grows by whole chunks and never moves what it holds.
    template <class T, int Bits> class Chunked {
    public:
        T& operator[](quint64 i) { return m_chunks[i >> Bits][i & kMask]; }
        const T& operator[](quint64 i) const { return m_chunks[i >> Bits][i & kMask]; }
        // Makes room for `n` elements more than `used`.
        void reserveFor(quint64 used, quint64 n) {
            while ((static_cast<quint64>(m_chunks.size()) << Bits) < used + n)
                m_chunks.push_back(std::make_unique<T[]>(kChunk));
        }

    private:
        static constexpr quint64 kChunk = quint64(1) << Bits;
        static constexpr quint64 kMask = kChunk - 1;
        std::vector<std::unique_ptr<T[]>> m_chunks;
    };

    // Appends `count` entries (zeroed) and returns the first one's index; kNone when the tree is full.
    Index appendNodes(Index count);
    // Copies `name` into the arena; returns where it begins.
    quint32 appendName(std::string_view name);

    Chunked<Node, 14> m_nodes;
    Chunked<char, 20> m_names; // a name never straddles two chunks
    Index m_count = 0;
    quint64 m_namesUsed = 0;
    bool m_complete = true;
    DiskWalkOptions m_options;
    QByteArray m_rootPath;
};

} // namespace lintbrook
