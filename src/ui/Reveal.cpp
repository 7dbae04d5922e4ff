/*
 * Shows a file in the desktop's file manager without waiting for the answer. A path passes the
 * absolute-path check, then goes to the test handler if one is set, else to the platform's own
 * way. On the D-Bus route a missing bus or a failed call ends in opening the parent folder.
 */
#include "ui/Reveal.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

namespace lintbrook::ui {

namespace {

std::function<void(const QString&)>& testHandler() {
    static std::function<void(const QString&)> handler;
    return handler;
}

// For "/data/logs/a.txt" this opens "/data/logs"; a folder's path likewise opens the folder that
// holds it.
void openParentFolder(const QString& path) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath()));
}

} // namespace

void setRevealHandlerForTesting(std::function<void(const QString&)> handler) {
    testHandler() = std::move(handler);
}

void revealInFileManager(const QString& path) {
    // Some findings carry a pseudo-path ("crontab", a bundle identifier) that names no file;
    // resolving it against the working folder would show something unrelated.
    if (!QDir::isAbsolutePath(path))
        return;
    if (testHandler()) {
        testHandler()(path);
        return;
    }
#ifdef Q_OS_MACOS
    // The path is an argument of its own and no shell reads it, so spaces and quotes need no
    // escaping.
    QProcess::startDetached(QStringLiteral("/usr/bin/open"), {QStringLiteral("-R"), path});
#else
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        openParentFolder(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    // ShowItems takes a list of URIs and a startup id, left empty here. Full encoding turns a
    // space into %20.
    call << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    // No answer within 5000 ms counts as an error too, so the fallback also covers a silent file
    // manager.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, [path](QDBusPendingCallWatcher* done) {
        if (done->isError())
            openParentFolder(path);
        // The watcher has no parent, so it must delete itself once it has finished.
        done->deleteLater();
    });
#endif
}

} // namespace lintbrook::ui
