#include "core/UserDirs.h"

#include "core/FileAccess.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>

namespace lintbrook {

namespace {

struct FolderNames {
    UserFolder folder;
    const char* key;     // XDG_<key>_DIR
    const char* english; // the Linux default
    const char* macOS;
};

// In the order of the enumeration.
constexpr std::array<FolderNames, 6> kFolders{{
    {UserFolder::downloads, "DOWNLOAD", "Downloads", "Downloads"},
    {UserFolder::documents, "DOCUMENTS", "Documents", "Documents"},
    {UserFolder::desktop, "DESKTOP", "Desktop", "Desktop"},
    {UserFolder::videos, "VIDEOS", "Videos", "Movies"},
    {UserFolder::music, "MUSIC", "Music", "Music"},
    {UserFolder::pictures, "PICTURES", "Pictures", "Pictures"},
}};

static_assert([] {
    for (std::size_t i = 0; i < kFolders.size(); ++i)
        if (static_cast<std::size_t>(kFolders[i].folder) != i)
            return false;
    return true;
}());

// The file is a few hundred bytes; a far larger one is not a user-dirs file.
constexpr qint64 kFileLimit = 64 * 1024;

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r');
}

// The value of one shell word starting at `text[at]`, the way `sh` assigns it, for the little of
// the shell the file uses: quotes, backslashes and a leading $HOME. nullopt for anything more.
std::optional<QString> shellWord(const QString& text, qsizetype at, const QString& home) {
    QString value;
    enum class Quote { none, single, doubled } quote = Quote::none;
    qsizetype i = at;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quote == Quote::single) {
            if (c == QLatin1Char('\''))
                quote = Quote::none;
            else
                value += c;
            continue;
        }
        if (quote == Quote::none && isBlank(c))
            break;
        if (c == QLatin1Char('\\')) {
            if (++i == text.size())
                return std::nullopt;
            const QChar next = text[i];
            // Inside double quotes a backslash only escapes what is special there.
            if (quote == Quote::doubled && !QStringView(u"$`\"\\").contains(next))
                value += c;
            value += next;
        } else if (c == QLatin1Char('"')) {
            quote = quote == Quote::doubled ? Quote::none : Quote::doubled;
        } else if (c == QLatin1Char('\'') && quote == Quote::none) {
            quote = Quote::single;
        } else if (c == QLatin1Char('$')) {
            // Only $HOME, and only as the very start of the value, followed by "/" or the end.
            const QStringView rest = QStringView(text).mid(i);
            const qsizetype length = rest.startsWith(u"${HOME}") ? 7 : rest.startsWith(u"$HOME") ? 5 : 0;
            if (length == 0 || !value.isEmpty())
                return std::nullopt;
            const QChar after = i + length < text.size() ? text[i + length] : QChar();
            if (!after.isNull() && after != QLatin1Char('/') && after != QLatin1Char('"') && !isBlank(after))
                return std::nullopt;
            value = home;
            i += length - 1;
        } else if (c == QLatin1Char('`') || (quote == Quote::none && QStringView(u";&|<>()").contains(c))) {
            return std::nullopt;
        } else {
            value += c;
        }
    }
    if (quote != Quote::none)
        return std::nullopt;
    // What follows the word may only be a comment.
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i < text.size() && text[i] != QLatin1Char('#'))
        return std::nullopt;
    return value;
}

// The folder a line sets: its index in kFolders and its value; nullopt for any other line.
std::optional<std::pair<std::size_t, QString>> assignment(const QString& line, const QString& home) {
    qsizetype i = 0;
    while (i < line.size() && isBlank(line[i]))
        ++i;
    const qsizetype equals = line.indexOf(QLatin1Char('='), i);
    if (equals < 0)
        return std::nullopt;
    const QString name = line.mid(i, equals - i).trimmed();
    for (std::size_t f = 0; f < kFolders.size(); ++f) {
        if (name != QStringLiteral("XDG_") + QLatin1String(kFolders[f].key) + QStringLiteral("_DIR"))
            continue;
        qsizetype start = equals + 1;
        while (start < line.size() && isBlank(line[start]))
            ++start;
        std::optional<QString> value = shellWord(line, start, home);
        // A relative value has no meaning in the format: the line is skipped, as every reader
        // of the file skips it.
        if (!value || !QDir::isAbsolutePath(*value))
            return std::nullopt;
        return std::pair{f, *value};
    }
    return std::nullopt;
}

// The absolute `value` as a folder to scan: cleaned, inside the home and not the home itself.
std::optional<QString> scannedFolder(const QString& value, const QString& home) {
    const QString folder = QDir::cleanPath(value);
    if (folder == home || !isInside(folder, home))
        return std::nullopt;
    return folder;
}

} // namespace

UserDirs UserDirs::of(const Host& host) {
    if (!host.isLinux()) {
        UserDirs dirs;
        dirs.m_home = host.home();
        for (const FolderNames& names : kFolders)
            dirs.m_paths[static_cast<std::size_t>(names.folder)] =
                host.home() + QLatin1Char('/') + QLatin1String(names.macOS);
        return dirs;
    }
    // Read only where it stays inside the home: a file linked elsewhere is someone else's.
    const QString file = host.xdgFolderInHome(QStringLiteral("XDG_CONFIG_HOME"), QStringLiteral("/.config")) +
                         QStringLiteral("/user-dirs.dirs");
    std::optional<QByteArray> text;
    if (staysInside(file, host.home()))
        text = readWholeRegularFile(file, kFileLimit);
    UserDirs dirs = parse(text, host.home());
    // A folder that is a link back to the home is the home as well.
    const QString realHome = QFileInfo(host.home()).canonicalFilePath();
    for (std::optional<QString>& path : dirs.m_paths)
        if (path && !realHome.isEmpty() && QFileInfo(*path).canonicalFilePath() == realHome)
            path.reset();
    return dirs;
}

UserDirs UserDirs::parse(const std::optional<QByteArray>& text, const QString& home) {
    UserDirs dirs;
    dirs.m_home = home;
    std::array<QString, 6> values;
    for (std::size_t f = 0; f < kFolders.size(); ++f)
        values[f] = home + QLatin1Char('/') + QLatin1String(kFolders[f].english);
    if (text) {
        for (const QByteArray& raw : text->split('\n')) {
            QStringDecoder decoder(QStringDecoder::Utf8);
            const QString line = decoder(raw);
            if (decoder.hasError())
                continue; // a name that cannot be held as text reaches no folder
            // As the shell runs it: the last assignment wins.
            if (const auto set = assignment(line, home))
                values[set->first] = set->second;
        }
    }
    for (std::size_t f = 0; f < kFolders.size(); ++f)
        dirs.m_paths[f] = scannedFolder(values[f], home);
    return dirs;
}

const std::optional<QString>& UserDirs::path(UserFolder folder) const {
    return m_paths[static_cast<std::size_t>(folder)];
}

QString UserDirs::relative(UserFolder folder) const {
    const std::optional<QString>& full = path(folder);
    return full ? full->mid(m_home.size() + 1) : QString();
}

QString UserDirs::shown(UserFolder folder) const {
    const std::optional<QString>& full = path(folder);
    return full ? QStringLiteral("~/") + relative(folder) : QString();
}

} // namespace lintbrook
