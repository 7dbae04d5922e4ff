#pragma once

#include <QList>
#include <QString>
#include <QUuid>

namespace lintbrook {

// One entry of a measured folder tree. A value: copies are independent (the children are shared
// until one copy changes them).
struct DiskNode {
    QUuid id = QUuid::createUuid();
    QString name;             // the last component of `path`
    QString path;             // as it was built from, not normalised
    qint64 size = 0;          // bytes, never negative
    QList<DiskNode> children; // kept entries of a listed folder, largest first
    bool isDirectory = false; // a link to a folder counts as a folder
    // Entries below it whose names are not valid UTF-8: counted in `size`, never listed (their
    // text would name another file). The count covers the listed levels of this tree.
    qsizetype unlisted = 0;
    // Where the node lies in the scanner's whole tree (the Linux profile's walk), or none for a
    // node measured on its own.
    quint32 treeIndex = 0xffffffffU;
    bool mountPoint = false; // a folder on another file system than its parent

    [[nodiscard]] QString formattedSize() const;
};

} // namespace lintbrook
