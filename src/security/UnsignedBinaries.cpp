// Executables without a proper code signature in the folders where dropped programs lie.
#include "core/Command.h"
#include "core/Host.h"
#include "security/SecurityChecks.h"

#include <QFile>
#include <QFileInfo>
#include <array>
#include <chrono>
#include <sys/stat.h>
#include <unistd.h>

namespace lintbrook::security {

namespace {

// codesign answers about one file in well under a second; minutes mean it is stuck.
constexpr std::chrono::seconds kSigningBound{30};

// What the signing tool says about `path`. Where the host has no signing tool (Linux), nothing
// carries a code signature, so the answer is the tool's own phrase for an unsigned file: an
// executable dropped in /tmp must not pass as signed.
QString signatureReport(const QString& codesign, bool haveTool, const QString& path,
                        const ToolLimits& limits) {
    if (!haveTool)
        return path + QStringLiteral(": code object is not signed at all\n");
    return runCommand(codesign, {QStringLiteral("-dvv"), path}, limits);
}

} // namespace

Findings scanUnsignedBinaries(const Audit& audit) {
    const Host& host = audit.host();
    const std::stop_token& stop = audit.stop();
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
            // Only a regular file is a program: a session bus's socket or a FIFO may carry every
            // execute bit. A link to a program counts as the program.
            if (::stat(encoded.constData(), &info) != 0 || !S_ISREG(info.st_mode) ||
                ::access(encoded.constData(), X_OK) != 0)
                continue;
            const QString report =
                signatureReport(codesign, haveTool, path, audit.limits().forRun(kSigningBound));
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

} // namespace lintbrook::security
