#pragma once

#include "orphans/OrphanItem.h"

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

    // Packages removed but not purged: their settings are left in /etc.
    [[nodiscard]] int removedWithSettings() const { return m_removedWithSettings; }

    // The form names are compared in: lower-cased, without a leading dot, without one trailing
    // file type of a settings file (".conf", ".ini", ".json", ...), without version and channel
    // tails ("-3.0", "-stable", "-beta", "-esr", "-bin", a trailing number), and without the
    // separators "-", "_" and space. "Google-Chrome-Beta" → "googlechrome"; "gtk-3.0" → "gtk";
    // "python3.11" → "python". Empty when nothing is left.
    [[nodiscard]] static QString key(const QString& name);

    // Why an entry of a Linux location is never offered, whatever is installed: desktop
    // infrastructure, secrets, mount points, the user's own settings, this program's own data.
    // nullopt for any other entry.
    [[nodiscard]] static std::optional<QString> neverOfferedReason(OrphanLocation location,
                                                                   const QString& name);

private:
    void addKey(const QString& key);

    QSet<QString> m_keys;     // key() of every installed name
    QSet<QString> m_flatpaks; // lower-cased Flatpak app ids
    QSet<QString> m_snaps;    // lower-cased snap names
    int m_removedWithSettings = 0;
};

} // namespace lintbrook
