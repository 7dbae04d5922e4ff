/*
 * Builds throwaway files, directories, scripts and property lists for tests, and reads back what
 * happened to them. File contents go through writeFile, apart from the copy in realTool, and
 * FakeSystem's methods prefix their paths with its home or root before writing. The scripted tools
 * leave side files next to themselves, which the tests read afterwards. FullDisk and ThrowAwayHome
 * change limits, signal handling or environment for the whole process, so they affect all code
 * running meanwhile.
 */
#include "support/Fixture.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <plist/plist.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace lintbrook::testing {

bool writeFile(const QString& path, const QByteArray& content) {
    // Never through a link: a fixture that once linked a real tool would otherwise overwrite
    // the machine's own (it happened to /usr/bin/du).
    if (QFileInfo(path).isSymLink()) {
        qWarning("fixture: refusing to write through the link %s", qPrintable(path));
        return false;
    }
    QDir().mkpath(QFileInfo(path).absolutePath());
    // O_NOFOLLOW makes the open itself fail if a link appears at the path after the check above.
    // It covers only the last path component; linked parent folders are still followed.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    QFile file;
    // AutoCloseHandle passes the descriptor to QFile, so only the failure branch closes it by
    // hand.
    if (!file.open(fd, QIODevice::WriteOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    return file.write(content) == content.size();
}

QStringList treeOf(const QString& folder) {
    QStringList found;
    // System is needed to list broken links and special files such as fifos. Linked folders are
    // listed but not entered.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const bool folderEntry = it.fileInfo().isDir() && !it.fileInfo().isSymLink();
        // The folder must come without a trailing slash: for "/tmp/a", mid(7) turns "/tmp/a/b/c"
        // into "b/c".
        found.append(path.mid(folder.size() + 1) + (folderEntry ? QStringLiteral("/") : QString()));
    }
    found.sort();
    return found;
}

// A missing file and an empty one both give an empty array; processHasEnded and toolProcessIds
// rely on the missing case.
QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool placeSpecialFile(const QString& path, const QString& kind) {
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (kind == QLatin1String("zero"))
        return QFile::link(QStringLiteral("/dev/zero"), path);
    if (kind == QLatin1String("folder"))
        return QDir().mkpath(path);
    return false;
}

// The limit caps the size of each file written, not the total. Only the soft limit is lowered, so
// the destructor can raise it again without privileges.
FullDisk::FullDisk(qint64 bytes) {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    m_previous = static_cast<qint64>(limit.rlim_cur);
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN); // the write fails instead of killing us
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
}

FullDisk::~FullDisk() {
    rlimit limit{};
    ::getrlimit(RLIMIT_FSIZE, &limit);
    // The limit goes back before the signal handler, so the low limit is never active with a
    // handler that might end the process.
    limit.rlim_cur = static_cast<rlim_t>(m_previous);
    ::setrlimit(RLIMIT_FSIZE, &limit);
    std::signal(SIGXFSZ, m_previousHandler);
}

ThrowAwayHome::ThrowAwayHome() {
    ::setenv("HOME", QFile::encodeName(m_dir.path()).constData(), 1);
    ::unsetenv("XDG_DATA_HOME");
}

FakeSystem::FakeSystem() {
    QDir().mkpath(home());
    QDir().mkpath(root());
}

QString FakeSystem::homeFile(const QString& relative, const QByteArray& content) const {
    const QString path = home() + QLatin1Char('/') + relative;
    writeFile(path, content);
    return path;
}

QString FakeSystem::homeDir(const QString& relative) const {
    const QString path = home() + QLatin1Char('/') + relative;
    QDir().mkpath(path);
    return path;
}

// The path is joined without a separator, so it must start with a slash, unlike the relative paths
// of homeFile.
QString FakeSystem::rootFile(const QString& absolute, const QByteArray& content) const {
    const QString path = root() + absolute;
    writeFile(path, content);
    return path;
}

QString FakeSystem::rootDir(const QString& absolute) const {
    const QString path = root() + absolute;
    QDir().mkpath(path);
    return path;
}

