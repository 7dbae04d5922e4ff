// Enabled systemd units, the user's and the system's, those of /run and of generators included:
// the program each service starts, and the service a timer, socket or path unit starts. Every unit file may
// have been written by an attacker: it is read only when it is a regular file of bounded size, and nothing it
// names is ever run.
#include "core/FileAccess.h"
#include "core/Host.h"
#include "security/PersistenceItems.h"
#include "security/ProgramVerdict.h"
#include "security/Remedies.h"
#include "security/SecurityChecks.h"

#include <QFile>
#include <QHash>
#include <QMap>
#include <QSet>
#include <algorithm>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lintbrook::security {

namespace {

const QString kSystemdCategory = QStringLiteral("Systemd Units");

// Whether `name` in `folder` is a regular file itself, not a link to one.
bool isRegularFileNoLink(const QString& folder, const QByteArray& name) {
    struct stat info {};
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    return ::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

struct Specifiers {
    QString home;
    QString userName;
    QString uid;
    QString runtime;
};

// Where a unit is enabled from, and what the program can say of it there: a folder of the
// administrator's or the user's own, a runtime folder under /run (units and links that last until
// reboot, transient units), or a generator's output folder, rewritten at every boot from other
// configuration. Units there are reported with their path; disabling one through the service
// manager does not last, so no fix is offered for them.
enum class UnitOrigin { configured, runtime, generated };

struct EnableFolder {
    QString path;
    UnitOrigin origin;
};

struct UnitScope {
    bool user;
    QList<EnableFolder> enableFolders; // where *.wants/ and *.requires/ links and local units lie
    QStringList searchFolders;         // where unit files are looked for, first one wins
    Specifiers specifiers;             // what %h, %u, %U and %t stand for in its units
};

Specifiers specifiersFor(bool user, const Host& host) {
    if (!user)
        return {QStringLiteral("/root"), QStringLiteral("root"), QStringLiteral("0"), QStringLiteral("/run")};
    const uid_t uid = ::getuid();
    QString name = qEnvironmentVariable("USER");
    if (const passwd* entry = ::getpwuid(uid))
        name = QString::fromLocal8Bit(entry->pw_name);
    return {host.home(), name, QString::number(uid), QStringLiteral("/run/user/") + QString::number(uid)};
}

// The %-specifiers a command line can hold that name places and the user; the others stay.
QString expandSpecifiers(const QString& text, const Specifiers& specifiers, const QString& unitName) {
    const qsizetype dot = unitName.lastIndexOf(QLatin1Char('.'));
    const QString stem = unitName.left(dot);
    const qsizetype at = stem.indexOf(QLatin1Char('@'));
    const QString prefix = at >= 0 ? stem.left(at) : stem;
    const QString instance = at >= 0 ? stem.mid(at + 1) : QString();
    QString expanded;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('%') || i + 1 == text.size()) {
            expanded.append(text[i]);
            continue;
        }
        const QChar code = text[++i];
        switch (code.unicode()) {
        case 'h':
            expanded.append(specifiers.home);
            break;
        case 'u':
            expanded.append(specifiers.userName);
            break;
        case 'U':
            expanded.append(specifiers.uid);
            break;
        case 't':
            expanded.append(specifiers.runtime);
            break;
        case 'n':
            expanded.append(unitName);
            break;
        case 'N':
            expanded.append(stem);
            break;
        case 'p':
            expanded.append(prefix);
            break;
        case 'i':
        case 'I':
            expanded.append(instance);
            break;
        case '%':
            expanded.append(QLatin1Char('%'));
            break;
        default:
            expanded.append(QLatin1Char('%'));
            expanded.append(code);
        }
    }
    return expanded;
}

