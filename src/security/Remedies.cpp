#include "security/Remedies.h"

#include "core/AtomicFile.h"
#include "core/FileAccess.h"
#include "core/HomeBoundary.h"
#include "security/SecurityChecks.h"

#include <QFile>
#include <QRegularExpression>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lintbrook::security {

namespace {

// `systemctl --user disable --now` answers within a second; it waits only when the user's
// service manager is stuck.
constexpr std::chrono::seconds kSystemctlBound{30};

RemedyOutcome refused(const QString& message, const QString& rowPath) {
    return {false, message, rowPath};
}

QString errnoText() {
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The folder `relative` ("a/b") below the open folder `base`, each component opened without
// following a link and made (mode 700) when missing. Invalid when a component is a link or not a
// folder, or cannot be made.
UniqueFd openFolderChain(UniqueFd base, const QString& relative) {
    UniqueFd folder = std::move(base);
    for (const QString& component : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        const QByteArray name = QFile::encodeName(component);
        if (::mkdirat(folder.get(), name.constData(), 0700) != 0 && errno != EEXIST)
            return {};
        folder = UniqueFd(
            ::openat(folder.get(), name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.isValid())
            return {};
    }
    return folder;
}

// The user's unit folder, where `systemctl --user enable` puts its links.
QString userUnitFolder(const Host& host) {
    return host.inHome(QStringLiteral("/.config/systemd/user"));
}

// Removes the links named `unit` in the *.wants and *.requires folders of the user's unit folder;
// returns how many went, or -1 when one that is there could not be removed.
int removeEnablingLinks(const Host& host, const QString& unit) {
    const QString units = userUnitFolder(host);
    const QByteArray unitName = QFile::encodeName(unit);
    int removed = 0;
    for (const FolderEntry& entry : sortedFolderEntries(units)) {
        if (entry.hiddenName || !(entry.name.endsWith(QLatin1String(".wants")) ||
                                  entry.name.endsWith(QLatin1String(".requires"))))
            continue;
        // Reached without a link on the way: a *.wants that is itself a link leads elsewhere.
        const std::optional<ReachedEntry> folder =
            reachBelow(host.home(), units + QLatin1Char('/') + entry.name);
        if (!folder)
            continue;
        const UniqueFd links(::openat(folder->parent.get(), folder->name.constData(),
                                      O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!links.isValid())
            continue;
        struct stat info {};
        if (::fstatat(links.get(), unitName.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (!S_ISLNK(info.st_mode))
            continue; // a file placed there by hand is not an enabling link: left alone
        if (::unlinkat(links.get(), unitName.constData(), 0) != 0)
            return -1;
        ++removed;
    }
    return removed;
}

} // namespace

QString remedyLabel(Remedy remedy) {
    switch (remedy) {
    case Remedy::none:
        break;
    case Remedy::disableAutostartForMe:
        return QStringLiteral("Disable for Me");
    case Remedy::disableUserUnit:
        return QStringLiteral("Disable");
    case Remedy::fixPermissions:
        return QStringLiteral("Fix Permissions");
    }
    return {};
}

QString userAutostartFolder(const Host& host) {
    return host.xdgFolder(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/.config")) +
           QStringLiteral("/autostart");
}

RemedyOutcome disableAutostartForMe(const Host& host, const QString& systemEntry, const QString& shownName) {
    const QString fileName = fileNameOf(systemEntry);
    const QString folder = userAutostartFolder(host);
    const QString target = folder + QLatin1Char('/') + fileName;
    const QString cannot = QStringLiteral("Could not disable ") + shownName + QStringLiteral(": ");
    if (!fileName.endsWith(QLatin1String(".desktop")) || fileName.startsWith(QLatin1Char('.')))
        return refused(cannot + QStringLiteral("not an autostart entry"), systemEntry);
    // The session reads the folder $XDG_CONFIG_HOME names; one outside the home is not the
    // program's to write in.
    if (!isInside(folder, host.home()) || folder == host.home())
        return refused(cannot + folder + QStringLiteral(" lies outside your home folder"), systemEntry);

    const UniqueFd home(
        ::open(QFile::encodeName(host.home()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const UniqueFd autostart =
        home.isValid() ? openFolderChain(UniqueFd(::dup(home.get())), folder.mid(host.home().size() + 1))
                       : UniqueFd();
    if (!autostart.isValid())
        return refused(cannot + folder + QStringLiteral(" cannot be opened without following a link"),
                       systemEntry);

    struct stat info {};
    const QByteArray name = QFile::encodeName(fileName);
    if (::fstatat(autostart.get(), name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(info.st_mode) || !S_ISREG(info.st_mode))
            return refused(cannot + target + QStringLiteral(" is a link or not a regular file — left alone"),
                           systemEntry);
        // The user's own entry of that name already replaces the system's: what runs is what it
        // says, and it is theirs to edit. Its row shows it.
        return refused(QStringLiteral("Left ") + target +
                           QStringLiteral(" as it is: your own entry of that name already replaces the "
                                          "system's — edit it to turn it off"),
                       target);
    }

    // One line each, so that no text of the system entry can add a key of its own.
    QString title = shownName;
    title.replace(QRegularExpression(QStringLiteral("[\\x00-\\x1f\\x7f]")), QStringLiteral(" "));
    const QByteArray bytes = "[Desktop Entry]\nType=Application\nName=" + title.toUtf8() +
                             "\nComment=Turned off for this user by Lintbrook\nHidden=true\n";
    QString error;
    if (!writeFileAtomically(target, bytes, &error))
        return refused(cannot + error, systemEntry);
    return {true, QStringLiteral("Disabled ") + shownName + QStringLiteral(" for you — wrote ") + target,
            target};
}

bool isUnitName(const QString& name) {
    static const QRegularExpression unit(
        QStringLiteral(R"(^[A-Za-z0-9_:.\\][A-Za-z0-9_:.\\@-]*\.(service|timer|socket|path)$)"));
    return name.size() <= 255 && unit.match(name).hasMatch();
}

RemedyOutcome disableUserUnit(const Host& host, const QString& unit, const ToolLimits& limits) {
    const QString unitPath = userUnitFolder(host) + QLatin1Char('/') + unit;
    if (!isUnitName(unit))
        return refused(QStringLiteral("Could not disable ") + unit + QStringLiteral(": not a unit name"),
                       unitPath);
    const ToolLimits bounded{limits.stop, std::min<std::chrono::milliseconds>(limits.bound, kSystemctlBound)};
    const std::optional<int> status = runCommandStatus(host.system(QStringLiteral("/usr/bin/systemctl")),
                                                       {QStringLiteral("--user"), QStringLiteral("disable"),
                                                        QStringLiteral("--now"), QStringLiteral("--"), unit},
                                                       bounded);
    if (status == 0)
        return {true, QStringLiteral("Disabled ") + unit + QStringLiteral(" and stopped it"), unitPath};
    if (limits.stop.stop_requested())
        return refused(QStringLiteral("Could not disable ") + unit + QStringLiteral(": stopped"), unitPath);

    // No user service manager answered: the links that enable the unit are what starts it.
    const int removed = removeEnablingLinks(host, unit);
    if (removed < 0)
        return refused(QStringLiteral("Could not disable ") + unit + QStringLiteral(": ") + errnoText(),
                       unitPath);
    if (removed == 0)
        return refused(QStringLiteral("Could not disable ") + unit +
                           QStringLiteral(": the service manager did not answer and no link enables it"),
                       unitPath);
    return {true,
            QStringLiteral("Disabled ") + unit +
                QStringLiteral(" (the service manager did not answer: its links were removed; a running "
                               "instance keeps running until you log out)"),
            unitPath};
}

RemedyOutcome fixKeyPermissions(const Host& host, const QString& path, const FileIdentity& recorded) {
    const QString cannot =
        QStringLiteral("Could not fix the permissions of ") + fileNameOf(path) + QStringLiteral(": ");
    const std::optional<ReachedEntry> entry = reachBelow(host.home(), path);
    if (!entry)
        return refused(cannot + QStringLiteral("not reached inside your home without following a link"),
                       path);
    // O_NOFOLLOW: a link is refused here, not followed to whatever it names; O_NONBLOCK: a FIFO
    // put in its place does not hold the call.
    const UniqueFd file(::openat(entry->parent.get(), entry->name.constData(),
                                 O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isValid())
        return refused(cannot + (errno == ELOOP ? QStringLiteral("it is a link — fix the file it leads to")
                                                : errnoText()),
                       path);
    struct stat info {};
    if (::fstat(file.get(), &info) != 0)
        return refused(cannot + errnoText(), path);
    if (!S_ISREG(info.st_mode))
        return refused(cannot + QStringLiteral("not a regular file"), path);
    if (info.st_uid != ::geteuid())
        return refused(cannot + QStringLiteral("another user owns it"), path);
    if (recorded.isKnown() && identityFromStat(info) != recorded)
        return refused(cannot + QStringLiteral("it was replaced since the scan — scan again"), path);
    if (::fchmod(file.get(), 0600) != 0)
        return refused(cannot + errnoText(), path);
    return {true, QStringLiteral("Set the permissions of ") + fileNameOf(path) + QStringLiteral(" to 600"),
            path};
}

RemedyOutcome applyRemedy(const SecurityFinding& finding, const Host& host, const ScanLimits& limits) {
    switch (finding.remedy) {
    case Remedy::none:
        break;
    case Remedy::disableAutostartForMe:
        return disableAutostartForMe(host, finding.path, finding.name);
    case Remedy::disableUserUnit:
        return disableUserUnit(host, finding.name, limits.forRun(kSystemctlBound));
    case Remedy::fixPermissions:
        return fixKeyPermissions(host, finding.path, finding.identity);
    }
    return refused(QStringLiteral("Nothing to do for ") + finding.name, finding.path);
}

std::optional<SecurityFinding> rescanFinding(const SecurityFinding& finding, const RemedyOutcome& outcome,
                                             const Audit& audit) {
    Findings findings;
    switch (finding.remedy) {
    case Remedy::none:
        return finding;
    case Remedy::disableAutostartForMe:
        findings = scanAutostart(audit);
        break;
    case Remedy::disableUserUnit:
        findings = scanSystemdUnits(audit);
        break;
    case Remedy::fixPermissions:
        findings = scanSSHKeys(audit);
        findings += scanCredentialFiles(audit);
        break;
    }
    for (const SecurityFinding& fresh : findings)
        if (fresh.path == outcome.rowPath)
            return fresh;
    return std::nullopt;
}

QString shellQuoted(const QString& word) {
    static const QRegularExpression safe(QStringLiteral(R"(^[A-Za-z0-9_@%+=:,./-]+$)"));
    if (safe.match(word).hasMatch())
        return word;
    QString quoted = word;
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

void withAdminCommand(SecurityFinding& finding, const QString& command) {
    if (finding.threat == ThreatLevel::clean || command.isEmpty())
        return;
    finding.detail += QStringLiteral(" — an administrator can stop it: ") + command;
}

} // namespace lintbrook::security
