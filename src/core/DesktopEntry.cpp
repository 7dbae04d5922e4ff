#include "core/DesktopEntry.h"

#include "core/FileAccess.h"

#include <array>

namespace lintbrook {

namespace {

// Desktop entries are a few kilobytes, tens with many translations. Anything far larger is not
// one, and is never read whole.
constexpr qint64 kMaxDesktopEntryBytes = 4 * 1024 * 1024;

// The string escapes of a value: \s \n \t \r \\. Any other backslash stays as written, so that
// the quoting rules of Exec still see its \" \` \$.
QString unescapeValue(QStringView raw) {
    QString value;
    value.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw[i];
        if (c != QLatin1Char('\\') || i + 1 == raw.size()) {
            value.append(c);
            continue;
        }
        const QChar next = raw[i + 1];
        if (next == QLatin1Char('s'))
            value.append(QLatin1Char(' '));
        else if (next == QLatin1Char('n'))
            value.append(QLatin1Char('\n'));
        else if (next == QLatin1Char('t'))
            value.append(QLatin1Char('\t'));
        else if (next == QLatin1Char('r'))
            value.append(QLatin1Char('\r'));
        else if (next == QLatin1Char('\\'))
            value.append(QLatin1Char('\\'));
        else {
            value.append(c);
            value.append(next);
        }
        ++i;
    }
    return value;
}

bool isBlank(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// The field codes a launcher replaces with files, URLs, the icon, the name or the entry's own
// location (and the deprecated ones it drops). None of them can name the program.
bool isFieldCode(QChar c) {
    return QStringView(u"fFuUickdDnNvm").contains(c);
}

// env's options that take the next argument as their value.
bool envOptionTakesValue(const QString& option) {
    return option == QLatin1String("-u") || option == QLatin1String("--unset") ||
           option == QLatin1String("-C") || option == QLatin1String("--chdir");
}

// flatpak run's options that take a value, when it is given as the next argument rather than
// after "=".
bool flatpakOptionTakesValue(const QString& option) {
    static const std::array<QLatin1StringView, 26> options{
        QLatin1StringView("--arch"),       QLatin1StringView("--branch"),
        QLatin1StringView("--command"),    QLatin1StringView("--cwd"),
        QLatin1StringView("--runtime"),    QLatin1StringView("--runtime-version"),
        QLatin1StringView("--commit"),     QLatin1StringView("--runtime-commit"),
        QLatin1StringView("--filesystem"), QLatin1StringView("--nofilesystem"),
        QLatin1StringView("--env"),        QLatin1StringView("--unset-env"),
        QLatin1StringView("--socket"),     QLatin1StringView("--nosocket"),
        QLatin1StringView("--device"),     QLatin1StringView("--nodevice"),
        QLatin1StringView("--share"),      QLatin1StringView("--unshare"),
        QLatin1StringView("--allow"),      QLatin1StringView("--disallow"),
        QLatin1StringView("--talk-name"),  QLatin1StringView("--own-name"),
        QLatin1StringView("--persist"),    QLatin1StringView("--installation"),
        QLatin1StringView("--app-path"),   QLatin1StringView("--usr-path"),
    };
    for (QLatin1StringView known : options)
        if (option == known)
            return true;
    return false;
}

} // namespace

std::optional<DesktopEntry> DesktopEntry::read(const QString& path) {
    const std::optional<QByteArray> bytes = readWholeRegularFile(path, kMaxDesktopEntryBytes);
    if (!bytes)
        return std::nullopt;
    return parse(*bytes);
}

std::optional<DesktopEntry> DesktopEntry::parse(const QByteArray& text) {
    DesktopEntry entry;
    bool found = false;
    bool inEntryGroup = false;
    const QString decoded = QString::fromUtf8(text);
    for (QStringView line : QStringView(decoded).split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        while (!line.isEmpty() && isBlank(line.front()))
            line = line.mid(1);
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            // Only the first [Desktop Entry] group counts; a second one (which the format does
            // not allow) must not replace what the launcher reads.
            inEntryGroup = !found && line.trimmed() == QLatin1String("[Desktop Entry]");
            found = found || inEntryGroup;
            continue;
        }
        if (!inEntryGroup)
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0)
            continue;
        QStringView key = line.left(equals);
        while (!key.isEmpty() && isBlank(key.back()))
            key.chop(1);
        // Translations ("Name[de]") are not what the program itself reads.
        if (key.isEmpty() || key.contains(QLatin1Char('[')))
            continue;
        QStringView value = line.mid(equals + 1);
        while (!value.isEmpty() && isBlank(value.front()))
            value = value.mid(1);
        // A key given twice: the last one wins, as in the launchers' own reader.
        entry.m_values.insert(key.toString(), unescapeValue(value));
    }
    if (!found)
        return std::nullopt;
    return entry;
}

