// XDG autostart entries: the desktop files a graphical session starts at login, from the user's
// configuration folder and each of the system's ($XDG_CONFIG_DIRS, /etc/xdg by default), the
// first of a file name replacing the later ones. Every entry may have been written by an attacker: it
// is read only when it is a regular file of bounded size, and nothing it names is ever run.
#include "core/DesktopEntry.h"
#include "core/FileAccess.h"
#include "core/Host.h"
#include "security/PersistenceItems.h"
#include "security/ProgramVerdict.h"
#include "security/Remedies.h"
#include "security/SecurityChecks.h"

#include <QSet>
#include <algorithm>

namespace lintbrook::security {

namespace {

const QString kAutostartCategory = QStringLiteral("Autostart");

// What OnlyShowIn and NotShowIn say of the session's desktop ($XDG_CURRENT_DESKTOP, a list such as
// "ubuntu:GNOME"): empty when the entry starts in every desktop or in this one. An entry kept out
// of this desktop still starts in another session of the same account, so it stays rated by its
// program; where the desktop is unknown (a scan outside a graphical session), the row only names
// the condition.
QString desktopCondition(const DesktopEntry& entry, const Host& host) {
    const QString only = entry.value(QStringLiteral("OnlyShowIn"));
    const QString notIn = entry.value(QStringLiteral("NotShowIn"));
    if (only.isEmpty() && notIn.isEmpty())
        return {};
    const QString condition =
        !only.isEmpty() ? QStringLiteral("OnlyShowIn=") + only : QStringLiteral("NotShowIn=") + notIn;
    const QString current = host.sessionVariable(QStringLiteral("XDG_CURRENT_DESKTOP"));
    if (current.isEmpty())
        return QStringLiteral(" — depends on the desktop: ") + condition;
    const QStringList desktops = current.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const auto names = [&desktops](const QString& list) {
        const QStringList listed = list.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        return std::any_of(desktops.begin(), desktops.end(),
                           [&listed](const QString& desktop) { return listed.contains(desktop); });
    };
    const bool startsHere = !only.isEmpty() ? names(only) : !names(notIn);
    if (startsHere)
        return {};
    return QStringLiteral(" — not started in this desktop (%1): ").arg(current) + condition;
}

// The folders autostart entries are read from, the one that wins first: the user's, then each
// absolute folder of $XDG_CONFIG_DIRS (relative ones are invalid and ignored, as the session
// ignores them).
QStringList autostartFolders(const Host& host) {
    QStringList folders{userAutostartFolder(host)};
    QStringList configDirs =
        host.sessionVariable(QStringLiteral("XDG_CONFIG_DIRS")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    configDirs.removeIf([](const QString& dir) { return !dir.startsWith(QLatin1Char('/')); });
    if (configDirs.isEmpty())
        configDirs = {QStringLiteral("/etc/xdg")};
    for (QString dir : configDirs) {
        while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
            dir.chop(1);
        const QString folder = host.system(dir + QStringLiteral("/autostart"));
        if (!folders.contains(folder))
            folders.append(folder);
    }
    return folders;
}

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
    finding.detail = startsDetail(kind, verdict) + desktopCondition(*entry, host);
    finding.threat = verdict.threat;
    return {finding, verdict.realPath};
}

} // namespace

PersistenceItems autostartItems(const Host& host, const DpkgDatabase& packages, std::stop_token stop) {
    const QStringList folders = autostartFolders(host);
    const QString& userFolder = folders.first();
    PersistenceItems items;
    QSet<QByteArray> seenEntries;
    for (const QString& folder : folders) {
        for (const FolderEntry& entry : sortedFolderEntries(folder)) {
            if (stop.stop_requested())
                return items;
            if (!entry.name.endsWith(QLatin1String(".desktop")))
                continue;
            // The first folder's entry of a name replaces the later ones'.
            if (seenEntries.contains(entry.bytes))
                continue;
            seenEntries.insert(entry.bytes);
            // Read by its exact name: a look-alike named with U+FFFD beside it is another file.
            const std::optional<FileBytes> text = readRegularFileAt(folder, entry.bytes, kMaxConfigBytes);
            const std::optional<DesktopEntry> desktop =
                text && text->complete ? DesktopEntry::parse(text->bytes) : std::nullopt;
            PersistenceItem item =
                autostartItem(folder + QLatin1Char('/') + entry.name, entry.name, desktop, host, packages);
            if (entry.hiddenName)
                markHiddenName(item.finding, folder, entry.name);
            else if (folder != userFolder && item.finding.threat != ThreatLevel::clean)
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