// Follows the links from `file` to the unit file they lead to, each absolute link target taken
// as a path of the real system, every name by its exact bytes. Not found when they lead nowhere
// or to something other than a regular file; `masked` when one leads to /dev/null.
ExactFile followUnitLinks(ExactFile file, const Host& host, bool* masked) {
    for (int hop = 0; hop < 16; ++hop) {
        struct stat info {};
        const QByteArray path = QFile::encodeName(file.folder) + '/' + file.name;
        if (!file.found() || ::lstat(path.constData(), &info) != 0)
            return {};
        if (!S_ISLNK(info.st_mode))
            return S_ISREG(info.st_mode) ? file : ExactFile{};
        char buffer[4096];
        const ssize_t length = ::readlink(path.constData(), buffer, sizeof buffer);
        if (length <= 0 || static_cast<size_t>(length) >= sizeof buffer)
            return {};
        const QByteArray target(buffer, static_cast<qsizetype>(length));
        if (target == "/dev/null") {
            *masked = true;
            return {};
        }
        // The folder part is text the program can hold; the last name keeps its bytes.
        const qsizetype slash = target.lastIndexOf('/');
        const QString targetFolder = QFile::decodeName(target.left(std::max<qsizetype>(slash, 0)));
        file.name = target.mid(slash + 1);
        if (target.startsWith('/'))
            file.folder = host.hostPath(slash == 0 ? QStringLiteral("/") : targetFolder);
        else if (slash > 0)
            file.folder += QLatin1Char('/') + targetFolder;
    }
    return {};
}

// The file of unit `name` (its exact bytes) as the service manager finds it; not found when none
// (or masked).
ExactFile locateUnit(const QByteArray& name, const UnitScope& scope, const Host& host,
                     const ExactFile& enabledLink, bool* masked) {
    QList<QByteArray> names{name};
    // An instance ("getty@tty1.service") comes from its template ("getty@.service").
    const qsizetype at = name.indexOf('@');
    const qsizetype dot = name.lastIndexOf('.');
    if (at > 0 && dot > at + 1)
        names.append(name.left(at + 1) + name.mid(dot));
    for (const QByteArray& candidate : names) {
        for (const QString& folder : scope.searchFolders) {
            const QString hostFolder = host.hostPath(folder);
            struct stat info {};
            if (::lstat((QFile::encodeName(hostFolder) + '/' + candidate).constData(), &info) == 0)
                return followUnitLinks({hostFolder, candidate}, host, masked);
        }
    }
    return followUnitLinks(enabledLink, host, masked);
}

// The settings of a unit: its file, then its drop-ins ("<name>.d/*.conf", by file name; of two
// of the same name the one in the earlier folder wins). Keys are "<Section>.<Key>"; an empty
// value clears what came before, as the service manager reads it. A unit whose name is not valid
// UTF-8 has no drop-in folder the program can name: its file alone.
QHash<QString, QStringList> readUnitSettings(const ExactFile& unitFile, const QByteArray& name,
                                             const UnitScope& scope, const Host& host) {
    QList<ExactFile> files{unitFile};
    QMap<QByteArray, ExactFile> dropIns; // by name, the order the service manager reads them in
    if (isValidUtf8(name)) {
        for (const QString& folder : scope.searchFolders) {
            const QString dropInFolder =
                host.hostPath(folder + QLatin1Char('/') + QString::fromUtf8(name) + QStringLiteral(".d"));
            for (const FolderEntry& entry : sortedFolderEntries(dropInFolder))
                if (entry.name.endsWith(QLatin1String(".conf")) && !dropIns.contains(entry.bytes))
                    dropIns.insert(entry.bytes, ExactFile{dropInFolder, entry.bytes});
        }
    }
    files.append(dropIns.values());

    QHash<QString, QStringList> settings;
    for (const ExactFile& file : files) {
        QString section;
        QString pending;
        for (const QString& raw : file.lines()) {
            QString line = pending + raw;
            pending.clear();
            if (line.endsWith(QLatin1Char('\\'))) {
                line.chop(1);
                pending = line + QLatin1Char(' ');
                continue;
            }
            line = line.trimmed();
            if (line.isEmpty() || line.startsWith(QLatin1Char('#')) || line.startsWith(QLatin1Char(';')))
                continue;
            if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
                section = line.mid(1, line.size() - 2);
                continue;
            }
            const qsizetype equals = line.indexOf(QLatin1Char('='));
            if (equals <= 0)
                continue;
            const QString key = section + QLatin1Char('.') + line.left(equals).trimmed();
            const QString value = line.mid(equals + 1).trimmed();
            if (value.isEmpty())
                settings.remove(key);
            else
                settings[key].append(value);
        }
    }
    return settings;
}

