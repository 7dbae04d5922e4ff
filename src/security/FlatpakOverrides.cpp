// Flatpak permissions: what each installed app asks for in its own metadata, shown at install,
// and the overrides with which a user or an administrator widen what a sandboxed app may reach.
// Access to the whole file system, the home, /etc, every device or the unfiltered session bus
// undoes the sandbox.
#include "core/FileAccess.h"
#include "core/Host.h"
#include "security/SecurityChecks.h"

#include <QFileInfo>
#include <algorithm>

namespace lintbrook::security {

namespace {

// The grants in the [Context] group of one override file that leave the sandbox open, as shown.
QStringList broadGrants(const QStringList& lines) {
    QStringList grants;
    bool inContext = false;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            inContext = line == QLatin1String("[Context]");
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inContext || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // "!host" takes a grant away; ":ro", ":rw" and ":create" only say how it is given.
        for (QString value : line.mid(equals + 1).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            value = value.trimmed().section(QLatin1Char(':'), 0, 0);
            if (key == QLatin1String("filesystems") &&
                (value == QLatin1String("host") || value == QLatin1String("home") ||
                 value == QLatin1String("host-etc")))
                grants.append(QStringLiteral("filesystem ") + value);
            else if (key == QLatin1String("devices") && value == QLatin1String("all"))
                grants.append(QStringLiteral("all devices"));
            else if (key == QLatin1String("sockets") && value == QLatin1String("session-bus"))
                grants.append(QStringLiteral("the whole session bus"));
        }
    }
    return grants;
}

// The user's Flatpak installation and the system's.
QStringList installations(const Host& host) {
    return {host.xdgFolder(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("/.local/share")) +
                QStringLiteral("/flatpak"),
            host.system(QStringLiteral("/var/lib/flatpak"))};
}

} // namespace

Findings scanFlatpakApps(const Audit& audit) {
    const std::stop_token& stop = audit.stop();
    Findings findings;
    for (const QString& installation : installations(audit.host())) {
        const QString apps = installation + QStringLiteral("/app");
        QStringList ids = listFolder(apps);
        std::sort(ids.begin(), ids.end());
        for (const QString& id : ids) {
            if (stop.stop_requested())
                return findings;
            // The deployment of the branch in use; other branches and old commits do not run.
            const QString path = apps + QLatin1Char('/') + id + QStringLiteral("/current/active/metadata");
            if (id.startsWith(QLatin1Char('.')) || !QFileInfo(path).isFile())
                continue;
            const QStringList grants = broadGrants(textLines(path));
            // The app's own request, which its installation showed: information, not a threat.
            findings.append(SecurityFinding{.name = id,
                                            .path = path,
                                            .category = QStringLiteral("Privacy Permissions"),
                                            .detail = grants.isEmpty()
                                                          ? QStringLiteral("Flatpak app — no broad access")
                                                          : QStringLiteral("Flatpak app asks for ") +
                                                                grants.join(QStringLiteral(", ")),
                                            .threat = ThreatLevel::clean});
        }
    }
    return findings;
}

Findings scanFlatpakOverrides(const Audit& audit) {
    const Host& host = audit.host();
    const std::stop_token& stop = audit.stop();
    Findings findings;
    for (const QString& installation : installations(host)) {
        const QString folder = installation + QStringLiteral("/overrides");
        QStringList entries = listFolder(folder);
        std::sort(entries.begin(), entries.end());
        for (const QString& entry : entries) {
            if (stop.stop_requested())
                return findings;
            const QString path = folder + QLatin1Char('/') + entry;
            if (entry.startsWith(QLatin1Char('.')) || !QFileInfo(path).isFile())
                continue;
            const QString app =
                entry == QLatin1String("global") ? QStringLiteral("every Flatpak app") : entry;
            const QStringList grants = broadGrants(textLines(path));
            findings.append(SecurityFinding{
                .name = entry,
                .path = path,
                .category = QStringLiteral("Privacy Permissions"),
                .detail = grants.isEmpty()
                              ? QStringLiteral("Flatpak override for %1 — no broad access").arg(app)
                              : QStringLiteral("Flatpak override gives %1 %2")
                                    .arg(app, grants.join(QStringLiteral(", "))),
                .threat = grants.isEmpty() ? ThreatLevel::clean : ThreatLevel::warning});
        }
    }
    return findings;
}

} // namespace lintbrook::security
