#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace lintbrook {

// Replaces the file at `path` with `bytes` so that a reader (or the next start after a crash)
// sees either the old content or the new, never a half-written file: the bytes go to a temporary
// file in the same folder, are flushed to disk, and the temporary file is renamed over `path`.
// Returns false (and leaves the old file untouched) when any step fails; `error`, when given, then
// says why.
[[nodiscard]] bool writeFileAtomically(const QString& path, const QByteArray& bytes,
                                       QString* error = nullptr);

namespace testing {
// Called after the temporary file is written and synced, before the rename. Tests use it to
// simulate a crash at the worst moment; the program never sets it.
extern std::function<void()> beforeAtomicRename;
} // namespace testing

} // namespace lintbrook
