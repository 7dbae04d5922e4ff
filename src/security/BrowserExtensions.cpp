// Browser extensions: Chrome's and, on Linux, the Chromium family's, rated by the permissions
// their manifests request against the scanner's tables below; Safari's; and Firefox's add-ons.
#include "core/FileAccess.h"
#include "core/Host.h"
#include "security/SecurityChecks.h"
#include "security/SecurityScanner.h"
#include "security/ThreatLevel.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <array>

namespace lintbrook {

// The scanner's extension tables, beside the check that reads them.

const QSet<QString>& SecurityScanner::knownSafeExts() {
    static const QSet<QString> set{
        QStringLiteral("nmmhkkegccagdldgiimedpiccmgmieda"),
        QStringLiteral("ghbmnnjooekpmoecnnnilnnbdlolhkhi"),
        QStringLiteral("aapocclcgogkmnckokdopfmhonfmgoek"),
        QStringLiteral("aohghmighlieiainnegkcijnfilokake"),
        QStringLiteral("apdfllckaahabafndbhieahigkjlhalf"),
        QStringLiteral("blpcfgokakmgnkcojhhkbfbldkacnbeo"),
        QStringLiteral("felcaaldnbdncclmgdcncolpebgiejap"),
        QStringLiteral("pjkljhegncpnkpknbcohdijeoejaedia"),
        QStringLiteral("fcoeoabgfenejglbffodgkkbkcdhcgfn"),
    };
    return set;
}

const QSet<QString>& SecurityScanner::highRiskPerms() {
    static const QSet<QString> set{
        QStringLiteral("<all_urls>"),      QStringLiteral("webRequest"), QStringLiteral("webRequestBlocking"),
        QStringLiteral("nativeMessaging"), QStringLiteral("debugger"),   QStringLiteral("proxy"),
        QStringLiteral("clipboardRead"),   QStringLiteral("management"),
    };
    return set;
}

const QSet<QString>& SecurityScanner::medRiskPerms() {
    static const QSet<QString> set{
        QStringLiteral("tabs"),         QStringLiteral("history"),         QStringLiteral("bookmarks"),
        QStringLiteral("cookies"),      QStringLiteral("downloads"),       QStringLiteral("webNavigation"),
        QStringLiteral("browsingData"), QStringLiteral("contentSettings"), QStringLiteral("privacy"),
    };
    return set;
}

} // namespace lintbrook

