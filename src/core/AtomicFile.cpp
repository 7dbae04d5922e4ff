#include "core/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <cstdio>
#include <unistd.h>

namespace lintbrook {

namespace testing {
std::function<void()> beforeAtomicRename;
}

bool writeFileAtomically(const QString& path, const QByteArray& bytes) {
    const QFileInfo target(path);
    QTemporaryFile temp(target.absolutePath() + QLatin1Char('/') + target.fileName() +
                        QStringLiteral(".XXXXXX"));
    if (!temp.open())
        return false;
    if (temp.write(bytes) != bytes.size() || !temp.flush() || ::fsync(temp.handle()) != 0)
        return false;
    if (testing::beforeAtomicRename)
        testing::beforeAtomicRename();
    // rename(2) replaces the target in one step; QFile::rename refuses to overwrite.
    const QByteArray from = QFile::encodeName(temp.fileName());
    const QByteArray to = QFile::encodeName(path);
    temp.close();
    if (::rename(from.constData(), to.constData()) != 0)
        return false;
    temp.setAutoRemove(false);
    return true;
}

} // namespace lintbrook
