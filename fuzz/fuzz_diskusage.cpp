// What the disk-usage tool prints ("128\t/some/path\n").
#include "core/DiskSizer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (lintbrook::parseDiskUsageOutput(text) < 0)
        __builtin_trap(); // a size is never negative
    return 0;
}
