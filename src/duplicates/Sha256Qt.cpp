/*
 * Implements the incremental hash on QCryptographicHash: add feeds the one hash object held in the
 * state, finish reads its result and reset empties it.
 */
#include "duplicates/Sha256.h"

#include <QCryptographicHash>
#include <algorithm>

namespace lintbrook {

struct Sha256::State {
    QCryptographicHash hash{QCryptographicHash::Sha256};
};

Sha256::Sha256()
    : m_state(std::make_unique<State>()) {}

Sha256::~Sha256() = default;

void Sha256::reset() {
    m_state->hash.reset();
}

void Sha256::add(const void* data, std::size_t size) {
    m_state->hash.addData(QByteArrayView(static_cast<const char*>(data), static_cast<qsizetype>(size)));
}

Sha256::Digest Sha256::finish() {
    const QByteArray result = m_state->hash.result();
    Digest digest{};
    // SHA-256 yields 32 bytes, exactly the digest's size, so the copy stays in bounds.
    std::copy_n(result.constData(), digest.size(), reinterpret_cast<char*>(digest.data()));
    return digest;
}

void Sha256::releaseThreadState() {}

} // namespace lintbrook
