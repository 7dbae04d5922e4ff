// XDG autostart entries: the desktop files a graphical session starts at login, the user's
// replacing the system's of the same name. Every entry may have been written by an attacker: it
// is read only when it is a regular file of bounded size, and nothing it names is ever run.
#include "core/DesktopEntry.h"
#include "core/FileAccess.h"
#include "core/Host.h"
#include "security/PersistenceItems.h"
#include "security/ProgramVerdict.h"
#include "security/Remedies.h"
#include "security/SecurityChecks.h"

#include <QSet>

namespace lintbrook::security {

namespace {

const QString kAutostartCategory = QStringLiteral("Autostart");

PersistenceItem autostartItem(const QString& path, const QString& fileName,
                              const std::optional<DesktopEntry>& entry, const Host& host,
                              const DpkgDatabase& packages) {
    const QString kind = QStringLiteral("Autostart entry");
    if (!entry)
        return {SecurityFinding{.name = fileName,
                                .path = path,
                                .category = kAutostartCategory,
                                .detail = kind + QStringLiteral(" — cannot be read"),
                                .threat = ThreatLevel::suspicious},
                {}};
    const QString name =
        entry->value(QStringLiteral("Name")).isEmpty() ? fileName : entry->value(QStringLiteral("Name"));
    const QString exec = entry->value(QStringLiteral("Exec"));
    const ProgramVerdict verdict = judgeCommand({splitExec(exec), exec}, SearchPath::session, host, packages);
    SecurityFinding finding{.name = name,
                            .path = path,
                            .category = kAutostartCategory,
                            .detail = {},
                            .threat = ThreatLevel::clean};
    // An entry that never starts is clean whatever its program; its row still names the program.
    const QString wouldStart =
        exec.trimmed().isEmpty()
            ? kind
            : kind + QStringLiteral(" → ") + verdict.program +
                  (verdict.realPath.isEmpty() ? QStringLiteral(" (MISSING)") : QString());
    const QString tryExec = entry->value(QStringLiteral("TryExec"));

    if (entry->isTrue(QStringLiteral("Hidden")) ||
        entry->value(QStringLiteral("X-GNOME-Autostart-enabled")) == QLatin1String("false")) {
        finding.detail = wouldStart + QStringLiteral(" — disabled by the user");
        return {finding, {}};
    }
    if (!tryExec.isEmpty() &&
        judgeCommand({{tryExec}, tryExec}, SearchPath::session, host, packages).realPath.isEmpty()) {
        finding.detail = wouldStart + QStringLiteral(" — never starts: its TryExec program is missing");
        return {finding, {}};
    }
    if (exec.trimmed().isEmpty()) {
        finding.detail = kind + QStringLiteral(" — starts nothing");
        return {finding, {}};
    }
    finding.detail = startsDetail(kind, verdict);
    finding.threat = verdict.threat;
    return {finding, verdict.realPath};
}

} // namespace

PersistenceItems autostartItems(const Host& host, const DpkgDatabase& packages, std::stop_token stop) {
    const QString userFolder = userAutostartFolder(host);
    const QString systemFolder = host.system(QStringLiteral("/etc/xdg/autostart"));
    PersistenceItems items;
    QSet<QByteArray> userEntries;
    for (const QString& folder : {userFolder, systemFolder}) {
        for (const FolderEntry& entry : sortedFolderEntries(folder)) {
            if (stop.stop_requested())
                return items;
            if (!entry.name.endsWith(QLatin1String(".desktop")))
                continue;
            // The user's entry of the same name replaces the system's.
            if (folder == userFolder)
                userEntries.insert(entry.bytes);
            else if (userEntries.contains(entry.bytes))
                continue;
            // Read by its exact name: a look-alike named with U+FFFD beside it is another file.
            const std::optional<FileBytes> text = readRegularFileAt(folder, entry.bytes, kMaxConfigBytes);
            const std::optional<DesktopEntry> desktop =
                text && text->complete ? DesktopEntry::parse(text->bytes) : std::nullopt;
            PersistenceItem item =
                autostartItem(folder + QLatin1Char('/') + entry.name, entry.name, desktop, host, packages);
            if (entry.hiddenName)
                markHiddenName(item.finding, folder, entry.name);
            else if (folder == systemFolder && item.finding.threat != ThreatLevel::clean)
                item.finding.remedy = Remedy::disableAutostartForMe;
            items.append(std::move(item));
        }
    }
    return items;
}

Findings scanAutostart(const Audit& audit) {
    return findingsOf(audit.autostart());
}

} // namespace lintbrook::security