// The program of the unit's Exec lines that rates worst (ExecStart first among equals).
std::optional<ProgramVerdict> judgeUnitCommands(const QHash<QString, QStringList>& settings,
                                                const QString& unitName, const Specifiers& specifiers,
                                                const Host& host, const DpkgDatabase& packages) {
    std::optional<ProgramVerdict> chosen;
    for (const QString& key : {QStringLiteral("Service.ExecStart"), QStringLiteral("Service.ExecStartPre"),
                               QStringLiteral("Service.ExecStartPost")}) {
        for (QString line : settings.value(key)) {
            // "@", "-", ":", "+", "!" (and "!!", "|") change how the command runs, not which.
            qsizetype skip = 0;
            while (skip < line.size() && QStringView(u"@-:+!|").contains(line[skip]))
                ++skip;
            line = expandSpecifiers(line.mid(skip), specifiers, unitName);
            const ProgramVerdict verdict =
                judgeCommand({splitCommandWords(line), line}, SearchPath::system, host, packages);
            if (!chosen || worse(chosen->threat, verdict.threat) != chosen->threat)
                chosen = verdict;
        }
    }
    return chosen;
}

QString unitKind(const QString& name, bool user) {
    const QString scope = user ? QStringLiteral("User ") : QStringLiteral("System ");
    const QString type = name.mid(name.lastIndexOf(QLatin1Char('.')) + 1);
    return scope + (type == QLatin1String("path") ? QStringLiteral("path unit") : type);
}

