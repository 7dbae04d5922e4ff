/*
 * Finds the file that a program name stands for, and cuts a command line into words.
 * resolveProgram turns the form of the name into an ordered list of candidate paths and returns
 * the first that exists; splitCommandWords makes one pass over the characters. Neither keeps state
 * between calls.
 */
#include "core/ProgramPath.h"

#include <QDir>
#include <QFileInfo>
#include <array>

namespace lintbrook {

namespace {

const std::array<QLatin1StringView, 6> kSystemBinFolders{
    QLatin1StringView("/usr/local/sbin"), QLatin1StringView("/usr/local/bin"), QLatin1StringView("/usr/sbin"),
    QLatin1StringView("/usr/bin"),        QLatin1StringView("/sbin"),          QLatin1StringView("/bin"),
};

} // namespace

QString resolveProgram(const QString& program, SearchPath search, const Host& host) {
    if (program.isEmpty())
        return {};
    QStringList candidates;
    if (program.startsWith(QLatin1Char('/'))) {
        candidates.append(program);
    } else if (program.contains(QLatin1Char('/'))) {
        // A relative path is found from the folder the item starts in: the home for a session,
        // "/" for the service manager and cron. Never from wherever this program runs.
        candidates.append((search == SearchPath::session ? host.home() : QString()) + QLatin1Char('/') +
                          program);
    } else {
        if (search == SearchPath::session) {
            candidates.append(host.inHome(QStringLiteral("/.local/bin/")) + program);
            candidates.append(host.inHome(QStringLiteral("/bin/")) + program);
        }
        // Order is priority: a session looking for "foo" tries the two home folders first, then
        // /usr/local/sbin/foo, and /bin/foo last.
        for (QLatin1StringView folder : kSystemBinFolders)
            candidates.append(folder + QLatin1Char('/') + program);
    }
    for (const QString& candidate : candidates) {
        // The test goes through the host's root, but the candidate itself is returned. A folder or
        // a dangling link does not count, so the search moves on.
        const QFileInfo info(host.hostPath(candidate));
        if (info.exists() && !info.isDir())
            return QDir::cleanPath(candidate);
    }
    return {};
}

QStringList splitCommandWords(const QString& command) {
    QStringList words;
    QString current;
    // Tells an empty quoted word from no word: a "" b gives three words, while a run of blanks
    // adds none.
    bool started = false;
    // Null while outside quotes.
    QChar quote;
    for (qsizetype i = 0; i < command.size(); ++i) {
        const QChar c = command[i];
        if (!quote.isNull()) {
            // A closing quote does not end the word: a"b c"d is the single word ab cd.
            if (c == quote)
                quote = QChar();
            else if (c == QLatin1Char('\\') && quote == QLatin1Char('"') && i + 1 < command.size())
                current.append(command[++i]);
            else
                current.append(c);
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n')) {
            if (started)
                words.append(current);
            current.clear();
            started = false;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            started = true;
        } else if (c == QLatin1Char('\\') && i + 1 < command.size()) {
            current.append(command[++i]);
            started = true;
        } else {
            current.append(c);
            started = true;
        }
    }
    // The last word has no blank after it; an unclosed quote also ends here, keeping its text.
    if (started)
        words.append(current);
    return words;
}

} // namespace lintbrook
