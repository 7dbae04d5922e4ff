// What "crontab -l" prints.
#include "security/PersistenceItems.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const QString& job : lintbrook::security::crontabJobs(text))
        if (job.isEmpty() || job.contains(QLatin1Char('\n')) || job.startsWith(QLatin1Char('#')))
            __builtin_trap(); // a job is one non-empty, non-comment line
    return 0;
}
