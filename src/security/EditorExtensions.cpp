// Code editor extensions: each runs with the user's rights inside the editor. One the marketplace
// delivered carries the marketplace's metadata; one installed from a file carries none, and no
// one but its author has looked at it.
#include "core/FileAccess.h"
#include "core/Host.h"
#include "security/SecurityChecks.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <algorithm>

namespace lintbrook::security {

namespace {

const QString kEditorCategory = QStringLiteral("Editor Extensions");

// A manifest is a few kilobytes; the list of installed extensions a few hundred.
constexpr qint64 kMaxManifestBytes = 4 * 1024 * 1024;

QJsonDocument readJson(const QString& path) {
    const std::optional<QByteArray> bytes = readWholeRegularFile(path, kMaxManifestBytes);
    return bytes ? QJsonDocument::fromJson(*bytes) : QJsonDocument();
}

// The folders (by name) that the editor's extensions.json records with marketplace metadata.
QSet<QString> fromMarketplace(const QString& extensionsFolder) {
    QSet<QString> folders;
    for (const QJsonValue& value : readJson(extensionsFolder + QStringLiteral("/extensions.json")).array()) {
        const QJsonObject entry = value.toObject();
        const QJsonValue metadata = entry.value(QStringLiteral("metadata"));
        if (!metadata.isObject() || metadata.toObject().isEmpty())
            continue;
        QString folder = entry.value(QStringLiteral("relativeLocation")).toString();
        if (folder.isEmpty())
            folder = fileNameOf(
                entry.value(QStringLiteral("location")).toObject().value(QStringLiteral("path")).toString());
        if (!folder.isEmpty())
            folders.insert(folder);
    }
    return folders;
}

std::optional<SecurityFinding> extension(const QString& folder, const QString& entry,
                                         const QSet<QString>& marketplace, const QString& home) {
    const QString path = folder + QLatin1Char('/') + entry;
    const QFileInfo info(path);
    // A link could lead anywhere; an extension is a folder of its own inside the home.
    if (info.isSymLink() || !info.isDir() || !staysInside(path, home))
        return std::nullopt;
    const QJsonObject manifest = readJson(path + QStringLiteral("/package.json")).object();
    if (manifest.isEmpty())
        return std::nullopt;
    const QString publisher = manifest.value(QStringLiteral("publisher")).toString();
    const QString name = manifest.value(QStringLiteral("name")).toString(entry);
    const QString version = manifest.value(QStringLiteral("version")).toString(QStringLiteral("?"));
    const QString id = publisher.isEmpty() ? name : publisher + QLatin1Char('.') + name;
    QString displayName = manifest.value(QStringLiteral("displayName")).toString();
    // "%displayName%" names a translation, not the name itself.
    if (displayName.isEmpty() || displayName.startsWith(QLatin1Char('%')))
        displayName = name;
    QString detail = id + QStringLiteral(" v") + version;
    ThreatLevel threat = ThreatLevel::clean;
    if (!manifest.value(QStringLiteral("__metadata")).isObject() && !marketplace.contains(entry)) {
        detail += QStringLiteral(" — installed from a file, not the marketplace");
        threat = ThreatLevel::suspicious;
    }
    const QJsonArray events = manifest.value(QStringLiteral("activationEvents")).toArray();
    if (std::any_of(events.begin(), events.end(),
                    [](const QJsonValue& event) { return event.toString() == QLatin1String("*"); }))
        detail += QStringLiteral(" — starts with the editor");
    return SecurityFinding{
        .name = displayName, .path = path, .category = kEditorCategory, .detail = detail, .threat = threat};
}

} // namespace

Findings scanEditorExtensions(const Audit& audit) {
    const Host& host = audit.host();
    const std::stop_token& stop = audit.stop();
    Findings findings;
    for (const char* editor : {"/.vscode/extensions", "/.vscode-oss/extensions"}) {
        const QString folder = host.inHome(QString::fromLatin1(editor));
        const QSet<QString> marketplace = fromMarketplace(folder);
        QStringList entries = listFolder(folder);
        std::sort(entries.begin(), entries.end());
        for (const QString& entry : entries) {
            if (stop.stop_requested())
                return findings;
            if (entry.startsWith(QLatin1Char('.')))
                continue;
            if (std::optional<SecurityFinding> finding = extension(folder, entry, marketplace, host.home()))
                findings.append(*finding);
        }
    }
    return findings;
}

} // namespace lintbrook::security
