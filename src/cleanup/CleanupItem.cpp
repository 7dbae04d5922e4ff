/*
 * Turns the byte count measured at scan time into display text.
 */
#include "cleanup/CleanupItem.h"

#include "core/ByteCount.h"

namespace lintbrook {

QString CleanupItem::formattedSize() const {
    return formatByteCount(size);
}

} // namespace lintbrook
