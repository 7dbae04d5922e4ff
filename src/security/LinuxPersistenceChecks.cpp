// Where programs start themselves on Linux: XDG autostart entries, systemd units, the system
// cron tables and folders, and preloaded libraries. Every file here may have been written by an
// attacker: it is read only when it is a regular file of bounded size, and nothing it names is
// ever run.
#include "core/DesktopEntry.h"
#include "core/FileAccess.h"
#include "core/Host.h"
#include "security/SecurityChecks.h"
#include "security/StartedPrograms.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <array>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lintbrook::security {

namespace {

// Unit files, crontabs and environment files are a few kilobytes.
constexpr qint64 kMaxConfigBytes = 4 * 1024 * 1024;

const QString kAutostartCategory = QStringLiteral("Autostart");
const QString kSystemdCategory = QStringLiteral("Systemd Units");
const QString kCronCategory = QStringLiteral("Cron Jobs");
const QString kPreloadCategory = QStringLiteral("Preload");

// A rule inside a file that holds others (a line of /etc/crontab, a library in
// /etc/ld.so.preload) is not a file of its own: its finding carries this pseudo-path, which is
// relative and so never handed to the Trash, and is kept in the safe list under the rule itself.
QString rulePath(const QString& file) {
    return QStringLiteral("rule in ") + file;
}
void keyByRule(SecurityFinding& finding, const QString& rule) {
    finding.safeKey = finding.path + QStringLiteral(": ") + rule;
}

QStringList linesOf(const std::optional<FileBytes>& file) {
    if (!file)
        return {};
    QStringList lines = QString::fromUtf8(file->bytes).split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    return lines;
}

QStringList textLines(const QString& path) {
    return linesOf(readRegularFile(path, kMaxConfigBytes));
}

// A file reached by its exact name in its folder, so that a name that is not valid UTF-8 is read
// for what it is, never as a look-alike beside it.
struct ExactFile {
    QString folder;
    QByteArray name;

