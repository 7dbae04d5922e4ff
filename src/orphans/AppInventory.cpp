#include "orphans/AppInventory.h"

#include "core/FileAccess.h"
#include "core/Host.h"
#include "core/PropertyList.h"
#include "orphans/Characters.h"

#include <QFileInfo>

namespace lintbrook {

namespace {

const QLatin1String kAppSuffix(".app");

// Entry names of `folder` in the order the file system returns them, hidden ones included;
// empty when the folder cannot be listed.
QStringList listNames(const QString& folder) {
    return listFolderEntries(folder).names;
}

QString lastPiece(const QString& dotted) {
    const QStringList pieces = dotted.split(QLatin1Char('.'), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QString() : pieces.last();
}

void chopSuffix(QString& text, QLatin1String suffix) {
    if (text.endsWith(suffix))
        text.chop(suffix.size());
}

} // namespace

QString AppInventory::normalize(const QString& name) {
    QString s = name.toLower();
    for (QLatin1String suffix : {QLatin1String(".app"), QLatin1String(".plist"), QLatin1String(".savedstate"),
                                 QLatin1String(".lssharedfilelist")})
        chopSuffix(s, suffix);
    s.remove(QLatin1Char('.'));
    s.remove(QLatin1Char('-'));
    s.remove(QLatin1Char('_'));
    s.remove(QLatin1Char(' '));
    return s;
}

// An empty name or identifier would match everything (every string contains and starts with
// the empty one): it names no application and is never added.
void AppInventory::insertApp(const QString& app) {
    if (app.isEmpty() || m_installedApps.contains(app))
        return;
    m_installedApps.insert(app);
    m_appCharacterCounts.insert(app, characters::count(app));
}

void AppInventory::insertBundleID(const QString& bundleID) {
    if (bundleID.isEmpty())
        return;
    m_installedBundleIDs.insert(bundleID);
    const QString last = lastPiece(bundleID);
    if (!last.isEmpty())
        m_bundleIDLastPieces.insert(last);
}

void AppInventory::registerApp(const QString& bundlePath, const QString& fileName) {
    insertApp(normalize(characters::droppingLast(fileName, kAppSuffix.size())));

    const std::optional<QVariantMap> info =
        readPropertyList(bundlePath + QStringLiteral("/Contents/Info.plist"));
    if (!info)
        return;
    const QVariant identifier = info->value(QStringLiteral("CFBundleIdentifier"));
    if (identifier.typeId() != QMetaType::QString)
        return;
    const QString bundleID = identifier.toString().toLower();
    insertBundleID(bundleID);
    const QString last = lastPiece(bundleID);
    if (!last.isEmpty())
        insertApp(last);
}

void AppInventory::gatherInstalledApps(const Host& host) {
    for (const QString& folder :
         {host.system(QStringLiteral("/Applications")), host.inHome(QStringLiteral("/Applications"))}) {
        const QStringList names = listNames(folder);
        for (const QString& name : names)
            if (name.endsWith(kAppSuffix))
                registerApp(folder + QLatin1Char('/') + name, name);
        // Suites and vendors keep their applications in a folder of their own; one level down is
        // searched, nothing deeper.
        for (const QString& name : names) {
            if (name.endsWith(kAppSuffix))
                continue;
            const QString path = folder + QLatin1Char('/') + name;
            if (!QFileInfo(path).isDir())
                continue;
            for (const QString& inner : listNames(path))
                if (inner.endsWith(kAppSuffix))
                    registerApp(path + QLatin1Char('/') + inner, inner);
        }
    }
}

bool AppInventory::matchesInstalled(const QString& name) const {
    const QString norm = normalize(name);
    if (m_installedApps.contains(norm))
        return true;

    const QString lower = name.toLower();
    if (lower.contains(QLatin1Char('.'))) {
        if (m_installedBundleIDs.contains(lower))
            return true;
        for (const QString& bid : m_installedBundleIDs)
            if (bid.startsWith(lower) || lower.startsWith(bid))
                return true;
        const QString last = lastPiece(lower);
        if (!last.isEmpty() && m_bundleIDLastPieces.contains(last))
            return true;

        QString stripped = lower;
        for (QLatin1String suffix :
             {QLatin1String(".plist"), QLatin1String(".savedstate"), QLatin1String(".lssharedfilelist")})
            chopSuffix(stripped, suffix);
        if (m_installedBundleIDs.contains(stripped))
            return true;
        for (const QString& bid : m_installedBundleIDs)
            if (bid.startsWith(stripped) || stripped.startsWith(bid))
                return true;
    }

    // Containment never involves a name shorter than three characters on either side, so that
    // "qt" or "go" does not claim half the Library.
    // A string only contains one that is no longer than itself (in code units), which spares most
    // substring searches.
    const bool normLongEnough = characters::count(norm) >= 3;
    for (auto app = m_appCharacterCounts.cbegin(); app != m_appCharacterCounts.cend(); ++app) {
        const QString& name = app.key();
        if (app.value() >= 3 && name.size() <= norm.size() && norm.contains(name))
            return true;
        if (normLongEnough && norm.size() <= name.size() && name.contains(norm))
            return true;
    }
    return false;
}

} // namespace lintbrook
