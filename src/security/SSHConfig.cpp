// The SSH client's configuration: options that, set for every host, turn off the check of host
// keys or hand the agent to any server the user connects to. Read from ~/.ssh/config and the
// files it includes, never from outside the home.
#include "core/FileAccess.h"
#include "core/Host.h"
#include "security/ProgramVerdict.h"
#include "security/SecurityChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <glob.h>

namespace lintbrook::security {

namespace {

const QString kSSHConfigCategory = QStringLiteral("SSH Config");

// The client follows includes 16 deep; a configuration any deeper is a loop or a trap.
constexpr int kMaxIncludeDepth = 8;
// Each included pattern may name a few files; no glob may make the walk endless.
constexpr qsizetype kMaxIncludedFiles = 64;

struct Walk {
    const Host& host;
    const std::stop_token& stop;
    QString home; // canonical
    Findings findings;
    qsizetype filesRead = 0;
    QSet<QString> reading;  // the files open on the way down: an include of one of them is a loop
    QSet<QString> reported; // "file:line", each said once however often its file is included
};

// "Keyword value", "Keyword=value" and "Keyword = value": the keyword lowercased, and the rest.
std::pair<QString, QStringList> splitOption(const QString& line) {
    static const QRegularExpression option(QStringLiteral(R"(^\s*([A-Za-z]+)(?:\s*=\s*|\s+)(.*)$)"));
    const QRegularExpressionMatch match = option.match(line);
    if (!match.hasMatch())
        return {};
    QStringList values = splitCommandWords(match.captured(2).trimmed());
    return {match.captured(1).toLower(), values};
}

// The files an Include argument names: relative to ~/.ssh, "~/" the home, a glob expanded;
// only regular files inside the home.
QStringList includedFiles(const QString& argument, Walk& walk) {
    QString pattern = argument;
    if (pattern.startsWith(QLatin1String("~/")))
        pattern = walk.host.inHome(pattern.mid(1));
    else if (!QDir::isAbsolutePath(pattern))
        pattern = walk.host.inHome(QStringLiteral("/.ssh/")) + pattern;
    QStringList files;
    glob_t matches{};
    if (::glob(QFile::encodeName(pattern).constData(), 0, nullptr, &matches) == 0) {
        for (size_t i = 0; i < matches.gl_pathc; ++i) {
            const QString canonical = QFileInfo(QFile::decodeName(matches.gl_pathv[i])).canonicalFilePath();
            if (canonical.startsWith(walk.home + QLatin1Char('/')) && QFileInfo(canonical).isFile())
                files.append(QFile::decodeName(matches.gl_pathv[i]));
        }
    }
    ::globfree(&matches);
    return files;
}

void report(Walk& walk, const QString& file, qsizetype line, const QString& option, const QString& why) {
    const QString where = QStringLiteral("%1:%2").arg(file).arg(line);
    if (walk.reported.contains(where))
        return;
    walk.reported.insert(where);
    SecurityFinding finding{.name = option,
                            .path = rulePath(file),
                            .category = kSSHConfigCategory,
                            .detail = where + QStringLiteral(": ") + option +
                                      QStringLiteral(" for every host — ") + why,
                            .threat = ThreatLevel::suspicious};
    keyByRule(finding, where);
    walk.findings.append(std::move(finding));
}

// Reads `file` with `everyHost` telling whether the block it starts in applies to every host
// (the top of the configuration, "Host *", "Match all"); returns that state at its end.
bool readConfig(const QString& file, bool everyHost, int depth, Walk& walk) {
    const QString canonical = QFileInfo(file).canonicalFilePath();
    if (depth > kMaxIncludeDepth || ++walk.filesRead > kMaxIncludedFiles || walk.reading.contains(canonical))
        return everyHost;
    walk.reading.insert(canonical);
    const auto leave = qScopeGuard([&] { walk.reading.remove(canonical); });
    const QStringList lines = textLines(file);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (walk.stop.stop_requested())
            return everyHost;
        if (trimSpacesAndTabs(lines[i]).startsWith(QLatin1Char('#')))
            continue;
        const auto [keyword, values] = splitOption(lines[i]);
        if (keyword.isEmpty() || values.isEmpty())
            continue;
        const QString value = values.first().toLower();
        if (keyword == QLatin1String("host")) {
            everyHost = values.contains(QStringLiteral("*"));
        } else if (keyword == QLatin1String("match")) {
            everyHost = value == QLatin1String("all") && values.size() == 1;
        } else if (keyword == QLatin1String("include")) {
            for (const QString& argument : values)
                for (const QString& included : includedFiles(argument, walk))
                    readConfig(included, everyHost, depth + 1, walk);
        } else if (!everyHost) {
            continue;
        } else if (keyword == QLatin1String("stricthostkeychecking") &&
                   (value == QLatin1String("no") || value == QLatin1String("off"))) {
            report(walk, file, i + 1, QStringLiteral("StrictHostKeyChecking no"),
                   QStringLiteral("unknown and changed host keys are accepted"));
        } else if (keyword == QLatin1String("userknownhostsfile") && value == QLatin1String("/dev/null")) {
            report(walk, file, i + 1, QStringLiteral("UserKnownHostsFile /dev/null"),
                   QStringLiteral("host keys are never remembered or checked"));
        } else if (keyword == QLatin1String("forwardagent") && value == QLatin1String("yes")) {
            report(walk, file, i + 1, QStringLiteral("ForwardAgent yes"),
                   QStringLiteral("any server reached can use your keys"));
        }
    }
    return everyHost;
}

} // namespace

Findings scanSSHConfig(const Audit& audit) {
    const Host& host = audit.host();
    const QString config = host.inHome(QStringLiteral("/.ssh/config"));
    Walk walk{.host = host,
              .stop = audit.stop(),
              .home = QFileInfo(host.inHome(QString())).canonicalFilePath(),
              .findings = {},
              .filesRead = 0,
              .reading = {},
              .reported = {}};
    if (walk.home.isEmpty() || !QFileInfo(config).isFile())
        return {};
    readConfig(config, true, 0, walk);
    if (walk.findings.isEmpty())
        walk.findings.append(SecurityFinding{
            .name = QStringLiteral("config"),
            .path = config,
            .category = kSSHConfigCategory,
            .detail = QStringLiteral("SSH client configuration — no risky option for every host"),
            .threat = ThreatLevel::clean});
    return walk.findings;
}

} // namespace lintbrook::security