    [[nodiscard]] bool found() const { return !name.isEmpty(); }
    [[nodiscard]] bool hiddenName() const { return !isValidUtf8(name); }
    // Its path; for a hidden name the escaped text, which shows it but reaches nothing.
    [[nodiscard]] QString shownPath() const {
        return folder + QLatin1Char('/') + (hiddenName() ? escapedFileName(name) : QString::fromUtf8(name));
    }
    [[nodiscard]] QStringList lines() const {
        return linesOf(readRegularFileAt(folder, name, kMaxConfigBytes));
    }
};

// Whether `name` in `folder` is a regular file itself, not a link to one.
bool isRegularFileNoLink(const QString& folder, const QByteArray& name) {
    struct stat info {};
    const QByteArray path = QFile::encodeName(folder) + '/' + name;
    return ::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// ---- Autostart ----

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
    const QString wouldStart = kind + QStringLiteral(" → ") + verdict.program +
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

// ---- systemd ----

struct Specifiers {
    QString home;
    QString userName;
    QString uid;
    QString runtime;
};

struct UnitScope {
    bool user;
    QStringList enableFolders; // where *.wants/ and *.requires/ links and local units lie
    QStringList searchFolders; // where unit files are looked for, first one wins
    Specifiers specifiers;     // what %h, %u, %U and %t stand for in its units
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
            file.folder = hostPath(host, slash == 0 ? QStringLiteral("/") : targetFolder);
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
            const QString hostFolder = hostPath(host, folder);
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
                hostPath(host, folder + QLatin1Char('/') + QString::fromUtf8(name) + QStringLiteral(".d"));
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

QList<UnitScope> unitScopes(const Host& host) {
    const QString userConfig = host.inHome(QStringLiteral("/.config/systemd/user"));
    return {
        {true,
         {userConfig, QStringLiteral("/etc/systemd/user")},
         {userConfig, QStringLiteral("/etc/systemd/user"),
          host.inHome(QStringLiteral("/.local/share/systemd/user")),
          QStringLiteral("/usr/local/lib/systemd/user"), QStringLiteral("/usr/lib/systemd/user"),
          QStringLiteral("/lib/systemd/user")},
         specifiersFor(true, host)},
        {false,
         {QStringLiteral("/etc/systemd/system")},
         {QStringLiteral("/etc/systemd/system"), QStringLiteral("/usr/local/lib/systemd/system"),
          QStringLiteral("/usr/lib/systemd/system"), QStringLiteral("/lib/systemd/system")},
         specifiersFor(false, host)},
    };
}

// ---- cron ----

const std::array<std::pair<QLatin1StringView, QLatin1StringView>, 4> kRunPartsFolders{{
    {QLatin1StringView("/etc/cron.hourly"), QLatin1StringView("Hourly job")},
    {QLatin1StringView("/etc/cron.daily"), QLatin1StringView("Daily job")},
    {QLatin1StringView("/etc/cron.weekly"), QLatin1StringView("Weekly job")},
    {QLatin1StringView("/etc/cron.monthly"), QLatin1StringView("Monthly job")},
}};

PersistenceItem cronJob(const QString& name, const QString& path, const QString& line, const CronLine& job,
                        const Host& host, const DpkgDatabase& packages) {
    const ProgramVerdict verdict =
        judgeCommand({splitCommandWords(job.command), job.command}, SearchPath::system, host, packages);
    ThreatLevel threat = verdict.threat;
    // A job that runs at every boot is how something stays: never rated clean.
    if (job.schedule == QLatin1String("@reboot"))
        threat = worse(threat, ThreatLevel::suspicious);
    SecurityFinding finding{.name = name,
                            .path = path,
                            .category = kCronCategory,
                            .detail = startsDetail(job.schedule + QStringLiteral(" as ") + job.user, verdict),
                            .threat = threat};
    keyByRule(finding, line);
    return {finding, verdict.realPath};
}

void appendCronTable(PersistenceItems& items, const QString& name, const QString& file, const QString& path,
                     const Host& host, const DpkgDatabase& packages) {
    for (const QString& line : textLines(file))
        if (const std::optional<CronLine> job = parseCronLine(line, true))
            items.append(cronJob(name, path, line, *job, host, packages));
}

// ---- preload ----

// "LD_PRELOAD=…", "export LD_LIBRARY_PATH=…", "env LD_PRELOAD=…", and csh's "setenv LD_PRELOAD …".
const QRegularExpression& loaderVariable() {
    static const QRegularExpression pattern(
        QStringLiteral(R"((?:^|[\s;&|])(?:(?:export\s+|declare\s+-x\s+)?(LD_PRELOAD|LD_LIBRARY_PATH)\s*=\s*|)"
                       R"(setenv\s+(LD_PRELOAD|LD_LIBRARY_PATH)\s+)("[^"]*"|'[^']*'|[^\s;&|]*))"));
    return pattern;
}

void appendLoaderSettings(Findings& findings, const ExactFile& exact) {
    const QString file =
        exact.hiddenName() ? hiddenNamePath(exact.folder, escapedFileName(exact.name)) : exact.shownPath();
    for (const QString& line : exact.lines()) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(QLatin1Char('#')))
            continue;
        const QRegularExpressionMatch match = loaderVariable().match(trimmed);
        if (!match.hasMatch())
            continue;
        const QString variable = match.captured(1).isEmpty() ? match.captured(2) : match.captured(1);
        QString value = match.captured(3);
        if (value.size() >= 2 && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\''))))
            value = value.mid(1, value.size() - 2);
        SecurityFinding finding{.name = variable,
                                .path = rulePath(file),
                                .category = kPreloadCategory,
                                .detail = variable + QStringLiteral(" set in ") + file +
                                          QStringLiteral(" → ") + value,
                                .threat = ThreatLevel::warning};
        keyByRule(finding, trimmed);
        findings.append(std::move(finding));
    }
}

