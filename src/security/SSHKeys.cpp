// The hygiene of the SSH folder: the keys that allow remote login, weak public keys, and private
// keys with permissions too open.
#include "core/FileAccess.h"
#include "core/Host.h"
#include "security/SecurityChecks.h"

#include <QFile>
#include <QRegularExpression>
#include <sys/stat.h>

namespace lintbrook::security {

namespace {

// Key files are a few kilobytes; authorized_keys a few hundred lines at most.
constexpr qint64 kMaxKeyFileBytes = 4 * 1024 * 1024;

const QString kSSHCategory = QStringLiteral("SSH Keys");

// The text of a key file; a file that cannot be read counts as empty.
QString keyFileText(const QString& path) {
    return QString::fromUtf8(readWholeRegularFile(path, kMaxKeyFileBytes).value_or(QByteArray()));
}

SecurityFinding authorizedKeys(const QString& path) {
    qsizetype keys = 0;
    for (const QString& line : keyFileText(path).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        if (!line.startsWith(QLatin1Char('#')) && !trimSpacesAndTabs(line).isEmpty())
            ++keys;
    return SecurityFinding{.name = QStringLiteral("authorized_keys"),
                           .path = path,
                           .category = kSSHCategory,
                           .detail =
                               QStringLiteral("%1 authorized keys — these allow remote login").arg(keys),
                           .threat = keys > 0 ? ThreatLevel::suspicious : ThreatLevel::clean};
}

// The size in bits of the modulus in an RSA public key's wire form ("ssh-rsa", exponent,
// modulus, each behind a 32-bit length); nullopt when `blob` is not such a key.
std::optional<qsizetype> rsaModulusBits(const QByteArray& blob) {
    qsizetype at = 0;
    const auto next = [&]() -> std::optional<QByteArray> {
        if (blob.size() - at < 4)
            return std::nullopt;
        const auto* bytes = reinterpret_cast<const unsigned char*>(blob.constData() + at);
        const quint32 length = (quint32(bytes[0]) << 24) | (quint32(bytes[1]) << 16) |
                               (quint32(bytes[2]) << 8) | quint32(bytes[3]);
        at += 4;
        if (length > quint32(blob.size() - at))
            return std::nullopt;
        const QByteArray field = blob.mid(at, length);
        at += length;
        return field;
    };
    const std::optional<QByteArray> type = next();
    const std::optional<QByteArray> exponent = next();
    const std::optional<QByteArray> modulus = next();
    if (!type || *type != "ssh-rsa" || !exponent || !modulus)
        return std::nullopt;
    qsizetype first = 0;
    while (first < modulus->size() && modulus->at(first) == 0)
        ++first;
    if (first == modulus->size())
        return 0;
    auto top = static_cast<unsigned char>(modulus->at(first));
    qsizetype bits = (modulus->size() - first - 1) * 8;
    for (; top != 0; top >>= 1)
        ++bits;
    return bits;
}

// Whether the public key text `text` is an RSA key under 2048 bits. The key's own modulus
// decides where it can be read: a text-length rule alone would call every 2048- and 3072-bit key
// weak (ssh-keygen's default is 3072). A text whose key cannot be decoded falls back to that
// rule: an RSA text under 600 characters is a short modulus.
bool isWeakRSAKey(const QString& text) {
    if (!text.startsWith(QLatin1String("ssh-rsa")))
        return false;
    const QStringList pieces = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (pieces.size() >= 2 && pieces[0] == QLatin1String("ssh-rsa")) {
        const QByteArray::FromBase64Result decoded =
            QByteArray::fromBase64Encoding(pieces[1].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (decoded)
            if (const std::optional<qsizetype> bits = rsaModulusBits(*decoded))
                return *bits < 2048;
    }
    return text.size() < 600;
}

SecurityFinding publicKey(const QString& name, const QString& path) {
    const QString text = keyFileText(path);
    if (isWeakRSAKey(text))
        return SecurityFinding{.name = name,
                               .path = path,
                               .category = kSSHCategory,
                               .detail = QStringLiteral("Weak RSA key (< 2048 bit) — consider regenerating"),
                               .threat = ThreatLevel::warning};
    const QStringList pieces = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString type = pieces.isEmpty() ? QStringLiteral("unknown") : pieces.first();
    return SecurityFinding{.name = name,
                           .path = path,
                           .category = kSSHCategory,
                           .detail = QStringLiteral("Public key (%1)").arg(type),
                           .threat = ThreatLevel::clean};
}

// Whether `text` is a DSA private key: the PEM form says so in its header; the OpenSSH form
// carries the key's type ("ssh-dss") inside its base64 body, in the public key it opens with.
bool isDSAPrivateKey(const QString& text) {
    if (text.contains(QLatin1String("-----BEGIN DSA PRIVATE KEY-----")))
        return true;
    const QLatin1StringView begin("-----BEGIN OPENSSH PRIVATE KEY-----");
    const QLatin1StringView end("-----END OPENSSH PRIVATE KEY-----");
    const qsizetype from = text.indexOf(begin);
    const qsizetype to = text.indexOf(end);
    if (from < 0 || to < from)
        return false;
    QString body = text.mid(from + begin.size(), to - from - begin.size());
    body.remove(QRegularExpression(QStringLiteral("\\s")));
    // The header and the public key lie in the first few hundred bytes.
    const QByteArray decoded = QByteArray::fromBase64(body.left(1024).toLatin1());
    return decoded.startsWith("openssh-key-v1") && decoded.left(256).contains("ssh-dss");
}

std::optional<SecurityFinding> privateKey(const QString& name, const QString& path, const Host& host) {
    // The permissions that guard a key are those of the file a link leads to; a link's own
    // mode means nothing.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    const unsigned mode = info.st_mode & 07777;
    if ((mode & 077) != 0) {
        SecurityFinding finding{
            .name = name,
            .path = path,
            .category = kSSHCategory,
            .detail =
                QStringLiteral("Private key with TOO OPEN permissions (%1) — should be 600").arg(mode, 0, 8),
            .threat = ThreatLevel::warning};
        if (host.isLinux())
            finding.remedy = Remedy::fixPermissions;
        return finding;
    }
    // OpenSSH has refused DSA keys by default since 7.0; on a Linux desktop such a key is worth
    // replacing.
    if (host.isLinux() && isDSAPrivateKey(keyFileText(path)))
        return SecurityFinding{
            .name = name,
            .path = path,
            .category = kSSHCategory,
            .detail = QStringLiteral("Weak DSA private key — OpenSSH no longer accepts it; replace it"),
            .threat = ThreatLevel::warning};
    return SecurityFinding{.name = name,
                           .path = path,
                           .category = kSSHCategory,
                           .detail = QStringLiteral("Private key (permissions OK)"),
                           .threat = ThreatLevel::clean};
}

} // namespace

Findings scanSSHKeys(const Audit& audit) {
    const Host& host = audit.host();
    const std::stop_token& stop = audit.stop();
    const QString folder = host.inHome(QStringLiteral("/.ssh"));
    Findings findings;
    for (const QString& entry : listFolder(folder)) {
        if (stop.stop_requested())
            return findings;
        const QString path = folder + QLatin1Char('/') + entry;
        if (entry == QLatin1String("authorized_keys")) {
            findings.append(authorizedKeys(path));
        } else if (entry.endsWith(QLatin1String(".pub"))) {
            findings.append(publicKey(entry, path));
        } else if (entry.startsWith(QLatin1String("known_hosts")) ||
                   entry.startsWith(QLatin1String("config")) || entry.startsWith(QLatin1Char('.'))) {
            continue;
        } else if (std::optional<SecurityFinding> key = privateKey(entry, path, host)) {
            findings.append(*key);
        }
    }
    return findings;
}

} // namespace lintbrook::security
