#include "FindingText.h"
#include "security/SecurityChecks.h"
#include "support/Fixture.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>
#include <sqlite3.h>
#include <sys/stat.h>

using namespace lintbrook;
using lintbrook::testing::describe;
using lintbrook::testing::FakeSystem;
using lintbrook::testing::row;

namespace {

const QString kDatabase = QStringLiteral("Library/Application Support/com.apple.TCC/TCC.db");
const QString kQuery =
    QStringLiteral("SELECT service, client, auth_value FROM access WHERE auth_value > 0 ORDER BY service;");

// A consent database with the `access` table and the given rows (service, client or NULL,
// auth_value); returns its path.
QString makeDatabase(const FakeSystem& system, const QList<std::tuple<const char*, const char*, int>>& rows) {
    const QString path = system.homeDir(QFileInfo(kDatabase).path()) + QStringLiteral("/TCC.db");
    sqlite3* db = nullptr;
    if (sqlite3_open(QFile::encodeName(path).constData(), &db) != SQLITE_OK)
        return {};
    sqlite3_exec(db,
                 "CREATE TABLE access (service TEXT NOT NULL, client TEXT, client_type INTEGER, "
                 "auth_value INTEGER NOT NULL, last_modified INTEGER);",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO access VALUES (?, ?, 0, ?, 0);", -1, &insert, nullptr);
    for (const auto& [service, client, auth] : rows) {
        sqlite3_bind_text(insert, 1, service, -1, SQLITE_STATIC);
        if (client)
            sqlite3_bind_text(insert, 2, client, -1, SQLITE_STATIC);
        else
            sqlite3_bind_null(insert, 2);
        sqlite3_bind_int(insert, 3, auth);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
    return path;
}

// Everything that could show a write: each file of the folder with its size, time and digest.
QStringList folderState(const QString& folder) {
    QStringList state;
    for (const QFileInfo& info :
         QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name))
        state.append(QStringLiteral("%1 %2 %3 %4")
                         .arg(info.fileName(), QString::number(info.size()),
                              QString::number(info.lastModified().toMSecsSinceEpoch()),
                              QString::fromLatin1(QCryptographicHash::hash(testing::readFile(info.filePath()),
                                                                           QCryptographicHash::Sha256)
                                                      .toHex())));
    return state;
}

// Makes the host's sqlite3 the real tool (a copy: a fake written over a link would replace the
// machine's own), or leaves it missing so that the library is used.
void chooseQueryPath(const FakeSystem& system, bool tool) {
    if (!tool)
        return;
    QDir().mkpath(system.root() + QStringLiteral("/usr/bin"));
    QVERIFY(
        QFile::copy(QStringLiteral("/usr/bin/sqlite3"), system.root() + QStringLiteral("/usr/bin/sqlite3")));
}

} // namespace

class PrivacyChecksTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() {
        QVERIFY2(QFile::exists(QStringLiteral("/usr/bin/sqlite3")),
                 "sqlite3 is missing: run scripts/install-deps");
    }

    void grantedRows_data() {
        QTest::addColumn<bool>("tool");
        QTest::newRow("through the sqlite3 tool") << true;
        QTest::newRow("through the library") << false;
    }
    void grantedRows() {
        QFETCH(bool, tool);
        FakeSystem system;
        chooseQueryPath(system, tool);
        const QString database =
            makeDatabase(system, {
                                     {"kTCCServiceListenEvent", "/usr/local/bin/keyhelper", 2},
                                     {"kTCCServiceCamera", "com.example.meet", 2},
                                     {"kTCCServiceCamera", "", 2},
                                     {"kTCCServiceScreenCapture", nullptr, 2},
                                     {"kTCCServiceMicrophone", "com.example.denied", 0},
                                     {"kTCCServiceFictional", "com.example.odd", 1},
                                     {"kTCCServiceSystemPolicyAllFiles", "com.example.meet", 2},
                                 });
        QVERIFY(!database.isEmpty());
        const QString folder = QFileInfo(database).path();
        const QStringList before = folderState(folder);

        const QString category = QStringLiteral("Privacy Permissions");
        QCOMPARE(describe(security::scanPrivacyPermissions(system.host())),
                 (QStringList{
                     row("com.example.meet", "com.example.meet", category, "Camera access granted", "Clean"),
                     row("com.example.odd", "com.example.odd", category,
                         "kTCCServiceFictional access granted", "Clean"),
                     row("keyhelper", "/usr/local/bin/keyhelper", category, "Input Monitoring access granted",
                         "Suspicious"),
                     row("com.example.meet", "com.example.meet", category, "Full Disk Access access granted",
                         "Suspicious"),
                 }));
        QCOMPARE(folderState(folder), before); // read only: no byte, time or side file changed
    }

    void notADatabase_data() { grantedRows_data(); }
    void notADatabase() {
        QFETCH(bool, tool);
        FakeSystem system;
        chooseQueryPath(system, tool);
        system.homeFile(kDatabase, "kTCCServiceCamera|com.example.meet|2\nnot a database at all\n");
        QVERIFY(security::scanPrivacyPermissions(system.host()).isEmpty());
        // A database without the table: the tool's error message is no finding either.
        QFile::remove(system.home() + QLatin1Char('/') + kDatabase);
        makeDatabase(system, {});
        sqlite3* db = nullptr;
        sqlite3_open(QFile::encodeName(system.home() + QLatin1Char('/') + kDatabase).constData(), &db);
        sqlite3_exec(db, "DROP TABLE access;", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        QVERIFY(security::scanPrivacyPermissions(system.host()).isEmpty());
    }

    // The tool gets the database and the query as two arguments, nothing more; it is not run
    // when there is no database, nor for a FIFO in its place.
    void toolCommandLine() {
        FakeSystem system;
        const QString tool = system.loggingTool(QStringLiteral("/usr/bin/sqlite3"), 0);
        QVERIFY(security::scanPrivacyPermissions(system.host()).isEmpty());
        QVERIFY(!QFile::exists(tool + QStringLiteral(".log")));

        const QString path = system.homeDir(QFileInfo(kDatabase).path()) + QStringLiteral("/TCC.db");
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
        QVERIFY(security::scanPrivacyPermissions(system.host()).isEmpty());
        QVERIFY(!QFile::exists(tool + QStringLiteral(".log")));

        QFile::remove(path);
        makeDatabase(system, {{"kTCCServiceCamera", "com.example.meet", 2}});
        QVERIFY(security::scanPrivacyPermissions(system.host()).isEmpty()); // the fake prints nothing
        QCOMPARE(QString::fromUtf8(testing::readFile(tool + QStringLiteral(".log"))),
                 QStringLiteral("call\n") + path + QLatin1Char('\n') + kQuery + QLatin1Char('\n'));
    }
};

QTEST_GUILESS_MAIN(PrivacyChecksTest)
#include "tst_privacychecks.moc"
