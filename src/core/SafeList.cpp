#include "core/SafeList.h"

#include "core/AtomicFile.h"
#include "core/Host.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

namespace lintbrook {

SafeList& SafeList::shared() {
    static SafeList* instance = new SafeList(directoryFor(Host().home())); // lives to process end
    return *instance;
}

QString SafeList::directoryFor(const QString& home) {
    return home + QStringLiteral("/Library/Application Support/Lintbrook");
}

SafeList::SafeList(const QString& directory)
    : m_file(directory + QStringLiteral("/safelist.json")) {
    QDir().mkpath(directory); // a failure only means saves fail later
    load();
}

bool SafeList::isSafe(const QString& path) const {
    QReadLocker locker(&m_lock);
    return m_paths.contains(path);
}

QSet<QString> SafeList::safePaths() const {
    QReadLocker locker(&m_lock);
    return m_paths;
}

bool SafeList::markSafe(const QString& path) {
    return markSafe(QStringList{path});
}

bool SafeList::markSafe(const QStringList& paths) {
    {
        QWriteLocker locker(&m_lock);
        for (const QString& path : paths)
            m_paths.insert(path);
    }
    Q_EMIT safePathsChanged();
    return save();
}

bool SafeList::unmark(const QString& path) {
    {
        QWriteLocker locker(&m_lock);
        m_paths.remove(path);
    }
    Q_EMIT safePathsChanged();
    return save();
}

void SafeList::load() {
    QFile file(m_file);
    if (!file.exists())
        return;
    // From here on a failure means there is something on disk we could not use: keep it aside
    // before the next save replaces it.
    m_keepAsideBeforeSave = true;
    if (!file.open(QIODevice::ReadOnly))
        return;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return;
    QSet<QString> loaded;
    for (const QJsonValue& value : document.array()) {
        if (!value.isString())
            return;
        loaded.insert(value.toString());
    }
    {
        QWriteLocker locker(&m_lock);
        m_paths = std::move(loaded);
    }
    m_keepAsideBeforeSave = false;
    Q_EMIT safePathsChanged();
}

bool SafeList::save() {
    QJsonArray array;
    for (const QString& path : safePaths())
        array.append(path);
    QByteArray bytes = QJsonDocument(array).toJson(QJsonDocument::Compact);
    // The file has always carried "/" escaped as "\\/"; every JSON reader accepts both forms.
    bytes.replace("/", "\\/");

    if (m_keepAsideBeforeSave) {
        // An earlier unreadable file may already be kept aside: never replace it.
        QString aside = m_file + QStringLiteral(".corrupt");
        for (int n = 1; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
            aside = m_file + QStringLiteral(".corrupt.") + QString::number(n);
        QFile unreadable(m_file);
        if (!unreadable.rename(aside) && unreadable.exists()) {
            // never overwrite what we could neither read nor keep
            m_saveError = unreadable.errorString();
            return false;
        }
        m_keepAsideBeforeSave = false;
    }
    m_saveError.clear();
    return writeFileAtomically(m_file, bytes, &m_saveError);
}

} // namespace lintbrook