namespace lintbrook::security {

namespace {

// Manifests and message catalogues are a few kilobytes; anything far larger is not one.
constexpr qint64 kMaxJsonBytes = 8 * 1024 * 1024;

const std::array<QLatin1StringView, 3> kMessageLocales{
    QLatin1StringView("en"),
    QLatin1StringView("en_US"),
    QLatin1StringView("en_GB"),
};

const QString kCategory = QStringLiteral("Browser Extensions");

// The JSON object in the regular file at `path`, when it stays inside the home; nullopt when
// the file is missing, not regular, leads out of the home, is too large, does not parse or is
// not an object.
std::optional<QJsonObject> readJsonObject(const QString& path, const QString& home) {
    if (!staysInside(path, home))
        return std::nullopt;
    const std::optional<QByteArray> bytes = readWholeRegularFile(path, kMaxJsonBytes);
    if (!bytes)
        return std::nullopt;
    const QJsonDocument document = QJsonDocument::fromJson(*bytes);
    if (!document.isObject())
        return std::nullopt;
    return document.object();
}

// The text of message `key` in the first of the English catalogues that has it.
std::optional<QString> localisedMessage(const QString& versionFolder, const QString& key,
                                        const QString& home) {
    for (QLatin1StringView locale : kMessageLocales) {
        const std::optional<QJsonObject> messages = readJsonObject(
            versionFolder + QStringLiteral("/_locales/") + locale + QStringLiteral("/messages.json"), home);
        if (!messages)
            continue;
        const QJsonValue entry = messages->value(key);
        if (entry.isObject() && entry.toObject().value(QStringLiteral("message")).isString())
            return entry.toObject().value(QStringLiteral("message")).toString();
    }
    return std::nullopt;
}

QString displayName(const QJsonObject& manifest, const QString& identifier, const QString& versionFolder,
                    const QString& home) {
    const QJsonValue name = manifest.value(QStringLiteral("name"));
    QString display = name.isString() ? name.toString() : identifier;
    const QLatin1StringView messagePrefix("__MSG_");
    if (display.startsWith(messagePrefix)) {
        // "__MSG_appName__": the key sits between the prefix and the two closing underscores.
        QString key = display.mid(messagePrefix.size());
        key.chop(2);
        if (std::optional<QString> message = localisedMessage(versionFolder, key, home))
            display = *message;
        if (display.startsWith(messagePrefix))
            display = identifier;
    }
    return display;
}

// The string members of the manifest's "permissions" and "host_permissions", once each.
QSet<QString> requestedPermissions(const QJsonObject& manifest) {
    QSet<QString> requested;
    for (const QString& key : {QStringLiteral("permissions"), QStringLiteral("host_permissions")})
        for (const QJsonValue& permission : manifest.value(key).toArray())
            if (permission.isString())
                requested.insert(permission.toString());
    return requested;
}

// The members of `requested` that are in `rated`, sorted so that a detail reads the same on
// every scan.
QStringList ratedPermissions(const QSet<QString>& requested, const QSet<QString>& rated) {
    QStringList list = QSet<QString>(requested).intersect(rated).values();
    std::sort(list.begin(), list.end());
    return list;
}

struct PermissionRating {
    QString detail;
    ThreatLevel threat;
};

// The rating of an extension called `title` ("<name> v<version>") by the permissions it asks
// for: high-risk ones first, then medium-risk ones, else "minimal permissions".
PermissionRating ratePermissions(const QString& title, const QSet<QString>& requested) {
    const QStringList high = ratedPermissions(requested, SecurityScanner::highRiskPerms());
    if (!high.isEmpty())
        return {title + QStringLiteral(" — permissions: ") + high.join(QStringLiteral(", ")),
                high.size() > 1 ? ThreatLevel::warning : ThreatLevel::suspicious};
    const QStringList medium = ratedPermissions(requested, SecurityScanner::medRiskPerms());
    if (!medium.isEmpty())
        return {title + QStringLiteral(" — ") + medium.join(QStringLiteral(", ")), ThreatLevel::suspicious};
    return {title + QStringLiteral(" — minimal permissions"), ThreatLevel::clean};
}

std::optional<SecurityFinding> chromeExtension(const QString& extensionsFolder, const QString& identifier,
                                               const QString& home) {
    const QString path = extensionsFolder + QLatin1Char('/') + identifier;
    // An extension folder that leads out of the home is not Chrome's: it is not followed.
    if (!staysInside(path, home))
        return std::nullopt;
    QStringList versions = listFolder(path);
    if (versions.isEmpty())
        return std::nullopt;
    // Plain string order, not version order: "1.9" comes after "1.10".
    std::sort(versions.begin(), versions.end());
    const QString versionFolder = path + QLatin1Char('/') + versions.last();
    const std::optional<QJsonObject> manifest =
        readJsonObject(versionFolder + QStringLiteral("/manifest.json"), home);
    if (!manifest)
        return std::nullopt;

    const QString name = displayName(*manifest, identifier, versionFolder, home);
    const QJsonValue versionValue = manifest->value(QStringLiteral("version"));
    const QString version = versionValue.isString() ? versionValue.toString() : QStringLiteral("?");
    const QString title = name + QStringLiteral(" v") + version;

    if (SecurityScanner::knownSafeExts().contains(identifier))
        return SecurityFinding{.name = name,
                               .path = path,
                               .category = kCategory,
                               .detail = QStringLiteral("Verified: ") + title,
                               .threat = ThreatLevel::clean};
    const auto [detail, threat] = ratePermissions(title, requestedPermissions(*manifest));
    return SecurityFinding{
        .name = name, .path = path, .category = kCategory, .detail = detail, .threat = threat};
}

// One finding per extension in a Chrome-family profile's extensions folder.
void appendChromeExtensions(Findings& findings, const QString& extensionsFolder, const QString& home,
                            const std::stop_token& stop) {
    for (const QString& identifier : listFolder(extensionsFolder)) {
        if (stop.stop_requested())
            return;
        if (identifier.startsWith(QLatin1Char('.')) || identifier == QLatin1String("Temp"))
            continue;
        if (std::optional<SecurityFinding> finding = chromeExtension(extensionsFolder, identifier, home))
            findings.append(*finding);
    }
}

// Where the Chromium family keeps its profiles on Linux, below ~/.config (and below the config
// folder of a sandboxed package).
const std::array<QLatin1StringView, 5> kChromiumFolders{
    QLatin1StringView("/google-chrome"),
    QLatin1StringView("/chromium"),
    QLatin1StringView("/BraveSoftware/Brave-Browser"),
    QLatin1StringView("/microsoft-edge"),
    QLatin1StringView("/vivaldi"),
};

// The folders a browser's profiles lie below: the home, and each sandboxed package's own home —
// a Snap's ~/snap/<name>/common and a Flatpak's ~/.var/app/<id> — each with where it keeps its
// configuration.
struct BrowserHome {
    QString folder;
    QStringList configFolders; // relative, each starting with "/"
};

QList<BrowserHome> browserHomes(const Host& host) {
    QList<BrowserHome> homes{{host.inHome(QString()), {QStringLiteral("/.config")}}};
    const auto sandboxes = [&](const QString& parent, const QString& below, const QStringList& configs) {
        QStringList names = listFolder(parent);
        std::sort(names.begin(), names.end());
        for (const QString& name : names)
            if (!name.startsWith(QLatin1Char('.')))
                homes.append({parent + QLatin1Char('/') + name + below, configs});
    };
    // A Snap keeps the Chromium profile straight in its common folder; a Flatpak in config/.
    sandboxes(host.inHome(QStringLiteral("/snap")), QStringLiteral("/common"),
              {QString(), QStringLiteral("/.config")});
    sandboxes(host.inHome(QStringLiteral("/.var/app")), QString(), {QStringLiteral("/config")});
    return homes;
}

// Firefox add-ons that ship with the browser itself.
const QSet<QString> kBuiltInAddonLocations{QStringLiteral("app-builtin"),
                                           QStringLiteral("app-system-defaults")};
// Add-ons installed for every user from a system folder: on Linux Firefox loads them without a
// signature.
const QSet<QString> kUnsignedAddonLocations{QStringLiteral("app-system-share"),
                                            QStringLiteral("app-system-local")};

// The profile folders profiles.ini names, each once.
QStringList firefoxProfiles(const QString& firefoxFolder, const QString& home) {
    const QString ini = firefoxFolder + QStringLiteral("/profiles.ini");
    if (!staysInside(ini, home))
        return {};
    const std::optional<QByteArray> bytes = readWholeRegularFile(ini, kMaxJsonBytes);
    if (!bytes)
        return {};
    QStringList profiles;
    QString path;
    bool relative = true;
    bool inProfile = false;
    const auto finish = [&] {
        if (inProfile && !path.isEmpty()) {
            const QString folder = relative || !path.startsWith(QLatin1Char('/'))
                                       ? firefoxFolder + QLatin1Char('/') + path
                                       : path;
            if (!profiles.contains(folder))
                profiles.append(folder);
        }
        path.clear();
        relative = true;
    };
    for (QString line : QString::fromUtf8(*bytes).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            finish();
            inProfile = line.startsWith(QLatin1String("[Profile"));
        } else if (line.startsWith(QLatin1String("Path="))) {
            path = line.mid(5);
        } else if (line.startsWith(QLatin1String("IsRelative="))) {
            relative = line.mid(11) != QLatin1String("0");
        }
    }
    finish();
    return profiles;
}

QStringList stringMembers(const QJsonValue& array) {
    QStringList strings;
    for (const QJsonValue& member : array.toArray())
        if (member.isString())
            strings.append(member.toString());
    return strings;
}

// The add-on's own file where extensions.json names one that is plainly its own (called after
// its identifier); otherwise a pseudo-path, so that a crafted "path" can never send another file
// to the Trash.
QString addonPath(const QJsonObject& addon, const QString& id, const QString& profile) {
    const QString path = addon.value(QStringLiteral("path")).toString();
    const QString file = fileNameOf(path);
    const bool ownName = file == id || file == id + QStringLiteral(".xpi");
    const bool plainId = !id.contains(QLatin1Char('/')) && !id.startsWith(QLatin1Char('.'));
    if (path.startsWith(QLatin1Char('/')) && ownName && plainId &&
        !path.split(QLatin1Char('/')).contains(QStringLiteral("..")))
        return path;
    const QString installed = profile + QStringLiteral("/extensions/") + id + QStringLiteral(".xpi");
    if (plainId && QFileInfo(installed).isFile())
        return installed;
    return QStringLiteral("add-on ") + id + QStringLiteral(" in ") + profile;
}

void appendFirefoxAddons(Findings& findings, const QString& profile, const QString& home) {
    const std::optional<QJsonObject> database =
        readJsonObject(profile + QStringLiteral("/extensions.json"), home);
    if (!database)
        return;
    for (const QJsonValue& value : database->value(QStringLiteral("addons")).toArray()) {
        const QJsonObject addon = value.toObject();
        const QString location = addon.value(QStringLiteral("location")).toString();
        if (addon.value(QStringLiteral("type")).toString() != QLatin1String("extension") ||
            kBuiltInAddonLocations.contains(location))
            continue;
        const QString id = addon.value(QStringLiteral("id")).toString();
        if (id.isEmpty())
            continue;
        const QJsonValue localName =
            addon.value(QStringLiteral("defaultLocale")).toObject().value(QStringLiteral("name"));
        const QString name =
            localName.isString() && !localName.toString().isEmpty() ? localName.toString() : id;
        const QJsonValue versionValue = addon.value(QStringLiteral("version"));
        const QString title = name + QStringLiteral(" v") +
                              (versionValue.isString() ? versionValue.toString() : QStringLiteral("?"));
        const QJsonObject permissions = addon.value(QStringLiteral("userPermissions")).toObject();
        const QStringList requested = stringMembers(permissions.value(QStringLiteral("permissions"))) +
                                      stringMembers(permissions.value(QStringLiteral("origins")));
        auto [detail, threat] = ratePermissions(title, QSet<QString>(requested.begin(), requested.end()));
        if (!addon.value(QStringLiteral("active")).toBool(true)) {
            detail = title + QStringLiteral(" — disabled");
            threat = ThreatLevel::clean;
        } else if (kUnsignedAddonLocations.contains(location)) {
            detail += QStringLiteral(" — installed for all users, no signature needed");
            threat = worse(threat, ThreatLevel::warning);
        }
        findings.append(SecurityFinding{.name = name,
                                        .path = addonPath(addon, id, profile),
                                        .category = kCategory,
                                        .detail = detail,
                                        .threat = threat});
    }
}

} // namespace

