/*
 * Checks how UserDirs turns the text of a user-dirs.dirs file into six folders to scan, and which
 * file it agrees to read. The parse tests hand text straight to UserDirs::parse() with a fixed
 * home; the others build a home in a FakeSystem and go through UserDirs::of(), which also has to
 * choose the file and follow links on disk. Both kinds compare the strings from shown(), where an
 * empty one means the folder is not scanned. The tests share no state: each sets up its own input
 * before it asks for the folders.
 */
#include "core/Host.h"
#include "core/UserDirs.h"
#include "support/Fixture.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace lintbrook;
using namespace lintbrook::testing;

namespace {

// Expected lists are compared by position, so this order is part of each row below: moving videos,
// say, would shift the fourth string of every list.
constexpr UserFolder kAll[] = {UserFolder::downloads, UserFolder::documents, UserFolder::desktop,
                               UserFolder::videos,    UserFolder::music,     UserFolder::pictures};

// Each folder as the user knows it, in the order of kAll; "" for one that is not scanned.
QStringList shownFolders(const UserDirs& dirs) {
    QStringList shown;
    for (UserFolder folder : kAll)
        shown.append(dirs.shown(folder));
    return shown;
}

// The result for folders that the file leaves unset or sets to something that cannot be read as a
// folder. Keep it in the order of kAll.
const QStringList kEnglish{"~/Downloads", "~/Documents", "~/Desktop", "~/Videos", "~/Music", "~/Pictures"};

// What xdg-user-dirs-update writes above the folders.
const QByteArray kHeader = "# This file is written by xdg-user-dirs-update\n"
                           "# If you want to change or add directories, just edit the line you're\n"
                           "# interested in. All local changes will be retained on the next run.\n"
                           "# Format is XDG_xxx_DIR=\"$HOME/yyy\", where yyy is a shell-escaped\n"
                           "# homedir-relative path, or XDG_xxx_DIR=\"/yyy\", where /yyy is an\n"
                           "# absolute path. No other format is supported.\n"
                           "# \n";

// Sets the profile by hand, so that the tests reading the file do not depend on the profile host()
// starts with.
Host linuxHost(const FakeSystem& system) {
    Host host = system.host();
    host.setProfile(Host::Profile::Linux);
    return host;
}

} // namespace

