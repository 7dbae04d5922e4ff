#pragma once

#include "orphans/OrphanItem.h"

#include <QList>
#include <QSet>
#include <QString>
#include <optional>
#include <stop_token>

namespace lintbrook {

class Host;

// What is installed on a Linux system, as far as the Orphans tab needs to know: the names the
// Debian packages, the desktop entries, the Flatpak apps, the snaps and the programs in the
// usual program folders go by. An entry of ~/.cache, ~/.config, ~/.local/... that one of them
// claims is not a leftover.
//
// Everything is read through the host (a fake root in tests) and never by running a tool. Not
// thread-safe; one scan at a time uses it, on its background thread.
class LinuxInventory {
public:
    // Reads the package database, the desktop entries, the Flatpak apps, the snaps and the
    // program folders. Adds to what earlier calls found, as the Library inventory does.
    void gather(const Host& host, std::stop_token stop = {});

    // Adds one name something installed goes by (a package, a program, a window class, an app
    // id; reverse-DNS ids also by their last component).
    void addName(const QString& name);
    // Adds an installed Flatpak app id or snap name; these own ~/.var/app/<id> and ~/snap/<name>.
    void addFlatpak(const QString& appId);
    void addSnap(const QString& name);

    // Whether the entry `name` of `location` belongs to something installed. In ~/.var/app only
    // an installed Flatpak app claims its folder, in ~/snap only an installed snap; elsewhere any
    // installed name does, compared as key() compares, reverse-DNS names also by their last
    // component, and well-known names through their aliases.
    [[nodiscard]] bool claims(OrphanLocation location, const QString& name) const;

    // Adds a program found on the system by its path on the real system (`program`, a link
    // included): its name, the name of the file a link leads to, and the names of the folders it
    // is installed in, the vendor's and the product's ("~/.local/share/JetBrains/Toolbox/bin/x",
    // "/opt/google/chrome/chrome", "~/Applications/Tool/tool.AppImage", "~/.cargo/bin/cargo").
    void addProgram(const QString& program, const Host& host);

    // Packages removed but not purged: their settings are left in /etc.
    [[nodiscard]] int removedWithSettings() const { return static_cast<int>(m_removed.size()); }
    // The same packages, each with the files it left in /etc: their total size and the folder
    // that holds them all (as the real system names it).
    struct RemovedPackage {
        QString name;
        qint64 settingsSize = 0;
        QString folder;
    };
    [[nodiscard]] const QList<RemovedPackage>& removedPackages() const { return m_removed; }

    // The form names are compared in: lower-cased, without a leading dot, without one trailing
    // file type of a settings file (".conf", ".ini", ".json", ...), without version and channel
    // tails ("-3.0", "-stable", "-beta", "-esr", "-bin", a trailing number), and without the
    // separators "-", "_" and space. "Google-Chrome-Beta" → "googlechrome"; "gtk-3.0" → "gtk";
    // "python3.11" → "python". Empty when nothing is left.
    [[nodiscard]] static QString key(const QString& name);

    // Why an entry of a Linux location is never offered, whatever is installed: desktop
    // infrastructure, the shell's own files, secrets, mount points, the user's own settings, this
    // program's own data, another location's folder. nullopt for any other entry.
    [[nodiscard]] static std::optional<QString> neverOfferedReason(OrphanLocation location,
                                                                   const QString& name);

private:
    void addKey(const QString& key);

    QSet<QString> m_keys;     // key() of every installed name
    QSet<QString> m_flatpaks; // lower-cased Flatpak app ids
    QSet<QString> m_snaps;    // lower-cased snap names
    QList<RemovedPackage> m_removed;
};

} // namespace lintbrook
