#pragma once

#include <QByteArray>
#include <array>
#include <cstddef>
#include <memory>

namespace lintbrook {

// Incremental SHA-256. One object per thread; it can be reused for any number of digests.
// Backed by the system's crypto library where the build found one (several times faster than a
// portable implementation on processors with SHA instructions), by Qt's own code otherwise.
class Sha256 {
public:
    using Digest = std::array<unsigned char, 32>;

    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    // Starts a new digest, dropping whatever was added since the last one.
    void reset();
    void add(const void* data, std::size_t size);
    // The digest of everything added since reset(); call reset() before the next one.
    [[nodiscard]] Digest finish();

    // Lower-case hexadecimal, 64 characters.
    [[nodiscard]] static QByteArray toHex(const Digest& digest);

    // Frees what the crypto library keeps for the calling thread. A thread that outlives its
    // hashing (a pool's) calls it when done: the library's clean-up at exit frees only the
    // state of the thread that exits, so a pool thread's would be left behind.
    static void releaseThreadState();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace lintbrook