// The files of `folder` whose names end in `suffix`, by their exact names: a shell's glob and the
// service manager take names that are not valid UTF-8 as well.
QList<ExactFile> filesEndingIn(const QString& folder, QLatin1StringView suffix) {
    QList<ExactFile> files;
    for (const FolderEntry& entry : sortedFolderEntries(folder))
        if (entry.name.endsWith(suffix))
            files.append({folder, entry.bytes});
    return files;
}

ExactFile exactFile(const QString& path) {
    return {QFileInfo(path).path(), QFile::encodeName(fileNameOf(path))};
}

} // namespace

PersistenceItems autostartItems(const Host& host, const DpkgDatabase& packages, std::stop_token stop) {
    const QString userFolder = host.inHome(QStringLiteral("/.config/autostart"));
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
            items.append(std::move(item));
        }
    }
    return items;
}

PersistenceItems systemdItems(const Host& host, const DpkgDatabase& packages, std::stop_token stop) {
    PersistenceItems items;
    for (const UnitScope& scope : unitScopes(host)) {
        // Each unit once, by its exact name, with the first entry that enables it (and the
        // folder that entry lies in): a name that is not valid UTF-8 is never merged with a
        // look-alike named with U+FFFD.
        QList<std::pair<QString, FolderEntry>> units;
        QSet<QByteArray> seen;
        const auto add = [&](const QString& folder, const FolderEntry& entry) {
            if (!seen.contains(entry.bytes)) {
                seen.insert(entry.bytes);
                units.append({folder, entry});
            }
        };
        for (const QString& realFolder : scope.enableFolders) {
            const QString folder = hostPath(host, realFolder);
            for (const FolderEntry& entry : sortedFolderEntries(folder)) {
                if (entry.name.endsWith(QLatin1String(".wants")) ||
                    entry.name.endsWith(QLatin1String(".requires"))) {
                    // A folder whose name is not valid UTF-8 cannot be named to be listed; the
                    // service manager takes no unit of such a name either.
                    if (entry.hiddenName)
                        continue;
                    const QString links = folder + QLatin1Char('/') + entry.name;
                    for (const FolderEntry& unit : sortedFolderEntries(links))
                        add(links, unit);
                } else if (isRegularFileNoLink(folder, entry.bytes)) {
                    // A unit written here by hand (not a package's, not a link, not an alias):
                    // listed even when nothing enables it yet.
                    add(folder, entry);
                }
            }
        }
        for (const auto& [folder, unit] : units) {
            if (stop.stop_requested())
                return items;
            if (std::optional<PersistenceItem> item = unitItem(unit, folder, scope, host, packages)) {
                if (unit.hiddenName)
                    markHiddenName(item->finding, folder, unit.name);
                items.append(*item);
            }
        }
    }
    return items;
}

PersistenceItems systemCronItems(const Host& host, const DpkgDatabase& packages, std::stop_token stop) {
    PersistenceItems items;
    const QString crontab = host.system(QStringLiteral("/etc/crontab"));
    appendCronTable(items, QStringLiteral("crontab"), crontab, rulePath(crontab), host, packages);

    const QString cronD = host.system(QStringLiteral("/etc/cron.d"));
    for (const FolderEntry& found : sortedFolderEntries(cronD)) {
        if (stop.stop_requested())
            return items;
        const QString& entry = found.name;
        const QString path = cronD + QLatin1Char('/') + entry;
        // A name that is not valid UTF-8 is never a name cron takes; its row is its own.
        if (!runPartsRuns(entry)) {
            items.append({SecurityFinding{.name = entry,
                                          .path = found.hiddenName ? hiddenNamePath(cronD, entry) : path,
                                          .category = kCronCategory,
                                          .detail = QStringLiteral("Never runs: cron skips this file name"),
                                          .threat = ThreatLevel::clean},
                          {}});
            continue;
        }
        appendCronTable(items, entry, path, path, host, packages);
    }

    for (const auto& [realFolder, kind] : kRunPartsFolders) {
        const QString folder = host.system(realFolder);
        for (const FolderEntry& found : sortedFolderEntries(folder)) {
            if (stop.stop_requested())
                return items;
            const QString& entry = found.name;
            const QString path = folder + QLatin1Char('/') + entry;
            const QString realPath = realFolder + QLatin1Char('/') + entry;
            // A name that is not valid UTF-8 is never one run-parts takes; its row is its own.
            SecurityFinding finding{.name = entry,
                                    .path = found.hiddenName ? hiddenNamePath(folder, entry) : path,
                                    .category = kCronCategory,
                                    .detail = {},
                                    .threat = ThreatLevel::clean};
            const bool nameRuns = runPartsRuns(entry);
            const QFileInfo file(path);
            if (!nameRuns || !file.isExecutable() || file.isDir()) {
                finding.detail = kind + QStringLiteral(" → ") + realPath +
                                 (nameRuns ? QStringLiteral(" — never runs: not an executable file")
                                           : QStringLiteral(" — never runs: run-parts skips this name"));
                items.append({finding, {}});
                continue;
            }
            const ProgramVerdict verdict =
                judgeCommand({{realPath}, realPath}, SearchPath::system, host, packages);
            finding.detail = startsDetail(kind, verdict);
            finding.threat = verdict.threat;
            items.append({finding, verdict.realPath});
        }
    }
    return items;
}

