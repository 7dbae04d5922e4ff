#include "orphans/LinuxInventory.h"

#include "core/DesktopEntry.h"
#include "core/DpkgDatabase.h"
#include "core/FileAccess.h"
#include "core/Host.h"

#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <array>

namespace lintbrook {

namespace {

// Why an entry is never offered, one reason per kind of entry.
enum class Kept { desktop, secrets, mountPoint, personal, installedApps, trash, ownData };

struct KeptRow {
    Kept kind;
    const char* reason;
};

constexpr auto kKeptReasons = std::to_array<KeptRow>({
    {Kept::desktop, "Shared by the desktop session and every program on it, not left behind by one"},
    {Kept::secrets, "Holds the user's passwords and keys"},
    {Kept::mountPoint, "A FUSE mount (the document portal): walking into it can hang or wake a service"},
    {Kept::personal, "The user's own settings for every program, not one program's leftover"},
    {Kept::installedApps, "Where Flatpak installs the user's apps: the apps themselves, not their data"},
    {Kept::trash, "The Trash itself"},
    {Kept::ownData, "This program's own data: it is running, so it is installed"},
});

struct NeverOffered {
    OrphanLocation location;
    const char* name;
    Kept kind;
};

// Entries of the Linux folders that are never offered, whatever is installed. Names compare
// ignoring letter case.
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
    {OrphanLocation::xdgData, "keyrings", Kept::secrets},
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

// Channel words a package or folder name ends with: "google-chrome-beta", "firefox-esr".
constexpr std::array<const char*, 7> kChannels{"stable", "beta", "esr", "bin", "nightly", "unstable", "dev"};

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
    for (const NeverOffered& entry : kNeverOffered) {
        if (entry.location != location || name.compare(QLatin1String(entry.name), Qt::CaseInsensitive) != 0)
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
    // KDE programs keep their settings in "<program>rc".
    if (name.endsWith(QLatin1String("rc")) && name.size() > 4)
        candidates.append(key(name.chopped(2)));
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

void LinuxInventory::gather(const Host& host, std::stop_token stop) {
    const DpkgDatabase dpkg = DpkgDatabase::load(host, DpkgDatabase::Contents::names, stop);
    for (const QString& package : dpkg.installedPackages())
        addName(package);
    for (const QString& claimed : dpkg.claimedNames())
        addName(claimed);
    m_removedWithSettings = dpkg.removedWithSettings();

    const QString data = host.xdgFolder(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("/.local/share"));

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

    // Desktop entries: what the menus offer, under the names a program's window and files go by.
    for (const QString& folder :
         {data + QStringLiteral("/applications"), host.system(QStringLiteral("/usr/share/applications")),
          host.system(QStringLiteral("/usr/local/share/applications")),
          host.system(QStringLiteral("/var/lib/flatpak/exports/share/applications")),
          data + QStringLiteral("/flatpak/exports/share/applications"),
          host.system(QStringLiteral("/var/lib/snapd/desktop/applications"))}) {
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
            addFlatpak(flatpakApp);
            addFlatpak(entry->value(QStringLiteral("X-Flatpak")));
            addName(fileNameOf(entry->value(QStringLiteral("TryExec"))));
            addName(entry->value(QStringLiteral("StartupWMClass")));
            // An icon given as a file path names the file; otherwise the theme name.
            const QString icon = entry->value(QStringLiteral("Icon"));
            addName(icon.contains(QLatin1Char('/')) ? QFileInfo(icon).completeBaseName() : icon);
        }
    }

    // Programs installed by hand: ~/.local/bin, /usr/local/bin, and what sits in /opt.
    for (const QString& folder :
         {host.inHome(QStringLiteral("/.local/bin")), host.system(QStringLiteral("/usr/local/bin"))})
        for (const QString& program : names(folder))
            addName(program);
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
}

} // namespace lintbrook
