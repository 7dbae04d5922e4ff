#include "support/Fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <plist/plist.h>

namespace lintbrook::testing {

bool writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(content) == content.size();
}

QByteArray readFile(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
    const QString path = rootFile(absolute, QByteArray("#!/bin/sh\n") + script);
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
    return path;
}

QString FakeSystem::realTool(const QString& absolute) const {
    const QString path = root() + absolute;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile::link(absolute, path);
    return path;
}

QString FakeSystem::hangingTool(const QString& absolute) const {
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
    return close >= 0 && stat.mid(close + 2, 1) == "Z";
}

QString FakeSystem::loggingTool(const QString& absolute, int exitStatus) const {
    return fakeTool(
        absolute,
        "echo call >> \"$0.log\"; for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$0.log\"; done; exit " +
            QByteArray::number(exitStatus));
}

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
    QByteArray bytes(bin, static_cast<qsizetype>(length));
    std::free(bin);
    plist_free(root);
    return bytes;
}

QString makeAppBundle(const QString& folder, const QString& name, const QString& bundleID, bool binary) {
    const QString bundle = folder + QLatin1Char('/') + name;
    QDir().mkpath(bundle + QStringLiteral("/Contents/MacOS"));
    if (!bundleID.isEmpty()) {
        const QByteArray body = "<key>CFBundleIdentifier</key>\n<string>" + bundleID.toUtf8() +
                                "</string>\n<key>CFBundleName</key>\n<string>" + name.toUtf8() + "</string>";
        writeFile(bundle + QStringLiteral("/Contents/Info.plist"),
                  binary ? binaryPlist(body) : xmlPlist(body));
    }
    return bundle;
}

} // namespace lintbrook::testing