namespace {
Findings findingsOf(const PersistenceItems& items) {
    Findings findings;
    findings.reserve(items.size());
    for (const PersistenceItem& item : items)
        findings.append(item.finding);
    return findings;
}
} // namespace

Findings scanAutostart(const Host& host, std::stop_token stop) {
    return findingsOf(autostartItems(host, *ownedFiles(host, stop), stop));
}

Findings scanSystemdUnits(const Host& host, std::stop_token stop) {
    return findingsOf(systemdItems(host, *ownedFiles(host, stop), stop));
}

Findings scanSystemCron(const Host& host, std::stop_token stop) {
    return findingsOf(systemCronItems(host, *ownedFiles(host, stop), stop));
}

Findings scanPreload(const Host& host, std::stop_token stop) {
    Findings findings;
    const QString preload = host.system(QStringLiteral("/etc/ld.so.preload"));
    // The loader splits the file at blanks, newlines and colons; every piece is a library it
    // loads into every program started after it.
    for (const QString& line : textLines(preload)) {
        for (const QString& library :
             line.split(QRegularExpression(QStringLiteral("[\\s:]+")), Qt::SkipEmptyParts)) {
            const bool present = QFileInfo::exists(hostPath(host, library));
            SecurityFinding finding{.name = QFileInfo(library).fileName(),
                                    .path = rulePath(preload),
                                    .category = kPreloadCategory,
                                    .detail = QStringLiteral("Loaded into every program → ") + library +
                                              (present ? QString() : QStringLiteral(" (MISSING)")),
                                    .threat = ThreatLevel::danger};
            keyByRule(finding, library);
            findings.append(std::move(finding));
        }
    }

    const QLatin1StringView conf(".conf");
    QList<ExactFile> files = filesEndingIn(host.inHome(QStringLiteral("/.config/environment.d")), conf);
    files.append(exactFile(host.system(QStringLiteral("/etc/environment"))));
    files.append(filesEndingIn(host.system(QStringLiteral("/etc/environment.d")), conf));
    for (const QString& profile :
         {QStringLiteral("/.profile"), QStringLiteral("/.bash_profile"), QStringLiteral("/.bash_login"),
          QStringLiteral("/.bashrc"), QStringLiteral("/.zshenv"), QStringLiteral("/.zprofile"),
          QStringLiteral("/.zshrc")})
        files.append(exactFile(host.inHome(profile)));
    files.append(exactFile(host.system(QStringLiteral("/etc/profile"))));
    files.append(exactFile(host.system(QStringLiteral("/etc/bash.bashrc"))));
    files.append(filesEndingIn(host.system(QStringLiteral("/etc/profile.d")), QLatin1StringView(".sh")));
    for (const ExactFile& file : files) {
        if (stop.stop_requested())
            return findings;
        appendLoaderSettings(findings, file);
    }
    return findings;
}

} // namespace lintbrook::security