// The unit `unit`, enabled (or written by hand) as that entry of `folder`.
std::optional<PersistenceItem> unitItem(const FolderEntry& unit, const QString& folder,
                                        const UnitScope& scope, const Host& host,
                                        const DpkgDatabase& packages) {
    static const QStringList kinds{QStringLiteral(".service"), QStringLiteral(".timer"),
                                   QStringLiteral(".socket"), QStringLiteral(".path")};
    const QString& name = unit.name;
    const QString type = name.mid(name.lastIndexOf(QLatin1Char('.')));
    if (!kinds.contains(type))
        return std::nullopt; // targets, mounts and the like start no program of their own
    bool masked = false;
    const ExactFile unitFile = locateUnit(unit.bytes, scope, host, {folder, unit.bytes}, &masked);
    if (masked || !unitFile.found())
        return std::nullopt;
    const QHash<QString, QStringList> settings = readUnitSettings(unitFile, unit.bytes, scope, host);
    SecurityFinding finding{.name = name,
                            .path = unitFile.hiddenName()
                                        ? hiddenNamePath(unitFile.folder, escapedFileName(unitFile.name))
                                        : unitFile.shownPath(),
                            .category = kSystemdCategory,
                            .detail = {},
                            .threat = ThreatLevel::clean};
    const QString kind = unitKind(name, scope.user);

    QString serviceName = name;
    QHash<QString, QStringList> serviceSettings = settings;
    if (type != QLatin1String(".service")) {
        // A timer, socket or path unit starts the service it names, by default its namesake.
        const QString section = type == QLatin1String(".timer")    ? QStringLiteral("Timer")
                                : type == QLatin1String(".socket") ? QStringLiteral("Socket")
                                                                   : QStringLiteral("Path");
        const QString stem = name.left(name.size() - type.size());
        const QByteArray stemBytes = unit.bytes.left(unit.bytes.size() - type.size());
        const QStringList accept = settings.value(QStringLiteral("Socket.Accept"));
        const bool perConnection =
            !accept.isEmpty() && QStringList{"yes", "true", "1", "on"}.contains(accept.last());
        // Sockets name theirs with Service=, timers and path units with Unit=.
        const QStringList named =
            settings.value(section + (type == QLatin1String(".socket") ? QStringLiteral(".Service")
                                                                       : QStringLiteral(".Unit")));
        const QByteArray suffix = perConnection ? "@.service" : ".service";
        serviceName = !named.isEmpty() ? named.last() : stem + QString::fromLatin1(suffix);
        const QByteArray serviceBytes = !named.isEmpty() ? named.last().toUtf8() : stemBytes + suffix;
        bool serviceMasked = false;
        const ExactFile serviceFile = locateUnit(serviceBytes, scope, host, {}, &serviceMasked);
        if (serviceMasked)
            return std::nullopt;
        if (!serviceFile.found()) {
            finding.detail = kind + QStringLiteral(" → ") + serviceName + QStringLiteral(" (MISSING)");
            finding.threat = ThreatLevel::warning;
            return PersistenceItem{finding, {}};
        }
        serviceSettings = readUnitSettings(serviceFile, serviceBytes, scope, host);
    }
    const std::optional<ProgramVerdict> verdict =
        judgeUnitCommands(serviceSettings, serviceName, scope.specifiers, host, packages);
    if (!verdict)
        return std::nullopt;
    finding.detail = startsDetail(kind, *verdict);
    finding.threat = verdict->threat;
    return PersistenceItem{finding, verdict->realPath};
}

// The folders of each scope in the service manager's own order, the control folders left out
// (only the service manager itself writes there).
QList<UnitScope> unitScopes(const Host& host) {
    const QString userConfig = host.inHome(QStringLiteral("/.config/systemd/user"));
    const Specifiers user = specifiersFor(true, host);
    const QString userRuntime = user.runtime + QStringLiteral("/systemd");
    const QString systemRuntime = QStringLiteral("/run/systemd");
    using enum UnitOrigin;
    return {
        {true,
         {{userConfig, configured},
          {QStringLiteral("/etc/systemd/user"), configured},
          {userRuntime + QStringLiteral("/user"), runtime},
          {QStringLiteral("/run/systemd/user"), runtime},
          {userRuntime + QStringLiteral("/transient"), runtime},
          {userRuntime + QStringLiteral("/generator.early"), generated},
          {userRuntime + QStringLiteral("/generator"), generated},
          {userRuntime + QStringLiteral("/generator.late"), generated}},
         {userRuntime + QStringLiteral("/transient"), userRuntime + QStringLiteral("/generator.early"),
          userConfig, QStringLiteral("/etc/systemd/user"), userRuntime + QStringLiteral("/user"),
          QStringLiteral("/run/systemd/user"), userRuntime + QStringLiteral("/generator"),
          host.inHome(QStringLiteral("/.local/share/systemd/user")),
          QStringLiteral("/usr/local/lib/systemd/user"), QStringLiteral("/usr/lib/systemd/user"),
          QStringLiteral("/lib/systemd/user"), userRuntime + QStringLiteral("/generator.late")},
         user},
        {false,
         {{QStringLiteral("/etc/systemd/system"), configured},
          {systemRuntime + QStringLiteral("/system"), runtime},
          {systemRuntime + QStringLiteral("/transient"), runtime},
          {systemRuntime + QStringLiteral("/generator.early"), generated},
          {systemRuntime + QStringLiteral("/generator"), generated},
          {systemRuntime + QStringLiteral("/generator.late"), generated}},
         {systemRuntime + QStringLiteral("/transient"), systemRuntime + QStringLiteral("/generator.early"),
          QStringLiteral("/etc/systemd/system"), systemRuntime + QStringLiteral("/system"),
          systemRuntime + QStringLiteral("/generator"), QStringLiteral("/usr/local/lib/systemd/system"),
          QStringLiteral("/usr/lib/systemd/system"), QStringLiteral("/lib/systemd/system"),
          systemRuntime + QStringLiteral("/generator.late")},
         specifiersFor(false, host)},
    };
}

