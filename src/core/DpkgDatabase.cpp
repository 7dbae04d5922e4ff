#include "core/DpkgDatabase.h"

#include "core/FileAccess.h"

#include <array>
#include <deque>

namespace lintbrook {

namespace {

// The status file of a desktop with a few thousand packages is a few megabytes, a package's file
// list rarely more than one; the bounds only keep a hostile file from filling the memory.
constexpr qint64 kStatusLimit = qint64(512) << 20;
constexpr qint64 kListLimit = qint64(64) << 20;

// One package paragraph of the status file, the fields this reader needs.
struct Paragraph {
    QByteArrayView package;
    QByteArrayView status;
    QByteArrayView source;
    QByteArrayView architecture;
};

// Calls `handle` with each package paragraph of a status file, in file order.
template <typename Handle> void forEachParagraph(QByteArrayView text, Handle handle) {
    Paragraph paragraph;
    bool any = false;
    qsizetype at = 0;
    while (at <= text.size()) {
        qsizetype end = text.indexOf('\n', at);
        if (end < 0)
            end = text.size();
        QByteArrayView line = text.sliced(at, end - at);
        if (line.endsWith('\r'))
            line.chop(1);
        at = end + 1;
        if (line.trimmed().isEmpty()) {
            if (any)
                handle(paragraph);
            paragraph = {};
            any = false;
            continue;
        }
        if (line.front() == ' ' || line.front() == '\t')
            continue; // a continuation line (Description, Conffiles): nothing this reader needs
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArrayView key = line.first(colon);
        const QByteArrayView value = line.sliced(colon + 1).trimmed();
        any = true;
        if (key == "Package")
            paragraph.package = value;
        else if (key == "Status")
            paragraph.status = value;
        else if (key == "Source")
            paragraph.source = value;
        else if (key == "Architecture")
            paragraph.architecture = value;
    }
    if (any)
        handle(paragraph);
}

// The third word of "want flag status".
QByteArrayView statusWord(QByteArrayView status) {
    const qsizetype last = status.lastIndexOf(' ');
    return last < 0 ? status : status.sliced(last + 1);
}

// The states in which a package's files are on disk. A held package ("hold ok installed") and one
// caught half-way through an upgrade still own their files: their settings are not leftovers.
bool filesOnDisk(QByteArrayView status) {
    const QByteArrayView word = statusWord(status);
    return word == "installed" || word == "triggers-pending" || word == "triggers-awaited" ||
           word == "half-configured" || word == "unpacked" || word == "half-installed";
}

// A package name as dpkg allows it. Anything else (a "/" or "..", an empty name) would make the
// file-list path name some other file.
bool isPackageName(QByteArrayView name) {
    if (name.isEmpty() || name.front() == '.' || name.front() == '-' || name.front() == '+')
        return false;
    for (char c : name) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '+' || c == '-' || c == '.';
        if (!ok)
            return false;
    }
    return true;
}

QString text(QByteArrayView bytes) {
    return QString::fromUtf8(bytes);
}

// "foo:amd64" → "foo"; "bar (1.2-3)" → "bar".
QByteArrayView bareName(QByteArrayView name) {
    qsizetype cut = name.indexOf(' ');
    if (cut >= 0)
        name = name.first(cut);
    cut = name.indexOf('(');
    if (cut >= 0)
        name = name.first(cut);
    cut = name.indexOf(':');
    if (cut >= 0)
        name = name.first(cut);
    return name;
}

// The system folders whose first level names the program or package that put it there.
constexpr std::array<QByteArrayView, 6> kClaimingFolders{"/etc/xdg/", "/etc/", "/usr/share/",
                                                         "/usr/lib/", "/opt/", "/usr/libexec/"};

// Whether `component`, found right under /usr/lib, is a multiarch triplet ("x86_64-linux-gnu",
// "arm-linux-gnueabihf", "aarch64-linux-gnu"), below which packages put their folders again.
bool isTriplet(QByteArrayView component) {
    return component.contains("-linux-") || component.contains("-kfreebsd-") || component.contains("-gnu");
}

// The path as it reads on a merged-/usr system: /bin/x, /sbin/x and the /lib folders are their
// /usr twins.
QByteArrayView mergedPrefix(QByteArrayView path) {
    for (QByteArrayView top : {QByteArrayView("/bin"), QByteArrayView("/sbin"), QByteArrayView("/lib"),
                               QByteArrayView("/lib32"), QByteArrayView("/lib64"), QByteArrayView("/libx32")})
        if (path.startsWith(top) && (path.size() == top.size() || path.at(top.size()) == '/'))
            return top;
    return {};
}

QByteArray canonicalPath(QByteArrayView path) {
    if (!mergedPrefix(path).isEmpty())
        return QByteArray("/usr").append(path);
    return path.toByteArray();
}

// Collects what the installed paths claim. Most lines repeat a name already seen (every file of
// /usr/share/doc claims "doc"), so a name is turned into a QString only the first time.
class Claims {
public:
    explicit Claims(QSet<QString>& names)
        : m_names(names) {}

