#include "security/ProgramVerdict.h"

#include "core/DesktopEntry.h"
#include "core/FileAccess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <array>
#include <mutex>
#include <sys/stat.h>

namespace lintbrook::security {

namespace {

// Places anyone can write to or where a file hides from a casual look.
const std::array<QLatin1StringView, 3> kTemporaryFolders{
    QLatin1StringView("/tmp/"),
    QLatin1StringView("/var/tmp/"),
    QLatin1StringView("/dev/shm/"),
};

const QStringList kShells{QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("dash"),
                          QStringLiteral("zsh")};

bool inHiddenOrTemporaryPlace(const QString& realPath, const Host& host) {
    // A path in the home is judged by its folders below the home alone (a home made for a test
    // may itself lie in a temporary folder).
    if (!realPath.startsWith(host.home() + QLatin1Char('/')))
        return std::any_of(kTemporaryFolders.begin(), kTemporaryFolders.end(),
                           [&](QLatin1StringView folder) { return realPath.startsWith(folder); });
    // ~/.local/bin is where the session looks for the user's own programs, not a hiding place.
    QString below = realPath.mid(host.home().size() + 1);
    if (below.startsWith(QLatin1String(".local/bin/")))
        below = below.mid(11);
    const QStringList components = below.split(QLatin1Char('/'));
    return std::any_of(components.begin(), components.end(),
                       [](const QString& component) { return component.startsWith(QLatin1Char('.')); });
}

// Whether everyone may change the program: the file is writable by others, or its folder is
// and does not keep others from replacing what they do not own (no sticky bit).
bool othersCanChange(const QString& realPath, const Host& host) {
    struct stat file {};
    if (::stat(QFile::encodeName(host.hostPath(realPath)).constData(), &file) != 0)
        return false;
    if ((file.st_mode & S_IWOTH) != 0)
        return true;
    struct stat folder {};
    const QString parent = QFileInfo(host.hostPath(realPath)).path();
    return ::stat(QFile::encodeName(parent).constData(), &folder) == 0 && (folder.st_mode & S_IWOTH) != 0 &&
           (folder.st_mode & S_ISVTX) == 0;
}

// Whether the program lies where a user keeps programs of their own (~/.local/bin, ~/bin,
// ~/Applications, /opt, /usr/local) and is the user's own file.
bool inOwnFolder(const QString& realPath, const Host& host) {
    const QStringList folders{host.inHome(QStringLiteral("/.local/bin/")),
                              host.inHome(QStringLiteral("/bin/")),
                              host.inHome(QStringLiteral("/Applications/")), QStringLiteral("/opt/"),
                              QStringLiteral("/usr/local/")};
    if (std::none_of(folders.begin(), folders.end(),
                     [&](const QString& folder) { return realPath.startsWith(folder); }))
        return false;
    struct stat file {};
    struct stat home {};
    return ::stat(QFile::encodeName(host.hostPath(realPath)).constData(), &file) == 0 &&
           ::stat(QFile::encodeName(host.home()).constData(), &home) == 0 && file.st_uid == home.st_uid;
}

bool ownedByPackage(const QString& realPath, const Host& host, const DpkgDatabase& packages) {
    if (packages.owns(realPath))
        return true;
    // /usr/bin/x-terminal-emulator and the like are links the package manager does not list;
    // the file they lead to is what runs.
    const QString canonical = QFileInfo(host.hostPath(realPath)).canonicalFilePath();
    return !canonical.isEmpty() && packages.owns(host.realPathOf(canonical));
}

bool flatpakInstalled(const QString& app, const Host& host) {
    if (app.isEmpty() || app.contains(QLatin1Char('/')) || app.startsWith(QLatin1Char('.')))
        return false;
    return QFileInfo(host.system(QStringLiteral("/var/lib/flatpak/app/")) + app).isDir() ||
           QFileInfo(host.inHome(QStringLiteral("/.local/share/flatpak/app/")) + app).isDir();
}

ProgramVerdict judge(const StartedCommand& command, SearchPath search, const Host& host,
                     const DpkgDatabase& packages, int depth) {
    QString flatpakApp;
    const QString program = programOf(command.arguments, &flatpakApp);
    // "sh -c 'script'" starts what the script starts first.
    const qsizetype at = command.arguments.indexOf(program);
    if (depth < 4 && at >= 0 && kShells.contains(fileNameOf(program)) && at + 2 < command.arguments.size() &&
        command.arguments[at + 1] == QLatin1String("-c")) {
        const QStringList script = splitCommandWords(command.arguments[at + 2]);
        if (!script.isEmpty())
            return judge({script, command.commandLine}, search, host, packages, depth + 1);
    }

    ProgramVerdict verdict;
    verdict.realPath = resolveProgram(program, search, host);
    verdict.program = verdict.realPath.isEmpty() ? program : verdict.realPath;
    if (pipesDownloadIntoShell(command.commandLine)) {
        verdict.note = QStringLiteral(" — downloads a script and runs it");
        verdict.threat = ThreatLevel::danger;
        return verdict;
    }
    if (!flatpakApp.isEmpty()) {
        verdict.program = QStringLiteral("flatpak run ") + flatpakApp;
        if (!flatpakInstalled(flatpakApp, host)) {
            verdict.note = QStringLiteral(" (MISSING)");
            verdict.threat = ThreatLevel::warning;
        }
        return verdict;
    }
    if (verdict.realPath.isEmpty()) {
        verdict.note = QStringLiteral(" (MISSING)");
        verdict.threat = ThreatLevel::warning;
        return verdict;
    }
    const ProgramPlace place = placeOfProgram(verdict.realPath, host, packages);
    verdict.threat = programRating(place, true);
    switch (place) {
    case ProgramPlace::temporaryOrHidden:
        verdict.note = QStringLiteral(" — in a temporary or hidden folder");
        break;
    case ProgramPlace::othersCanChange:
        verdict.note = QStringLiteral(" — anyone can change it");
        break;
    case ProgramPlace::ownFolder:
        verdict.note = QStringLiteral(" — your own program");
        break;
    case ProgramPlace::elsewhere:
        verdict.note = QStringLiteral(" — program not from any installed package");
        break;
    case ProgramPlace::packaged:
    case ProgramPlace::unjudged:
        break;
    }
    return verdict;
}

} // namespace

std::shared_ptr<const DpkgDatabase> ownedFiles(const Host& host, std::stop_token stop) {
    struct Loaded {
        QString root;
        QDateTime statusTime;
        qint64 statusSize = -1;
        QDateTime infoTime;
        std::shared_ptr<const DpkgDatabase> database;
    };
    static std::mutex mutex;
    static Loaded cached;

    const QFileInfo status(host.system(QStringLiteral("/var/lib/dpkg/status")));
    const QFileInfo info(host.system(QStringLiteral("/var/lib/dpkg/info")));
    const std::lock_guard lock(mutex);
    if (cached.database && cached.root == host.root() && cached.statusTime == status.lastModified() &&
        cached.statusSize == status.size() && cached.infoTime == info.lastModified())
        return cached.database;
    auto database = std::make_shared<const DpkgDatabase>(
        DpkgDatabase::load(host, DpkgDatabase::Contents::ownedPaths, stop));
    // A load cut short holds part of the packages: never kept for the next scan.
    if (!stop.stop_requested())
        cached = {host.root(), status.lastModified(), status.size(), info.lastModified(), database};
    return database;
}

ProgramPlace placeOfProgram(const QString& realPath, const Host& host, const DpkgDatabase& packages) {
    if (inHiddenOrTemporaryPlace(realPath, host))
        return ProgramPlace::temporaryOrHidden;
    if (othersCanChange(realPath, host))
        return ProgramPlace::othersCanChange;
    if (packages.present() && ownedByPackage(realPath, host, packages))
        return ProgramPlace::packaged;
    if (inOwnFolder(realPath, host))
        return ProgramPlace::ownFolder;
    // Without a package database nothing can be said about who installed it.
    return packages.present() ? ProgramPlace::elsewhere : ProgramPlace::unjudged;
}

ThreatLevel programRating(ProgramPlace place, bool started) {
    struct Rating {
        ProgramPlace place;
        ThreatLevel started;    // an autostart entry, a unit or a cron job starts it
        ThreatLevel notStarted; // nothing set up to start by itself does
    };
    // A dropper hides in a temporary or hidden folder and gets itself started: that pair is the
    // alarm. A program anyone can replace is a warning whoever starts it. The user's own tools
    // are theirs; started at login they are worth a look, not an alarm.
    static constexpr std::array<Rating, 6> kRatings{{
        {ProgramPlace::temporaryOrHidden, ThreatLevel::danger, ThreatLevel::suspicious},
        {ProgramPlace::othersCanChange, ThreatLevel::warning, ThreatLevel::warning},
        {ProgramPlace::ownFolder, ThreatLevel::suspicious, ThreatLevel::clean},
        {ProgramPlace::packaged, ThreatLevel::clean, ThreatLevel::clean},
        {ProgramPlace::elsewhere, ThreatLevel::suspicious, ThreatLevel::clean},
        {ProgramPlace::unjudged, ThreatLevel::clean, ThreatLevel::clean},
    }};
    for (const Rating& rating : kRatings)
        if (rating.place == place)
            return started ? rating.started : rating.notStarted;
    return ThreatLevel::suspicious;
}

ProgramVerdict judgeCommand(const StartedCommand& command, SearchPath search, const Host& host,
                            const DpkgDatabase& packages) {
    return judge(command, search, host, packages, 0);
}

QString packagedSystemProgram(const QString& program, const Host& host, const DpkgDatabase& packages) {
    if (program.isEmpty() || (program.contains(QLatin1Char('/')) && !program.startsWith(QLatin1Char('/'))))
        return {};
    const QString realPath = resolveProgram(program, SearchPath::session, host);
    const bool systemFolder =
        (realPath.startsWith(QLatin1String("/usr/")) && !realPath.startsWith(QLatin1String("/usr/local/"))) ||
        realPath.startsWith(QLatin1String("/bin/")) || realPath.startsWith(QLatin1String("/sbin/"));
    if (!systemFolder)
        return {};
    if (packages.present() && !ownedByPackage(realPath, host, packages))
        return {};
    return realPath;
}

QString startsDetail(const QString& kind, const ProgramVerdict& verdict) {
    return kind + QStringLiteral(" → ") + verdict.program + verdict.note;
}

bool pipesDownloadIntoShell(const QString& commandLine) {
    // "curl … | sh", "wget -O- … | sudo bash", "… | python3", fish's "curl … | source"; a "||" is
    // not a pipe.
    static const QRegularExpression piped(
        QStringLiteral(R"((?:^|[^\w.-])(?:curl|wget)\b[^|]*\|(?!\|)\s*(?:sudo\s+(?:-\S+\s+)*)?(?:\S*/)?)"
                       R"((?:sh|bash|dash|zsh|ksh|fish|python[\d.]*|perl|ruby|source)\b)"));
    // sh -c "$(curl …)", bash <(wget -O- …), sh -c "`curl …`", eval "$(curl …)", fish's
    // "eval (curl …)" and "source (curl … | psub)".
    static const QRegularExpression substituted(
        QStringLiteral(R"((?:^|[^\w.-])(?:sh|bash|dash|zsh)\b.*(?:\$\(|`|<\()\s*(?:\S*/)?(?:curl|wget)\b)"));
    static const QRegularExpression evaluated(QStringLiteral(
        R"((?:^|[^\w.-])(?:eval|source|\.)\s+"?(?:\$\(|`|<\(|\()\s*(?:\S*/)?(?:curl|wget)\b)"));
    return piped.match(commandLine).hasMatch() || substituted.match(commandLine).hasMatch() ||
           evaluated.match(commandLine).hasMatch();
}

} // namespace lintbrook::security
