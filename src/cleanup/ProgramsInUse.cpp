/*
 * Collects on Linux the paths of programs that autostart entries, systemd units, menu entries and
 * command-folder links start, then removes cleanup rows that cover one of them. Each source feeds
 * the same list through addProgram, which drops duplicates and stores a link's target beside it.
 * withoutProgramsInUse needs that finished list, since it compares path text only and resolves no
 * links itself.
 */
#include "cleanup/ProgramsInUse.h"

#include "core/DesktopEntry.h"
#include "core/DpkgDatabase.h"
#include "core/FileAccess.h"
#include "security/PersistenceItems.h"
#include "security/ProgramVerdict.h"

#include <QDir>
#include <QFileInfo>

namespace lintbrook::cleanup {

namespace {

// `path` and, when a link on its way leads elsewhere, the file it really is.
void addProgram(QStringList& programs, const QString& path, const Host& host) {
    if (path.isEmpty())
        return;
    const QString seen = host.hostPath(path);
    if (!programs.contains(seen))
        programs.append(seen);
    // canonicalFilePath() is empty when nothing exists there, so a dangling link keeps only its
    // own path. A link ~/bin/tool to ~/apps/tool/run adds both paths, which holds back a row for
    // ~/apps/tool too.
    const QString real = QFileInfo(seen).canonicalFilePath();
    if (!real.isEmpty() && !programs.contains(real))
        programs.append(real);
}

} // namespace

QStringList programsInUse(const Host& host, const ScanLimits& limits) {
    if (!host.isLinux())
        return {};
    // Who installed a program does not matter here, only which file it is.
    const DpkgDatabase noPackages;
    QStringList programs;
    for (const auto& items : {security::autostartItems(host, noPackages, limits.stop),
                              security::systemdItems(host, noPackages, limits.stop)})
        for (const security::PersistenceItem& item : items)
            addProgram(programs, item.realProgram, host);

    // The menus' entries: what the user starts by hand is as much in use as what starts itself.
    const QString data =
        host.xdgFolderInHome(QStringLiteral("XDG_DATA_HOME"), QStringLiteral("/.local/share"));
    for (const QString& folder : {data + QStringLiteral("/applications"),
                                  host.system(QStringLiteral("/usr/local/share/applications")),
                                  host.system(QStringLiteral("/usr/share/applications"))}) {
        for (const QString& file : listFolderEntries(folder).names) {
            // A stop returns what was gathered so far, so the list may then be partial.
            if (limits.stopped())
                return programs;
            if (!file.endsWith(QLatin1String(".desktop")))
                continue;
            const std::optional<DesktopEntry> entry = DesktopEntry::read(folder + QLatin1Char('/') + file);
            if (!entry)
                continue;
            const QString exec = entry->value(QStringLiteral("Exec"));
            const QString tryExec = entry->value(QStringLiteral("TryExec"));
            addProgram(programs,
                       security::judgeCommand({splitExec(exec), exec}, security::SearchPath::session, host,
                                              noPackages)
                           .realPath,
                       host);
            // TryExec names one program without arguments, so it is passed whole as the only word,
            // unlike Exec, which is split first.
            if (!tryExec.isEmpty())
                addProgram(programs,
                           security::judgeCommand({{tryExec}, tryExec}, security::SearchPath::session, host,
                                                  noPackages)
                               .realPath,
                           host);
        }
    }

    // The user's own command folders: a link there starts what it leads to.
    for (const QString& folder :
         {host.inHome(QStringLiteral("/.local/bin")), host.inHome(QStringLiteral("/bin"))}) {
        for (const QString& name : listFolderEntries(folder).names) {
            const QString path = folder + QLatin1Char('/') + name;
            // A plain file here adds nothing; it counts only when another source names it.
            if (QFileInfo(path).isSymLink())
                addProgram(programs, path, host);
        }
    }
    return programs;
}

QList<CleanupItem> withoutProgramsInUse(QList<CleanupItem> items, const QStringList& inUse) {
    if (inUse.isEmpty())
        return items;
    items.removeIf([&inUse](const CleanupItem& item) {
        // Rows that are not tickable stay, whatever they hold.
        if (!item.tickable)
            return false;
        // Cleaning drops a trailing slash and resolves dots as text: /a/tool/ becomes /a/tool, and
        // the program /a/tool/bin/run lies inside it, so that row goes.
        const QString path = QDir::cleanPath(item.path);
        return std::any_of(inUse.begin(), inUse.end(),
                           [&path](const QString& program) { return isInside(program, path); });
    });
    return items;
}

} // namespace lintbrook::cleanup
