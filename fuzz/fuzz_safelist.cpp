// The safe-list file, safelist.json.
#include "core/SafeList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    // The flag is never read: the run looks only for input bytes that make the parser crash.
    bool complete = false;
    (void)lintbrook::SafeList::parse(bytes, &complete);
    return 0;
}
