#pragma once

#include <QString>

namespace lintbrook {

// The one way a byte count is shown to the user: decimal units (1 KB = 1000 bytes), the unit
// chosen by magnitude, whole KB, MB with at most one decimal, GB and above with at most two,
// trailing zeros dropped, ties rounded away from zero. "Zero KB", "1 byte", "999 bytes",
// "131 KB", "1.5 MB", "2.15 GB"; a figure that rounds up to 1000 moves to the next unit.
[[nodiscard]] QString formatByteCount(qint64 bytes);

} // namespace lintbrook
