#include "orphans/LinuxInventory.h"

#include "core/BoundedWalk.h"
#include "core/DesktopEntry.h"
#include "core/DpkgDatabase.h"
#include "core/FileAccess.h"
#include "core/Host.h"
#include "core/ProgramPath.h"
#include "orphans/LeftoverContents.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <sys/stat.h>

namespace lintbrook {

namespace {

// Why an entry is never offered, one reason per kind of entry.
enum class Kept { desktop, shell, mountPoint, personal, installedApps, trash, ownData, otherLocation };

struct KeptRow {
    Kept kind;
    const char* reason;
};

constexpr auto kKeptReasons = std::to_array<KeptRow>({
    {Kept::desktop, "Shared by the desktop session and every program on it, not left behind by one"},
    {Kept::shell, "The shell's and the login's own: read at every login or kept by the system's own tools"},
    {Kept::mountPoint, "A FUSE mount (the document portal): walking into it can hang or wake a service"},
    {Kept::personal, "The user's own settings for every program, not one program's leftover"},
    {Kept::installedApps, "Where Flatpak installs the user's apps: the apps themselves, not their data"},
    {Kept::trash, "The Trash itself"},
    {Kept::ownData, "This program's own data: it is running, so it is installed"},
    {Kept::otherLocation, "A folder of programs' data that this tab lists entry by entry"},
});

struct NeverOffered {
    OrphanLocation location;
    const char* name;
    Kept kind;
};

// Entries of the Linux folders that are never offered, whatever is installed. Names compare
// ignoring letter case; a name ending in "*" is a prefix, compared with its letter case (".X*"
// is the X session's ".Xauthority", ".Xresources", not ".xournal").
constexpr auto kNeverOffered = std::to_array<NeverOffered>({
    {OrphanLocation::xdgConfig, "autostart", Kept::desktop},
    {OrphanLocation::xdgConfig, "systemd", Kept::desktop},
    {OrphanLocation::xdgConfig, "environment.d", Kept::desktop},
    {OrphanLocation::xdgConfig, "dconf", Kept::desktop},
    {OrphanLocation::xdgConfig, "gtk-2.0", Kept::desktop},
    {OrphanLocation::xdgConfig, "gtk-3.0", Kept::desktop},
    {OrphanLocation::xdgConfig, "gtk-4.0", Kept::desktop},
    {OrphanLocation::xdgConfig, "fontconfig", Kept::desktop},
    {OrphanLocation::xdgConfig, "pulse", Kept::desktop},
    {OrphanLocation::xdgConfig, "pipewire", Kept::desktop},
    {OrphanLocation::xdgConfig, "wireplumber", Kept::desktop},
    {OrphanLocation::xdgConfig, "ibus", Kept::desktop},
    {OrphanLocation::xdgConfig, "menus", Kept::desktop},
    // Every Qt and KDE program writes these, whichever is installed.
    {OrphanLocation::xdgConfig, "QtProject.conf", Kept::desktop},
    {OrphanLocation::xdgConfig, "Trolltech.conf", Kept::desktop},
    {OrphanLocation::xdgConfig, "kdeglobals", Kept::desktop},
    {OrphanLocation::xdgConfig, "mimeapps.list", Kept::personal},
    {OrphanLocation::xdgConfig, "user-dirs.dirs", Kept::personal},
    {OrphanLocation::xdgConfig, "user-dirs.locale", Kept::personal},
    {OrphanLocation::xdgConfig, "monitors.xml", Kept::personal},
    {OrphanLocation::xdgConfig, "git", Kept::personal},
    {OrphanLocation::xdgConfig, "lintbrook", Kept::ownData},
    {OrphanLocation::xdgData, "applications", Kept::desktop},
    {OrphanLocation::xdgData, "icons", Kept::desktop},
    {OrphanLocation::xdgData, "fonts", Kept::desktop},
    {OrphanLocation::xdgData, "mime", Kept::desktop},
    {OrphanLocation::xdgData, "systemd", Kept::desktop},
    {OrphanLocation::xdgData, "dbus-1", Kept::desktop},
    {OrphanLocation::xdgData, "gvfs-metadata", Kept::desktop},
    {OrphanLocation::xdgData, "recently-used.xbel", Kept::personal},
    {OrphanLocation::xdgData, "flatpak", Kept::installedApps},
    {OrphanLocation::xdgData, "Trash", Kept::trash},
    {OrphanLocation::xdgData, "lintbrook", Kept::ownData},
    {OrphanLocation::xdgCache, "doc", Kept::mountPoint},
    {OrphanLocation::xdgCache, "thumbnails", Kept::desktop},
    {OrphanLocation::xdgCache, "fontconfig", Kept::desktop},
    {OrphanLocation::xdgCache, "mesa_shader_cache", Kept::desktop},
    {OrphanLocation::xdgCache, "ibus", Kept::desktop},
    {OrphanLocation::xdgCache, "dconf", Kept::desktop},
    {OrphanLocation::xdgCache, "lintbrook", Kept::ownData},
    {OrphanLocation::xdgState, "lintbrook", Kept::ownData},
    {OrphanLocation::homeFolders, ".cache", Kept::otherLocation},
    {OrphanLocation::homeFolders, ".config", Kept::otherLocation},
    {OrphanLocation::homeFolders, ".local", Kept::otherLocation},
    {OrphanLocation::homeFolders, ".var", Kept::otherLocation},
    {OrphanLocation::homeFolders, ".icons", Kept::desktop},
    {OrphanLocation::homeFolders, ".fonts", Kept::desktop},
    {OrphanLocation::homeFolders, ".themes", Kept::desktop},
    {OrphanLocation::homeFolders, ".X*", Kept::desktop},
    {OrphanLocation::homeFolders, ".ICE*", Kept::desktop},
    {OrphanLocation::homeFolders, ".dbus", Kept::desktop},
    {OrphanLocation::homeFolders, ".gtkrc*", Kept::desktop},
    {OrphanLocation::homeFolders, ".xsession*", Kept::desktop},
    {OrphanLocation::homeFolders, ".xinitrc", Kept::desktop},
    {OrphanLocation::homeFolders, ".xprofile", Kept::desktop},
    {OrphanLocation::homeFolders, ".dmrc", Kept::desktop},
    {OrphanLocation::homeFolders, ".pam_environment", Kept::desktop},
    {OrphanLocation::homeFolders, ".face", Kept::desktop},
    {OrphanLocation::homeFolders, ".face.icon", Kept::desktop},
    {OrphanLocation::homeFolders, ".kde", Kept::desktop},
    {OrphanLocation::homeFolders, ".kde4", Kept::desktop},
    {OrphanLocation::homeFolders, ".gnome", Kept::desktop},
    {OrphanLocation::homeFolders, ".gnome2", Kept::desktop},
    {OrphanLocation::homeFolders, ".gnome2_private", Kept::desktop},
    {OrphanLocation::homeFolders, ".gvfs", Kept::mountPoint},
    {OrphanLocation::homeFolders, ".bash*", Kept::shell},
    {OrphanLocation::homeFolders, ".zsh*", Kept::shell},
    {OrphanLocation::homeFolders, ".zlog*", Kept::shell},
    {OrphanLocation::homeFolders, ".zprofile", Kept::shell},
    {OrphanLocation::homeFolders, ".profile", Kept::shell},
    {OrphanLocation::homeFolders, ".login", Kept::shell},
    {OrphanLocation::homeFolders, ".logout", Kept::shell},
    {OrphanLocation::homeFolders, ".cshrc", Kept::shell},
    {OrphanLocation::homeFolders, ".tcshrc", Kept::shell},
    {OrphanLocation::homeFolders, ".kshrc", Kept::shell},
    {OrphanLocation::homeFolders, ".mkshrc", Kept::shell},
    {OrphanLocation::homeFolders, ".inputrc", Kept::shell},
    {OrphanLocation::homeFolders, ".hushlogin", Kept::shell},
    {OrphanLocation::homeFolders, ".selected_editor", Kept::shell},
    {OrphanLocation::homeFolders, ".sudo_as_admin_successful", Kept::shell},
    {OrphanLocation::homeFolders, ".lesshst", Kept::shell},
    {OrphanLocation::homeFolders, ".wget-hsts", Kept::shell},
    {OrphanLocation::homeFolders, ".python_history", Kept::shell},
    {OrphanLocation::homeFolders, ".viminfo", Kept::shell},
    {OrphanLocation::homeFolders, ".gitconfig", Kept::personal},
    {OrphanLocation::homeFolders, ".editorconfig", Kept::personal},
    {OrphanLocation::homeFolders, ".mailcap", Kept::personal},
    {OrphanLocation::homeFolders, ".mime.types", Kept::personal},
    {OrphanLocation::homeFolders, ".Trash", Kept::trash},
    {OrphanLocation::homeFolders, ".lintbrook", Kept::ownData},
});

// Well-known names that differ from the package, app or program that writes them.
struct Alias {
    const char* name;
    std::array<const char*, 4> installed;
};

constexpr auto kAliases = std::to_array<Alias>({
    {"mozilla", {"firefox-esr", "firefox", "thunderbird", "seamonkey"}},
    {"google-chrome", {"google-chrome-stable", "google-chrome-beta", "google-chrome-unstable"}},
    {"BraveSoftware", {"brave-browser", "brave-browser-beta", "brave-browser-nightly"}},
    {"Code", {"code", "code-insiders"}},
    {"Code - OSS", {"code-oss", "codium"}},
    {"VSCodium", {"codium"}},
    {"pulse", {"pulseaudio", "pipewire-pulse"}},
    {"chromium", {"chromium", "chromium-browser"}},
    {"Microsoft", {"microsoft-edge-stable", "microsoft-edge-beta", "microsoft-edge-dev", "teams"}},
    {"Slack", {"slack-desktop"}},
    {"Signal", {"signal-desktop"}},
    {"Element", {"element-desktop"}},
    {"spotify", {"spotify-client"}},
    {"zoomus", {"zoom"}},
    {"libreoffice", {"libreoffice-core", "libreoffice-common"}},
    {"go-build", {"golang-go", "golang"}},
    {"pip", {"python3-pip", "pip"}},
    {"evolution", {"evolution", "evolution-data-server"}},
    {"goa-1.0", {"gnome-online-accounts"}},
    {"tracker", {"tracker", "tracker-miner-fs", "localsearch"}},
    {"transmission", {"transmission-gtk", "transmission-qt", "transmission-daemon", "transmission-cli"}},
    {"enchant", {"libenchant-2-2", "enchant-2"}},
    {"nvim", {"neovim"}},
});

// File types of settings and state files: "pavucontrol.ini" belongs to pavucontrol.
constexpr std::array<const char*, 16> kFileTypes{".conf", ".ini",     ".json", ".xml",     ".cfg",    ".toml",
                                                 ".yaml", ".yml",     ".list", ".db",      ".sqlite", ".log",
                                                 ".lock", ".desktop", ".rc",   ".appimage"};

// How tools name their history files after themselves: ".psql_history", ".lesshst", ".wget-hsts".
constexpr std::array<const char*, 5> kHistoryTails{"_history", "-history", "hst", "-hsts", "_hist"};

// Folder names that say where a program lies, not whose it is: "~/.cargo/bin" names cargo,
// "bin" nothing.
constexpr std::array<const char*, 16> kGenericFolders{
    "bin",   "sbin", "lib",  "lib64",   "libexec", "share",    "opt",      "usr",
    "local", "app",  "apps", "current", "latest",  "versions", "programs", "x86_64"};

// Channel and machine words a package, folder or download name ends with: "google-chrome-beta",
// "firefox-esr", "Tool-1.2-x86_64.AppImage".
constexpr std::array<const char*, 12> kChannels{"stable", "beta",  "esr",    "bin",   "nightly", "unstable",
                                                "dev",    "linux", "x86_64", "amd64", "aarch64", "arm64"};

QString lastComponent(const QString& name) {
    return name.section(QLatin1Char('.'), -1);
}

// A reverse-DNS name: "org.gnome.Evince", "com.github.johnfactotum.Foliate".
bool isReverseDns(const QString& name) {
    return name.count(QLatin1Char('.')) >= 2 && !name.contains(QLatin1Char(' ')) &&
           !name.startsWith(QLatin1Char('.'));
}

const QHash<QString, QStringList>& aliases() {
    static const QHash<QString, QStringList> table = [] {
        QHash<QString, QStringList> byKey;
        for (const Alias& alias : kAliases)
            for (const char* installed : alias.installed)
                if (installed)
                    byKey[LinuxInventory::key(QString::fromUtf8(alias.name))].append(
                        LinuxInventory::key(QString::fromUtf8(installed)));
        return byKey;
    }();
    return table;
}

QStringList names(const QString& folder) {
    return listFolderEntries(folder).names;
}

// What a removed package left in /etc.
struct InventoryRemoved {
    qint64 size = 0;
    QString folder;
};

} // namespace

QString LinuxInventory::key(const QString& name) {
    QString s = name.toLower();
    if (s.startsWith(QLatin1Char('.')))
        s.remove(0, 1);
    for (const char* type : kFileTypes) {
        const QLatin1String suffix(type);
        if (s.size() > suffix.size() && s.endsWith(suffix)) {
            s.chop(suffix.size());
            break;
        }
    }
    static const QRegularExpression version(QStringLiteral("(?:[-_ .]v?)?[0-9]+(?:[._][0-9]+)*$"));
    for (bool changed = true; changed;) {
        changed = false;
        for (const char* channel : kChannels) {
            const QLatin1String word(channel);
            if (s.size() > word.size() + 1 && s.endsWith(word)) {
                const QChar separator = s.at(s.size() - word.size() - 1);
                if (separator == QLatin1Char('-') || separator == QLatin1Char('_') ||
                    separator == QLatin1Char(' ')) {
                    s.chop(word.size() + 1);
                    changed = true;
                }
            }
        }
        const QRegularExpressionMatch match = version.match(s);
        if (match.hasMatch() && match.capturedStart() > 0) {
            s.truncate(match.capturedStart());
            changed = true;
        }
    }
    s.remove(QLatin1Char('-'));
    s.remove(QLatin1Char('_'));
    s.remove(QLatin1Char(' '));
    return s;
}

std::optional<QString> LinuxInventory::neverOfferedReason(OrphanLocation location, const QString& name) {
    // A secret store is kept wherever it lies.
    if (const std::optional<LeftoverHolding> holding = holdingByName(name); holding && holding->secret)
        return holding->reason;
    for (const NeverOffered& entry : kNeverOffered) {
        if (entry.location != location)
            continue;
        const QLatin1StringView written(entry.name);
        const bool matches = written.endsWith(QLatin1Char('*'))
                                 ? name.startsWith(written.chopped(1))
                                 : name.compare(written, Qt::CaseInsensitive) == 0;
        if (!matches)
            continue;
        for (const KeptRow& row : kKeptReasons)
            if (row.kind == entry.kind)
                return QString::fromUtf8(row.reason);
    }
    return std::nullopt;
}

void LinuxInventory::addKey(const QString& key) {
    if (!key.isEmpty())
        m_keys.insert(key);
}

void LinuxInventory::addName(const QString& name) {
    if (name.isEmpty())
        return;
    addKey(key(name));
    if (isReverseDns(name))
        addKey(key(lastComponent(name)));
}

void LinuxInventory::addFlatpak(const QString& appId) {
    if (appId.isEmpty())
        return;
    m_flatpaks.insert(appId.toLower());
    addName(appId);
}

void LinuxInventory::addSnap(const QString& name) {
    if (name.isEmpty())
        return;
    m_snaps.insert(name.toLower());
    addName(name);
}

bool LinuxInventory::claims(OrphanLocation location, const QString& name) const {
    if (location == OrphanLocation::flatpakData)
        return m_flatpaks.contains(name.toLower());
    if (location == OrphanLocation::snapData)
        return m_snaps.contains(name.toLower());

    QStringList candidates{key(name)};
    // KDE programs keep their settings in "<program>rc", tools their history in
    // "<program>_history", "<program>hst" or "<program>-hsts".
    if (name.endsWith(QLatin1String("rc")) && name.size() > 4)
        candidates.append(key(name.chopped(2)));
    for (const char* history : kHistoryTails) {
        const QLatin1StringView tail(history);
        if (name.size() > tail.size() + 2 && name.endsWith(tail, Qt::CaseInsensitive))
            candidates.append(key(name.chopped(tail.size())));
    }
    if (isReverseDns(name)) {
        if (m_flatpaks.contains(name.toLower()))
            return true;
        candidates.append(key(lastComponent(name)));
    }
    for (const QString& candidate : candidates) {
        // A name with next to nothing left to compare cannot be told apart from anything else:
        // when unsure, it is not offered.
        if (candidate.size() < 2 || m_keys.contains(candidate))
            return true;
        for (const QString& installed : aliases().value(candidate))
            if (m_keys.contains(installed))
                return true;
    }
    return false;
}

namespace {

bool isGenericFolder(const QString& name) {
    return std::any_of(kGenericFolders.begin(), kGenericFolders.end(), [&](const char* generic) {
        return name.compare(QLatin1StringView(generic), Qt::CaseInsensitive) == 0;
    });
}

// The folders below `base` on the way to `path` (the file itself left out); empty when `path`
// does not lie below `base`.
QStringList foldersBelow(const QString& path, const QString& base) {
    if (!path.startsWith(base + QLatin1Char('/')))
        return {};
    QStringList parts = path.mid(base.size() + 1).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    if (!parts.isEmpty())
        parts.removeLast();
    return parts;
}

// The vendor's and the product's folder a program is installed in: the first two folders below
// the place programs are put in by hand (~/.local/share, ~/Applications, /opt, ...), or below the
// home the program's own hidden folder ("~/.cargo"). A program put straight into a folder of
// programs (~/.local/bin, ~/bin, /usr/local/bin) has none.
QStringList installFolders(const QString& program, const Host& host) {
    QStringList parts = foldersBelow(program, host.home());
    if (!parts.isEmpty()) {
        static const QStringList kByHand{QStringLiteral("Applications"), QStringLiteral("opt"),
                                         QStringLiteral("Programs"), QStringLiteral("apps")};
        if (parts.size() >= 2 && parts[0] == QLatin1String(".local"))
            parts = parts[1] == QLatin1String("bin") ? QStringList() : parts.mid(2);
        else if (parts[0] == QLatin1String("bin"))
            parts.clear();
        else if (kByHand.contains(parts[0]))
            parts = parts.mid(1);
    } else {
        parts = foldersBelow(program, QStringLiteral("/opt"));
    }
    QStringList named;
    for (const QString& part : parts.mid(0, 2))
        if (!isGenericFolder(part))
            named.append(part);
    return named;
}

// The programs a user systemd unit's ExecStart= lines start, as written.
QStringList unitPrograms(const QString& unitFile, const Host& host) {
    const std::optional<QByteArray> text = readWholeRegularFile(unitFile, 256 * 1024);
    if (!text)
        return {};
    QStringList programs;
    for (const QByteArray& raw : text->split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (!line.startsWith(QLatin1String("ExecStart")))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        QString command = line.mid(equals + 1).trimmed();
        // The prefixes that change how the service manager runs the command: "-", "@", "+", "!", ":".
        while (!command.isEmpty() && QStringLiteral("-@+!:").contains(command.front()))
            command.remove(0, 1);
        // "%h" is the user's home, the one specifier a user unit's program path commonly holds.
        command.replace(QStringLiteral("%h"), host.home());
        programs.append(programOf(splitCommandWords(command)));
    }
    return programs;
}

// The total size of the files a removed package's list names under /etc (its settings), and the
// deepest folder that holds them all.
InventoryRemoved settingsLeftBy(const QString& listFile, const Host& host) {
    InventoryRemoved found;
    const std::optional<QByteArray> list = readWholeRegularFile(listFile, 8 * 1024 * 1024);
    if (!list)
        return found;
    QStringList folders;
    for (const QByteArray& raw : list->split('\n')) {
        const QString path = QString::fromUtf8(raw);
        if (!path.startsWith(QLatin1String("/etc/")))
            continue;
        struct stat info {};
        if (::lstat(QFile::encodeName(host.system(path)).constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue;
        found.size += info.st_size;
        folders.append(path.section(QLatin1Char('/'), 0, -2));
    }
    QString common = folders.isEmpty() ? QStringLiteral("/etc") : folders.first();
    for (const QString& folder : folders)
        while (!isInside(folder, common))
            common = common.section(QLatin1Char('/'), 0, -2);
    found.folder = common.isEmpty() ? QStringLiteral("/") : common;
    return found;
}

} // namespace

void LinuxInventory::addProgram(const QString& program, const Host& host) {
    if (program.isEmpty())
        return;
    QStringList paths{program};
    // A link ("~/.local/bin/idea") is its target's: that is where the program is installed.
    const QString canonical = QFileInfo(host.hostPath(program)).canonicalFilePath();
    if (!canonical.isEmpty()) {
        // The home as the link's target names it, which may differ from how the host names it
        // (a home below a linked folder).
        const QString realHome = QFileInfo(host.home()).canonicalFilePath();
        QString target = host.realPathOf(canonical);
        if (!realHome.isEmpty() && target.startsWith(realHome + QLatin1Char('/')))
            target = host.home() + target.mid(realHome.size());
        if (target != program)
            paths.append(target);
    }
    for (const QString& path : std::as_const(paths)) {
        addName(fileNameOf(path));
        for (const QString& folder : installFolders(path, host))
            addName(folder);
    }
}

void LinuxInventory::gather(const Host& host, std::stop_token stop) {
    const DpkgDatabase dpkg = DpkgDatabase::load(host, DpkgDatabase::Contents::names, stop);
    for (const QString& package : dpkg.installedPackages())
        addName(package);
    for (const QString& claimed : dpkg.claimedNames())
        addName(claimed);
    for (const DpkgDatabase::RemovedPackage& removed : dpkg.removedPackages()) {
        const InventoryRemoved settings =
            removed.listFile.isEmpty() ? InventoryRemoved{} : settingsLeftBy(removed.listFile, host);
        m_removed.append({removed.name, settings.size, settings.folder});
    }

    const QString data = host.xdgFolder(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("/.local/share"));
    const QString config = host.xdgFolder(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/.config"));

    // Flatpak apps, installed for the whole system or for this user: the folder names are the
    // app ids.
    for (const QString& apps :
         {host.system(QStringLiteral("/var/lib/flatpak/app")), data + QStringLiteral("/flatpak/app")})
        for (const QString& id : names(apps))
            if (!id.startsWith(QLatin1Char('.')))
                addFlatpak(id);

    // Snaps: /snap/<name>, next to the folder of their commands.
    for (const QString& snap : names(host.system(QStringLiteral("/snap"))))
        if (snap != QLatin1String("bin") && !snap.startsWith(QLatin1Char('.')))
            addSnap(snap);

    // Desktop entries: what the menus offer and what the session starts at login, under the names
    // a program's window and files go by, and what they start, wherever it is installed.
    for (const QString& folder :
         {data + QStringLiteral("/applications"), host.system(QStringLiteral("/usr/share/applications")),
          host.system(QStringLiteral("/usr/local/share/applications")),
          host.system(QStringLiteral("/var/lib/flatpak/exports/share/applications")),
          data + QStringLiteral("/flatpak/exports/share/applications"),
          host.system(QStringLiteral("/var/lib/snapd/desktop/applications")),
          config + QStringLiteral("/autostart"), host.system(QStringLiteral("/etc/xdg/autostart"))}) {
        if (stop.stop_requested())
            return;
        for (const QString& file : names(folder)) {
            if (!file.endsWith(QLatin1String(".desktop")))
                continue;
            addName(file.chopped(8));
            const std::optional<DesktopEntry> entry = DesktopEntry::read(folder + QLatin1Char('/') + file);
            if (!entry)
                continue;
            QString flatpakApp;
            const QString program = execProgram(entry->value(QStringLiteral("Exec")), &flatpakApp);
            addName(fileNameOf(program));
            addProgram(resolveProgram(program, SearchPath::session, host), host);
            addFlatpak(flatpakApp);
            addFlatpak(entry->value(QStringLiteral("X-Flatpak")));
            const QString tryExec = entry->value(QStringLiteral("TryExec"));
            addName(fileNameOf(tryExec));
            addProgram(resolveProgram(tryExec, SearchPath::session, host), host);
            addName(entry->value(QStringLiteral("StartupWMClass")));
            // An icon given as a file path names the file; otherwise the theme name.
            const QString icon = entry->value(QStringLiteral("Icon"));
            addName(icon.contains(QLatin1Char('/')) ? QFileInfo(icon).completeBaseName() : icon);
        }
    }

    // The user's own services: what their units start.
    for (const QString& folder :
         {config + QStringLiteral("/systemd/user"), data + QStringLiteral("/systemd/user")}) {
        for (const QString& file : names(folder)) {
            if (!file.endsWith(QLatin1String(".service")))
                continue;
            addName(file.chopped(8));
            for (const QString& program : unitPrograms(folder + QLatin1Char('/') + file, host))
                addProgram(resolveProgram(program, SearchPath::session, host), host);
        }
    }

    // Programs installed by hand: ~/.local/bin, ~/bin, /usr/local/bin (links there by where they
    // lead), and what sits in /opt.
    // Tools that install themselves into the home keep their programs in their own hidden
    // folder's "bin", which the user's profile puts on the search path ("~/.cargo/bin",
    // "~/.pyenv/bin"): the folder is the tool's install, and every program there is installed.
    QStringList programFolders{QStringLiteral("/.local/bin"), QStringLiteral("/bin")};
    for (const QString& entry : names(host.home()))
        if (entry.startsWith(QLatin1Char('.')) && entry != QLatin1String(".local") &&
            isRealFolder(host.inHome(QLatin1Char('/') + entry + QStringLiteral("/bin"))))
            programFolders.append(QLatin1Char('/') + entry + QStringLiteral("/bin"));
    for (const QString& folder : std::as_const(programFolders))
        for (const QString& program : names(host.inHome(folder)))
            addProgram(host.inHome(folder) + QLatin1Char('/') + program, host);
    for (const QString& program : names(host.system(QStringLiteral("/usr/local/bin"))))
        addProgram(QStringLiteral("/usr/local/bin/") + program, host);
    const QString opt = host.system(QStringLiteral("/opt"));
    for (const QString& vendor : names(opt)) {
        if (stop.stop_requested())
            return;
        addName(vendor);
        const QString vendorPath = opt + QLatin1Char('/') + vendor;
        // "/opt/google/chrome/chrome", "/opt/brave.com/brave": the vendor folder holds the
        // program's folder or the program itself, and a bin folder at most one level down.
        for (const QString& inner : names(vendorPath)) {
            addName(inner);
            if (inner == QLatin1String("bin"))
                for (const QString& program : names(vendorPath + QStringLiteral("/bin")))
                    addName(program);
        }
    }

    // The JetBrains Toolbox installs its IDEs in its own "apps" folder, each under its own name
    // ("intellij-idea-ultimate"; older ones "IDEA-U/ch-0/<build>"): the Toolbox, its vendor and
    // each app are installed.
    const QString toolboxApps = data + QStringLiteral("/JetBrains/Toolbox/apps");
    if (isRealFolder(toolboxApps)) {
        addName(QStringLiteral("JetBrains"));
        addName(QStringLiteral("Toolbox"));
        for (const QString& app : names(toolboxApps))
            addName(app);
    }
}

} // namespace lintbrook
