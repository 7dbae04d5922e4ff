#pragma once

#include <QHash>
#include <QSet>
#include <QString>

namespace lintbrook {

class Host;

// What is installed, as far as the Orphans tab needs to know: the normalised names of the
// applications in the two application folders (plus the last piece of each one's bundle
// identifier) and their lower-cased bundle identifiers. A Library entry that can be tied to one
// of them is not an orphan.
//
// The sets only ever grow: a scan adds what it finds and removes nothing. Not thread-safe; one
// scan at a time uses it, on its background thread.
class AppInventory {
public:
    // Adds every application found in "/Applications" (through the host's root) and in the home
    // folder's "Applications": bundles directly inside, and bundles one folder down. A folder
    // that cannot be listed is skipped; a bundle without a readable Info.plist still adds its name.
    void gatherInstalledApps(const Host& host);

    // Adds the application bundle at `bundlePath` whose file name is `fileName` ("Foo.app").
    void registerApp(const QString& bundlePath, const QString& fileName);

    // Whether the Library entry `name` belongs to an installed application: by normalised name,
    // by bundle identifier (exact, prefix either way, or same last piece), or by a name of at
    // least three characters contained in the other. Errs towards "installed".
    [[nodiscard]] bool matchesInstalled(const QString& name) const;

    [[nodiscard]] const QSet<QString>& installedApps() const { return m_installedApps; }
    [[nodiscard]] const QSet<QString>& installedBundleIDs() const { return m_installedBundleIDs; }

    // Lower-cased, without one trailing ".app", ".plist", ".savedstate" and ".lssharedfilelist"
    // (checked in that order), and without any ".", "-", "_" or space: "My-App.app" → "myapp".
    [[nodiscard]] static QString normalize(const QString& name);

private:
    void insertApp(const QString& app);
    void insertBundleID(const QString& bundleID);

    QSet<QString> m_installedApps;
    QSet<QString> m_installedBundleIDs;
    // Derived once per insertion, so that matching a Library entry does not recount or resplit
    // every inventory string: the character count of each app name, and the set of last pieces
    // of the bundle identifiers.
    QHash<QString, int> m_appCharacterCounts;
    QSet<QString> m_bundleIDLastPieces;
};

} // namespace lintbrook
