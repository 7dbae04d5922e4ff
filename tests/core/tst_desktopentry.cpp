/*
 * Checks the path from desktop entry text to the program it starts. DesktopEntry turns text or a
 * file into the keys of the main group, splitExec cuts an Exec value into arguments, and
 * execProgram looks past env and flatpak wrappers to name what runs. Backslashes are handled in
 * two stages, first by the entry parser and then by the Exec quoting, so the tables for the two
 * have to agree. Apart from the file tests, which work in a temporary folder, the cases are plain
 * strings, and no command in them is run.
 */
#include "core/DesktopEntry.h"
#include "support/Fixture.h"

#include <QTemporaryDir>
#include <QTest>

using namespace lintbrook;

class DesktopEntryTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void parse_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // "<absent>" when the key is not there

        // Rows that test the header itself, its line ends or what comes before it spell out the
        // whole text instead.
        const QByteArray header = "[Desktop Entry]\n";
        QTest::newRow("plain key") << header + "Name=Backup\n"
                                   << "Name"
                                   << "Backup";
        QTest::newRow("blanks around the equals sign") << header + "Name = Backup  Tool\n"
                                                       << "Name"
                                                       << "Backup  Tool";
        QTest::newRow("translation is not the key") << header + "Name[de]=Sicherung\n"
                                                    << "Name"
                                                    << "<absent>";
        QTest::newRow("translation after the key keeps it") << header + "Name=Backup\nName[de]=Sicherung\n"
                                                            << "Name"
                                                            << "Backup";
        // With the C++ escaping removed, the value is a\sb\tc\\d\ne, and the parser turns the four
        // escapes into a space, a tab, one backslash and a newline.
        QTest::newRow("string escapes") << header + "Comment=a\\sb\\tc\\\\d\\ne\n"
                                        << "Comment"
                                        << "a b\tc\\d\ne";
        // The parser must leave \" alone. Were the backslash dropped here, splitExec would later
        // see the inner quotes as the end of the argument.
        QTest::newRow("other backslashes stay for the Exec quoting")
            << header + "Exec=sh -c \"echo \\\"x\\\"\"\n"
            << "Exec"
            << "sh -c \"echo \\\"x\\\"\"";
        QTest::newRow("comment line") << header + "# Exec=/bin/false\nExec=/bin/true\n"
                                      << "Exec"
                                      << "/bin/true";
        QTest::newRow("CRLF line ends") << QByteArray("[Desktop Entry]\r\nExec=/bin/true\r\n") << "Exec"
                                        << "/bin/true";
        QTest::newRow("other group is ignored")
            << header + "Exec=/bin/true\n[Desktop Action new]\nExec=/tmp/evil\n"
            << "Exec"
            << "/bin/true";
        QTest::newRow("keys before the group are not its keys")
            << QByteArray("Exec=/tmp/evil\n[Desktop Entry]\nName=x\n") << "Exec"
            << "<absent>";
        // Between groups the first wins, while between repeated keys inside one group the last
        // wins, as the next row shows.
        QTest::newRow("a second Desktop Entry group does not replace the first")
            << header + "Exec=/bin/true\n[Other]\n[Desktop Entry]\nExec=/tmp/evil\n"
            << "Exec"
            << "/bin/true";
        QTest::newRow("last of a repeated key") << header + "Exec=/bin/true\nExec=/tmp/run\n"
                                                << "Exec"
                                                << "/tmp/run";
        QTest::newRow("line without equals sign") << header + "Garbage\nHidden=true\n"
                                                  << "Hidden"
                                                  << "true";
    }
    void parse() {
        QFETCH(QByteArray, text);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const std::optional<DesktopEntry> entry = DesktopEntry::parse(text);
        QVERIFY(entry);
        // An absent key has to differ from an empty one through contains(), since value() gives an
        // empty string for both.
        if (value == QLatin1String("<absent>")) {
            QVERIFY(!entry->contains(key));
            QCOMPARE(entry->value(key), QString());
        } else {
            QCOMPARE(entry->value(key), value);
        }
    }

    // The match is exact and case-sensitive: "true" and "1" count, "True" does not, and a missing
    // key reads as false.
    void booleans() {
        const std::optional<DesktopEntry> entry =
            DesktopEntry::parse("[Desktop Entry]\nHidden=true\nTerminal=1\nNoDisplay=True\nX=false\n");
        QVERIFY(entry);
        QVERIFY(entry->isTrue(QStringLiteral("Hidden")));
        QVERIFY(entry->isTrue(QStringLiteral("Terminal")));
        QVERIFY(!entry->isTrue(QStringLiteral("NoDisplay")));
        QVERIFY(!entry->isTrue(QStringLiteral("X")));
        QVERIFY(!entry->isTrue(QStringLiteral("Missing")));
    }

    // Without the main group the result is no entry at all, not an entry with no keys, so callers
    // must test the optional before using it.
    void noEntryGroup() {
        QVERIFY(!DesktopEntry::parse("Exec=/bin/true\n"));
        QVERIFY(!DesktopEntry::parse("[Desktop Action x]\nExec=/bin/true\n"));
        QVERIFY(!DesktopEntry::parse(""));
    }

    // The file is outside input: what is not a small regular file is not read, and never
    // waited on.
    void readHostileFiles_data() {
        QTest::addColumn<QString>("kind");
        // Opening a FIFO for reading normally blocks until a writer comes, and /dev/zero has no
        // end, so a plain open and read would hang here instead of failing.
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("link to /dev/zero") << "zero";
        QTest::newRow("folder") << "folder";
        QTest::newRow("missing") << "missing";
    }
    void readHostileFiles() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.desktop"));
        if (kind != QLatin1String("missing"))
            QVERIFY(testing::placeSpecialFile(path, kind));
        QVERIFY(!DesktopEntry::read(path));
    }
    void readRegularFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.desktop"));
        QVERIFY(testing::writeFile(path, "[Desktop Entry]\nExec=/usr/bin/true\n"));
        const std::optional<DesktopEntry> entry = DesktopEntry::read(path);
        QVERIFY(entry);
        QCOMPARE(entry->value(QStringLiteral("Exec")), QStringLiteral("/usr/bin/true"));
        // The text is still a well-formed entry, a little over 5 MiB long, so only its size can be
        // the reason it is refused.
        QVERIFY(testing::writeFile(path, "[Desktop Entry]\nName=" + QByteArray(5 * 1024 * 1024, 'a') + '\n'));
        QVERIFY(!DesktopEntry::read(path));
    }

    void split_data() {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("plain") << "/usr/bin/app --flag x" << QStringList{"/usr/bin/app", "--flag", "x"};
        QTest::newRow("runs of blanks") << "  a \t b  " << QStringList{"a", "b"};
        QTest::newRow("double quotes keep spaces")
            << "\"/opt/My App/run\" x" << QStringList{"/opt/My App/run", "x"};
        // Inside double quotes a backslash escapes a quote, a backtick, a dollar sign or another
        // backslash. $HOME comes out as literal text because nothing is expanded.
        QTest::newRow("escapes inside double quotes") << "sh -c \"echo \\\"hi\\\" \\`x\\` \\$HOME \\\\\""
                                                      << QStringList{"sh", "-c", "echo \"hi\" `x` $HOME \\"};
        QTest::newRow("other backslash inside quotes stays") << "\"a\\nb\"" << QStringList{"a\\nb"};
        // An argument made only of a field code disappears, whereas in the next row only the code
        // goes and "--file=" stays. An empty quoted argument is kept, so an empty result alone is
        // no reason to drop one.
        QTest::newRow("field codes dropped") << "app %f %F %u %U %i %c %k" << QStringList{"app"};
        QTest::newRow("field code inside an argument") << "app --file=%f" << QStringList{"app", "--file="};
        QTest::newRow("percent kept") << "app 100%%" << QStringList{"app", "100%"};
        QTest::newRow("empty quoted argument") << "app \"\"" << QStringList{"app", ""};
        QTest::newRow("single quotes group as in a shell") << "sh -c 'a b'" << QStringList{"sh", "-c", "a b"};
        QTest::newRow("backslash outside quotes") << "/opt/My\\ App/run" << QStringList{"/opt/My App/run"};
        // A missing closing quote is tolerated: the rest of the text becomes the last argument.
        QTest::newRow("unterminated quote") << "\"/opt/x y" << QStringList{"/opt/x y"};
        QTest::newRow("nothing") << "" << QStringList{};
    }
    void split() {
        QFETCH(QString, exec);
        QFETCH(QStringList, arguments);
        QCOMPARE(splitExec(exec), arguments);
    }

    void program_data() {
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("flatpak");
        QTest::newRow("plain") << "/usr/bin/app %U"
                               << "/usr/bin/app"
                               << "";
        QTest::newRow("env prefix with a quoted program") << "env A=1 \"/opt/My App/run\" %U"
                                                          << "/opt/My App/run"
                                                          << "";
        // -u takes the following word as its value, so HOME must be skipped along with it. B=2 is
        // an assignment and --C=3 an option, which leaves app as the first word that can be the
        // program.
        QTest::newRow("env options") << "/usr/bin/env -i -u HOME B=2 --C=3 app"
                                     << "app"
                                     << "";
        // The value of -S is itself a command line and has to be split again: "/tmp/x --y" arrives
        // as one argument and yields /tmp/x.
        QTest::newRow("env -S") << "env -S \"/tmp/x --y\""
                                << "/tmp/x"
                                << "";
        QTest::newRow("env -- ends options") << "env -- -odd"
                                             << "-odd"
                                             << "";
        // With no word left after the assignment, env itself is the program.
        QTest::newRow("env alone") << "env A=1"
                                   << "env"
                                   << "";
        // The application ID is the first word after "run" that is not an option, so the @@u
        // markers behind it do not matter.
        QTest::newRow("flatpak run") << "/usr/bin/flatpak run --branch=stable --arch=x86_64 --command=signal "
                                        "org.signal.Signal @@u %U @@"
                                     << "/usr/bin/flatpak"
                                     << "org.signal.Signal";
        // Here sh is the value of --command; taking the first word without a dash would wrongly
        // report sh as the application.
        QTest::newRow("flatpak option with separate value") << "flatpak run --command sh org.example.App"
                                                            << "flatpak"
                                                            << "org.example.App";
        QTest::newRow("flatpak other verb") << "flatpak update -y"
                                            << "flatpak"
                                            << "";
        QTest::newRow("field codes only") << "%U"
                                          << ""
                                          << "";
        QTest::newRow("empty") << ""
                               << ""
                               << "";
    }
    void program() {
        QFETCH(QString, exec);
        QFETCH(QString, program);
        QFETCH(QString, flatpak);
        // Starts with a leftover value to prove that execProgram clears the output when there is
        // no flatpak application, as in the "plain" row.
        QString app = QStringLiteral("stale");
        QCOMPARE(execProgram(exec, &app), program);
        QCOMPARE(app, flatpak);
        // The second parameter is optional, and leaving it out must not change the program found.
        QCOMPARE(execProgram(exec), program);
    }
};

QTEST_GUILESS_MAIN(DesktopEntryTest)
#include "tst_desktopentry.moc"
