// A shell start-up file's text.
#include "security/SecurityChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (lintbrook::security::judgeShellProfile(bytes).detail.isEmpty())
        __builtin_trap(); // every file gets a detail
    return 0;
}
