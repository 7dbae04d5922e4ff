// What launchd starts at login and boot: launch agents and daemons, and the legacy login-items
// file.
#include "core/Host.h"
#include "core/PropertyList.h"
#include "security/SecurityChecks.h"

#include <QFileInfo>
#include <array>

namespace lintbrook::security {

namespace {

// Launch items whose lower-cased file name starts with one of these are rated clean unless their
// program is missing.
const std::array<QLatin1StringView, 18> kKnownVendorPrefixes{
    QLatin1StringView("com.apple."),     QLatin1StringView("com.google."),
    QLatin1StringView("com.microsoft."), QLatin1StringView("com.crowdstrike."),
    QLatin1StringView("com.docker."),    QLatin1StringView("com.adobe."),
    QLatin1StringView("org.mozilla."),   QLatin1StringView("com.spotify."),
    QLatin1StringView("com.dropbox."),   QLatin1StringView("com.1password."),
    QLatin1StringView("com.brave."),     QLatin1StringView("com.zoom."),
    QLatin1StringView("us.zoom."),       QLatin1StringView("com.logitech."),
    QLatin1StringView("com.logi."),      QLatin1StringView("com.elgato."),
    QLatin1StringView("com.github."),    QLatin1StringView("com.anthropic."),
};

const QString kLaunchCategory = QStringLiteral("LaunchAgents");

bool isKnownVendor(const QString& fileName) {
    const QString lowered = fileName.toLower();
    for (QLatin1StringView prefix : kKnownVendorPrefixes)
        if (lowered.startsWith(prefix))
            return true;
    return false;
}

// "Program" when it is a string, else the first of "ProgramArguments" when that is a non-empty
// array of strings; nullopt when neither. An empty string is still a program (one that is missing).
std::optional<QString> launchProgram(const QVariantMap& plist) {
    const QVariant program = plist.value(QStringLiteral("Program"));
    if (program.typeId() == QMetaType::QString)
        return program.toString();
    const QVariant arguments = plist.value(QStringLiteral("ProgramArguments"));
    if (arguments.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    const QVariantList list = arguments.toList();
    if (list.isEmpty())
        return std::nullopt;
    for (const QVariant& argument : list)
        if (argument.typeId() != QMetaType::QString)
            return std::nullopt;
    return list.first().toString();
}

bool isTrue(const QVariantMap& plist, const QString& key) {
    const QVariant value = plist.value(key);
    return value.typeId() == QMetaType::Bool && value.toBool();
}

SecurityFinding launchItem(const QString& folder, const QString& entry, bool daemon) {
    const QString path = folder + QLatin1Char('/') + entry;
    QString detail = daemon ? QStringLiteral("System daemon") : QStringLiteral("Launch agent");
    ThreatLevel threat = isKnownVendor(entry) ? ThreatLevel::clean : ThreatLevel::suspicious;

    if (const std::optional<QVariantMap> plist = readPropertyList(path)) {
        if (const std::optional<QString> program = launchProgram(*plist)) {
            detail += QStringLiteral(" → ") + *program;
            // The program named inside the plist is data about the machine the plist lives on:
            // it is tested as written, never through the host's root prefix. launchd starts
            // programs from "/", so a relative one is found from there, never from wherever
            // this program happens to have been started.
            const QString resolved = program->isEmpty() || program->startsWith(QLatin1Char('/'))
                                         ? *program
                                         : QLatin1Char('/') + *program;
            if ((resolved.isEmpty() || !QFileInfo::exists(resolved)) &&
                !resolved.startsWith(QLatin1String("/usr/"))) {
                detail += QStringLiteral(" (MISSING)");
                threat = ThreatLevel::warning;
            }
        }
        if (isTrue(*plist, QStringLiteral("RunAtLoad")))
            detail += QStringLiteral(" [runs at login]");
        if (isTrue(*plist, QStringLiteral("KeepAlive")))
            detail += QStringLiteral(" [keeps alive]");
    }
    return SecurityFinding{
        .name = entry, .path = path, .category = kLaunchCategory, .detail = detail, .threat = threat};
}

} // namespace

Findings scanLaunchItems(const Audit& audit) {
    const Host& host = audit.host();
    const std::stop_token& stop = audit.stop();
    struct LaunchFolder {
        QString path;
        bool daemon;
    };
    const std::array<LaunchFolder, 3> folders{{
        {host.inHome(QStringLiteral("/Library/LaunchAgents")), false},
        {host.system(QStringLiteral("/Library/LaunchAgents")), false},
        {host.system(QStringLiteral("/Library/LaunchDaemons")), true},
    }};
    Findings findings;
    for (const LaunchFolder& folder : folders) {
        for (const QString& entry : listFolder(folder.path)) {
            if (stop.stop_requested())
                return findings;
            if (entry.endsWith(QLatin1String(".plist")))
                findings.append(launchItem(folder.path, entry, folder.daemon));
        }
    }
    return findings;
}

Findings scanLoginItems(const Audit& audit) {
    const Host& host = audit.host();
    const QString path = host.inHome(QStringLiteral("/Library/Preferences/com.apple.loginitems.plist"));
    if (!QFileInfo::exists(path))
        return {};
    return {SecurityFinding{.name = QStringLiteral("Legacy Login Items"),
                            .path = path,
                            .category = QStringLiteral("Login Items"),
                            .detail = QStringLiteral("Check System Settings > Login Items"),
                            .threat = ThreatLevel::suspicious}};
}

} // namespace lintbrook::security
