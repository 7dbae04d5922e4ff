// A shell start-up file's text.
#include "security/SecurityChecks.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (lintbrook::security::judgeShellProfile(bytes).detail.isEmpty())
        __builtin_trap(); // every file gets a detail
    // The Linux reading, which takes each eval's command apart: a stand-in answers which program
    // words name packaged system programs, so that both answers are reached.
    const auto systemProgram = [](const QString& program) { return program.size() % 2 == 0; };
    if (lintbrook::security::judgeShellProfile(bytes, systemProgram).detail.isEmpty())
        __builtin_trap();
    return 0;
}
