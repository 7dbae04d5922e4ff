#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <algorithm>

namespace lintbrook {

// Sizes summed over distinct paths. One file may be listed under two categories (a large file
// that is also an old download); it frees its bytes once, so every total the user reads counts it
// once. Where its rows carry different figures (the file's length, the blocks du counts) the
// largest is the one counted.

// The total of `records` (each with a `path` and a `size`), each path counted once.
template <class Records> [[nodiscard]] qint64 distinctPathTotal(const Records& records) {
    QHash<QString, qint64> largest;
    for (const auto& record : records) {
        qint64& size = largest[record.path];
        size = std::max(size, static_cast<qint64>(record.size));
    }
    qint64 total = 0;
    for (const qint64 size : std::as_const(largest))
        total += size;
    return total;
}

// The same kept as rows are ticked and unticked one at a time: each change costs the few rows
// that share its path, never a pass over the list. A path ticked in one row only (nearly every
// one) costs its hash entry and nothing more: the sizes of further rows are kept beside it.
class DistinctPathSize {
public:
    void add(const QString& path, qint64 size) {
        Sizes& sizes = m_sizes[path];
        const qint64 before = sizes.largest();
        sizes.add(size);
        m_total += sizes.largest() - before;
    }
    void remove(const QString& path, qint64 size) {
        const auto found = m_sizes.find(path);
        if (found == m_sizes.end())
            return;
        const qint64 before = found->largest();
        if (!found->remove(size))
            return;
        const qint64 after = found->largest();
        if (found->isEmpty())
            m_sizes.erase(found);
        m_total += after - before;
    }
    void clear() {
        m_sizes.clear();
        m_total = 0;
    }
    // Room for `paths` distinct paths, so that ticking many rows at once does not grow the table
    // step by step.
    void reserve(qsizetype paths) { m_sizes.reserve(paths); }
    [[nodiscard]] qint64 total() const { return m_total; }
    [[nodiscard]] qsizetype pathCount() const { return m_sizes.size(); }

private:
    // The sizes of the ticked rows of one path.
    class Sizes {
    public:
        void add(qint64 size) {
            if (m_count++ == 0)
                m_first = size;
            else
                m_more.append(size);
        }
        bool remove(qint64 size) {
            if (m_count == 0)
                return false;
            if (m_first == size) {
                m_first = m_more.isEmpty() ? 0 : m_more.takeLast();
            } else if (!m_more.removeOne(size)) {
                return false;
            }
            --m_count;
            return true;
        }
        [[nodiscard]] bool isEmpty() const { return m_count == 0; }
        [[nodiscard]] qint64 largest() const {
            if (m_count == 0)
                return 0;
            return m_more.isEmpty() ? m_first
                                    : std::max(m_first, *std::max_element(m_more.begin(), m_more.end()));
        }

    private:
        qint64 m_first = 0;
        int m_count = 0;
        QList<qint64> m_more; // empty, without a block of its own, for a path in one row
    };

    QHash<QString, Sizes> m_sizes;
    qint64 m_total = 0;
};

} // namespace lintbrook
