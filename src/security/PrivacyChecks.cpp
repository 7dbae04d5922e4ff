// Privacy permissions the user has granted (camera, microphone, screen recording, full disk
// access...), read from the privacy-consent database. The database is only ever read.
#include "core/Command.h"
#include "core/Host.h"
#include "security/SecurityChecks.h"

#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <array>
#include <chrono>
#include <sqlite3.h>
#include <sys/stat.h>

namespace lintbrook::security {

namespace {

// The query reads one small table; a minute means the database is locked or the file is stuck.
constexpr std::chrono::seconds kQueryBound{60};

const QString kQuery =
    QStringLiteral("SELECT service, client, auth_value FROM access WHERE auth_value > 0 ORDER BY service;");

struct PrivacyService {
    QLatin1StringView identifier;
    QLatin1StringView displayName;
    bool highRisk;
};

const std::array<PrivacyService, 15> kServices{{
    {QLatin1StringView("kTCCServiceMicrophone"), QLatin1StringView("Microphone"), false},
    {QLatin1StringView("kTCCServiceCamera"), QLatin1StringView("Camera"), false},
    {QLatin1StringView("kTCCServiceAccessibility"), QLatin1StringView("Accessibility"), true},
    {QLatin1StringView("kTCCServiceScreenCapture"), QLatin1StringView("Screen Recording"), true},
    {QLatin1StringView("kTCCServiceSystemPolicyAllFiles"), QLatin1StringView("Full Disk Access"), true},
    {QLatin1StringView("kTCCServiceSystemPolicyDesktopFolder"), QLatin1StringView("Desktop Access"), false},
    {QLatin1StringView("kTCCServiceSystemPolicyDocumentsFolder"), QLatin1StringView("Documents Access"),
     false},
    {QLatin1StringView("kTCCServiceSystemPolicyDownloadsFolder"), QLatin1StringView("Downloads Access"),
     false},
    {QLatin1StringView("kTCCServiceAppleEvents"), QLatin1StringView("Automation"), false},
    {QLatin1StringView("kTCCServiceAddressBook"), QLatin1StringView("Contacts"), false},
    {QLatin1StringView("kTCCServiceCalendar"), QLatin1StringView("Calendar"), false},
    {QLatin1StringView("kTCCServiceReminders"), QLatin1StringView("Reminders"), false},
    {QLatin1StringView("kTCCServicePhotos"), QLatin1StringView("Photos"), false},
    {QLatin1StringView("kTCCServiceBluetoothAlways"), QLatin1StringView("Bluetooth"), false},
    {QLatin1StringView("kTCCServiceListenEvent"), QLatin1StringView("Input Monitoring"), true},
}};

const PrivacyService* serviceNamed(const QString& identifier) {
    for (const PrivacyService& service : kServices)
        if (identifier == service.identifier)
            return &service;
    return nullptr;
}

// The rows of `query` on the database at `path` as the sqlite3 tool prints them: one line per
// row, fields joined by "|", NULL as nothing. The database is opened read-only, so nothing is
// ever written to it (no journal, no recovery). Empty when it cannot be opened or queried, and
// cut short like a tool once `limits` end it (its stop is requested or its bound passes).
QString queryWithLibrary(const QString& path, const QString& query, const ToolLimits& run) {
    sqlite3* db = nullptr;
    const int opened = sqlite3_open_v2(QFile::encodeName(path).constData(), &db,
                                       SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    const auto close = qScopeGuard([db] { sqlite3_close(db); });
    if (opened != SQLITE_OK)
        return {};
    // SQLite calls this every thousand steps of its program; non-zero interrupts the query.
    struct Limits {
        std::stop_token stop;
        std::chrono::steady_clock::time_point deadline;
    } limits{run.stop, std::chrono::steady_clock::now() + run.bound};
    sqlite3_progress_handler(
        db, 1000,
        [](void* data) -> int {
            const auto* limits = static_cast<const Limits*>(data);
            return limits->stop.stop_requested() || std::chrono::steady_clock::now() > limits->deadline ? 1
                                                                                                        : 0;
        },
        &limits);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, query.toUtf8().constData(), -1, &statement, nullptr) != SQLITE_OK)
        return {};
    const auto finalize = qScopeGuard([statement] { sqlite3_finalize(statement); });

    QString text;
    int step = SQLITE_ROW;
    while ((step = sqlite3_step(statement)) == SQLITE_ROW) {
        const int columns = sqlite3_column_count(statement);
        for (int column = 0; column < columns; ++column) {
            if (column > 0)
                text += QLatin1Char('|');
            const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
            if (value)
                text += QString::fromUtf8(value, sqlite3_column_bytes(statement, column));
        }
        text += QLatin1Char('\n');
    }
    return step == SQLITE_DONE ? text : QString();
}

// The query's rows through the host's sqlite3 tool, or through the library where there is none.
QString grantedRows(const Host& host, const QString& database, const ToolLimits& limits) {
    const QString tool = host.system(QStringLiteral("/usr/bin/sqlite3"));
    if (QFileInfo::exists(tool))
        return runCommand(tool, {database, kQuery}, limits);
    return queryWithLibrary(database, kQuery, limits);
}

// The last component of a client's path; a bundle identifier has none and stays as it is.
QString clientName(const QString& client) {
    QString trimmed = client;
    while (trimmed.size() > 1 && trimmed.endsWith(QLatin1Char('/')))
        trimmed.chop(1);
    return trimmed.mid(trimmed.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

Findings scanPrivacyPermissions(const Audit& audit) {
    const Host& host = audit.host();
    const QString database = host.inHome(QStringLiteral("/Library/Application Support/com.apple.TCC/TCC.db"));
    // Only a regular file is handed to SQLite: a FIFO in its place would stall the query.
    struct stat info {};
    if (::stat(QFile::encodeName(database).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return {};

    Findings findings;
    for (const QString& line : grantedRows(host, database, audit.limits().forRun(kQueryBound))
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList pieces = line.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        if (pieces.size() < 3)
            continue; // an error message, or a row with an empty field
        const QString& service = pieces[0];
        const QString& client = pieces[1];
        const PrivacyService* known = serviceNamed(service);
        const QString display = known ? QString(known->displayName) : service;
        findings.append(SecurityFinding{.name = clientName(client),
                                        .path = client,
                                        .category = QStringLiteral("Privacy Permissions"),
                                        .detail = display + QStringLiteral(" access granted"),
                                        .threat = known && known->highRisk ? ThreatLevel::suspicious
                                                                           : ThreatLevel::clean});
    }
    return findings;
}

} // namespace lintbrook::security
