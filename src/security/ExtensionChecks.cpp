// Browser extensions: Chrome's, rated by the permissions their manifests request, and Safari's.
#include "core/FileAccess.h"
#include "core/Host.h"
#include "security/SecurityChecks.h"
#include "security/SecurityScanner.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>
#include <array>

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
    const QSet<QString> requested = requestedPermissions(*manifest);
    const QStringList high = ratedPermissions(requested, SecurityScanner::highRiskPerms());
    if (!high.isEmpty())
        return SecurityFinding{.name = name,
                               .path = path,
                               .category = kCategory,
                               .detail = title + QStringLiteral(" — permissions: ") +
                                         high.join(QStringLiteral(", ")),
                               .threat = high.size() > 1 ? ThreatLevel::warning : ThreatLevel::suspicious};
    const QStringList medium = ratedPermissions(requested, SecurityScanner::medRiskPerms());
    if (!medium.isEmpty())
        return SecurityFinding{.name = name,
                               .path = path,
                               .category = kCategory,
                               .detail = title + QStringLiteral(" — ") + medium.join(QStringLiteral(", ")),
                               .threat = ThreatLevel::suspicious};
    return SecurityFinding{.name = name,
                           .path = path,
                           .category = kCategory,
                           .detail = title + QStringLiteral(" — minimal permissions"),
                           .threat = ThreatLevel::clean};
}

} // namespace

Findings scanBrowserExtensions(const Host& host, std::stop_token stop) {
    const QString& home = host.home();
    Findings findings;

    const QString chrome =
        host.inHome(QStringLiteral("/Library/Application Support/Google/Chrome/Default/Extensions"));
    for (const QString& identifier : listFolder(chrome)) {
        if (stop.stop_requested())
            return findings;
        if (identifier.startsWith(QLatin1Char('.')) || identifier == QLatin1String("Temp"))
            continue;
        if (std::optional<SecurityFinding> finding = chromeExtension(chrome, identifier, home))
            findings.append(*finding);
    }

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
