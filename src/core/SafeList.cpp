#include "core/SafeList.h"

#include "core/AtomicFile.h"
#include "core/FileAccess.h"
#include "core/Host.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <mutex>

namespace lintbrook {

const std::shared_ptr<SafeList>& SafeList::shared() {
    // Never destroyed: a job may still read it while the application object goes away.
    static const auto* instance = new std::shared_ptr<SafeList>(std::make_shared<SafeList>(placeFor(Host())));
    return *instance;
}

QString SafeList::directoryFor(const QString& home) {
    return home + QStringLiteral("/Library/Application Support/Lintbrook");
}

SafeList::Place SafeList::placeFor(const Host& host) {
    if (!host.isLinux())
        return {.directory = directoryFor(host.home()), .home = host.home()};
    return {.directory = host.xdgFolderInHome(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/.config")) +
                         QStringLiteral("/lintbrook"),
            .home = host.home(),
            .oldDirectory = directoryFor(host.home()),
            .createAtStart = false};
}

namespace {

// Far beyond any list a person marks by hand (some hundred thousand paths).
constexpr qint64 kFileLimit = 64 * 1024 * 1024;

} // namespace

SafeList::SafeList(const QString& directory, const QString& home)
    : SafeList(Place{.directory = directory, .home = home}) {}

SafeList::SafeList(Place place)
    : m_file(place.directory + QStringLiteral("/safelist.json"))
    , m_home(std::move(place.home))
    , m_createAtStart(place.createAtStart) {
    if (!place.oldDirectory.isEmpty())
        m_oldFile = place.oldDirectory + QStringLiteral("/safelist.json");
    if (folderUsable() && m_createAtStart)
        QDir().mkpath(place.directory); // a failure only means saves fail later
    // An unusable folder is like a missing one: saves fail, nothing is created elsewhere. The
    // old list is still read where it stays inside the home.
    load();
}

bool SafeList::folderUsable() const {
    return m_home.isEmpty() || staysInside(QFileInfo(m_file).path(), m_home);
}

// The folder, made with every missing folder on its way, private to the user as the XDG
// convention asks: the list names the user's own files.
bool SafeList::makeFolder() {
    if (makePrivateFolders(QFileInfo(m_file).path()))
        return true;
    m_saveError = QStringLiteral("its folder could not be created");
    return false;
}

QSet<QString> SafeList::readOldList() const {
    if (m_oldFile.isEmpty() || (!m_home.isEmpty() && !staysInside(QFileInfo(m_oldFile).path(), m_home)))
        return {};
    const std::optional<QByteArray> bytes = readWholeRegularFile(m_oldFile, kFileLimit);
    if (!bytes)
        return {};
    return parse(*bytes).value_or(QSet<QString>());
}

bool SafeList::isSafe(const QString& path) const {
    const std::shared_lock locker(m_lock);
    return m_paths.contains(path);
}

QSet<QString> SafeList::safePaths() const {
    const std::shared_lock locker(m_lock);
    return m_paths;
}

bool SafeList::markSafe(const QString& path) {
    return markSafe(QStringList{path});
}

QString SafeList::tabOf(const QString& path) const {
    const std::shared_lock locker(m_lock);
    return m_tabs.value(path);
}

bool SafeList::markSafe(const QStringList& paths, const QString& tab) {
    {
        const std::unique_lock locker(m_lock);
        for (const QString& path : paths)
            m_tabs.insert(path, tab);
    }
    return markSafe(paths);
}

bool SafeList::markSafe(const QStringList& paths) {
    {
        const std::unique_lock locker(m_lock);
        for (const QString& path : paths)
            m_paths.insert(path);
    }
    Q_EMIT safePathsChanged();
    return save();
}

bool SafeList::unmark(const QString& path) {
    {
        const std::unique_lock locker(m_lock);
        m_paths.remove(path);
        m_tabs.remove(path);
    }
    Q_EMIT safePathsChanged();
    return save();
}

bool SafeList::unmark(const QStringList& paths) {
    QStringList removed;
    QHash<QString, QString> removedTabs;
    {
        const std::unique_lock locker(m_lock);
        for (const QString& path : paths) {
            if (!m_paths.remove(path))
                continue;
            removed.append(path);
            if (const auto tab = m_tabs.constFind(path); tab != m_tabs.cend())
                removedTabs.insert(path, *tab);
            m_tabs.remove(path);
        }
    }
    if (removed.isEmpty())
        return true;
    Q_EMIT safePathsChanged();
    if (save())
        return true;
    {
        const std::unique_lock locker(m_lock);
        for (const QString& path : std::as_const(removed))
            m_paths.insert(path);
        m_tabs.insert(removedTabs);
    }
    Q_EMIT safePathsChanged();
    return false;
}

std::optional<QSet<QString>> SafeList::parse(const QByteArray& bytes, bool* complete) {
    if (complete)
        *complete = false;
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QSet<QString> loaded;
    bool allStrings = true;
    for (const QJsonValue& value : document.array()) {
        // One stray element must not cost every mark the user made.
        if (value.isString())
            loaded.insert(value.toString());
        else
            allStrings = false;
    }
    if (complete)
        *complete = allStrings;
    return loaded;
}

void SafeList::load() {
    std::optional<QSet<QString>> loaded;
    if (folderUsable() && QFileInfo::exists(m_file)) {
        // From here on a failure means there is something on disk we could not use: keep it
        // aside before the next save replaces it.
        m_keepAsideBeforeSave = true;
        if (const std::optional<QByteArray> bytes = readWholeRegularFile(m_file, kFileLimit)) {
            bool complete = false;
            loaded = parse(*bytes, &complete);
            if (loaded)
                m_keepAsideBeforeSave = !complete;
        }
    }
    // The old list is only ever read: marks made there before still hold until the first save
    // carries them into this list's own file, which from then on holds every mark (one taken off
    // the list must not come back from the old file at the next start). A list of our own that
    // cannot be used is kept aside by the next save; the old marks still apply meanwhile.
    const QSet<QString> old = loaded ? QSet<QString>() : readOldList();
    if (!loaded && old.isEmpty())
        return;
    {
        const std::unique_lock locker(m_lock);
        if (loaded)
            m_paths = std::move(*loaded);
        m_paths.unite(old);
    }
    loadTabs();
    Q_EMIT safePathsChanged();
}

bool SafeList::save() {
    if (!folderUsable()) {
        // Its folder leads out of the home now: write nothing there, and say so.
        m_saveError = QStringLiteral("its folder leads out of the home");
        return false;
    }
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
    if (!m_createAtStart && !makeFolder())
        return false;
    m_saveError.clear();
    if (!writeFileAtomically(m_file, bytes, &m_saveError))
        return false;
    saveTabs();
    return true;
}

QString SafeList::tabsFile() const {
    return QFileInfo(m_file).path() + QStringLiteral("/safelist-tabs.json");
}

void SafeList::loadTabs() {
    const std::optional<QByteArray> bytes = readWholeRegularFile(tabsFile(), kFileLimit);
    if (!bytes)
        return;
    const QJsonObject tabs = QJsonDocument::fromJson(*bytes).object();
    const std::unique_lock locker(m_lock);
    m_tabs.clear();
    // An earlier version may have taken a path off the list since: its tab goes with it.
    for (auto tab = tabs.constBegin(); tab != tabs.constEnd(); ++tab)
        if (tab.value().isString() && m_paths.contains(tab.key()))
            m_tabs.insert(tab.key(), tab.value().toString());
}

void SafeList::saveTabs() {
    QJsonObject tabs;
    {
        const std::shared_lock locker(m_lock);
        for (auto tab = m_tabs.cbegin(); tab != m_tabs.cend(); ++tab)
            if (m_paths.contains(tab.key()))
                tabs.insert(tab.key(), tab.value());
    }
    // A list that never knew a tab leaves its folder as it was.
    if (tabs.isEmpty() && !QFileInfo::exists(tabsFile()))
        return;
    // The marks themselves are saved: a tabs file that cannot be written only leaves their tabs
    // unknown to the next start, which is not worth reporting as a failed save.
    (void)writeFileAtomically(tabsFile(), QJsonDocument(tabs).toJson(QJsonDocument::Compact));
}

} // namespace lintbrook
