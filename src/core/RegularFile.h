#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace lintbrook {

// Reading what lies in folders other programs (or an attacker) may fill: a FIFO where a file is
// expected would block a plain open() for ever, a device may never end, and a huge file would
// fill memory.

// The bytes of `path` when it is a regular file (a link to one included) of at most `maxBytes`
// bytes; nullopt when it is anything else (missing, a folder, a FIFO, a device, a socket), cannot
// be read, or is longer. Never blocks on a FIFO and never reads more than one byte past the bound.
[[nodiscard]] std::optional<QByteArray> readRegularFile(const QString& path, qint64 maxBytes);

// True when `path`, with every link in it resolved, is `canonicalFolder` or lies inside it;
// false when it leads elsewhere or to nothing. `canonicalFolder` must already be canonical
// (see canonicalFolder()).
[[nodiscard]] bool resolvesWithin(const QString& path, const QString& canonicalFolder);

// `folder` with every link resolved; empty when it does not exist.
[[nodiscard]] QString canonicalFolder(const QString& folder);

} // namespace lintbrook
