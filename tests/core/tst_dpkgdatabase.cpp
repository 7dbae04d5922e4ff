/*
 * Checks how DpkgDatabase::load turns a dpkg status file and the per-package lists into installed
 * names, claimed names and path owners. One small database is written into a testing::FakeSystem,
 * and load then reads it through that system's host(), so the files must be in place before the
 * call. The status text decides which packages count, while the lists supply the paths, so a test
 * can damage one and see what is still answered from the other. Path ownership is answered only
 * after a load with Contents::ownedPaths. Tests share no state beyond the constant status text, as
 * each builds its own system.
 */
#include "core/DpkgDatabase.h"
#include "support/Fixture.h"

#include <QTest>

using namespace lintbrook;

namespace {

// A status file in the shape dpkg writes it: multi-line fields, a Conffiles list, packages in
// every state that matters.
const QByteArray kStatus = R"(Package: vim
Status: install ok installed
Priority: optional
Architecture: amd64
Source: vim (2:9.0.1378-2)
Version: 2:9.0.1378-2
Description: Vi IMproved - enhanced vi editor
 Vim is an almost compatible version of the UNIX editor Vi.
 .
 Package: not-a-package
Conffiles:
 /etc/vim/vimrc 12345

Package: libfoo1
Status: install ok installed
Architecture: amd64
Multi-Arch: same
Source: foo

Package: held-tool
Status: hold ok installed
Architecture: all

Package: mid-unpack
Status: install ok unpacked
Architecture: all

Package: mid-configure
Status: install ok half-configured
Architecture: all

Package: awaiting-triggers
Status: install ok triggers-pending
Architecture: all

Package: gimp
Status: deinstall ok config-files
Architecture: amd64

Package: inkscape
Status: deinstall ok config-files
Architecture: amd64

Package: never-there
Status: purge ok not-installed
Architecture: amd64

Package: ../../../etc/passwd
Status: install ok installed
Architecture: amd64
)";

} // namespace

// Qt Test runs the private slots as tests and calls a slot once per row of its matching _data
// slot, so each row gets a newly written database. A helper must stay out of the slots section, or
// it would be taken for a test.
class DpkgDatabaseTest : public QObject {
    Q_OBJECT

private:
    // Lists exist for only some of the packages in kStatus: mid-unpack, mid-configure,
    // awaiting-triggers and inkscape have none, so load also has to cope with a package whose list
    // is absent. Changing a path here changes the rows of claimedNames_data and owns_data that
    // rest on it.
    static void writeDatabase(const testing::FakeSystem& system) {
        system.rootFile(QStringLiteral("/var/lib/dpkg/status"), kStatus);
        system.rootFile(QStringLiteral("/var/lib/dpkg/info/vim.list"), "/.\n"
                                                                       "/etc\n"
                                                                       "/etc/vim\n"
                                                                       "/etc/vim/vimrc\n"
                                                                       "/bin/vim.basic\n"
                                                                       "/usr/share/vim/vim90/doc.txt\n"
                                                                       "/usr/share/applications/vim.desktop\n"
                                                                       "/etc/xdg/autostart/vimd.desktop\n"
                                                                       "/opt/vimstuff/bin/vimtool\n");
        // The file name carries the architecture, as dpkg does for a "Multi-Arch: same" package,
        // yet the owner must come out as plain libfoo1. The first path is under /lib and the
        // second under /usr/lib, so that both spellings of the merged folder are met.
        system.rootFile(QStringLiteral("/var/lib/dpkg/info/libfoo1:amd64.list"),
                        "/lib/x86_64-linux-gnu/foo-plugins/a.so\n"
                        "/usr/lib/x86_64-linux-gnu/libfoo.so.1\n"
                        "/usr/libexec/foo-helper/run\n");
        // The last path ends without a newline and is the only listed one containing held-tool, so
        // a reader that drops an unterminated last line would lose it.
        system.rootFile(QStringLiteral("/var/lib/dpkg/info/held-tool.list"),
                        "/usr/sbin/heldd\n/usr/games/heldgame\n/usr/lib/held-tool/x");
        // A removed package's list names the settings it left: no claim.
        system.rootFile(QStringLiteral("/var/lib/dpkg/info/gimp.list"), "/etc/gimp/gimprc\n/usr/bin/gimp\n");
    }

private Q_SLOTS:
    void packages() {
        testing::FakeSystem system;
        writeDatabase(system);
        const DpkgDatabase db = DpkgDatabase::load(system.host());
        // A package caught mid-install or awaiting its triggers has its files on disk all the same.
        const QSet<QString> expected{QStringLiteral("vim"),
                                     QStringLiteral("libfoo1"),
                                     QStringLiteral("foo"),
                                     QStringLiteral("held-tool"),
                                     QStringLiteral("mid-unpack"),
                                     QStringLiteral("mid-configure"),
                                     QStringLiteral("awaiting-triggers")};
        // The set is compared whole, so an extra name fails too. "foo" comes from libfoo1's Source
        // field. The version in brackets after vim's Source must be cut, or "vim (2:9.0.1378-2)"
        // would be an eighth entry. The indented "Package: not-a-package" is description text, and
        // the name made of "../" steps is refused although its state is installed.
        QCOMPARE(db.installedPackages(), expected);
        // The two are gimp and inkscape, both in state config-files. inkscape has no list, so the
        // count cannot depend on one, and never-there is not-installed and adds nothing.
        QCOMPARE(db.removedWithSettings(), 2);
    }

