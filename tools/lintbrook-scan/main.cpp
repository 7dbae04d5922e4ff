// lintbrook-scan: runs one tab's scanner without a window and prints what it found, one JSON
// object per line. For automation, benchmarks and acceptance checks; the app has no options.
#include "Interrupt.h"
#include "Tabs.h"
#include "core/Host.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThreadPool>
#include <csignal>
#include <cstdio>

namespace {

using lintbrook::scantool::Request;
using Runner = int (*)(const Request&);

struct TabEntry {
    const char* name;
    Runner run; // nullptr: the tab's scanner is not built yet
};

constexpr TabEntry kTabs[] = {
    {"orphans", lintbrook::scantool::runOrphans},       {"cleanup", lintbrook::scantool::runCleanup},
    {"duplicates", lintbrook::scantool::runDuplicates}, {"diskusage", lintbrook::scantool::runDiskUsage},
    {"security", lintbrook::scantool::runSecurity},
};

constexpr const char* kUsage =
    "usage: lintbrook-scan TAB [--home DIR] [--root DIR] [--profile macos|linux] [PATH]\n"
    "       lintbrook-scan duplicates [--home DIR] [--profile macos|linux] [FOLDER...]\n"
    "       lintbrook-scan --help | --version\n"
    "  TAB   orphans | cleanup | duplicates | diskusage | security\n"
    "  --home DIR   use DIR as the home folder\n"
    "  --root DIR   look up every system path and tool under DIR\n"
    "  --profile P  follow the rules of macos or linux (default: this platform's)\n"
    "  PATH  the folder to measure (diskusage; default: the home folder)\n"
    "  FOLDER  a folder to look for copies in (duplicates; default: the folders the window scans)\n"
    "Prints one JSON object per result, then a summary line; see lintbrook-scan(1).\n";

// A command line that was not understood: the usage text on stderr, exit status 2.
int usage() {
    std::fputs(kUsage, stderr);
    return 2;
}

QString absolute(const QString& path) {
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    // Asked for, help and version go to stdout and succeed, wherever they stand on the line.
    for (const QString& arg : args) {
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (arg == QLatin1String("--version")) {
            std::fputs("lintbrook-scan " LINTBROOK_VERSION "\n", stdout);
            return 0;
        }
    }
    if (args.isEmpty())
        return usage();

    const TabEntry* tab = nullptr;
    for (const TabEntry& entry : kTabs)
        if (args.first() == QLatin1String(entry.name))
            tab = &entry;
    if (!tab)
        return usage();

    lintbrook::Host defaults;
    QString home = defaults.home();
    QString root = defaults.root();
    lintbrook::Profile profile = defaults.profile();
    bool elsewhere = false; // a home or root given on the command line
    Request request;
    QStringList positional;
    for (qsizetype i = 1; i < args.size(); ++i) {
        const QString& arg = args[i];
        if ((arg == QLatin1String("--home") || arg == QLatin1String("--root")) && i + 1 < args.size()) {
            (arg == QLatin1String("--home") ? home : root) = absolute(args[++i]);
            elsewhere = true;
        } else if (arg == QLatin1String("--profile") && i + 1 < args.size()) {
            const QString& name = args[++i];
            if (name == QLatin1String("macos"))
                profile = lintbrook::Profile::macOS;
            else if (name == QLatin1String("linux"))
                profile = lintbrook::Profile::Linux;
            else
                return usage();
        } else if (arg.startsWith(QLatin1String("--"))) {
            return usage();
        } else {
            positional.append(absolute(arg));
        }
    }
    if (args.first() == QLatin1String("duplicates"))
        request.folders = positional;
    else if (positional.size() > 1 || (!positional.isEmpty() && args.first() != QLatin1String("diskusage")))
        return usage();
    else
        request.path = positional.value(0);

    if (!tab->run) {
        std::fprintf(stderr, "lintbrook-scan: the %s scanner is not available in this build\n", tab->name);
        return 2;
    }
    // The user's own account is scanned with the user's XDG variables, as the window scans it. A
    // home or root named on the command line is another one: the caller's variables point into
    // the caller's own home and are not carried over.
    lintbrook::Host host = elsewhere ? lintbrook::Host(home, root) : defaults;
    host.setProfile(profile);
    host.useAsDefault();
    lintbrook::scantool::catchInterrupts();
    const int status = tab->run(request);
    if (const int number = lintbrook::scantool::interruptSignal()) {
        // The scanner is gone, so its scan was told to stop; its threads kill the tools they
        // started. Wait for that (bounded: a thread held by a dead mount is left behind), then
        // end as the signal would have ended the program.
        QThreadPool::globalInstance()->waitForDone(30000);
        std::fflush(stdout);
        std::signal(number, SIG_DFL);
        std::raise(number);
        return 128 + number;
    }
    return status;
}