    // Adds what one installed path claims: the base name of a program in a bin or sbin folder,
    // and the first component below each claiming folder.
    void add(QByteArrayView path) {
        const qsizetype slash = path.lastIndexOf('/');
        if (slash > 0) {
            const QByteArrayView parent = path.first(slash);
            if (parent.endsWith("/bin") || parent.endsWith("/sbin") || parent == "/usr/games")
                insert(path.sliced(slash + 1));
        }
        QByteArray merged;
        if (mergedPrefix(path).startsWith("/lib")) {
            merged = canonicalPath(path);
            path = merged;
        }
        for (QByteArrayView folder : kClaimingFolders) {
            if (!path.startsWith(folder))
                continue;
            QByteArrayView rest = path.sliced(folder.size());
            qsizetype end = rest.indexOf('/');
            const QByteArrayView first = end < 0 ? rest : rest.first(end);
            insert(first);
            if (folder == "/usr/lib/" && end >= 0 && isTriplet(first)) {
                rest = rest.sliced(end + 1);
                end = rest.indexOf('/');
                insert(end < 0 ? rest : rest.first(end));
            }
        }
    }

private:
    void insert(QByteArrayView name) {
        if (name.isEmpty() || m_seen.contains(name))
            return;
        // The view must outlive the list it was found in.
        m_seenBytes.push_back(name.toByteArray());
        m_seen.insert(m_seenBytes.back());
        m_names.insert(text(name));
    }

    QSet<QString>& m_names;
    QSet<QByteArrayView> m_seen;
    std::deque<QByteArray> m_seenBytes;
};

} // namespace

DpkgDatabase DpkgDatabase::load(const Host& host, Contents contents, std::stop_token stop) {
    DpkgDatabase database;
    const QString dpkg = host.system(QStringLiteral("/var/lib/dpkg"));
    const std::optional<QByteArray> status =
        readWholeRegularFile(dpkg + QStringLiteral("/status"), kStatusLimit);
    if (!status)
        return database;
    database.m_present = true;

    // The file lists are named "<package>.list", or "<package>:<arch>.list" for packages that
    // can be installed for several architectures at once.
    const FolderListing info = listFolderEntries(dpkg + QStringLiteral("/info"));
    const QSet<QString> listFiles(info.names.cbegin(), info.names.cend());

    QStringList lists;
    QStringList listPackages;
    forEachParagraph(*status, [&](const Paragraph& paragraph) {
        const QByteArrayView package = bareName(paragraph.package);
        if (!isPackageName(package))
            return;
        if (statusWord(paragraph.status) == "config-files") {
            const QString name = text(package);
            const QString qualified =
                name + QLatin1Char(':') + text(paragraph.architecture) + QStringLiteral(".list");
            QString list;
            if (!paragraph.architecture.isEmpty() && isPackageName(paragraph.architecture) &&
                listFiles.contains(qualified))
                list = dpkg + QStringLiteral("/info/") + qualified;
            else if (listFiles.contains(name + QStringLiteral(".list")))
                list = dpkg + QStringLiteral("/info/") + name + QStringLiteral(".list");
            database.m_removed.append({name, list});
            return;
        }
        if (!filesOnDisk(paragraph.status))
            return;
        const QString name = text(package);
        database.m_installed.insert(name);
        const QByteArrayView source = bareName(paragraph.source);
        if (isPackageName(source))
            database.m_installed.insert(text(source));

        const QString qualified =
            name + QLatin1Char(':') + text(paragraph.architecture) + QStringLiteral(".list");
        if (!paragraph.architecture.isEmpty() && isPackageName(paragraph.architecture) &&
            listFiles.contains(qualified)) {
            lists.append(qualified);
            listPackages.append(name);
        } else if (listFiles.contains(name + QStringLiteral(".list"))) {
            lists.append(name + QStringLiteral(".list"));
            listPackages.append(name);
        }
    });

    const bool paths = contents == Contents::ownedPaths;
    Claims claims(database.m_claimedNames);
    for (qsizetype i = 0; i < lists.size(); ++i) {
        if (stop.stop_requested())
            return {};
        const std::optional<QByteArray> listed =
            readWholeRegularFile(dpkg + QStringLiteral("/info/") + lists[i], kListLimit);
        if (!listed)
            continue;
        if (paths) {
            database.m_lists.append(*listed);
            database.m_listPackages.append(listPackages[i]);
        }
        const QByteArrayView all(paths ? database.m_lists.constLast() : *listed);
        qsizetype at = 0;
        while (at < all.size()) {
            qsizetype end = all.indexOf('\n', at);
            if (end < 0)
                end = all.size();
            const QByteArrayView path = all.sliced(at, end - at);
            at = end + 1;
            if (!path.startsWith('/'))
                continue;
            if (paths)
                database.m_ownedPaths.insert(path, database.m_lists.size() - 1);
            else
                claims.add(path);
        }
    }
    return database;
}

bool DpkgDatabase::owns(const QString& absolutePath) const {
    return !owner(absolutePath).isEmpty();
}

QString DpkgDatabase::owner(const QString& absolutePath) const {
    if (m_ownedPaths.isEmpty())
        return {};
    const QByteArray path = absolutePath.toUtf8();
    const auto listed = [this](QByteArrayView name) {
        const auto found = m_ownedPaths.constFind(name);
        return found == m_ownedPaths.constEnd() ? QString() : m_listPackages.value(*found);
    };
    if (QString package = listed(path); !package.isEmpty())
        return package;
    // The same file under its other name on a merged-/usr system: lists written before the merge
    // say /bin/x, newer ones /usr/bin/x.
    if (!mergedPrefix(path).isEmpty())
        return listed(canonicalPath(path));
    const QByteArrayView usr("/usr");
    if (path.startsWith(usr) && !mergedPrefix(QByteArrayView(path).sliced(usr.size())).isEmpty())
        return listed(QByteArrayView(path).sliced(usr.size()));
    return {};
}

} // namespace lintbrook