    void claimedNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("claimed");
        QTest::newRow("program in /bin") << "vim.basic" << true;
        QTest::newRow("program in /usr/sbin") << "heldd" << true;
        QTest::newRow("program in /usr/games") << "heldgame" << true;
        // One listed path, /opt/vimstuff/bin/vimtool, makes two claims: vimtool as a program in a
        // bin folder, and vimstuff as the first name below /opt.
        QTest::newRow("program in a bin folder under /opt") << "vimtool" << true;
        QTest::newRow("/etc") << "vim" << true;
        QTest::newRow("/etc/xdg") << "autostart" << true;
        QTest::newRow("/usr/share") << "applications" << true;
        QTest::newRow("/opt") << "vimstuff" << true;
        QTest::newRow("/usr/lib") << "held-tool" << true;
        // /lib/x86_64-linux-gnu/foo-plugins/a.so is treated as if it began with /usr/lib; the
        // triplet folder is then stepped over and the name after it is claimed.
        QTest::newRow("/usr/lib/<triplet> through merged /lib") << "foo-plugins" << true;
        QTest::newRow("/usr/lib/<triplet> file") << "libfoo.so.1" << true;
        QTest::newRow("/usr/libexec") << "foo-helper" << true;
        // From /usr/share/vim/vim90/doc.txt only the name directly below /usr/share is claimed,
        // which is vim; what lies further down is not.
        QTest::newRow("deeper component") << "vim90" << false;
        QTest::newRow("file in a data folder is no program") << "doc.txt" << false;
        // gimp's list would claim this name twice, through /etc/gimp and /usr/bin/gimp, so only
        // the package's removed state keeps it out.
        QTest::newRow("removed package's settings") << "gimp" << false;
        QTest::newRow("removed package's program") << "gimprc" << false;
        QTest::newRow("root of the list") << "." << false;
    }
    void claimedNames() {
        QFETCH(QString, name);
        QFETCH(bool, claimed);
        testing::FakeSystem system;
        writeDatabase(system);
        QCOMPARE(DpkgDatabase::load(system.host()).claimedNames().contains(name), claimed);
    }

    void owns_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("owner"); // empty: owned by none
        QTest::newRow("listed") << "/etc/vim/vimrc"
                                << "vim";
        QTest::newRow("listed folder") << "/etc/vim"
                                       << "vim";
        // This row and the next ask for one file by both spellings, and the /lib row after them
        // goes the other way, from a /usr/lib listing. Both the listed and the asked path
        // therefore have to be brought to one form before they are compared.
        QTest::newRow("listed under /bin, asked under /usr/bin") << "/usr/bin/vim.basic"
                                                                 << "vim";
        QTest::newRow("listed under /bin, asked under /bin") << "/bin/vim.basic"
                                                             << "vim";
        QTest::newRow("listed under /usr/lib, asked under /lib") << "/lib/x86_64-linux-gnu/libfoo.so.1"
                                                                 << "libfoo1";
        QTest::newRow("list named with its architecture") << "/usr/libexec/foo-helper/run"
                                                          << "libfoo1";
        QTest::newRow("another package's program") << "/usr/sbin/heldd"
                                                   << "held-tool";
        QTest::newRow("not listed") << "/usr/bin/vim.tiny"
                                    << "";
        QTest::newRow("removed package's file") << "/usr/bin/gimp"
                                                << "";
        // Merging must match whole folder names: /binx starts with the letters of /bin, but must
        // not be read as a path below it.
        QTest::newRow("prefix of a merged folder name only") << "/binx/vim.basic"
                                                             << "";
    }
    void owns() {
        QFETCH(QString, path);
        QFETCH(QString, owner);
        testing::FakeSystem system;
        writeDatabase(system);
        // Declared outside the inner block so that it is still alive when the loaded object is
        // destroyed at the block's end; the checks below then run on the copy alone.
        DpkgDatabase kept;
        {
            // The copy outlives the loaded original: what it answers from must go with it.
            const DpkgDatabase loaded = DpkgDatabase::load(system.host(), DpkgDatabase::Contents::ownedPaths);
            kept = loaded;
        }
        // An empty owner in the row stands for no owner, so owns() must be false and owner() empty
        // together.
        QCOMPARE(kept.owns(path), !owner.isEmpty());
        QCOMPARE(kept.owner(path), owner);
        QVERIFY(kept.present());
        // Loaded for names only, nothing is owned.
        QVERIFY(!DpkgDatabase::load(system.host()).owns(QStringLiteral("/etc/vim/vimrc")));
    }

    // Not a Debian system, or a database where a stranger put odd files: empty or partial, never
    // a hang.
    void hostile_data() {
        // Except for "missing" and "empty", the value is handed to placeSpecialFile as the kind of
        // entry to put at the status path.
        QTest::addColumn<QString>("status");
        QTest::newRow("missing") << "missing";
        QTest::newRow("FIFO") << "fifo";
        QTest::newRow("folder") << "folder";
        QTest::newRow("empty") << "empty";
    }
    void hostile() {
        QFETCH(QString, status);
        testing::FakeSystem system;
        const QString path = system.rootDir(QStringLiteral("/var/lib/dpkg")) + QStringLiteral("/status");
        if (status == QLatin1String("empty"))
            system.rootFile(QStringLiteral("/var/lib/dpkg/status"));
        else if (status != QLatin1String("missing"))
            QVERIFY(testing::placeSpecialFile(path, status));
        // Opening a FIFO for reading normally blocks until a writer comes, and none does here, so
        // a plain open would hang the test at this call.
        const DpkgDatabase db = DpkgDatabase::load(system.host(), DpkgDatabase::Contents::ownedPaths);
        QVERIFY(db.installedPackages().isEmpty());
        QVERIFY(db.claimedNames().isEmpty());
        QCOMPARE(db.removedWithSettings(), 0);
        // An empty status file is a database with nothing installed; a missing or unreadable one
        // is none at all.
        QCOMPARE(db.present(), status == QLatin1String("empty"));
    }

    // One unreadable list costs only its own names: vim stays installed because that comes from
    // the status file, vim.basic is lost with its list, and heldd is still claimed from
    // held-tool's list.
    void fifoList() {
        testing::FakeSystem system;
        writeDatabase(system);
        const QString list =
            system.rootDir(QStringLiteral("/var/lib/dpkg/info")) + QStringLiteral("/vim.list");
        // The regular list written by writeDatabase has to go first, since a FIFO cannot be
        // created at a path that already exists.
        QFile::remove(list);
        QVERIFY(testing::placeSpecialFile(list, QStringLiteral("fifo")));
        const DpkgDatabase db = DpkgDatabase::load(system.host());
        QVERIFY(db.installedPackages().contains(QStringLiteral("vim")));
        QVERIFY(!db.claimedNames().contains(QStringLiteral("vim.basic")));
        QVERIFY(db.claimedNames().contains(QStringLiteral("heldd")));
    }

    void stopped() {
        testing::FakeSystem system;
        writeDatabase(system);
        std::stop_source source;
        source.request_stop();
        // The stop is requested before the load starts, so no names may be claimed even though
        // complete lists are on disk. Only claimedNames() is checked; the test sets no rule for
        // the installed packages after a stop.
        const DpkgDatabase db =
            DpkgDatabase::load(system.host(), DpkgDatabase::Contents::names, source.get_token());
        QVERIFY(db.claimedNames().isEmpty());
    }
};

// Supplies main() with a QCoreApplication, so no display is needed. The moc output is included
// after it because a class with Q_OBJECT defined in a .cpp file must be complete before its
// generated code is compiled.
QTEST_GUILESS_MAIN(DpkgDatabaseTest)
#include "tst_dpkgdatabase.moc"
