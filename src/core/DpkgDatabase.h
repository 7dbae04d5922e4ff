#pragma once

#include "core/Host.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <stop_token>

namespace lintbrook {

// What the Debian package manager says is installed, read from the files it keeps under
// `<root>/var/lib/dpkg` (never by running it). Every file is read through the hostile-file
// readers: the database is outside input like any other.
class DpkgDatabase {
public:
    enum class Contents {
        names,      // package names and the names they claim (for matching leftovers)
        ownedPaths, // package names and every path they own (for "who owns this file")
    };

    // An empty database when the status file is missing (not a Debian system): present() then
    // says so.
    [[nodiscard]] static DpkgDatabase load(const Host& host, Contents contents = Contents::names,
                                           std::stop_token stop = {});

    // Installed (status "install ok installed", and every other state in which the package's
    // files are on disk: held, unpacked, half-configured, awaiting triggers): binary names
    // (architecture qualifier stripped) and source package names.
    [[nodiscard]] const QSet<QString>& installedPackages() const { return m_installed; }
    // Packages removed but not purged ("deinstall ok config-files"): their settings stay in /etc.
    // Their file lists name those settings; they claim nothing.
    [[nodiscard]] int removedWithSettings() const { return static_cast<int>(m_removed.size()); }
    // The same packages by name, in the status file's order, each with the path of its file list
    // under the host (empty when the package manager kept none).
    struct RemovedPackage {
        QString name;
        QString listFile;
    };
    [[nodiscard]] const QList<RemovedPackage>& removedPackages() const { return m_removed; }
    // Names the installed packages' files claim: executable base names, and the first path
    // component under /etc, /etc/xdg, /usr/share, /usr/lib, /usr/lib/<triplet>, /usr/libexec and
    // /opt (the /lib folders read as their /usr twins). Gathered with Contents::names only.
    [[nodiscard]] const QSet<QString>& claimedNames() const { return m_claimedNames; }
    // Whether an installed package owns `absolutePath` (a path of the real system, without the
    // host's root prefix). Honours merged /usr: /bin/x and /usr/bin/x are one file, as are
    // /sbin, /lib, /lib32, /lib64 and /libx32 with their /usr twins. Always false unless loaded
    // with Contents::ownedPaths.
    [[nodiscard]] bool owns(const QString& absolutePath) const;
    // The name of the installed package that owns `absolutePath` (as owns() finds it; a folder
    // that several packages list gives one of them); empty when none does.
    [[nodiscard]] QString owner(const QString& absolutePath) const;
    // Whether the package manager's status file was there to read. Without it nothing can be
    // said about who installed a file, and "owned by no package" means nothing.
    [[nodiscard]] bool present() const { return m_present; }

private:
    QSet<QString> m_installed;
    QSet<QString> m_claimedNames;
    // Every line of the installed packages' file lists, as views into the lists' own bytes (kept in
    // m_lists): no string is built for the hundreds of thousands of lines a desktop's lists hold.
    QList<QByteArray> m_lists;
    // Each owned path with the index in m_lists (and m_listPackages) of the list that names it.
    QHash<QByteArrayView, qsizetype> m_ownedPaths;
    QStringList m_listPackages;
    QList<RemovedPackage> m_removed;
    bool m_present = false;
};

} // namespace lintbrook