// Qt Test runs parse() and readingTheFile() once for each row of the matching _data() slot. A
// failed QCOMPARE or QVERIFY returns from the slot, so later lines may rely on the checks before
// them.
class UserDirsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Real files as desktops write them, and the hand edits people make. "<home>" stands for the
    // home folder, /home/marie.
    void parse_data() {
        // Bytes rather than a QString, so that a row can hold text that is not valid UTF-8.
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("shown"); // downloads, documents, desktop, videos, music, pictures

        // The file starts with the desktop and the expected list with downloads: values go by key,
        // not by place. The templates and public share lines must leave no trace.
        QTest::newRow("Debian/Ubuntu default")
            << kHeader + "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                         "XDG_TEMPLATES_DIR=\"$HOME/Templates\"\nXDG_PUBLICSHARE_DIR=\"$HOME/Public\"\n"
                         "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n"
                         "XDG_PICTURES_DIR=\"$HOME/Pictures\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n"
            << kEnglish;
        // The literal is cut after \xA9 because a hex escape swallows all hex digits that follow,
        // and the c of "chargements" is one. The bytes C3 A9 are é in UTF-8.
        QTest::newRow("French")
            << kHeader + "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOWNLOAD_DIR=\"$HOME/T\xC3\xA9l\xC3\xA9"
                         "chargements\"\nXDG_TEMPLATES_DIR=\"$HOME/Mod\xC3\xA8les\"\n"
                         "XDG_PUBLICSHARE_DIR=\"$HOME/Public\"\nXDG_DOCUMENTS_DIR=\"$HOME/Documents\"\n"
                         "XDG_MUSIC_DIR=\"$HOME/Musique\"\nXDG_PICTURES_DIR=\"$HOME/Images\"\n"
                         "XDG_VIDEOS_DIR=\"$HOME/Vid\xC3\xA9os\"\n"
            << QStringList{QString::fromUtf8("~/Téléchargements"), "~/Documents", "~/Bureau",
                           QString::fromUtf8("~/Vidéos"),          "~/Musique",   "~/Images"};
        // Cut after \x96 for the same reason: the letters "ff" are hex digits too.
        QTest::newRow("German")
            << kHeader + "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                         "XDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"\nXDG_PUBLICSHARE_DIR=\"$HOME/\xC3\x96"
                         "ffentlich\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\nXDG_MUSIC_DIR=\"$HOME/Musik\"\n"
                         "XDG_PICTURES_DIR=\"$HOME/Bilder\"\nXDG_VIDEOS_DIR=\"$HOME/Videos\"\n"
            << QStringList{"~/Downloads", "~/Dokumente", "~/Schreibtisch", "~/Videos", "~/Musik", "~/Bilder"};
        // How a user turns a folder off (and what xdg-user-dirs-update writes for a missing one).
        QTest::newRow("$HOME alone is not scanned")
            << QByteArray("XDG_DESKTOP_DIR=\"$HOME/\"\nXDG_MUSIC_DIR=\"$HOME\"\nXDG_VIDEOS_DIR=\"$HOME/.\"\n"
                          "XDG_PICTURES_DIR=\"<home>\"\n")
            << QStringList{"~/Downloads", "~/Documents", "", "", "", ""};
        // Paths are cleaned before they are shown: the trailing slash goes, and
        // "<home>//Audio/./Tracks" becomes "~/Audio/Tracks".
        QTest::newRow("absolute, inside the home")
            << QByteArray(
                   "XDG_DOWNLOAD_DIR=\"<home>/Stuff/Incoming/\"\nXDG_MUSIC_DIR=\"<home>//Audio/./Tracks\"\n")
            << QStringList{"~/Stuff/Incoming", "~/Documents",    "~/Desktop",
                           "~/Videos",         "~/Audio/Tracks", "~/Pictures"};
        // "/home/marieX/Music" starts with the same characters as the home but is not below it, so
        // comparing prefixes without the slash would let it in. "$HOME/../shared/Pictures" starts
        // inside and ends at /home/shared/Pictures. Such a folder is dropped, not put back to its
        // default.
        QTest::newRow("absolute, outside the home")
            << QByteArray("XDG_VIDEOS_DIR=\"/srv/media\"\nXDG_MUSIC_DIR=\"/home/marieX/Music\"\n"
                          "XDG_PICTURES_DIR=\"$HOME/../shared/Pictures\"\nXDG_DESKTOP_DIR=\"/\"\n"
                          "XDG_DOCUMENTS_DIR=\"/home\"\n")
            << QStringList{"~/Downloads", "", "", "", "", ""};
        // A # counts as a comment at the start of a line, after indentation, and after a closed
        // value; spaces or a tab before a key are fine.
        QTest::newRow("commented and indented lines")
            << QByteArray("#XDG_DOWNLOAD_DIR=\"$HOME/Old\"\n  # XDG_MUSIC_DIR=\"$HOME/Old\"\n"
                          "  XDG_DOCUMENTS_DIR=\"$HOME/Papers\"  # moved in 2024\n"
                          "\tXDG_DESKTOP_DIR=\"$HOME/Desk\"\n\n")
            << QStringList{"~/Downloads", "~/Papers", "~/Desk", "~/Videos", "~/Music", "~/Pictures"};
        // xdg-user-dirs-update escapes " \ $ ` with a backslash; inside double quotes a backslash
        // before anything else is itself.
        QTest::newRow("escapes") << QByteArray(
                                        "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\" \\$1 \\\\ \\`x\\`\"\n"
                                        "XDG_MUSIC_DIR=\"$HOME/a\\b\"\nXDG_DOWNLOAD_DIR=$HOME/Down\\ loads\n"
                                        "XDG_DESKTOP_DIR='<home>/Desk $top'\n")
                                 << QStringList{"~/Down loads", "~/My \"Docs\" $1 \\ `x`",
                                                "~/Desk $top",  "~/Videos",
                                                "~/a\\b",       "~/Pictures"};
        // The carriage return must be dropped, or it would trail the closing quote as stray text.
        // Of the two desktop lines the later one counts, as it would in a shell.
        QTest::newRow("${HOME}, spaces around =, CRLF, last one wins")
            << QByteArray("XDG_DOWNLOAD_DIR=\"${HOME}/In\"\r\nXDG_MUSIC_DIR = \"$HOME/Sound\"\r\n"
                          "XDG_DESKTOP_DIR=\"$HOME/First\"\nXDG_DESKTOP_DIR=\"$HOME/Second\"\n")
            << QStringList{"~/In", "~/Documents", "~/Second", "~/Videos", "~/Sound", "~/Pictures"};
        // What the shell would need to run, or cannot mean a folder, keeps the default; nothing is
        // ever run.
        QTest::newRow("values beyond the format keep the default")
            << QByteArray("XDG_DOWNLOAD_DIR=\"$XDG_DATA_HOME/dl\"\nXDG_DOCUMENTS_DIR=\"Documents/x\"\n"
                          "XDG_DESKTOP_DIR=$(rm -rf ~)\nXDG_MUSIC_DIR=\"$HOME/Musik\"; echo hi\n"
                          "XDG_PICTURES_DIR=\"$HOMEWORK/p\"\nXDG_VIDEOS_DIR='$HOME/Clips'\n"
                          "XDG_DOWNLOAD_DIR=\"$HOME/unterminated\nXDG_DOCUMENTS_DIR=\"$HOME/`id`\"\n"
                          "XDG_DESKTOP_DIR=\"\"\n")
            << kEnglish;
        // E9 is é in Latin-1, but in UTF-8 it opens a three-byte sequence, which the l after it
        // cannot continue. Decoding it with replacement characters would give the name of some
        // other folder.
        QTest::newRow("a name that is not UTF-8 keeps the default")
            << QByteArray("XDG_DOWNLOAD_DIR=\"$HOME/T\xE9l\xE9"
                          "chargements\"\n")
            << kEnglish;
        // The key has to match whole and in its exact case: one of these has an extra S, another
        // contains the right key behind a prefix.
        QTest::newRow("other names and lowercase keys are not ours")
            << QByteArray("XDG_TEMPLATES_DIR=\"$HOME/T\"\nxdg_download_dir=\"$HOME/x\"\n"
                          "XDG_DOWNLOADS_DIR=\"$HOME/y\"\nMY_XDG_DOWNLOAD_DIR=\"$HOME/z\"\n")
            << kEnglish;
        QTest::newRow("empty file") << QByteArray("") << kEnglish;
    }
    void parse() {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, shown);
        const QString home = QStringLiteral("/home/marie");
        // This has to come before parse(), which should see plain absolute paths. The fetched text
        // is a local copy, so the row itself stays as it is.
        text.replace("<home>", home.toUtf8());
        const UserDirs dirs = UserDirs::parse(text, home);
        QCOMPARE(shownFolders(dirs), shown);
        // Ties the three accessors together: path() is set exactly when shown() is not empty, and
        // it is the home, one slash and relative(). For the French downloads folder that is
        // "/home/marie/" followed by "Téléchargements".
        for (UserFolder folder : kAll) {
            const std::optional<QString>& path = dirs.path(folder);
            QCOMPARE(path.has_value(), !dirs.shown(folder).isEmpty());
            if (path)
                QCOMPARE(*path, home + QLatin1Char('/') + dirs.relative(folder));
        }
    }

    // No file at all is std::nullopt, which is a different input from the empty text in the last
    // row above, with the same result.
    void missingFileMeansEnglishDefaults() {
        QCOMPARE(shownFolders(UserDirs::parse(std::nullopt, QStringLiteral("/home/marie"))), kEnglish);
    }

    // The macOS profile keeps its fixed names, Movies among them, whatever a user-dirs file says.
    void macOSProfileHasFixedNames() {
        FakeSystem system;
        // The file is there to be ignored: if of() applied it on this profile, downloads would
        // show as "~/Incoming".
        system.homeFile(QStringLiteral(".config/user-dirs.dirs"), "XDG_DOWNLOAD_DIR=\"$HOME/Incoming\"\n");
        Host host = system.host();
        host.setProfile(Host::Profile::macOS);
        const UserDirs dirs = UserDirs::of(host);
        QCOMPARE(shownFolders(dirs), (QStringList{"~/Downloads", "~/Documents", "~/Desktop", "~/Movies",
                                                  "~/Music", "~/Pictures"}));
        // Dereferenced without a check, because the comparison above has already found "~/Movies"
        // shown.
        QCOMPARE(*dirs.path(UserFolder::videos), system.home() + QStringLiteral("/Movies"));
    }

    // Where the file is read from, and what is never read: a file someone else controls, or one
    // that cannot be a user-dirs file, means the English defaults.
    void readingTheFile_data() {
        // A small script that readingTheFile() runs: steps are split at "; " and their words at
        // spaces, so neither may occur inside a path. "<home>" and "<out>" are filled in for
        // variable targets and link targets.
        QTest::addColumn<QString>("setup");
        // "~/Incoming" means the file in the home was read and "~/Downloads" that none was. The
        // file outside says "~/Outside", which no row expects, so reading it fails the row.
        QTest::addColumn<QString>("download"); // shown
        QTest::newRow("~/.config") << "file .config"
                                   << "~/Incoming";
        QTest::newRow("no file") << ""
                                 << "~/Downloads";
        // There is no file in .config here, so the answer can only come through the variable.
        QTest::newRow("XDG_CONFIG_HOME inside the home") << "file cfg; variable <home>/cfg"
                                                         << "~/Incoming";
        QTest::newRow("XDG_CONFIG_HOME outside the home: ~/.config instead")
            << "file .config; outside; variable <out>"
            << "~/Incoming";
        QTest::newRow("XDG_CONFIG_HOME relative: ~/.config instead") << "file .config; variable cfg2"
                                                                     << "~/Incoming";
        // Links are not refused as such; what counts is where they end.
        QTest::newRow("a link to a file inside the home") << "file dotfiles; link .config dotfiles"
                                                          << "~/Incoming";
        QTest::newRow("a link to a file outside the home") << "outside; link .config <out>"
                                                           << "~/Downloads";
        // Here the file is an ordinary one and only its folder is a link, so looking at the last
        // part of the path alone would not notice.
        QTest::newRow("~/.config a link out of the home") << "outside; linkdir .config <out>"
                                                          << "~/Downloads";
        // A plain open for reading blocks on a FIFO that has no writer, so this row also shows
        // that of() returns at all.
        QTest::newRow("a FIFO") << "fifo"
                                << "~/Downloads";
        QTest::newRow("a folder") << "folder"
                                  << "~/Downloads";
        QTest::newRow("oversized") << "huge"
                                   << "~/Downloads";
    }
    void readingTheFile() {
        QFETCH(QString, setup);
        QFETCH(QString, download);
        FakeSystem system;
        const QString home = system.home();
        const QString out = system.root() + QStringLiteral("/elsewhere");
        const QByteArray content = "XDG_DOWNLOAD_DIR=\"$HOME/Incoming\"\n";
        const QString file = home + QStringLiteral("/.config/user-dirs.dirs");
        Host host = linuxHost(system);
        // An empty setup yields no steps, which is the "no file" row.
        for (const QString& step : setup.split(QStringLiteral("; "), Qt::SkipEmptyParts)) {
            const QStringList words = step.split(QLatin1Char(' '));
            const auto expand = [&](QString text) {
                return text.replace(QStringLiteral("<home>"), home).replace(QStringLiteral("<out>"), out);
            };
            if (words[0] == QLatin1String("file"))
                QVERIFY(writeFile(home + QLatin1Char('/') + words[1] + QStringLiteral("/user-dirs.dirs"),
                                  content));
            else if (words[0] == QLatin1String("outside"))
                QVERIFY(writeFile(out + QStringLiteral("/user-dirs.dirs"),
                                  "XDG_DOWNLOAD_DIR=\"$HOME/Outside\"\n"));
            else if (words[0] == QLatin1String("variable"))
                host.setXdgVariable(QStringLiteral("XDG_CONFIG_HOME"), expand(words[1]));
            else if (words[0] == QLatin1String("link")) {
                // The folder has to exist before a link can be made in it. The link itself is
                // placed at `file`, so the first word of a link step must be .config.
                QVERIFY(QDir().mkpath(home + QLatin1Char('/') + words[1]));
                const QString target = words[2].startsWith(QLatin1Char('<'))
                                           ? expand(words[2])
                                           : home + QLatin1Char('/') + words[2];
                QVERIFY(QFile::link(target + QStringLiteral("/user-dirs.dirs"), file));
            } else if (words[0] == QLatin1String("linkdir")) {
                // The link takes the place of the folder, so .config must not have been created by
                // an earlier step.
                QVERIFY(QFile::link(expand(words[2]), home + QLatin1Char('/') + words[1]));
            } else if (words[0] == QLatin1String("fifo") || words[0] == QLatin1String("folder")) {
                QVERIFY(QDir().mkpath(home + QStringLiteral("/.config")));
                QVERIFY(placeSpecialFile(file, words[0]));
            } else if (words[0] == QLatin1String("huge")) {
                // The valid entry comes first, followed by 81,920 bytes of #. Reading only the
                // beginning of the file would therefore still find "~/Incoming" and fail the row.
                QVERIFY(writeFile(file, content + QByteArray(80 * 1024, '#')));
            }
        }
        // Asked only after all steps have run, since both the files and the variable decide the
        // answer.
        QCOMPARE(UserDirs::of(host).shown(UserFolder::downloads), download);
    }

    // A folder that leads back to the home through a link is the home: not scanned.
    void folderLinkedToTheHomeIsNotScanned() {
        FakeSystem system;
        // By its text "$HOME/dl" is a proper folder inside the home; only following the link shows
        // that it is the home itself.
        system.homeFile(QStringLiteral(".config/user-dirs.dirs"),
                        "XDG_DOWNLOAD_DIR=\"$HOME/dl\"\nXDG_MUSIC_DIR=\"$HOME/Media/Music\"\n");
        QVERIFY(QFile::link(system.home(), system.home() + QStringLiteral("/dl")));
        system.homeDir(QStringLiteral("Media/Music"));
        // The Host is a temporary that is gone after this statement, so the result must not refer
        // back to it.
        const UserDirs dirs = UserDirs::of(linuxHost(system));
        QVERIFY(!dirs.path(UserFolder::downloads));
        QCOMPARE(dirs.shown(UserFolder::music), QStringLiteral("~/Media/Music"));
    }
};

// The tests need no display. The moc file is included below because the Q_OBJECT class is defined
// in this source file.
QTEST_GUILESS_MAIN(UserDirsTest)
#include "tst_userdirs.moc"
