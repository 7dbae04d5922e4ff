#include "orphans/LeftoverContents.h"

#include "core/BoundedWalk.h"

#include <array>

namespace lintbrook {

namespace {

// How a row recognises what an entry holds: by the entry's own name, by the name of a file or
// folder inside it, or by the type of a file inside it (or of the entry itself).
// "database" is a file type whose file must also start as an SQLite database does (".db" names
// Berkeley and other stores too).
enum class Match { name, inside, fileType, database };

struct HoldingRow {
    Match match;
    const char* text;
    bool secret;
    const char* reason;
};

constexpr const char* kVault = "Holds a password manager's vault";
constexpr const char* kPlainPasswords = "Holds passwords in plain text";
constexpr const char* kMessages = "holds a message database";
constexpr const char* kMail = "holds a mail store";

// The one table of data and secrets. Secret rows come first: a secret found anywhere inside
// keeps the whole entry. Among personal data the first row found names the detail.
constexpr auto kHoldings = std::to_array<HoldingRow>({
    {Match::name, "kwalletd", true, "Holds KDE's wallet: the user's saved passwords"},
    {Match::name, "kwallet", true, "Holds KDE's wallet: the user's saved passwords"},
    {Match::name, "keyrings", true, "Holds GNOME's keyrings: the user's saved passwords and keys"},
    {Match::name, "gnupg", true, "Holds the user's OpenPGP keys"},
    {Match::name, "ssh", true, "Holds the user's SSH keys and the hosts they trust"},
    {Match::name, "pki", true, "Holds the user's certificates and their private keys"},
    {Match::name, "password-store", true, kVault},
    {Match::name, "Bitwarden", true, kVault},
    {Match::name, "1Password", true, kVault},
    {Match::name, "netrc", true, kPlainPasswords},
    {Match::name, "pgpass", true, kPlainPasswords},
    {Match::name, "git-credentials", true, kPlainPasswords},
    {Match::name, "pypirc", true, kPlainPasswords},
    {Match::name, "my.cnf", true, kPlainPasswords},
    {Match::name, "npmrc", true, "May hold a package registry's login token"},
    {Match::name, "yarnrc", true, "May hold a package registry's login token"},
    {Match::name, "aws", true, "Holds the keys of cloud accounts"},
    {Match::name, "kube", true, "Holds the keys of the clusters the user runs"},
    {Match::name, "docker", true, "Holds the logins of container registries"},
    {Match::fileType, ".kdbx", true, "Holds a password manager's vault (a KeePass database)"},
    {Match::fileType, ".kwl", true, "Holds a KDE wallet"},
    {Match::fileType, ".keyring", true, "Holds a GNOME keyring"},
    {Match::name, "Signal", false, kMessages},
    {Match::name, "Element", false, kMessages},
    {Match::name, "Slack", false, kMessages},
    {Match::name, "discord", false, kMessages},
    {Match::name, "TelegramDesktop", false, kMessages},
    {Match::inside, "ImapMail", false, kMail},
    {Match::inside, "Mail", false, kMail},
    {Match::inside, "Maildir", false, kMail},
    {Match::fileType, ".mbox", false, kMail},
    {Match::fileType, ".msf", false, kMail},
    {Match::inside, "IndexedDB", false, "holds data websites stored"},
    {Match::inside, "Local Storage", false, "holds data websites stored"},
    {Match::database, ".sqlite", false, "holds a database"},
    {Match::database, ".sqlite3", false, "holds a database"},
    {Match::database, ".db", false, "holds a database"},
});

QString withoutDot(const QString& name) {
    return name.startsWith(QLatin1Char('.')) ? name.mid(1) : name;
}

bool matches(const HoldingRow& row, const QString& name) {
    const QLatin1StringView text(row.text);
    switch (row.match) {
    case Match::name:
        return withoutDot(name).compare(text, Qt::CaseInsensitive) == 0;
    case Match::inside:
        return name.compare(text, Qt::CaseInsensitive) == 0;
    case Match::fileType:
    case Match::database:
        return name.size() > text.size() && name.endsWith(text, Qt::CaseInsensitive);
    }
    return false;
}

bool isSQLiteFile(const QString& path) {
    static const QByteArray kHeader("SQLite format 3", 16); // with its closing zero byte
    const std::optional<FileBytes> head = readRegularFile(path, kHeader.size());
    return head && head->bytes == kHeader;
}

// A walk of a huge tree is cut short: what it saw by then decides.
constexpr WalkBounds kInspection{.maxDepth = 6, .maxEntries = 50'000, .bound = std::chrono::seconds(5)};

} // namespace

std::optional<LeftoverHolding> holdingByName(const QString& name) {
    for (const HoldingRow& row : kHoldings)
        if (row.match == Match::name && matches(row, name))
            return LeftoverHolding{row.secret, QString::fromUtf8(row.reason)};
    return std::nullopt;
}

std::optional<LeftoverHolding> inspectLeftover(const QString& path, const QString& name,
                                               std::stop_token stop) {
    if (std::optional<LeftoverHolding> byName = holdingByName(name))
        return byName;
    std::optional<qsizetype> best; // the row found first in table order
    QString where;                 // where inside it was found
    const auto consider = [&](const QString& entry, const QString& full, const QString& relative) {
        for (qsizetype i = 0; i < static_cast<qsizetype>(kHoldings.size()) && (!best || i < *best); ++i) {
            const HoldingRow& row = kHoldings[static_cast<size_t>(i)];
            if (row.match != Match::name && matches(row, entry) &&
                (row.match != Match::database || isSQLiteFile(full))) {
                best = i;
                where = relative;
                return;
            }
        }
    };
    if (!isRealFolder(path)) {
        consider(name, path, QString());
    } else {
        const qsizetype prefix = path.size() + 1;
        (void)walkFolders(path, kInspection, ScanLimits{stop},
                          [&](const QString& folder, int, const FolderListing& listing) {
                              const QString relative = folder.size() > path.size()
                                                           ? folder.mid(prefix) + QLatin1Char('/')
                                                           : QString();
                              for (const QString& entry : listing.names)
                                  consider(entry, folder + QLatin1Char('/') + entry, relative + entry);
                              const bool secretFound = best && kHoldings[static_cast<size_t>(*best)].secret;
                              return secretFound ? WalkOn::skip : WalkOn::descend;
                          });
    }
    if (!best)
        return std::nullopt;
    const HoldingRow& row = kHoldings[static_cast<size_t>(*best)];
    QString reason = QString::fromUtf8(row.reason);
    if (!row.secret && !where.isEmpty())
        reason += QStringLiteral(" (") + where + QLatin1Char(')');
    return LeftoverHolding{row.secret, reason};
}

} // namespace lintbrook
