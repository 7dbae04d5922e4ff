#pragma once

#include "support/Fixture.h"

#include <QDir>
#include <QFile>
#include <QStringList>

namespace lintbrook::testing {

// A fake du that reports the kibibytes written in a folder's "kb" file (4 when there is none),
// so folder sizes are known exactly whatever file system the test runs on.
inline QString fakeDiskUsage(const FakeSystem& system) {
    return system.fakeTool(
        QStringLiteral("/usr/bin/du"),
        "kb=4; [ -f \"$2/kb\" ] && kb=$(cat \"$2/kb\"); printf '%s\\t%s\\n' \"$kb\" \"$2\"\n");
}

// A Library folder entry of `kibibytes` as the fake du measures it.
inline QString sizedFolder(const FakeSystem& system, const QString& relative, int kibibytes) {
    const QString path = system.homeDir(relative);
    system.homeFile(relative + QStringLiteral("/kb"), QByteArray::number(kibibytes));
    return path;
}

// The installed applications most tests share: a name with a space and a mixed-case bundle
// identifier, a binary Info.plist, an app one folder down (found) and one two folders down (not).
inline void installSharedApps(const FakeSystem& system) {
    const QString apps = system.rootDir(QStringLiteral("/Applications"));
    makeAppBundle(apps, QStringLiteral("Foo Bar.app"), QStringLiteral("com.acme.FooBar"));
    makeAppBundle(apps, QStringLiteral("Binary.app"), QStringLiteral("org.example.BinaryTool"), true);
    makeAppBundle(apps + QStringLiteral("/Vendor"), QStringLiteral("Inner.app"),
                  QStringLiteral("com.vendor.inner"));
    makeAppBundle(apps + QStringLiteral("/Vendor/Sub"), QStringLiteral("Deep.app"),
                  QStringLiteral("com.deep.DeepTool"));
}

} // namespace lintbrook::testing
