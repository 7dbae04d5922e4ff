/*
 * Turns a digest into hex text; the raw-data wrapper borrows the digest's bytes only until toHex
 * returns.
 */
#include "duplicates/Sha256.h"

namespace lintbrook {

QByteArray Sha256::toHex(const Digest& digest) {
    return QByteArray::fromRawData(reinterpret_cast<const char*>(digest.data()),
                                   static_cast<qsizetype>(digest.size()))
        .toHex();
}

} // namespace lintbrook
