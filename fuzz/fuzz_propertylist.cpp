// Property lists, XML and binary, as found in launch agents and applications' Info.plist.
#include "core/PropertyList.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    (void)lintbrook::parsePropertyList(bytes);
    return 0;
}
