/*
 * Writes a temporary file, syncs it and renames it over the target, in that order; a failed step
 * returns through fail() and the temporary file's destructor cleans up.
 */
#include "core/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace lintbrook {

namespace testing {
std::function<void()> beforeAtomicRename;
}

namespace {
bool fail(QString* error, const QString& reason) {
    if (error)
        *error = reason;
    return false;
}
} // namespace

bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error) {
    const QFileInfo target(path);
    // It must lie in the target's folder, because rename(2) cannot cross file systems.
    QTemporaryFile temp(target.absolutePath() + QLatin1Char('/') + target.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return fail(error, temp.errorString());
    if (temp.write(bytes) != bytes.size() || !temp.flush())
        return fail(error, temp.errorString());
    // flush() only hands the bytes to the kernel; without this sync a crash could leave the new
    // name on unwritten data.
    if (::fsync(temp.handle()) != 0)
        return fail(error, QString::fromLocal8Bit(std::strerror(errno)));
    if (testing::beforeAtomicRename)
        testing::beforeAtomicRename();
    // rename(2) replaces the target in one step; QFile::rename refuses to overwrite.
    const QByteArray from = QFile::encodeName(temp.fileName());
    const QByteArray to = QFile::encodeName(path);
    temp.close();
    if (::rename(from.constData(), to.constData()) != 0)
        return fail(error, QString::fromLocal8Bit(std::strerror(errno)));
    // The temporary name no longer exists after the rename, so nothing is left to remove.
    temp.setAutoRemove(false);
    return true;
}

} // namespace lintbrook