QString FakeSystem::fakeTool(const QString& absolute, const QByteArray& script) const {
    const QString path = root() + absolute;
    if (!writeFile(path, QByteArray("#!/bin/sh\n") + script))
        return {}; // and never change the mode of whatever is there
    // writeFile creates files as 0644, so the execute bits have to be added before the script can
    // be started.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return path;
}

QString FakeSystem::realTool(const QString& absolute) const {
    // A copy, never a link: see writeFile.
    const QString path = root() + absolute;
    QDir().mkpath(QFileInfo(path).absolutePath());
    // A copy, never a link: a fake tool written later at this path would write through a link
    // and replace the machine's own tool.
    QFile::copy(absolute, path);
    return path;
}

QString FakeSystem::hangingTool(const QString& absolute) const {
    // Each run appends two ids, the background sleep first and then the shell, which stays alive
    // in wait. A test can thus tell whether the child was ended along with its parent.
    return fakeTool(absolute, "sleep 100000 & echo $! >> \"$0.pids\"; echo $$ >> \"$0.pids\"; wait\n");
}

QList<qint64> toolProcessIds(const QString& toolPath) {
    QList<qint64> pids;
    for (const QByteArray& line : readFile(toolPath + QStringLiteral(".pids")).split('\n'))
        if (!line.isEmpty())
            pids.append(line.toLongLong());
    return pids;
}

bool processHasEnded(qint64 pid) {
    const QByteArray stat = readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    if (stat.isEmpty())
        return true;
    // "pid (name) S ...": the state follows the closing parenthesis of the name.
    const qsizetype close = stat.lastIndexOf(')');
    // A zombie counts as ended: it has exited and only waits for its parent to collect it. In "42
    // (sleep) Z 1" the parenthesis is at 9 and the state at 11. Searching from the end copes with
    // names that contain a parenthesis.
    return close >= 0 && stat.mid(close + 2, 1) == "Z";
}

// Each run logs "call" and then one argument per line, so "-sk /x" gives three lines and a run
// without arguments still shows.
QString FakeSystem::loggingTool(const QString& absolute, int exitStatus) const {
    return fakeTool(
        absolute,
        "echo call >> \"$0.log\"; for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$0.log\"; done; exit " +
            QByteArray::number(exitStatus));
}

// The body goes in verbatim, so it must be key and value elements with special characters already
// escaped.
QByteArray xmlPlist(const QByteArray& body) {
    return QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                      "<plist version=\"1.0\">\n<dict>\n") +
           body + QByteArray("\n</dict>\n</plist>\n");
}

QByteArray binaryPlist(const QByteArray& xmlBody) {
    const QByteArray xml = xmlPlist(xmlBody);
    plist_t root = nullptr;
    plist_from_xml(xml.constData(), static_cast<uint32_t>(xml.size()), &root);
    if (!root)
        return {};
    char* bin = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bin, &length);
    // The length is passed because binary data may contain zero bytes. The array makes its own
    // copy, so the library's buffer can be freed next.
    QByteArray bytes(bin, static_cast<qsizetype>(length));
    std::free(bin);
    plist_free(root);
    return bytes;
}

QString makeAppBundle(const QString& folder, const QString& name, const QString& bundleID, bool binary) {
    const QString bundle = folder + QLatin1Char('/') + name;
    QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
    // An empty bundle ID yields a bundle without an Info.plist.
    if (!bundleID.isEmpty()) {
        const QByteArray body = "<key>CFBundleIdentifier</key>\n<string>" + bundleID.toUtf8() +
                                "</string>\n<key>CFBundleName</key>\n<string>" + name.toUtf8() + "</string>";
        writeFile(bundle + QStringLiteral("/Contents/Info.plist"),
                  binary ? binaryPlist(body) : xmlPlist(body));
    }
    return bundle;
}

qint64 realDiskUsage(const QString& path) {
    QProcess du;
    du.setStandardErrorFile(QProcess::nullDevice());
    du.start(QStringLiteral("/usr/bin/du"), {QStringLiteral("-sk"), path});
    if (!du.waitForFinished(60000))
        return -1;
    const QByteArray out = du.readAllStandardOutput();
    if (out.isEmpty())
        return -1;
    // du prints 1024-byte units before a tab, so "12\t/x" becomes 12288 bytes.
    return out.split('\t').first().toLongLong() * 1024;
}

} // namespace lintbrook::testing
