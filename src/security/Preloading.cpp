// Preloaded libraries: /etc/ld.so.preload, which the loader reads into every program, and the
// loader variables (LD_PRELOAD, LD_LIBRARY_PATH) set in the environment files and shell
// start-up files. Every file may have been written by an attacker: it is read only when it is a
// regular file of bounded size, and nothing it names is ever loaded.
#include "core/FileAccess.h"
#include "core/Host.h"
#include "security/Remedies.h"
#include "security/SecurityChecks.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace lintbrook::security {

namespace {

const QString kPreloadCategory = QStringLiteral("Preload");

// "LD_PRELOAD=…", "export LD_LIBRARY_PATH=…", "env LD_PRELOAD=…", csh's "setenv LD_PRELOAD …",
// fish's "set -gx LD_PRELOAD …" and ~/.pam_environment's "LD_PRELOAD DEFAULT=…".
const QRegularExpression& loaderVariable() {
    static const QRegularExpression pattern(QStringLiteral(
        R"((?:^|[\s;&|])(?:(?:export\s+|declare\s+-x\s+)?(LD_PRELOAD|LD_LIBRARY_PATH)\s*=\s*|)"
        R"(setenv\s+(LD_PRELOAD|LD_LIBRARY_PATH)\s+|set\s+(?:-[A-Za-z]+\s+)*(LD_PRELOAD|LD_LIBRARY_PATH)\s+|)"
        R"((LD_PRELOAD|LD_LIBRARY_PATH)\s+(?:DEFAULT|OVERRIDE)=)("[^"]*"|'[^']*'|[^\s;&|]*))"));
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
        QString variable;
        for (int group = 1; group <= 4 && variable.isEmpty(); ++group)
            variable = match.captured(group);
        QString value = match.captured(5);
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

Findings scanPreload(const Audit& audit) {
    const Host& host = audit.host();
    const std::stop_token& stop = audit.stop();
    Findings findings;
    const QString preload = host.system(QStringLiteral("/etc/ld.so.preload"));
    // The loader splits the file at blanks, newlines and colons; every piece is a library it
    // loads into every program started after it.
    for (const QString& line : textLines(preload)) {
        for (const QString& library :
             line.split(QRegularExpression(QStringLiteral("[\\s:]+")), Qt::SkipEmptyParts)) {
            const bool present = QFileInfo::exists(host.hostPath(library));
            SecurityFinding finding{.name = QFileInfo(library).fileName(),
                                    .path = rulePath(preload),
                                    .category = kPreloadCategory,
                                    .detail = QStringLiteral("Loaded into every program → ") + library +
                                              (present ? QString() : QStringLiteral(" (MISSING)")),
                                    .threat = ThreatLevel::danger};
            keyByRule(finding, library);
            withAdminCommand(finding, QStringLiteral("sudoedit /etc/ld.so.preload (remove ") + library +
                                          QLatin1Char(')'));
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
    // A graphical session's, the login's and fish's start-up files (SessionHooks.cpp).
    for (const QString& hook :
         {QStringLiteral("/.xsessionrc"), QStringLiteral("/.xprofile"), QStringLiteral("/.xinitrc"),
          QStringLiteral("/.pam_environment"), QStringLiteral("/.config/fish/config.fish")})
        files.append(exactFile(host.inHome(hook)));
    files.append(filesEndingIn(host.inHome(QStringLiteral("/.config/plasma-workspace/env")),
                               QLatin1StringView(".sh")));
    files.append(
        filesEndingIn(host.inHome(QStringLiteral("/.config/fish/conf.d")), QLatin1StringView(".fish")));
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
