#include "security/SecurityFinding.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>

namespace lintbrook {

namespace {

// The files a shell or a login reads at start-up, in the home and in /etc.
const QSet<QString>& shellStartupNames() {
    static const QSet<QString> names{
        QStringLiteral(".bashrc"),      QStringLiteral(".bash_profile"), QStringLiteral(".bash_login"),
        QStringLiteral(".bash_logout"), QStringLiteral(".profile"),      QStringLiteral(".zshrc"),
        QStringLiteral(".zprofile"),    QStringLiteral(".zshenv"),       QStringLiteral(".zlogin"),
        QStringLiteral(".zlogout"),     QStringLiteral(".cshrc"),        QStringLiteral(".tcshrc"),
        QStringLiteral(".login"),       QStringLiteral(".kshrc"),        QStringLiteral(".mkshrc"),
    };
    return names;
}

const QSet<QString>& systemStartupFiles() {
    static const QSet<QString> paths{
        QStringLiteral("/etc/profile"),    QStringLiteral("/etc/bash.bashrc"),
        QStringLiteral("/etc/bashrc"),     QStringLiteral("/etc/zshrc"),
        QStringLiteral("/etc/zprofile"),   QStringLiteral("/etc/zshenv"),
        QStringLiteral("/etc/zsh/zshrc"),  QStringLiteral("/etc/zsh/zprofile"),
        QStringLiteral("/etc/zsh/zshenv"),
    };
    return paths;
}

// Checks whose every file is one the account depends on: what starts the desktop session, the
// credentials it signs in with, the SSH client's configuration (its included files too, wherever
// they lie). The names are those the checks give their rows.
const QSet<QString>& vitalCategories() {
    static const QSet<QString> categories{QStringLiteral("Session Start-up"), QStringLiteral("Credentials"),
                                          QStringLiteral("SSH Config")};
    return categories;
}

} // namespace

QString SecurityFinding::accessibleDescription() const {
    return rawValue(threat) + QStringLiteral(": ") + detail + QStringLiteral(" — ") + path;
}

bool SecurityFinding::namesFile() const {
    // A listening process is named "/proc/<pid>".
    static const QRegularExpression process(QStringLiteral("^/proc/[0-9]+$"));
    return QDir::isAbsolutePath(path) && !process.match(path).hasMatch();
}

bool SecurityFinding::isVital() const {
    if (vitalCategories().contains(category))
        return true;
    const QFileInfo info(path);
    const QString name = info.fileName();
    if (shellStartupNames().contains(name))
        return true;
    // Matched at the end, so that it holds under a test's root prefix too.
    for (const QString& file : systemStartupFiles())
        if (path.endsWith(file))
            return true;
    // An installed Flatpak app's own permissions: without them the app no longer starts.
    static const QRegularExpression flatpakMetadata(
        QStringLiteral("/flatpak/app/[^/]+/current/active/metadata$"));
    if (flatpakMetadata.match(path).hasMatch())
        return true;
    // Everything in an SSH folder but a public key: private keys under any name,
    // authorized_keys, known_hosts, config.
    return QFileInfo(info.path()).fileName() == QLatin1String(".ssh") &&
           !name.endsWith(QLatin1String(".pub"));
}

} // namespace lintbrook