// What can be done about a unit that is not clean: the user's own unit file is disabled through
// the user's service manager; a system unit only an administrator can disable, so its row says how.
void offerRemedy(SecurityFinding& finding, const UnitScope& scope, const Host& host) {
    if (finding.threat == ThreatLevel::clean || !isUnitName(finding.name))
        return;
    if (!scope.user) {
        withAdminCommand(finding, QStringLiteral("sudo systemctl disable --now ") + finding.name);
        return;
    }
    if (isInside(finding.path, host.inHome(QStringLiteral("/.config/systemd/user"))) ||
        isInside(finding.path, host.inHome(QStringLiteral("/.local/share/systemd/user"))))
        finding.remedy = Remedy::disableUserUnit;
}

} // namespace

PersistenceItems systemdItems(const Host& host, const DpkgDatabase& packages, std::stop_token stop) {
    PersistenceItems items;
    for (const UnitScope& scope : unitScopes(host)) {
        // Each unit once, by its exact name, with the first entry that enables it (and the
        // folder that entry lies in): a name that is not valid UTF-8 is never merged with a
        // look-alike named with U+FFFD.
        struct Enabled {
            QString folder;
            FolderEntry unit;
            UnitOrigin origin;
        };
        QList<Enabled> units;
        QSet<QByteArray> seen;
        const auto add = [&](const QString& folder, const FolderEntry& entry, UnitOrigin origin) {
            if (!seen.contains(entry.bytes)) {
                seen.insert(entry.bytes);
                units.append({folder, entry, origin});
            }
        };
        for (const EnableFolder& enable : scope.enableFolders) {
            const QString folder = host.hostPath(enable.path);
            for (const FolderEntry& entry : sortedFolderEntries(folder)) {
                if (entry.name.endsWith(QLatin1String(".wants")) ||
                    entry.name.endsWith(QLatin1String(".requires"))) {
                    // A folder whose name is not valid UTF-8 cannot be named to be listed; the
                    // service manager takes no unit of such a name either.
                    if (entry.hiddenName)
                        continue;
                    const QString links = folder + QLatin1Char('/') + entry.name;
                    for (const FolderEntry& unit : sortedFolderEntries(links))
                        add(links, unit, enable.origin);
                } else if (enable.origin != UnitOrigin::generated &&
                           isRegularFileNoLink(folder, entry.bytes)) {
                    // A unit written here by hand (not a package's, not a link, not an alias):
                    // listed even when nothing enables it yet. A generator writes every unit it
                    // may need; only those it enables start.
                    add(folder, entry, enable.origin);
                }
            }
        }
        for (const auto& [folder, unit, origin] : units) {
            if (stop.stop_requested())
                return items;
            if (std::optional<PersistenceItem> item = unitItem(unit, folder, scope, host, packages)) {
                if (origin == UnitOrigin::runtime)
                    item->finding.detail += QStringLiteral(" — runtime unit: gone at reboot");
                else if (origin == UnitOrigin::generated)
                    item->finding.detail += QStringLiteral(" — generated at boot");
                if (unit.hiddenName)
                    markHiddenName(item->finding, folder, unit.name);
                else if (origin == UnitOrigin::configured)
                    offerRemedy(item->finding, scope, host);
                items.append(*item);
            }
        }
    }
    return items;
}

Findings scanSystemdUnits(const Audit& audit) {
    return findingsOf(audit.systemdUnits());
}

} // namespace lintbrook::security
