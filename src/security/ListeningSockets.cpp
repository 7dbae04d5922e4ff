#include "security/ListeningSockets.h"

#include "core/Command.h"
#include "core/FileAccess.h"
#include "core/Host.h"
#include "security/SecurityChecks.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <arpa/inet.h>
#include <array>
#include <chrono>
#include <cstring>
#include <pwd.h>
#include <unistd.h>

namespace lintbrook::security {

namespace {

// The kernel's socket tables hold one line per socket; a busy server has tens of thousands.
constexpr qint64 kMaxTableBytes = 64 * 1024 * 1024;
// lsof lists every open file of every process before filtering; on a busy machine with network
// mounts that takes a while, but not minutes.
constexpr std::chrono::seconds kListingBound{60};
// lsof prints at most this many characters of a command name unless told otherwise.
constexpr qsizetype kCommandWidth = 9;
// "0A" in the "st" column of /proc/net/tcp: TCP_LISTEN.
const QString kListenState = QStringLiteral("0A");

struct Listener {
    QLatin1StringView family; // "IPv4" or "IPv6", lsof's TYPE column
    QString address;          // lsof -nP's NAME column: "127.0.0.1:631", "[::1]:631", "*:22"
    uint uid = 0;
};

struct OpenSocket {
    qulonglong pid = 0;
    qulonglong fd = 0;
    qulonglong inode = 0;
};

// "0100007F:0277" (IPv4) or 32 hex digits and a port (IPv6) as lsof -nP writes them. The kernel
// prints each 32-bit word of the address in the machine's own byte order, so each word is
// copied back into memory as it was before it is formatted.
std::optional<QString> socketAddress(const QString& hexAddress) {
    const qsizetype colon = hexAddress.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return std::nullopt;
    const QString host = hexAddress.left(colon);
    bool ok = false;
    const uint port = hexAddress.mid(colon + 1).toUInt(&ok, 16);
    if (!ok || (host.size() != 8 && host.size() != 32))
        return std::nullopt;

    std::array<unsigned char, 16> bytes{};
    const qsizetype words = host.size() / 8;
    for (qsizetype i = 0; i < words; ++i) {
        const quint32 word = host.mid(i * 8, 8).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        std::memcpy(bytes.data() + i * 4, &word, sizeof word);
    }
    const bool unspecified =
        std::all_of(bytes.begin(), bytes.begin() + words * 4, [](auto b) { return b == 0; });
    QString name;
    if (unspecified) {
        name = QStringLiteral("*");
    } else {
        char text[INET6_ADDRSTRLEN] = {};
        if (!::inet_ntop(words == 1 ? AF_INET : AF_INET6, bytes.data(), text, sizeof text))
            return std::nullopt;
        name = words == 1 ? QString::fromLatin1(text) : QStringLiteral("[%1]").arg(QString::fromLatin1(text));
    }
    return name + QLatin1Char(':') + QString::number(port);
}

// The listening sockets of one table (/proc/net/tcp or tcp6), keyed by inode.
void readTable(const QString& path, QLatin1StringView family, QHash<qulonglong, Listener>& listeners) {
    const std::optional<QByteArray> table = readWholeRegularFile(path, kMaxTableBytes);
    if (!table)
        return;
    const QStringList lines = QString::fromLatin1(*table).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (qsizetype i = 1; i < lines.size(); ++i) { // line 0 names the columns
        const QStringList fields = lines[i].simplified().split(QLatin1Char(' '));
        if (fields.size() < 10 || fields[3] != kListenState)
            continue;
        bool uidOk = false;
        bool inodeOk = false;
        const uint uid = fields[7].toUInt(&uidOk);
        const qulonglong inode = fields[9].toULongLong(&inodeOk);
        const std::optional<QString> address = socketAddress(fields[1]);
        if (uidOk && inodeOk && inode != 0 && address)
            listeners.insert(inode, Listener{family, *address, uid});
    }
}

// The inode of "socket:[12345]", the target of a process's descriptor that is a socket.
std::optional<qulonglong> socketInode(const QString& descriptor) {
    char target[128] = {};
    const ssize_t length = ::readlink(QFile::encodeName(descriptor).constData(), target, sizeof target - 1);
    if (length <= 0)
        return std::nullopt;
    const QLatin1StringView text(target, length);
    if (!text.startsWith(QLatin1StringView("socket:[")) || !text.endsWith(QLatin1Char(']')))
        return std::nullopt;
    bool ok = false;
    const qulonglong inode = QString(text.sliced(8, text.size() - 9)).toULongLong(&ok);
    return ok ? std::optional(inode) : std::nullopt;
}

// The command name as lsof prints it: its first nine characters, with spaces and control
// characters written as \xNN so that the line still splits into its columns.
QString commandName(const QString& procFolder) {
    QString name = QString::fromUtf8(
        readWholeRegularFile(procFolder + QStringLiteral("/comm"), 256).value_or(QByteArray()));
    if (name.endsWith(QLatin1Char('\n')))
        name.chop(1);
    name.truncate(kCommandWidth);
    QString printable;
    for (QChar c : name) {
        if (c.unicode() <= 0x20 || c.unicode() == 0x7f)
            printable += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            printable += c;
    }
    return printable.isEmpty() ? QStringLiteral("?") : printable;
}

QString userName(uint uid) {
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::array<char, 4096> buffer{};
    if (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(uid);
}

} // namespace

QString listeningSocketsFromProc(const Host& host, std::stop_token stop) {
    QHash<qulonglong, Listener> listeners;
    readTable(host.system(QStringLiteral("/proc/net/tcp")), QLatin1StringView("IPv4"), listeners);
    readTable(host.system(QStringLiteral("/proc/net/tcp6")), QLatin1StringView("IPv6"), listeners);

    QList<OpenSocket> sockets;
    QHash<qulonglong, QString> commands;
    if (!listeners.isEmpty()) {
        const QString proc = host.system(QStringLiteral("/proc"));
        for (const QString& entry : listFolder(proc)) {
            if (stop.stop_requested())
                return {};
            if (!isDecimal(entry))
                continue;
            const QString folder = proc + QLatin1Char('/') + entry;
            const QString fdFolder = folder + QStringLiteral("/fd");
            const qulonglong pid = entry.toULongLong();
            for (const QString& fd : listFolder(fdFolder)) {
                const std::optional<qulonglong> inode = socketInode(fdFolder + QLatin1Char('/') + fd);
                if (!inode || !listeners.contains(*inode) || !isDecimal(fd))
                    continue;
                sockets.append(OpenSocket{pid, fd.toULongLong(), *inode});
                if (!commands.contains(pid))
                    commands.insert(pid, commandName(folder));
            }
        }
    }
    std::sort(sockets.begin(), sockets.end(), [](const OpenSocket& a, const OpenSocket& b) {
        return a.pid != b.pid ? a.pid < b.pid : a.fd < b.fd;
    });

    QString text = QStringLiteral("COMMAND PID USER FD TYPE DEVICE SIZE/OFF NODE NAME\n");
    for (const OpenSocket& socket : sockets) {
        const Listener& listener = listeners[socket.inode];
        // One arg() call: a command name holding "%1" must not be taken for a placeholder.
        text += QStringLiteral("%1 %2 %3 %4u %5 %6 0t0 TCP %7 (LISTEN)\n")
                    .arg(commands.value(socket.pid), QString::number(socket.pid), userName(listener.uid),
                         QString::number(socket.fd), QString(listener.family), QString::number(socket.inode),
                         listener.address);
    }
    return text;
}

QString listeningSocketsReport(const Host& host, const ScanLimits& limits) {
    for (const QString& location : {QStringLiteral("/usr/sbin/lsof"), QStringLiteral("/usr/bin/lsof")}) {
        const QString tool = host.system(location);
        if (QFileInfo::exists(tool))
            return runCommand(
                tool, {QStringLiteral("-iTCP"), QStringLiteral("-sTCP:LISTEN"), QStringLiteral("-nP")},
                limits.forRun(kListingBound));
    }
    return listeningSocketsFromProc(host, limits.stop);
}

} // namespace lintbrook::security
