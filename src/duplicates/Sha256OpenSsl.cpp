#include "duplicates/Sha256.h"

#include <cstdlib>
#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace lintbrook {

namespace {

// Fetched once: OpenSSL 3 otherwise looks the algorithm up again, under a lock, on every
// digest — noticeable across a hundred thousand small files hashed on several threads.
const EVP_MD* sha256Method() {
    static const EVP_MD* method = [] {
        const EVP_MD* fetched = EVP_MD_fetch(nullptr, "SHA256", nullptr);
        return fetched ? fetched : EVP_sha256();
    }();
    return method;
}

} // namespace

struct Sha256::State {
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    ~State() { EVP_MD_CTX_free(context); }
};

Sha256::Sha256()
    : m_state(std::make_unique<State>()) {
    if (!m_state->context)
        std::abort(); // out of memory
    reset();
}

Sha256::~Sha256() = default;

void Sha256::reset() {
    EVP_DigestInit_ex2(m_state->context, sha256Method(), nullptr);
}

void Sha256::add(const void* data, std::size_t size) {
    EVP_DigestUpdate(m_state->context, data, size);
}

Sha256::Digest Sha256::finish() {
    Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_state->context, digest.data(), &length);
    return digest;
}

void Sha256::releaseThreadState() {
    OPENSSL_thread_stop();
}

} // namespace lintbrook
