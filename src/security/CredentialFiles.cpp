// Files that hold the account's secrets for other services (cloud keys, cluster and registry
// tokens, saved passwords): where the group or everyone may read them, anyone else on the machine
// can take them. Only the permissions are shown; nothing a file holds ever reaches a row.
#include "core/FileAccess.h"
#include "core/Host.h"
#include "security/SecurityChecks.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <sys/stat.h>

namespace lintbrook::security {

namespace {

const QString kCredentialsCategory = QStringLiteral("Credentials");

// A Docker client configuration is a few kilobytes.
constexpr qint64 kMaxDockerConfigBytes = 1024 * 1024;

struct CredentialFile {
    const char* path; // in the home
    const char* label;
};

const CredentialFile kCredentialFiles[] = {
    {"/.aws/credentials", "AWS credentials"},
    {"/.kube/config", "Kubernetes configuration"},
    {"/.netrc", "Saved logins (netrc)"},
    {"/.git-credentials", "Git credentials"},
    {"/.pgpass", "PostgreSQL passwords"},
    {"/.config/gh/hosts.yml", "GitHub CLI token"},
    {"/.docker/config.json", "Docker registry logins"},
};

// Whether the Docker configuration holds a registry secret of its own: an "auths" entry with a
// non-empty "auth" or "identitytoken". Logins kept by a credential helper leave those empty, and
// then the file holds nothing to take.
bool dockerConfigHoldsSecret(const QString& path) {
    const std::optional<QByteArray> bytes = readWholeRegularFile(path, kMaxDockerConfigBytes);
    if (!bytes)
        return false;
    const QJsonObject auths =
        QJsonDocument::fromJson(*bytes).object().value(QLatin1String("auths")).toObject();
    for (auto entry = auths.begin(); entry != auths.end(); ++entry) {
        const QJsonObject login = entry.value().toObject();
        if (!login.value(QLatin1String("auth")).toString().isEmpty() ||
            !login.value(QLatin1String("identitytoken")).toString().isEmpty())
            return true;
    }
    return false;
}

// The row of a file or folder whose mode must keep out the group and everyone; nullopt when
// nothing (of the expected type) is there. The permissions are those of what a link leads to.
std::optional<SecurityFinding> guarded(const QString& path, const QString& label, bool folder) {
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    if (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode))
        return std::nullopt;
    const unsigned mode = info.st_mode & 07777;
    const QString should = folder ? QStringLiteral("700") : QStringLiteral("600");
    if ((mode & 077) != 0) {
        SecurityFinding finding{.name = fileNameOf(path),
                                .path = path,
                                .category = kCredentialsCategory,
                                .detail = QStringLiteral("%1 with TOO OPEN permissions (%2) — should be %3")
                                              .arg(label)
                                              .arg(mode, 0, 8)
                                              .arg(should),
                                .threat = ThreatLevel::warning};
        // A file the user can close with one mode change, as a private key; a folder's entries
        // may need theirs changed too, which the user should look at.
        if (!folder)
            finding.remedy = Remedy::fixPermissions;
        return finding;
    }
    return SecurityFinding{.name = fileNameOf(path),
                           .path = path,
                           .category = kCredentialsCategory,
                           .detail = label + QStringLiteral(" (permissions OK)"),
                           .threat = ThreatLevel::clean};
}

} // namespace

Findings scanCredentialFiles(const Audit& audit) {
    const Host& host = audit.host();
    const std::stop_token& stop = audit.stop();
    Findings findings;
    for (const CredentialFile& file : kCredentialFiles) {
        if (stop.stop_requested())
            return findings;
        const QString path = host.inHome(QString::fromLatin1(file.path));
        if (path.endsWith(QLatin1String("/.docker/config.json")) && !dockerConfigHoldsSecret(path))
            continue;
        if (std::optional<SecurityFinding> finding = guarded(path, QString::fromLatin1(file.label), false))
            findings.append(*finding);
    }
    if (std::optional<SecurityFinding> gnupg =
            guarded(host.inHome(QStringLiteral("/.gnupg")), QStringLiteral("GnuPG folder"), true))
        findings.append(*gnupg);
    return findings;
}

} // namespace lintbrook::security
