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
// that share its path, never a pass over the list.
class DistinctPathSize {
public:
    void add(const QString& path, qint64 size) {
        QList<qint64>& sizes = m_sizes[path];
        const qint64 before = largest(sizes);
        sizes.append(size);
        m_total += largest(sizes) - before;
    }
    void remove(const QString& path, qint64 size) {
        const auto found = m_sizes.find(path);
        if (found == m_sizes.end() || !found->removeOne(size))
            return;
        const qint64 before = std::max(largest(*found), size);
        const qint64 after = largest(*found);
        if (found->isEmpty())
            m_sizes.erase(found);
        m_total += after - before;
    }
    void clear() {
        m_sizes.clear();
        m_total = 0;
    }
    [[nodiscard]] qint64 total() const { return m_total; }

private:
    static qint64 largest(const QList<qint64>& sizes) {
        return sizes.isEmpty() ? 0 : *std::max_element(sizes.begin(), sizes.end());
    }

    QHash<QString, QList<qint64>> m_sizes;
    qint64 m_total = 0;
};

} // namespace lintbrook