QString DesktopEntry::value(const QString& key) const {
    return m_values.value(key);
}

bool DesktopEntry::isTrue(const QString& key) const {
    const QString text = value(key);
    return text == QLatin1String("true") || text == QLatin1String("1");
}

QStringList splitExec(const QString& exec) {
    QStringList arguments;
    QString current;
    // An argument exists once it has a character or a pair of quotes; one made of field codes
    // alone disappears, as the launcher drops a %f it has no file for.
    bool started = false;
    const auto finish = [&] {
        if (started)
            arguments.append(current);
        current.clear();
        started = false;
    };
    enum class Quote { none, doubleQuote, singleQuote };
    Quote quote = Quote::none;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec[i];
        const bool hasNext = i + 1 < exec.size();
        if (quote == Quote::singleQuote) {
            if (c == QLatin1Char('\''))
                quote = Quote::none;
            else
                current.append(c);
            continue;
        }
        if (c == QLatin1Char('%') && hasNext) {
            const QChar code = exec[i + 1];
            if (code == QLatin1Char('%')) {
                current.append(QLatin1Char('%'));
                started = true;
                ++i;
                continue;
            }
            if (isFieldCode(code)) {
                ++i;
                continue;
            }
        }
        if (quote == Quote::doubleQuote) {
            if (c == QLatin1Char('"')) {
                quote = Quote::none;
            } else if (c == QLatin1Char('\\') && hasNext && QStringView(u"\"`$\\").contains(exec[i + 1])) {
                current.append(exec[++i]);
            } else {
                current.append(c);
            }
            continue;
        }
        if (isBlank(c) || c == QLatin1Char('\n')) {
            finish();
        } else if (c == QLatin1Char('"')) {
            quote = Quote::doubleQuote;
            started = true;
        } else if (c == QLatin1Char('\'')) {
            // Not in the format, but the launchers split Exec as a shell would, so a single
            // quote groups as it does there.
            quote = Quote::singleQuote;
            started = true;
        } else if (c == QLatin1Char('\\') && hasNext) {
            current.append(exec[++i]);
            started = true;
        } else {
            current.append(c);
            started = true;
        }
    }
    finish();
    return arguments;
}

QString execProgram(const QString& exec, QString* flatpakApp) {
    return programOf(splitExec(exec), flatpakApp);
}

QString programOf(const QStringList& arguments, QString* flatpakApp) {
    if (flatpakApp)
        flatpakApp->clear();
    qsizetype at = 0;
    // env [options] [NAME=value]... program: the program is what env starts.
    if (!arguments.isEmpty() && fileNameOf(arguments.first()) == QLatin1String("env")) {
        qsizetype next = 1;
        while (next < arguments.size()) {
            const QString& argument = arguments[next];
            if (argument == QLatin1String("--")) {
                ++next;
                break;
            }
            if (argument == QLatin1String("-S") || argument == QLatin1String("--split-string")) {
                // env -S "program arguments": the program is the string's first word.
                if (next + 1 < arguments.size())
                    return programOf(splitExec(arguments[next + 1]), flatpakApp);
                return arguments.first();
            }
            if (argument.startsWith(QLatin1String("--split-string=")))
                return programOf(splitExec(argument.mid(argument.indexOf(QLatin1Char('=')) + 1)), flatpakApp);
            if (argument.startsWith(QLatin1Char('-'))) {
                next += envOptionTakesValue(argument) ? 2 : 1;
                continue;
            }
            break;
        }
        while (next < arguments.size() && arguments[next].contains(QLatin1Char('=')))
            ++next;
        // "env" alone (or with settings only) starts nothing but itself.
        at = next < arguments.size() ? next : 0;
    }
    if (at >= arguments.size())
        return {};
    const QString& program = arguments[at];

    if (flatpakApp) {
        if (fileNameOf(program) == QLatin1String("flatpak") && at + 1 < arguments.size() &&
            arguments[at + 1] == QLatin1String("run")) {
            for (qsizetype i = at + 2; i < arguments.size(); ++i) {
                const QString& argument = arguments[i];
                if (argument == QLatin1String("--")) {
                    if (i + 1 < arguments.size())
                        *flatpakApp = arguments[i + 1];
                    break;
                }
                if (argument.startsWith(QLatin1Char('-'))) {
                    if (!argument.contains(QLatin1Char('=')) && flatpakOptionTakesValue(argument))
                        ++i;
                    continue;
                }
                *flatpakApp = argument;
                break;
            }
        }
    }
    return program;
}

} // namespace lintbrook
