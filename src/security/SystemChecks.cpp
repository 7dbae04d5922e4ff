// Known malware install paths, executables without a proper code signature, processes listening
// on TCP ports and the hygiene of the SSH folder.
#include "core/Command.h"
#include "core/FileAccess.h"
#include "core/Host.h"
#include "security/ListeningSockets.h"
#include "security/SecurityChecks.h"

#include <QFile>
#include <QFileInfo>
#include <array>
#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

namespace lintbrook::security {

namespace {

struct MalwarePath {
    QLatin1StringView path; // under the home when `inHome`, else a system path
    bool inHome;
    QLatin1StringView label;
    ThreatLevel threat;
};

const std::array<MalwarePath, 11> kMalwarePaths{{
    {QLatin1StringView("/Library/Application Support/VSearch"), false, QLatin1StringView("VSearch adware"),
     ThreatLevel::danger},
    {QLatin1StringView("/Library/Application Support/Conduit"), false, QLatin1StringView("Conduit adware"),
     ThreatLevel::danger},
    {QLatin1StringView("/Library/Application Support/Genieo"), true, QLatin1StringView("Genieo adware"),
     ThreatLevel::danger},
    {QLatin1StringView("/Library/Application Support/Pirrit"), false, QLatin1StringView("Pirrit adware"),
     ThreatLevel::danger},
    {QLatin1StringView("/Library/Application Support/Advanced Mac Cleaner"), true,
     QLatin1StringView("Advanced Mac Cleaner PUP"), ThreatLevel::danger},
    // A potentially unwanted program rather than malware: a warning.
    {QLatin1StringView("/Library/Application Support/MacKeeper"), true, QLatin1StringView("MacKeeper PUP"),
     ThreatLevel::warning},
    {QLatin1StringView("/.mughthesec"), true, QLatin1StringView("Mughthesec trojan"), ThreatLevel::danger},
    {QLatin1StringView("/var/tmp/.suid_tmp"), false, QLatin1StringView("XCSSET malware"),
     ThreatLevel::danger},
    {QLatin1StringView("/Library/Application Support/AnySearch"), true,
     QLatin1StringView("AnySearch hijacker"), ThreatLevel::danger},
    {QLatin1StringView("/Library/Application Support/Chill-Tab"), true,
     QLatin1StringView("Chill-Tab hijacker"), ThreatLevel::danger},
    {QLatin1StringView("/Library/Application Support/SearchMine"), true,
     QLatin1StringView("SearchMine hijacker"), ThreatLevel::danger},
}};

// Processes allowed to listen, by name prefix. Three are cut to nine characters, the width in
// which lsof prints a command name.
const std::array<QLatin1StringView, 14> kListeningAllowList{
    QLatin1StringView("rapportd"),  QLatin1StringView("Dropbox"),   QLatin1StringView("Spotify"),
    QLatin1StringView("Google"),    QLatin1StringView("Chrome"),    QLatin1StringView("Firefox"),
    QLatin1StringView("Safari"),    QLatin1StringView("sharingd"),  QLatin1StringView("ControlCe"),
    QLatin1StringView("LogiMgrDa"), QLatin1StringView("iTunes"),    QLatin1StringView("Music"),
    QLatin1StringView("cloudd"),    QLatin1StringView("mDNSRespo"),
};

// codesign answers about one file in well under a second; minutes mean it is stuck.
constexpr std::chrono::seconds kSigningBound{30};

// Key files are a few kilobytes; authorized_keys a few hundred lines at most.
constexpr qint64 kMaxKeyFileBytes = 4 * 1024 * 1024;

const QString kSSHCategory = QStringLiteral("SSH Keys");

// Whether anything is at `path`, a link that leads nowhere included.
bool somethingAt(const QString& path) {
    struct stat info {};
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0;
}

// What the signing tool says about `path`. Where the host has no signing tool (Linux), nothing
// carries a code signature, so the answer is the tool's own phrase for an unsigned file: an
// executable dropped in /tmp must not pass as signed.
QString signatureReport(const QString& codesign, bool haveTool, const QString& path, std::stop_token stop) {
    if (!haveTool)
        return path + QStringLiteral(": code object is not signed at all\n");
    return runCommand(codesign, {QStringLiteral("-dvv"), path}, {stop, kSigningBound});
}

// `line` split at single spaces, empty pieces dropped, into at most `maxFields` fields: the last
// one holds the rest of the line as written.
QStringList splitFields(const QString& line, qsizetype maxFields) {
    QStringList fields;
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size() && fields.size() < maxFields - 1; ++i) {
        if (line[i] != QLatin1Char(' '))
            continue;
        if (i > start)
            fields.append(line.mid(start, i - start));
        start = i + 1;
    }
    if (start < line.size())
        fields.append(line.mid(start));
    return fields;
}

bool isSocketState(const QString& field) {
    if (field.size() < 3 || !field.startsWith(QLatin1Char('(')) || !field.endsWith(QLatin1Char(')')))
        return false;
    for (qsizetype i = 1; i + 1 < field.size(); ++i)
        if (!field[i].isUpper() && field[i] != QLatin1Char('_'))
            return false;
    return true;
}

// The socket's address. lsof ends a TCP line with the state ("(LISTEN)") after the NAME column;
// the address is that column. A line without a trailing state keeps its last field.
QString socketAddress(const QStringList& fields) {
    QStringList tail = fields.last().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (tail.isEmpty() || !isSocketState(tail.last()))
        return fields.last();
    tail.removeLast();
    // The state as a field of its own follows NAME; inside the last field (which holds the rest
    // of a long line) it follows the words before it.
    return tail.isEmpty() ? fields[fields.size() - 2] : tail.join(QLatin1Char(' '));
}

bool allowedToListen(const QString& process) {
    for (QLatin1StringView prefix : kListeningAllowList)
        if (process.startsWith(prefix))
            return true;
    return false;
}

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

std::optional<SecurityFinding> privateKey(const QString& name, const QString& path) {
    // The permissions that guard a key are those of the file a link leads to; a link's own
    // mode means nothing.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    const unsigned mode = info.st_mode & 07777;
    if ((mode & 077) != 0)
        return SecurityFinding{
            .name = name,
            .path = path,
            .category = kSSHCategory,
            .detail =
                QStringLiteral("Private key with TOO OPEN permissions (%1) — should be 600").arg(mode, 0, 8),
            .threat = ThreatLevel::warning};
    return SecurityFinding{.name = name,
                           .path = path,
                           .category = kSSHCategory,
                           .detail = QStringLiteral("Private key (permissions OK)"),
                           .threat = ThreatLevel::clean};
}

} // namespace