Findings scanLinuxBrowserExtensions(const Audit& audit) {
    const Host& host = audit.host();
    const std::stop_token& stop = audit.stop();
    const QString& home = host.home();
    Findings findings;
    for (const BrowserHome& browserHome : browserHomes(host)) {
        for (const QString& config : browserHome.configFolders) {
            for (QLatin1StringView browser : kChromiumFolders) {
                const QString folder = browserHome.folder + config + browser;
                QStringList profiles = listFolder(folder);
                std::sort(profiles.begin(), profiles.end());
                for (const QString& profile : profiles) {
                    if (stop.stop_requested())
                        return findings;
                    // A profile folder is one that holds the browser's Preferences file.
                    const QString profileFolder = folder + QLatin1Char('/') + profile;
                    if (staysInside(profileFolder, home) &&
                        QFileInfo(profileFolder + QStringLiteral("/Preferences")).isFile())
                        appendChromeExtensions(findings, profileFolder + QStringLiteral("/Extensions"), home,
                                               stop);
                }
            }
        }
        for (const QString& profile :
             firefoxProfiles(browserHome.folder + QStringLiteral("/.mozilla/firefox"), home)) {
            if (stop.stop_requested())
                return findings;
            appendFirefoxAddons(findings, profile, home);
        }
    }
    return findings;
}

Findings scanBrowserExtensions(const Audit& audit) {
    const Host& host = audit.host();
    const std::stop_token& stop = audit.stop();
    const QString& home = host.home();
    Findings findings;

    appendChromeExtensions(
        findings,
        host.inHome(QStringLiteral("/Library/Application Support/Google/Chrome/Default/Extensions")), home,
        stop);

    const QString safari = host.inHome(QStringLiteral("/Library/Safari/Extensions"));
    for (const QString& entry : listFolder(safari)) {
        if (stop.stop_requested())
            return findings;
        if (entry.endsWith(QLatin1String(".safariextz")) || entry.endsWith(QLatin1String(".appex")))
            findings.append(SecurityFinding{.name = entry,
                                            .path = safari + QLatin1Char('/') + entry,
                                            .category = kCategory,
                                            .detail = QStringLiteral("Safari — App Store reviewed"),
                                            .threat = ThreatLevel::clean});
    }
    return findings;
}

} // namespace lintbrook::security
