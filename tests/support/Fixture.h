#pragma once

#include "core/Host.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QTemporaryDir>

namespace lintbrook::testing {

// A fake home and a fake system root side by side in one temporary folder, with helpers to fill
// them. host() points a scanner at both, so the real code path runs against known files —
// child processes included (fake tools are small shell scripts).
class FakeSystem {
public:
    FakeSystem();

    [[nodiscard]] bool isValid() const { return m_dir.isValid(); }
    [[nodiscard]] QString home() const { return m_dir.path() + QStringLiteral("/home"); }
    [[nodiscard]] QString root() const { return m_dir.path() + QStringLiteral("/root"); }
    [[nodiscard]] Host host() const { return Host(home(), root()); }

    // Writes `content` to the home-relative path `relative` ("Library/Caches/x"), creating
    // folders; returns the absolute path.
    QString homeFile(const QString& relative, const QByteArray& content = {}) const;
    QString homeDir(const QString& relative) const;
    // The same under the root: `absolute` is the path as the program names it ("/Applications").
    QString rootFile(const QString& absolute, const QByteArray& content = {}) const;
    QString rootDir(const QString& absolute) const;

    // An executable shell script at the root-relative tool path (e.g. "/usr/bin/crontab") whose
    // body is `script` (after "#!/bin/sh\n"); returns its real path.
    QString fakeTool(const QString& absolute, const QByteArray& script) const;
    // Makes the real tool at `absolute` reachable under the root (a copy, never a link).
    QString realTool(const QString& absolute) const;
    // A fake tool that never ends: it starts a child of its own, appends both process ids to
    // "<tool path>.pids" and waits. Returns its real path.
    QString hangingTool(const QString& absolute) const;
    // A fake tool that appends "call" and then each of its arguments, one per line, to
    // "<tool path>.log" and exits with `exitStatus`; returns its real path.
    QString loggingTool(const QString& absolute, int exitStatus) const;

private:
    QTemporaryDir m_dir;
};

// The process ids a hangingTool wrote so far.
QList<qint64> toolProcessIds(const QString& toolPath);
// Whether process `pid` has ended (a zombie waiting for its parent counts as ended).
bool processHasEnded(qint64 pid);

// Writes `content` to `path`, creating folders. Returns false on failure, and when `path` is a
// symbolic link (nothing is written through it).
bool writeFile(const QString& path, const QByteArray& content);
// The bytes of `path`; empty when it cannot be read.
QByteArray readFile(const QString& path);
// Everything below `folder`, hidden entries included, as paths relative to it, sorted; folders
// end with "/". Links are listed, not followed.
QStringList treeOf(const QString& folder);
// What the system's own `du -sk` reports for `path`, in bytes; -1 when it printed nothing.
qint64 realDiskUsage(const QString& path);

// Puts what a stranger might leave where a reader expects a regular file at `path`: `kind` is
// "fifo" (a FIFO nobody writes to), "zero" (a link to /dev/zero) or "folder". Returns false on
// failure or an unknown kind.
bool placeSpecialFile(const QString& path, const QString& kind);

// While it lives, no file this process writes can grow beyond `bytes`: writes fail as on a full
// disk (EFBIG), even for root, whom a read-only folder does not stop.
class FullDisk {
public:
    explicit FullDisk(qint64 bytes = 8);
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    qint64 m_previous = -1;
    void (*m_previousHandler)(int) = nullptr;
};

// Points HOME at a temporary folder for the rest of the process, so that whatever a test moves
// to the Trash lands in a throw-away Trash, never the user's own. Create it first thing in
// main(), before GLib or Qt read HOME.
class ThrowAwayHome {
public:
    ThrowAwayHome();
    [[nodiscard]] QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
};

// A minimal application bundle "<folder>/<name>" with an XML or binary Info.plist carrying
// `bundleID` (none when empty). Returns the bundle's path.
QString makeAppBundle(const QString& folder, const QString& name, const QString& bundleID,
                      bool binaryPlist = false);

// An XML property list whose top-level dictionary holds `body` (raw XML of keys and values).
QByteArray xmlPlist(const QByteArray& body);
// The same dictionary written as a binary property list.
QByteArray binaryPlist(const QByteArray& xmlBody);

} // namespace lintbrook::testing