Findings scanMalwarePaths(const Host& host, std::stop_token stop) {
    Findings findings;
    for (const MalwarePath& row : kMalwarePaths) {
        if (stop.stop_requested())
            return findings;
        const QString path = row.inHome ? host.inHome(row.path) : host.system(row.path);
        if (somethingAt(path))
            findings.append(SecurityFinding{.name = QFileInfo(path).fileName(),
                                            .path = path,
                                            .category = QStringLiteral("Known Malware"),
                                            .detail = row.label,
                                            .threat = row.threat});
    }
    return findings;
}

Findings scanUnsignedBinaries(const Host& host, std::stop_token stop) {
    const std::array<QString, 5> folders{
        host.inHome(QStringLiteral("/.local/bin")),
        host.inHome(QStringLiteral("/bin")),
        host.system(QStringLiteral("/usr/local/sbin")),
        host.system(QStringLiteral("/var/tmp")),
        host.system(QStringLiteral("/tmp")),
    };
    const QString codesign = host.system(QStringLiteral("/usr/bin/codesign"));
    const bool haveTool = QFileInfo::exists(codesign);

    Findings findings;
    for (const QString& folder : folders) {
        for (const QString& entry : listFolder(folder)) {
            if (stop.stop_requested())
                return findings;
            const QString path = folder + QLatin1Char('/') + entry;
            const QByteArray encoded = QFile::encodeName(path);
            struct stat info {};
            if (::stat(encoded.constData(), &info) != 0 || S_ISDIR(info.st_mode) ||
                ::access(encoded.constData(), X_OK) != 0)
                continue;
            const QString report = signatureReport(codesign, haveTool, path, stop);
            if (report.contains(QLatin1String("code object is not signed")))
                findings.append(SecurityFinding{.name = entry,
                                                .path = path,
                                                .category = QStringLiteral("Unsigned Binaries"),
                                                .detail = QStringLiteral("UNSIGNED executable in ") + folder,
                                                .threat = ThreatLevel::warning});
            else if (report.contains(QLatin1String("adhoc")))
                findings.append(SecurityFinding{.name = entry,
                                                .path = path,
                                                .category = QStringLiteral("Unsigned Binaries"),
                                                .detail = QStringLiteral("Ad-hoc signed in ") + folder,
                                                .threat = ThreatLevel::suspicious});
        }
    }
    return findings;
}

Findings scanOpenPorts(const Host& host, std::stop_token stop) {
    QStringList lines = listeningSocketsReport(host, stop).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (lines.isEmpty())
        return {};
    lines.removeFirst(); // the column header

    Findings findings;
    for (const QString& line : lines) {
        const QStringList fields = splitFields(line, 11);
        if (fields.size() < 9)
            continue;
        const QString& process = fields[0];
        const QString& pid = fields[1];
        // lsof's warnings share its output (a file system it cannot look into); a line whose
        // process id is not a number is one of them, or a header, never a socket.
        if (!isDecimal(pid))
            continue;
        findings.append(SecurityFinding{
            .name = process,
            .path = QStringLiteral("/proc/") + pid,
            .category = QStringLiteral("Open Ports"),
            .detail = QStringLiteral("PID %1 listening on %2").arg(pid, socketAddress(fields)),
            .threat = allowedToListen(process) ? ThreatLevel::clean : ThreatLevel::suspicious});
    }
    return findings;
}

Findings scanSSHKeys(const Host& host, std::stop_token stop) {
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
        } else if (std::optional<SecurityFinding> key = privateKey(entry, path)) {
            findings.append(*key);
        }
    }
    return findings;
}

} // namespace lintbrook::security
